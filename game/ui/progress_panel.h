#pragma once
// "Your progress" in the settings: saves the player's progress to a file and
// loads one (game/data/progress_file.h), so it moves between devices. Where
// the platform has a file chooser (the browser) saving is a download and
// loading opens the chooser; elsewhere (the desktop) a path field holds the
// file, at first progress.json in the data folder, typed or pasted like the
// path of "Add your pictures". A loaded file shows at once: coins, cards,
// the continue strip and the switches are read again. It also shows the
// settings' "Install" while the platform offers to install the game
// (engine/app/install_offer.h). Main thread only.
#include <string>

#include "engine/scene/component.h"

namespace eng {
class Node;
class Text;
}  // namespace eng

namespace j36 {

struct SceneContext;

class ProgressPanel : public eng::Component {
public:
    static ProgressPanel* Instance;

    eng::Node* _panel = nullptr;
    eng::Text* _message = nullptr;
    eng::Node* _pathField = nullptr;  ///< only without a file chooser
    eng::Text* _pathText = nullptr;
    std::string dataDir;

    void awake() override;
    void start() override;
    ~ProgressPanel() override;
    bool wantsUpdate() const override { return true; }
    void update() override;

    /// The settings' row: opens the panel.
    void OpenProgressBtnClick();
    void SaveProgressBtnClick();
    void LoadProgressBtnClick();
    void CloseProgressBtnClick();
    /// The settings' "Install": the platform's own install question.
    void InstallBtnClick();
    /// Loads the file at this path (the chooser's answer, or the typed path).
    void loadFrom(const std::string& path);
    /// The file the path field names.
    std::string filePath() const;
    const std::string& typedPath() const { return path_; }

private:
    void say(const std::string& text);
    void refreshScreens();
    std::string path_;
    bool open_ = false;
    eng::Node* install_ = nullptr;
};

/// The file name a save is offered under, and the default file in the data folder.
inline constexpr const char* kProgressFileName = "jigsaw36-progress.json";

void buildProgressPanel(SceneContext& ctx);

}  // namespace j36
