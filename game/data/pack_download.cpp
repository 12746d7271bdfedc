/*
 * Downloads a hosted picture pack, checks it and puts it among the installed packs, and also lists
 * and removes packs installed that way. Files arrive one at a time in a staging folder, each
 * compared with the pack's list before it is written; then each picture is decoded, and only after
 * that is the folder renamed into place. A marker file inside the folder records the id and
 * version and tells a downloaded pack from other folders. The download's state lives in a shared
 * object that pending callbacks hold weakly, so a late answer finds it gone or no longer running
 * and does nothing.
 */
#include "game/data/pack_download.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "engine/core/log.h"
#include "engine/net/asset_fetch.h"
#include "engine/net/http.h"
#include "game/data/catalogue.h"
#include "game/data/packs.h"
#include "game/data/sha256.h"

namespace fs = std::filesystem;

namespace j36 {

std::string packStagingRoot(const std::string& dataDir) { return (fs::path(dataDir) / "pack-downloads").string(); }

namespace {

std::optional<InstalledPack> readMarker(const fs::path& dir) {
    std::ifstream in(dir / kHostedMarker, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    // Malformed text gives a discarded value instead of an exception, and that value fails the
    // is_object test below.
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || !j.contains("version") ||
        !j["version"].is_number_integer())
        return std::nullopt;
    InstalledPack p;
    p.id = j["id"].get<std::string>();
    p.version = j["version"].get<int>();
    if (j.contains("title") && j["title"].is_string()) p.title = j["title"].get<std::string>();
    p.dir = dir.string();
    // The folder name must equal the id, because removal finds a pack's folder from its id alone.
    // A marker in a renamed or copied folder therefore does not count.
    if (p.id != dir.filename().string()) return std::nullopt;
    return p;
}

bool writeFile(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    // The error is not looked at here: without the folder the open fails, and the stream's state
    // reports it at the end.
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Flushed before the state is tested, so a write that fails only when the buffer is emptied
    // still returns false.
    out.flush();
    return bool(out);
}

}  // namespace

std::vector<InstalledPack> installedPacks(const std::string& dataDir) {
    std::vector<InstalledPack> out;
    if (dataDir.empty()) return out;
    std::error_code ec;
    const fs::path root = packsDir(dataDir);
    if (!fs::is_directory(root, ec)) return out;
    for (const fs::directory_entry& e : fs::directory_iterator(root, ec))
        if (e.is_directory(ec))
            if (auto p = readMarker(e.path())) out.push_back(*p);
    // Directory iteration has no defined order; sorting by id gives the same list on each run.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.id < b.id; });
    return out;
}

bool isHostedPack(const std::string& packDir) {
    std::error_code ec;
    return !packDir.empty() && fs::is_regular_file(fs::path(packDir) / kHostedMarker, ec);
}

bool removeHostedPack(const std::string& dataDir, const std::string& id, std::string& why) {
    // The id becomes part of a path that is deleted, so it is checked before any path is built
    // from it.
    if (dataDir.empty() || !safePackId(id)) {
        why = "no such downloaded pack";
        return false;
    }
    const fs::path dir = fs::path(packsDir(dataDir)) / id;
    // Without a valid marker the folder is not a downloaded pack, for instance one the player put
    // there, and it is left alone.
    if (!readMarker(dir)) {
        why = "\"" + id + "\" is not a downloaded pack";
        return false;
    }
    std::error_code ec;
    // Out of packs/ in one step first, so a removal cut short never leaves half a pack to load.
    const fs::path gone = fs::path(packStagingRoot(dataDir)) / (id + ".removed");
    fs::create_directories(gone.parent_path(), ec);
    // A leftover from an earlier removal would make the rename fail, as a folder cannot replace
    // one that is not empty.
    fs::remove_all(gone, ec);
    fs::rename(dir, gone, ec);
    if (ec) {
        why = "cannot remove " + dir.string() + ": " + ec.message();
        return false;
    }
    // From here the pack no longer counts as installed, so a failure to delete the moved copy is
    // not reported.
    fs::remove_all(gone, ec);
    fs::remove(gone.parent_path(), ec);  // only when nothing else is in it
    return true;
}

// Needs the pack's files complete in its staging folder. Everything that can refuse the pack runs
// before the installed version is touched, and `levels` is replaced only on success. On failure
// `why` holds the reason and the staging folder is left for the caller to clear.
bool installStagedPack(const std::string& dataDir, const HostedPack& pack, const std::vector<std::string>& takenNames,
                       std::vector<LevelData>& levels, std::string& why) {
    const fs::path staged = fs::path(packStagingRoot(dataDir)) / pack.id;
    CatalogueResult cat = loadCatalogue(staged.string());
    if (!cat.errors.empty()) {
        why = "it fails the picture checks (" + cat.errors.front() + ")";
        return false;
    }
    if (int(cat.levels.size()) != pack.pictures) {
        why = "it holds " + std::to_string(cat.levels.size()) + " pictures, the list says " +
              std::to_string(pack.pictures);
        return false;
    }
    const std::set<std::string> taken(takenNames.begin(), takenNames.end());
    // The prefix is tested in both directions: with "LevelDataCat" taken a new "Cat" is refused,
    // and with "Cat" taken a new "LevelDataCat" is, since substr(9) drops the nine letters of
    // "LevelData".
    for (const LevelData& l : cat.levels)
        // The rule of loadPacks: no stored key of the new level may be another level's.
        if (taken.count(l._levelName) || l._levelName == "Tutorial" || l._levelName == "Coin" ||
            taken.count("LevelData" + l._levelName) ||
            (l._levelName.rfind("LevelData", 0) == 0 && taken.count(l._levelName.substr(9)))) {
            why = "it names the level \"" + l._levelName + "\", which exists";
            return false;
        }
    const nlohmann::json marker = {{"id", pack.id}, {"version", pack.version}, {"title", pack.title}};
    // Written while still in staging, so the folder appears among the packs with its marker
    // already inside.
    if (!writeFile(staged / kHostedMarker, marker.dump(2) + "\n")) {
        why = "cannot write into " + staged.string();
        return false;
    }
    std::error_code ec;
    const fs::path target = fs::path(packsDir(dataDir)) / pack.id;
    const fs::path old = fs::path(packStagingRoot(dataDir)) / (pack.id + ".old");
    fs::create_directories(target.parent_path(), ec);
    fs::remove_all(old, ec);
    const bool hadOld = fs::exists(target, ec);
    // The older version is moved aside rather than deleted, so that it can be put back if the
    // second rename fails.
    if (hadOld) {
        fs::rename(target, old, ec);
        if (ec) {
            why = "cannot move the older version aside: " + ec.message();
            return false;
        }
    }
    fs::rename(staged, target, ec);
    if (ec) {
        why = "cannot move the pack into place: " + ec.message();
        // A separate error code, so that putting the old version back does not overwrite the error
        // being reported.
        std::error_code back;
        if (hadOld) fs::rename(old, target, back);
        return false;
    }
    fs::remove_all(old, ec);
    fs::remove(packStagingRoot(dataDir), ec);  // only when nothing else is in it

    // Loaded again from the final place, because the records read earlier hold absolute picture
    // paths into the staging folder, which has just been renamed away.
    CatalogueResult placed = loadCatalogue(target.string());
    const std::string dir = fs::weakly_canonical(target, ec).string();
    levels.clear();
    for (LevelData& l : placed.levels) {
        // Marked free, so the card opens the level whatever lock state is stored for it.
        l._isFree = true;
        l._levelPrice = 0;
        l.packDir = dir;
        levels.push_back(std::move(l));
    }
    return true;
}

// --- the download --------------------------------------------------------------------------

struct PackDownload::Impl {
    // Held by reference: both services must outlive the download.
    eng::Http& http;
    eng::AssetFetch& assets;
    std::string dataDir;
    HostedPack pack;
    std::string folderUrl;
    std::vector<std::string> takenNames;
    State state = State::Running;
    // Index of the file being fetched; those before it have passed their checks and are in
    // staging.
    std::size_t next = 0;
    std::int64_t done = 0;
    std::string error;
    std::vector<LevelData> levels;
    // Points at the owner's callback member, so a callback set after construction is still seen.
    // The owner's destructor sets it to null, as a running callback can keep this object alive a
    // little longer.
    std::function<void()>* onEnd = nullptr;
    // The pictures' checks, once every file is in: one picture at a time.
    CatalogueResult staged;
    std::size_t checked = 0;
    // fetching: a picture has been asked for and has not answered. fetched: it has answered and is
    // due for its check. inChecks: the loop of checkPictures is on the call stack.
    bool fetching = false, fetched = false, inChecks = false;

    Impl(eng::Http& h, eng::AssetFetch& a, std::string d, HostedPack p, std::string f, std::vector<std::string> t)
        : http(h), assets(a), dataDir(std::move(d)), pack(std::move(p)), folderUrl(std::move(f)),
          takenNames(std::move(t)) {}

    fs::path staging() const { return fs::path(packStagingRoot(dataDir)) / pack.id; }

    void clearStaging() {
        std::error_code ec;
        fs::remove_all(staging(), ec);
        fs::remove(packStagingRoot(dataDir), ec);  // only when nothing else is in it
    }

    // The one way out for a finished, failed or cancelled download, except when the owner is
    // destroyed. State, error text and staging are settled before the callback runs, so the
    // listener sees the final result. After Done there is no staging folder to clear, as it was
    // renamed into place.
    void end(State s, const std::string& why) {
        state = s;
        if (s == State::Failed) {
            error = "Pack \"" + pack.id + "\" not installed: " + why;
            eng::log::error(error);
        }
        if (s != State::Done) clearStaging();
        if (onEnd && *onEnd) (*onEnd)();
    }

    void install() {
        std::string why;
        if (!installStagedPack(dataDir, pack, takenNames, levels, why)) {
            end(State::Failed, why);
            return;
        }
        eng::log::info("Pack \"" + pack.id + "\" version " + std::to_string(pack.version) +
                       " installed: " + std::to_string(levels.size()) + " pictures");
        end(State::Done, {});
    }

    /// Every file is in: the catalogue's checks, then each picture made
    /// decodable (in the browser it is decoded off the page and answers in a
    /// later frame) and decoded whole, one after the other so no more than
    /// one picture's pixels are held at a time.
    static void startChecks(const std::shared_ptr<Impl>& self) {
        self->staged = loadCatalogue(self->staging().string());
        if (!self->staged.errors.empty()) {
            self->end(State::Failed, "it fails the picture checks (" + self->staged.errors.front() + ")");
            return;
        }
        self->checked = 0;
        checkPictures(self);
    }

    // Runs until a picture has to be waited for. If the fetch answers at once, the nested call
    // returns at the guard and the loop finds `fetched` set; if it answers later, the loop has
    // ended and the callback starts it again at the same picture. With two pictures, `checked`
    // goes 0, 1, 2, and at 2 the pack is installed.
    static void checkPictures(const std::shared_ptr<Impl>& self) {
        // A fetch that completes inside its call comes back here: the loop
        // below goes on with it, rather than a call deeper for each picture.
        if (self->inChecks) return;
        self->inChecks = true;
        while (self->state == State::Running) {
            if (self->fetched) {
                self->fetched = false;
                const std::string line = checkLevelPicture(self->staged, self->checked, self->staging().string());
                if (!line.empty()) {
                    self->inChecks = false;
                    self->end(State::Failed, "it fails the picture checks (" + line + ")");
                    return;
                }
                ++self->checked;
                continue;
            }
            if (self->fetching) break;  // its completion calls back in
            if (self->checked >= self->staged.levels.size()) {
                // Cleared before leaving, as the install ends the download and runs the owner's
                // callback from here.
                self->inChecks = false;
                self->install();
                return;
            }
            self->fetching = true;
            // A weak reference, so a pending fetch does not keep a dropped download alive.
            std::weak_ptr<Impl> weak = self;
            self->assets.fetch(self->staged.levels[self->checked].picturePath, [weak](bool) {
                auto s = weak.lock();
                if (!s || s->state != State::Running) return;  // called off meanwhile
                // Whether or not it could be had, the decode says why a picture fails.
                s->fetching = false;
                s->fetched = true;
                checkPictures(s);
            });
        }
        self->inChecks = false;
    }

    // Asks for the file at `next`, or goes on to the picture checks when there is none left. Each
    // good answer calls it again, so one file is on its way at a time and they arrive in the
    // list's order.
    static void request(const std::shared_ptr<Impl>& self) {
        if (self->next >= self->pack.files.size()) {
            startChecks(self);
            return;
        }
        const HostedFile& f = self->pack.files[self->next];
        const std::string url = self->folderUrl + f.path;
        if (!packAddressAllowed(url)) {
            self->end(State::Failed, "the address of " + f.path + " is not one the game fetches from");
            return;
        }
        std::weak_ptr<Impl> weak = self;
        self->http.get(url, [weak](const eng::HttpResult& r) {
            if (auto s = weak.lock()) s->arrived(s, r);
        });
    }

    // Takes one file's answer. The tests run from the address reached, through HTTP success and
    // the byte count, to the hash, and the file is written only after all of them, so staging
    // holds nothing that differs from the list. The first failure ends the whole download; there
    // is no second try.
    void arrived(const std::shared_ptr<Impl>& self, const eng::HttpResult& r) {
        if (state != State::Running) return;  // called off meanwhile
        const HostedFile& f = pack.files[next];
        // The address was checked before the request, but a redirect may have led elsewhere, so
        // the final one is checked too.
        if (!r.url.empty() && !packAddressAllowed(r.url)) {
            end(State::Failed, f.path + " was redirected to an address the game does not fetch from");
            return;
        }
        if (!r.success()) {
            end(State::Failed, f.path + " could not be downloaded (" + (r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error) + ")");
            return;
        }
        if (std::int64_t(r.body.size()) != f.bytes) {
            end(State::Failed, f.path + " is " + std::to_string(r.body.size()) + " bytes, the list says " +
                                   std::to_string(f.bytes));
            return;
        }
        // An exact text comparison: the listed hash must use the same letter case as sha256Hex.
        if (sha256Hex(r.body) != f.sha256) {
            end(State::Failed, f.path + " does not match its SHA-256");
            return;
        }
        if (!writeFile(staging() / f.path, r.body)) {
            end(State::Failed, "cannot write " + (staging() / f.path).string());
            return;
        }
        // Counted once the whole file is in, so progress moves a file at a time: with files of 300
        // and 100 bytes in a 400-byte pack it goes from 0 to 0.75 to 1.
        done += f.bytes;
        ++next;
        request(self);
    }
};

PackDownload::PackDownload(eng::Http& http, eng::AssetFetch& assets, std::string dataDir, HostedPack pack,
                           std::string folderUrl, std::vector<std::string> takenNames)
    : impl_(std::make_shared<Impl>(http, assets, std::move(dataDir), std::move(pack), std::move(folderUrl),
                                   std::move(takenNames))) {
    impl_->onEnd = &onEnd;
}

// Dropping a running download cancels it without calling onEnd, unlike cancel(). The callback goes
// first because it is a member of the object being destroyed.
PackDownload::~PackDownload() {
    impl_->onEnd = nullptr;
    if (impl_->state == State::Running) {
        impl_->state = State::Cancelled;
        impl_->clearStaging();
    }
}

void PackDownload::start() {
    // Files left by a run that was cut short would otherwise be read as part of this pack.
    impl_->clearStaging();
    std::error_code ec;
    fs::create_directories(impl_->staging(), ec);
    if (ec) {
        impl_->end(State::Failed, "cannot create " + impl_->staging().string() + ": " + ec.message());
        return;
    }
    Impl::request(impl_);
}

// Does nothing once the download has ended, so onEnd is not called a second time.
void PackDownload::cancel() {
    if (impl_->state != State::Running) return;
    eng::log::info("Pack \"" + impl_->pack.id + "\" download called off");
    impl_->end(State::Cancelled, {});
}

PackDownload::State PackDownload::state() const { return impl_->state; }
float PackDownload::progress() const {
    // A pack listed with 0 bytes reports 0 rather than dividing by zero.
    return impl_->pack.bytes > 0 ? float(double(impl_->done) / double(impl_->pack.bytes)) : 0.f;
}
std::int64_t PackDownload::doneBytes() const { return impl_->done; }
const HostedPack& PackDownload::pack() const { return impl_->pack; }
const std::string& PackDownload::error() const { return impl_->error; }
std::vector<LevelData>& PackDownload::levels() { return impl_->levels; }

}  // namespace j36
