#pragma once
// Small helpers many test files share: scratch folders, where screenshots go,
// the back key, and questions about the board a player could answer by looking.
#include <filesystem>
#include <string>

namespace eng {
class Picture;
}  // namespace eng

namespace j36test {

class Fixture;

/// A fresh, empty folder of its own under the test run's temporary folder
/// (::testing::TempDir()), removed with everything in it when this goes.
/// `tag` goes into the name, to tell the folders of a failed run apart.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag = "j36");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    /// path() / name, as a string.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

/// A path in the test run's temporary folder, unique to this process (for a
/// file or folder a test makes itself).
std::string scratchPath(const std::string& name);

/// Whether the environment variable is set to something other than "" or "0".
bool envOn(const char* name);
/// Whether the screenshot tests should refresh docs/screens (J36_WRITE_SCREENS
/// set and not "0").
bool writeScreens();
/// The folder a test's own screenshots go to (to look at, not kept): the
/// folder J36_SCREEN_DIR names, else ::testing::TempDir(). Created when missing.
std::string screenDir();

/// The back key (Escape, the phone's back button) as the engine takes it,
/// then one frame.
void backKey(Fixture& fx);

/// Whether pieces a and b are joined; joins go both ways (checked too).
bool joined(Fixture& fx, int a, int b);

/// How many pixels two pictures of the same size differ in (every pixel when
/// the sizes differ).
int differingPixels(const eng::Picture& a, const eng::Picture& b);

/// Whether grid index k is a border piece (first or last row or column).
bool isBorder(int k);

}  // namespace j36test
