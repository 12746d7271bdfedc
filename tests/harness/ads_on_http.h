#pragma once
// A settings service that answers every fetch with one document turning every
// kind of advertising on, so harness runs reach the videos and the banner.
#include <memory>

#include "support/document_http.h"

namespace j36harness {

inline std::unique_ptr<j36test::DocumentHttp> allAdsOnHttp() {
    return std::make_unique<j36test::DocumentHttp>(
        R"({"ads": true, "banner": true, "inter": true, "video": true, "level_complete": true,
            "policy": "https://example.org/privacy"})");
}

}  // namespace j36harness
