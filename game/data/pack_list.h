#pragma once
// The pack list: a JSON document on any static web host, named by the remote
// settings ("packs"), that lists picture packs the game can download.
//
//   {"packs": [{"id": "winter-light", "version": 2, "title": "Winter Light",
//               "category": "Nature", "pictures": 12, "bytes": 2345678,
//               "files": [{"path": "catalogue.json", "bytes": 1432, "sha256": "<64 hex>"},
//                         {"path": "nature/frost.jpg", "bytes": 201337, "sha256": "..."}, ...]}],
//    "daily": [{"date": "2027-01-05", "level": "Frost Lake"}, ...]}
//
// A pack's files lie in the folder <id>/ beside the list; together they are a
// level pack laid out like the game's own levels folder (catalogue.json in the
// same format and the pictures it names). `bytes` is the sum of the files'
// sizes. "daily" is optional: the host's puzzle of the day for dates ahead
// (see daily.h).
//
// Addresses: only https, except http to 127.0.0.1 (a server a test starts),
// and, where the game itself runs from a page (its settings address is then
// a path beside the page), paths beside the page. A relative address is read
// against the address of the document that names it. Pure functions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/data/level_data.h"

namespace j36 {

/// Largest pack the game downloads (its files together), and most files in one.
inline constexpr std::int64_t kMaxHostedPackBytes = 64ll * 1024 * 1024;
inline constexpr int kMaxHostedPackFiles = 1000;
/// The marker a downloaded pack carries in its folder (id, version, title).
inline constexpr const char* kHostedMarker = "hosted.json";

struct HostedFile {
    std::string path;    ///< relative, "/"-separated
    std::int64_t bytes = 0;
    std::string sha256;  ///< 64 lower-case hex digits
};

struct HostedPack {
    std::string id;
    int version = 1;
    std::string title;
    CategoryName category = CategoryName::Animals;
    int pictures = 0;
    std::int64_t bytes = 0;
    std::vector<HostedFile> files;
};

struct PackList {
    std::vector<HostedPack> packs;
    std::vector<std::pair<std::string, std::string>> daily;  ///< date, level name, as given
    std::vector<std::string> problems;  ///< one line per pack entry left out
};

/// Reads a pack list. nullopt (with `why`) when the document is unusable as a
/// whole; a bad pack entry is left out with one line in `problems`.
std::optional<PackList> readPackList(std::string_view body, std::string& why);

/// Whether the game may fetch from this address (see above).
bool packAddressAllowed(std::string_view url);
/// `ref` read against `base` (the address of the document naming it): an
/// absolute address as it is, a relative path beside `base`. Empty when `ref`
/// is not a plain relative path ("..", "//", "\", a leading "/", control
/// characters) or the result is not allowed.
std::string resolvePackAddress(std::string_view base, std::string_view ref);
/// Whether a pack file path is a plain relative path of safe characters.
bool safePackPath(std::string_view path);
/// Whether a pack id is safe as a folder name: 1 to 48 of a-z, 0-9 and "-", not starting with "-".
bool safePackId(std::string_view id);

}  // namespace j36
