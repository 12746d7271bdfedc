#pragma once
// The advertising values left to the scene editor, read from the "ads"
// section of assets/game.json: the remote settings address, the record's
// values before (or without) a remote document, the objects that exist only
// with advertising, the ad unit identifiers and the request keyword, and the
// simulated network's and consent form's behaviour. Nothing here is built
// into the code: a missing identifier stays empty (and its loads fail).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "game/ads/api_manager.h"

namespace j36 {

struct AdsSettings {
    std::string remoteSettingsUrl;              ///< empty = the bundled document
    std::size_t remoteMaxBytes = 16 * 1024;     ///< a longer document is unreadable
    AdsData initial;                            ///< the record before a document arrives
    bool initialIsadd = false;
    std::vector<std::string> adOnlyObjects;     ///< scene node names for obgList

    std::string appId, bannerId, interId, rewardedId, keyword;

    struct Network {
        double initSeconds = 0.2;
        double loadSeconds = 1.0;
        double fill = 1.0;
        bool offline = false;
        double showFailure = 0.0;
        double interstitialCountdown = 5.0;
        double rewardedSeconds = 10.0;
    } network;

    struct Consent {
        std::string status = "required";  ///< unknown, not-required, required, obtained
        bool formAvailable = true;
        bool offline = false;  ///< the consent information cannot be fetched (the update fails)
        double updateSeconds = 0.3;
        double loadSeconds = 0.2;
    } consent;
};

/// Reads the "ads" section of a game settings text. Text that is not a JSON
/// object: every default and one error line. A missing section or key: its
/// default, silently. A key of the wrong type or out of range: its default
/// and one error line naming it. `source` names the file in the lines.
AdsSettings readAdsSettings(std::string_view gameJson, const std::string& source);
/// Reads <assetDir>/game.json (a missing file: defaults and one error line).
AdsSettings loadAdsSettings(const std::string& assetDir);
/// file:// and the absolute, percent-encoded path of <assetDir>/remote/puzzle_link.json.
std::string bundledSettingsUrl(const std::string& assetDir);

}  // namespace j36
