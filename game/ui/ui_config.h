#pragma once
// The screens' editor values, read from the "ui" section of assets/game.json:
//
//   "ui": { "winAmount": 100, "freeCoinAmount": 150,
//           "pressColor": "#6C5CE7", "normalColor": "#FFFFFF",
//           "coinImages": 10, "notEnoughMessages": 3 }
//
// Read tolerantly: a missing file or section, or a missing key, gives the
// default quietly; a value of the wrong type or out of range logs one error
// line naming it and gives its default. Colours are "#RRGGBB" or "#RRGGBBAA".
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace j36 {

struct UiConfig {
    int winAmount = 100;        ///< coins for a win (0 .. 100000)
    int freeCoinAmount = 150;   ///< coins for a free-coin video (0 .. 100000)
    eng::Color pressColor = eng::Color::rgb8(108, 92, 231);
    eng::Color normalColor = eng::Color::rgb8(255, 255, 255);
    int coinImages = 10;        ///< coins of a coin flight (0 .. 40)
    int notEnoughMessages = 3;  ///< not-enough-coins messages in rotation (1 .. 10)
};

struct UiConfigResult {
    UiConfig config;
    std::vector<std::string> errors;  ///< the error lines that were logged
};

/// Reads the "ui" section of the JSON file at path.
UiConfigResult loadUiConfig(const std::string& path);
/// The same, from JSON text (tests).
UiConfigResult parseUiConfig(const std::string& jsonText, const std::string& sourceName);

}  // namespace j36
