#pragma once
// While a level's picture is still downloading (the browser fetches it when
// the level opens) or being cut across frames, the play screen says so:
// "Loading the picture" over the empty board, its dots counting, until the
// pieces are there. Main thread only.
#include "engine/scene/component.h"

namespace eng {
class Node;
class Text;
}  // namespace eng

namespace j36 {

class Levels;
struct SceneContext;

class PictureWait : public eng::Component {
public:
    static PictureWait* Instance;
    /// A level was asked for (opened from a card, or the next after a win).
    static void asked(Levels* level);

    eng::Node* _note = nullptr;
    eng::Text* _text = nullptr;
    eng::Node* _playPanel = nullptr;

    void awake() override;
    ~PictureWait() override;
    bool wantsUpdate() const override { return true; }
    void update() override;
    /// Whether the note is on screen.
    bool showing() const;

private:
    Levels* asked_ = nullptr;
    int dots_ = -1;
};

void buildPictureWait(SceneContext& ctx);

}  // namespace j36
