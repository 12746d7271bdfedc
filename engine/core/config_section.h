#pragma once
// A checked reader of one object of a JSON settings file (the game's
// game.json and its sections): each getter leaves its output at the default
// when the key is missing, and when the value has the wrong type or range it
// logs one error line naming the key ("<source>: <path>.<key> <problem>;
// using the default") and keeps the default. The lines can also be collected.
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"

namespace eng {

class ConfigSection {
public:
    /// `obj` may be null or not an object: then every key is missing. `path`
    /// names the section in messages ("ads.network"); `source` the file.
    /// Every error line is also appended to *errors when given.
    ConfigSection(const nlohmann::json* obj, std::string path, const std::string& source,
                  std::vector<std::string>* errors = nullptr);

    /// The object under key (a missing section when it is not an object, logged).
    ConfigSection child(const char* key) const;

    void get(const char* key, bool& out) const;
    void get(const char* key, std::string& out) const;
    void get(const char* key, double& out, double lo, double hi) const;
    void get(const char* key, std::size_t& out, std::size_t lo, std::size_t hi) const;
    void get(const char* key, int& out, int lo, int hi) const;
    void get(const char* key, std::vector<std::string>& out) const;
    /// "#RRGGBB" or "#RRGGBBAA".
    void get(const char* key, Color& out) const;

private:
    const nlohmann::json* find(const char* key) const;
    void bad(const char* key, const std::string& problem) const;

    const nlohmann::json* obj_;
    std::string path_;
    const std::string& source_;
    std::vector<std::string>* errors_;
};

/// Parses "#RRGGBB" or "#RRGGBBAA"; false (out untouched) for anything else.
bool parseHexColor(const std::string& s, Color& out);

}  // namespace eng
