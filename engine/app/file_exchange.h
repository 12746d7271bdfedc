#pragma once
// Files the player hands the game or takes from it through the platform's own
// chooser: where there is one (the browser's file input and downloads), the
// game asks it; where there is none (the desktop, whose windows take typed
// paths and drops), fileExchange() is null and the game offers a path field.
// Main thread only.
#include <functional>
#include <string>
#include <vector>

namespace eng {

class FileExchange {
public:
    virtual ~FileExchange() = default;
    /// Hands the bytes to the player as a file named `name` (a download).
    /// False (and one error line) when the platform refused.
    virtual bool offer(const std::string& name, const std::string& mimeType, const std::string& bytes) = 0;
    /// Opens the chooser for files matching `accept` (an HTML accept list,
    /// "image/*" or ".json"). `done` runs later, from a frame, with the
    /// chosen files as readable paths (empty when the player chose none).
    virtual void choose(const std::string& accept, bool multiple, std::function<void(std::vector<std::string>)> done) = 0;
};

/// The platform's chooser, or null where there is none.
FileExchange* fileExchange();
/// Set by the platform's main (and tests); not owned.
void setFileExchange(FileExchange* f);

}  // namespace eng
