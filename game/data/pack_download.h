#pragma once
// Downloading a hosted pack (pack_list.h) into the data folder.
//
// The files are fetched one after the other through the engine's HTTP client
// (the settings fetch's limits: time-outs, body cap, redirects), each checked
// against its size and SHA-256 the moment it arrives, into a staging folder
// <dataDir>/pack-downloads/<id>/ outside packs/, so nothing half-downloaded is
// ever loaded as a pack. With every file in, the staged pack passes the
// catalogue's checks (those of checkLevelPack: every entry, then a complete
// decode of every picture, each first made decodable through the engine's
// asset fetcher, which in the browser decodes it off the page and completes
// in a later frame), must hold exactly the pictures the list announced, and may
// name no level that another level already has; only then does it become
// <dataDir>/packs/<id>/ (replacing an older version in one rename, the old
// one kept aside until the new one is in place). Any failure, or a cancel,
// removes the staging folder and leaves packs/ as it was, with one error line.
//
// Downloaded files are data: pictures and a catalogue, never run.
// Main thread only (HTTP completions arrive on it).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/data/level_data.h"
#include "game/data/pack_list.h"

namespace eng {
class AssetFetch;
class Http;
}  // namespace eng

namespace j36 {

/// <dataDir>/pack-downloads
std::string packStagingRoot(const std::string& dataDir);

/// What a downloaded pack's marker says.
struct InstalledPack {
    std::string id;
    int version = 0;
    std::string title;
    std::string dir;  ///< <dataDir>/packs/<id>
};
/// The downloaded packs of the data folder (folders of packs/ with a marker).
std::vector<InstalledPack> installedPacks(const std::string& dataDir);
/// Whether a pack folder is a downloaded one (it carries the marker).
bool isHostedPack(const std::string& packDir);
/// Takes a downloaded pack out of the data folder. False, with `why`, when
/// `id` is no downloaded pack or its folder cannot be removed.
bool removeHostedPack(const std::string& dataDir, const std::string& id, std::string& why);

/// Checks a staged pack whose pictures have passed their decode checks
/// (checkLevelPicture) and moves it into packs/ (see above). `takenNames`
/// are the names of every level the game has, except those of an older
/// version of this same pack. On success `levels` holds the pack's records.
bool installStagedPack(const std::string& dataDir, const HostedPack& pack, const std::vector<std::string>& takenNames,
                       std::vector<LevelData>& levels, std::string& why);

class PackDownload {
public:
    enum class State { Running, Done, Failed, Cancelled };

    /// `folderUrl` is the address of the pack's folder, ending in "/";
    /// `assets` makes the staged pictures decodable before their checks.
    PackDownload(eng::Http& http, eng::AssetFetch& assets, std::string dataDir, HostedPack pack, std::string folderUrl,
                 std::vector<std::string> takenNames);
    ~PackDownload();
    PackDownload(const PackDownload&) = delete;
    PackDownload& operator=(const PackDownload&) = delete;

    /// Starts the first request.
    void start();
    /// Calls the download off: the file in flight is dropped when it lands,
    /// the staging folder goes at once.
    void cancel();

    State state() const;
    /// 0..1: the bytes of the files checked so far, of the pack's bytes.
    float progress() const;
    std::int64_t doneBytes() const;
    const HostedPack& pack() const;
    /// The one line that says why it failed (empty otherwise).
    const std::string& error() const;
    /// The installed pack's records (after Done).
    std::vector<LevelData>& levels();
    /// Called once when the download ends, whatever its outcome.
    std::function<void()> onEnd;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace j36
