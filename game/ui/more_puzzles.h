#pragma once
// The "More puzzles" page: picture packs from the host named by the remote
// settings ("packs", see game/data/pack_list.h), beside the packs already
// downloaded. A row shows a pack's title, category, number of pictures and
// size, and one button: Get (download), Update (the list has a newer
// version), Remove, or, while it downloads, Cancel under a progress bar.
//
// The list is fetched once per run, after the remote settings arrived, with
// the same HTTP client and limits. A downloaded pack's pictures become free
// cards at once (and load from the data folder at every start, offline too);
// an update replaces the pack's cards (progress is kept by level name);
// removing a pack takes its cards away. A list or a pack that cannot be used
// gets one error line, and nothing in the data folder or the store changes.
// Main thread only.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "game/data/level_data.h"
#include "game/data/pack_download.h"
#include "game/data/pack_list.h"

namespace eng {
class Node;
class Text;
class Image;
struct HttpResult;
}  // namespace eng

namespace j36 {

struct SceneContext;

class MorePuzzles : public eng::Component {
public:
    static MorePuzzles* Instance;

    std::string dataDir;              ///< where packs/ lives; empty = nothing can be downloaded
    eng::Node* _page = nullptr;       ///< the page (a pop-up over the menus)
    eng::Node* _rows = nullptr;       ///< where the rows go
    eng::Text* _status = nullptr;     ///< a line under the title: what the page can offer now

    void awake() override;
    void start() override;
    ~MorePuzzles() override;
    bool wantsUpdate() const override { return true; }
    void update() override;

    /// Button sound, then the page (closing the side menu).
    void OpenMorePuzzlesBtnClick();
    void CloseMorePuzzlesBtnClick();
    /// A row's button: get, update, remove or cancel the pack with this id.
    void PackBtnClick(const std::string& id);

    /// One row of the page, as it stands.
    struct Row {
        std::string id, title, detail;
        std::optional<HostedPack> hosted;  ///< from the list (absent: only downloaded)
        int installedVersion = 0;          ///< 0 = not downloaded
        std::string dir;                   ///< the downloaded pack's folder
    };
    const std::vector<Row>& rows() const { return rows_; }
    /// The download running (null when none).
    PackDownload* download() const { return download_.get(); }
    /// Whether the list has been read (successfully) in this run.
    bool listRead() const { return listRead_; }
    /// The last error line shown on the page ("" when none).
    const std::string& lastError() const { return lastError_; }

private:
    void requestList(const std::string& url);
    void listArrived(const std::string& url, const eng::HttpResult& r);
    void rebuildRows();
    void layoutRows();
    void startDownload(const Row& row);
    void downloadEnded();
    void removePack(const Row& row);
    void removeCardsOf(const std::string& dir);
    std::vector<std::string> takenNamesBesides(const std::string& dir) const;
    void fail(const std::string& line);

    bool listRequested_ = false;
    bool listRead_ = false;
    std::string listAddress_;
    PackList list_;
    std::vector<Row> rows_;
    std::unique_ptr<PackDownload> download_;
    std::deque<LevelData> records_;  ///< records of packs downloaded in this run (cards point at them)
    std::string lastError_;
    struct RowView {
        eng::Node* node = nullptr;
        eng::Text* title = nullptr;
        eng::Text* detail = nullptr;
        eng::Text* button = nullptr;
        eng::Node* buttonNode = nullptr;
        eng::Node* bar = nullptr;
        eng::Image* fill = nullptr;
    };
    std::vector<RowView> views_;
    friend void buildMorePuzzles(SceneContext& ctx);
};

/// Builds the page on the pop-up canvas and its controller.
void buildMorePuzzles(SceneContext& ctx);

}  // namespace j36
