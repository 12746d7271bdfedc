#pragma once
// The browser's file chooser and downloads behind eng::FileExchange: choose()
// opens an <input type=file> (accept and multiple as asked; on a phone
// "image/*" offers the camera too), copies the chosen files into the
// in-memory file system under /tmp/chosen/ and hands their paths over;
// offer() saves bytes as a download. Main thread only.
#include "engine/app/file_exchange.h"

namespace eng {

class WebFiles : public FileExchange {
public:
    bool offer(const std::string& name, const std::string& mimeType, const std::string& bytes) override;
    void choose(const std::string& accept, bool multiple, std::function<void(std::vector<std::string>)> done) override;
};

}  // namespace eng
