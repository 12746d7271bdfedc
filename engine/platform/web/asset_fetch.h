#pragma once
// Assets in the browser: files the page did not bring along (the levels'
// pictures) are fetched from the page's folder when first needed — the
// in-memory path "/assets/x" is the address "assets/x" beside the page — and
// written into the in-memory file system, then their completions run from
// poll() (onArrival lets the page run that frame the moment the bytes land).
// Several requests for one file share one download; a file that failed is
// tried again on the next request.
//
// The page brings a list of the files it fetches later (one path a line),
// each present from the start with its first bytes only (enough for the
// catalogue to check a picture's format and size); ready() is false for
// those until the whole file is there. Main thread only.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/net/asset_fetch.h"

namespace eng {

class WebAssetFetch : public AssetFetch {
public:
    /// Reads the list of files that arrive later (a missing list: every file
    /// that exists is whole).
    explicit WebAssetFetch(const std::string& listPath);
    void fetch(const std::string& path, Done done) override;
    /// Starts the download (and a picture's decode) with no one waiting.
    void prefetch(const std::string& path) override;
    bool ready(const std::string& path) const override;
    void poll() override;
    /// Called as soon as a download has finished (outside any frame), so the
    /// page can run a frame at once instead of waiting for the next one.
    std::function<void(const std::string& path)> onArrival;
    /// When (emscripten_get_now, ms) a reader last asked for the file with
    /// fetch(), whether it had to wait or not (a prefetch does not count);
    /// negative when none ever did (benchmarks).
    double requestedAt(const std::string& path) const;

    /// Bookkeeping of one download; public for the fetch callbacks only.
    struct Download {
        WebAssetFetch* owner = nullptr;
        std::string path;
        std::vector<Done> waiting;
        bool finished = false, ok = false;
    };

private:
    /// Starts the download of path, or its decode from the file already here.
    void start(const std::string& path, Done done);
    std::map<std::string, Download*> downloads_;
    std::set<std::string> remote_;  ///< listed files whose bytes have not arrived yet
    std::map<std::string, double> requested_;
};

}  // namespace eng
