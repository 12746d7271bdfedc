#pragma once
// Asset files that may arrive after start. On the desktop every asset is on
// disk: fetch() completes at once, inside the call. In the browser the big
// files (the levels' pictures) stay on the server until a level opens: fetch()
// downloads the file into the in-memory file system and completes from a
// later frame (poll, frame step 9), so its reader then opens it like any
// other file. Completions run on the main thread; one error line for a file
// that cannot be had. Main thread only.
#include <functional>
#include <string>

namespace eng {

class AssetFetch {
public:
    using Done = std::function<void(bool ok)>;
    virtual ~AssetFetch() = default;
    /// Makes the file at path readable, then calls done (ok false: it could not be had).
    virtual void fetch(const std::string& path, Done done) = 0;
    /// True when the file can be read now, without waiting.
    virtual bool ready(const std::string& path) const = 0;
    /// Runs the completions of finished fetches (the engine calls it once a frame).
    virtual void poll() {}
    /// A reader is likely to ask for path soon (a finger is down on its
    /// card): where files arrive late, their download may start now. Nothing
    /// waits on it; on disk it does nothing.
    virtual void prefetch(const std::string& /*path*/) {}
};

/// Every asset is a local file already: completes at once.
class LocalAssets : public AssetFetch {
public:
    void fetch(const std::string&, Done done) override {
        if (done) done(true);
    }
    bool ready(const std::string&) const override { return true; }
};

}  // namespace eng
