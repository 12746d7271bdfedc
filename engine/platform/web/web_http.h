#pragma once
// HTTP GET in the browser (emscripten_fetch), with the desktop client's
// contract: get() only queues, callbacks run from poll() on the main thread,
// a status >= 400 is a completed transfer with error "HTTP <status>", a body
// over the cap fails with "body over <N> bytes", and the total time-out ends
// a server that never answers. Addresses: http://, https://, and addresses
// relative to the page (the copy of a document served beside it); file://
// and every other scheme fail. The browser applies its own connection limits
// and same-origin rules. Destroying the client drops pending callbacks.
#include <memory>
#include <string>
#include <vector>

#include "engine/net/http.h"

namespace eng {

class WebHttp : public Http {
public:
    explicit WebHttp(HttpLimits limits = {});
    ~WebHttp() override;
    WebHttp(const WebHttp&) = delete;
    WebHttp& operator=(const WebHttp&) = delete;

    void get(const std::string& url, Callback cb) override;
    void poll() override;
    int pending() const override;

    /// Every transfer's bookkeeping; public for the fetch callbacks only.
    struct Transfer {
        WebHttp* owner = nullptr;
        Callback cb;
        HttpResult result;
        bool done = false;
    };

private:
    HttpLimits limits_;
    std::vector<std::shared_ptr<Transfer>> transfers_;
};

}  // namespace eng
