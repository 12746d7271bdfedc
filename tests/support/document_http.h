#pragma once
// An HTTP client for tests that answers every GET with one settings
// document, at the next poll (the engine polls once a frame).
#include <string>
#include <utility>
#include <vector>

#include "engine/net/http.h"

namespace j36test {

class DocumentHttp : public eng::Http {
public:
    explicit DocumentHttp(std::string body) : body_(std::move(body)) {}
    void get(const std::string&, Callback cb) override { queue_.push_back(std::move(cb)); }
    void poll() override {
        auto q = std::move(queue_);
        queue_.clear();
        for (auto& cb : q) {
            eng::HttpResult r;
            r.ok = true;
            r.status = 200;
            r.body = body_;
            cb(r);
        }
    }
    int pending() const override { return int(queue_.size()); }

private:
    std::string body_;
    std::vector<Callback> queue_;
};

}  // namespace j36test
