#pragma once
// An asset fetcher that answers the fetches of the files under one folder
// only when the test says so, one at a time in the order they were asked
// for, as the browser answers a picture once its decode off the page is done.
// A file answered once is ready from then on, though a new fetch of it waits
// again (the browser hands decoded pixels out once). Every other file is
// there at once.
#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/asset_fetch.h"

namespace packtest {

class LaterAssets : public eng::AssetFetch {
public:
    explicit LaterAssets(std::string under) : under_(std::move(under)) {}
    void fetch(const std::string& path, Done done) override {
        if (!mine(path)) {
            if (done) done(true);
            return;
        }
        asked.push_back(path);
        held.emplace_back(path, std::move(done));
        mostHeld = std::max(mostHeld, held.size());
    }
    bool ready(const std::string& path) const override { return !mine(path) || answered.count(path) > 0; }
    /// Answers the oldest fetch held; false when none is.
    bool answerOne() {
        if (held.empty()) return false;
        Done done = std::move(held.front().second);
        answered.insert(held.front().first);
        held.pop_front();
        if (done) done(true);
        return true;
    }

    std::vector<std::string> asked;                   ///< every held fetch, in order
    std::deque<std::pair<std::string, Done>> held;    ///< not answered yet
    std::size_t mostHeld = 0;                         ///< the most held at one time
    std::set<std::string> answered;

private:
    bool mine(const std::string& path) const { return path.rfind(under_, 0) == 0; }
    std::string under_;
};

}  // namespace packtest
