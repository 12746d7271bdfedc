#pragma once
// A settings service that answers every fetch with one document turning every
// kind of advertising on, so harness runs reach the videos and the banner.
#include <string>
#include <utility>
#include <vector>

#include "engine/net/http.h"

namespace j36harness {

class AllAdsOnHttp : public eng::Http {
public:
    void get(const std::string&, Callback cb) override { queue_.push_back(std::move(cb)); }
    void poll() override {
        auto q = std::move(queue_);
        queue_.clear();
        for (auto& cb : q) {
            eng::HttpResult r;
            r.ok = true;
            r.status = 200;
            r.body = R"({"ads": true, "banner": true, "inter": true, "video": true, "level_complete": true,
                         "policy": "https://example.org/privacy"})";
            cb(r);
        }
    }
    int pending() const override { return int(queue_.size()); }

private:
    std::vector<Callback> queue_;
};

}  // namespace j36harness
