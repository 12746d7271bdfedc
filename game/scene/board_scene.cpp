// The play screen: the board with its targets, the tray with the pieces, the
// tutorial overlay, the finished-picture view and the placement
// sparkle on the board canvas; the top bar and the tool buttons on the game UI
// canvas; the level cover and the input blocker on the blocker canvas.
//
// Layout, in canvas units from the top of the 1080 x 1920 portrait canvas:
//   0 .. 200      top bar (back button, level title)
//   214 .. 334    tool buttons
//   350 .. 1310   the 960 x 960 board (cells of 160, targets of 120 at the cell centres)
//   1460 .. 1760  the tray (pieces at half size)
//   1770 .. 1920  free for the banner (kBannerStripHeight)
#include "game/scene/board_scene.h"

#include <memory>
#include <string>

#include "engine/app/engine.h"
#include "engine/fx/effects.h"
#include "engine/physics/physics.h"
#include "engine/render/shapes.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "game/board/board_calls.h"
#include "game/board/board_layout.h"
#include "game/board/cutter.h"
#include "game/board/board_records.h"
#include "game/board/board_zoom.h"
#include "game/ui/records_view.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_manager_s.h"
#include "game/board/game_set_katakas.h"
#include "game/board/game_player_movement.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/theme.h"

namespace j36 {

namespace {

using eng::Color;
using eng::Node;
using eng::Vec2;

// Sorting orders of the board's own layers (pieces use 1 .. 36).
constexpr int kPictureViewOrder = 40;
constexpr int kSparkleOrder = 45;
constexpr int kTutorialOrder = 60;

/// Keeps nodes on other canvases shown exactly while its own node is shown:
/// the tool buttons live on the game UI canvas but belong to the play screen.
class ShownWith : public eng::Component {
public:
    std::vector<Node*> followers;
    void onActiveChanged(bool active) override {
        for (Node* f : followers) f->setActive(active);
    }
};

/// Position from the top-left of a full-canvas parent (y down), pivot centred.
void placeTop(Node& n, Vec2 centreFromTopLeft, Vec2 size) {
    theme::place(n, {0, 1}, {0.5f, 0.5f}, {centreFromTopLeft.x, -centreFromTopLeft.y}, size);
}

/// The board's background: a warm tile with faint cell lines and a rounded
/// outline for each target, so the player sees where pieces go.
std::shared_ptr<eng::Picture> boardPicture(Grid grid = kGrid) {
    const int side = kBoardPixels;
    const int cellPx = kBoardPixels / grid.side();
    auto pic = std::make_shared<eng::Picture>(side, side);
    const Color base = Color::rgb8(238, 232, 224);
    const Color line = Color::rgb8(222, 214, 204);
    auto px = [](Color c) { return eng::Picture::pack(int(c.r * 255), int(c.g * 255), int(c.b * 255), int(c.a * 255)); };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool onLine = (x % cellPx == 0 && x > 0) || (y % cellPx == 0 && y > 0);
            pic->set(x, y, px(onLine ? line : base));
        }
    // Targets: a rounded square, a shade darker than the tile, with a thin rim.
    const int t = int(board::kTargetSide) * cellPx / kCellPixels;
    auto target = eng::shapes::roundedRect(t, t, 20 * cellPx / kCellPixels, Color::rgb8(233, 226, 217),
                                           Color::rgb8(216, 206, 194), 3);
    for (int k = 0; k < grid.pieces(); ++k) {
        eng::Rect cell = cellRect(k, grid);
        const int ox = int(cell.x) + (cellPx - t) / 2, oy = int(cell.y) + (cellPx - t) / 2;
        for (int y = 0; y < t; ++y)
            for (int x = 0; x < t; ++x) {
                std::uint32_t s = target->at(x, y);
                int a = eng::Picture::alpha(s);
                if (a == 0) continue;
                std::uint32_t d = pic->at(ox + x, oy + y);
                auto mix = [&](int sc, int dc) { return (sc * a + dc * (255 - a)) / 255; };
                pic->set(ox + x, oy + y,
                         eng::Picture::pack(mix(eng::Picture::red(s), eng::Picture::red(d)),
                                            mix(eng::Picture::green(s), eng::Picture::green(d)),
                                            mix(eng::Picture::blue(s), eng::Picture::blue(d)), 255));
            }
    }
    pic->changed();
    return pic;
}

eng::Button* toolButton(Node& row, const char* name, const char* icon, float x) {
    theme::ButtonParts b = theme::iconButton(row, name, board::kToolButtonSide, icon, theme::color::kButtonNormal,
                                             theme::color::kInk);
    theme::place(*b.node, {0.5f, 0.5f}, {x, 0}, {board::kToolButtonSide, board::kToolButtonSide});
    // A soft shadow under each round button, drawn first.
    eng::Image& sh = theme::shadow(row, std::string(name) + "Shadow", {board::kToolButtonSide, board::kToolButtonSide},
                                   board::kToolButtonSide / 2, 14);
    theme::place(sh.node(), {0.5f, 0.5f}, {x, -6}, sh.node().sizeDelta());
    sh.node().setSiblingIndex(b.node->siblingIndex());
    return b.button;
}

/// What the sections of the play screen hand on to the later ones and to the
/// screens controller.
struct PlayScreen {
    GameLevelManager* glm = nullptr;
    GameManagerS* gm = nullptr;
    Node* panel = nullptr;
    eng::Image* viewImg = nullptr;
    eng::ParticleEffect* put = nullptr;
    Node* topBar = nullptr;
    eng::Text* title = nullptr;
    theme::ButtonParts back;
    eng::Button* eye = nullptr;
    eng::Button* border = nullptr;
    eng::Button* hint = nullptr;
    eng::Button* retry = nullptr;
    eng::Image* coverImg = nullptr;
    Node* blocker = nullptr;
    eng::Image* tile = nullptr;  ///< the board's tile (cell lines and target marks)
};

/// Targets for every piece of the grid, at their cells' centres (made when
/// missing); those past the grid are hidden.
void placeTargets(Node& targets, Grid grid) {
    namespace L = board;
    const float cell = float(kBoardPixels / grid.side());
    const float side = L::kTargetSide * cell / float(kCellPixels);
    while (targets.childCount() < std::size_t(grid.pieces()))
        targets.createChild("Target " + std::to_string(targets.childCount()));
    for (std::size_t k = 0; k < targets.childCount(); ++k) {
        Node& t = *targets.child(k);
        const bool used = k < std::size_t(grid.pieces());
        if (t.activeSelf() != used) t.setActive(used);
        if (!used) continue;
        eng::Rect c = cellRect(int(k), grid);
        theme::place(t, {0, 1}, {0.5f, 0.5f}, {c.x + cell / 2.f, -(c.y + cell / 2.f)}, {side, side});
    }
}

// --- controllers --------------------------------------------------------------------
void buildControllers(SceneContext& ctx, PlayScreen& screen) {
    Node& controllers = ctx.boardCanvas->createChild("BoardControllers");
    GameLevelManager& glm = controllers.add<GameLevelManager>();
    GameManagerS& gm = controllers.add<GameManagerS>();
    controllers.add<BoardRecords>();
    gm._layer = kPieceLayer;
    if (ctx.levels)
        for (LevelData& rec : *ctx.levels) glm._allLevelData.push_back(&rec);
    screen.glm = &glm;
    screen.gm = &gm;
}

// --- the play screen on the board canvas ----------------------------------------------
/// The screen's background and the board: frame, picture area, targets and
/// the node every piece out of the tray lies on.
void buildBoard(SceneContext& ctx, PlayScreen& screen) {
    namespace L = board;
    GameLevelManager& glm = *screen.glm;
    GameManagerS& gm = *screen.gm;
    Node& panel = ctx.boardCanvas->createChild("GamePlayPanel");
    panel.stretch();
    ctx.gamePlayPanel = &panel;
    {
        eng::Image& bg = panel.add<eng::Image>();
        bg.setColor(theme::color::kBackground);
        bg.raycastTarget = false;
    }
    screen.panel = &panel;

    // Board: frame, picture area, targets.
    // The view clips the board while a big board is zoomed (see BoardZoom).
    Node& boardView = panel.createChild("BoardView");
    placeTop(boardView, {kBoardPixels / 2.f + L::kBoardLeft, L::kBoardTop + kBoardPixels / 2.f}, {float(kBoardPixels), float(kBoardPixels)});
    boardView.add<eng::RectMask>().setEnabled(false);
    Node& area = boardView.createChild("BoardArea");
    theme::place(area, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {float(kBoardPixels), float(kBoardPixels)});
    {
        const float frame = L::kBoardFrame;
        eng::Image& sh = theme::shadow(area, "FrameShadow", {kBoardPixels + 2 * frame, kBoardPixels + 2 * frame}, 40, 30);
        theme::place(sh.node(), {0.5f, 0.5f}, {0, -10}, sh.node().sizeDelta());
        eng::Image& fr = theme::panel(area, "Frame", {kBoardPixels + 2 * frame, kBoardPixels + 2 * frame},
                                      theme::color::kSurface, 40);
        fr.raycastTarget = false;
        Node& tile = area.createChild("Tile");
        tile.stretch();
        eng::Image& t = tile.add<eng::Image>(eng::Sprite::whole(boardPicture()));
        t.raycastTarget = false;
        screen.tile = &t;
    }
    Node& targets = area.createChild("Targets");
    targets.stretch();
    GAmeSetKatakas& grid = targets.add<GAmeSetKatakas>();
    grid._mazesize = kGrid.side();
    grid._rectSize = float(kCellPixels);
    placeTargets(targets, kGrid);
    // The board itself: bounds of a drop and parent of every piece out of the tray.
    Node& boardNode = area.createChild("Board");
    boardNode.stretch();
    glm._targetParent = &targets;
    gm._withinRect = &boardNode;
    gm._setPlayerParent = &boardNode;
    // After the pointer dispatch in the frame: it knows whether a press took a piece.
    BoardZoom& zoom = glm.node().add<BoardZoom>();
    zoom.area = &area;
    zoom.view = &boardView;
    zoom.board = &boardNode;
}

/// The tray; returns the content the pieces lie in.
Node& buildTray(PlayScreen& screen) {
    namespace L = board;
    GameLevelManager& glm = *screen.glm;
    GameManagerS& gm = *screen.gm;
    Node& panel = *screen.panel;
    // Tray: a horizontal scroll view over a row of half-size pieces.
    Node& tray = panel.createChild("Tray");
    placeTop(tray, {540, L::kTrayTop + L::kTrayHeight / 2}, {1080, L::kTrayHeight});
    {
        eng::Image& bg = tray.add<eng::Image>();
        bg.setColor(theme::color::kBackgroundDeep);  // takes presses between pieces: they scroll the tray
    }
    eng::ScrollView& scroll = tray.add<eng::ScrollView>();
    scroll.setHorizontal(true);
    scroll.setVertical(false);
    Node& viewport = tray.createChild("Viewport");
    viewport.stretch(0, 12, 0, 12);
    viewport.add<eng::RectMask>();
    Node& content = viewport.createChild("Content");
    theme::place(content, {0, 0.5f}, {0, 0.5f}, {0, 0}, {1080, L::kTrayHeight - 24});
    eng::LayoutGroup& row = content.add<eng::LayoutGroup>(eng::LayoutGroup::Kind::Horizontal);
    row.spacing = L::kTraySpacing;
    row.padLeft = L::kTrayPadding;
    row.padRight = L::kTrayPadding;
    row.fitContent = true;
    row.useChildScale = true;
    row.crossAlign = 0.5f;
    scroll.setContent(&content);
    scroll.setViewport(&viewport);
    gm._scrollRect = &scroll;
    gm._scrollBarContainer = &content;
    glm._viewPort = &viewport;
    {
        // A thin line above the tray separates it from the board area.
        Node& edge = tray.createChild("Edge");
        theme::place(edge, {0.5f, 1}, {0.5f, 1}, {0, 0}, {1080, 4});
        eng::Image& img = edge.add<eng::Image>();
        img.setColor(Color::rgb8(222, 212, 200));
        img.raycastTarget = false;
    }
    return content;
}

/// Piece k (its fixed slot) under `parent`, with its press area, canvas,
/// shadow and picture; the pool holds it from now on.
void makePiece(Node& parent, GameLevelManager& glm, int k, const eng::Sprite& pieceShadow) {
    namespace L = board;
    {
        Node& n = parent.createChild("Piece " + std::to_string(k));
        gamePlayerMovement& p = n.add<gamePlayerMovement>(k);  // first, so lookups by type find it at once
        p._canvas = &n.add<eng::Canvas>(1, true);
        p._collider = &n.add<eng::BoxCollider>();
        p._collider->layer = kPieceLayer;
        n.setSizeDelta({float(kCellPixels), float(kCellPixels)});
        n.setLocalScale(0.5f);

        Node& sh = n.createChild("Shadow");
        const float side = kCellPixels + 2 * L::kPieceShadowBlur;
        theme::place(sh, {0.5f, 0.5f}, {0.5f, 0.5f}, L::kPieceShadowOffset, {side, side});
        eng::Image& shImg = sh.add<eng::Image>(pieceShadow);
        shImg.raycastTarget = false;
        sh.setActive(false);
        p._shadow = &sh;

        Node& art = n.createChild("Art");
        art.stretch();
        p._currentImage = &art.add<eng::Image>();
        p._currentImage->raycastTarget = true;  // lets a press on a tray piece reach the tray's scroll view
        p._shine = &art.add<eng::ShineEffect>();
        glm._pool.push_back(&p);
    }
}

void buildPieces(Node& content, PlayScreen& screen) {
    namespace L = board;
    GameLevelManager& glm = *screen.glm;
    // Pieces: created once, in grid order, in the tray.
    // One shadow picture for every piece: the cell's square, blurred (the tabs cast none).
    const eng::Sprite pieceShadow = eng::Sprite::whole(
        eng::shapes::softShadow(kCellPixels, kCellPixels, 18, L::kPieceShadowBlur, 0.55f));
    for (int k = 0; k < kGrid.pieces(); ++k) makePiece(content, glm, k, pieceShadow);
    glm._player = glm._pool;

    // A larger board: the pieces past 36 are made the first time one loads
    // (hidden, kept for the run), and the targets and the tile take its cells.
    Node& spare = screen.panel->createChild("SparePieces");
    spare.setActive(false);
    glm._spareParent = &spare;
    Node* targets = glm._targetParent;
    eng::Image* tile = screen.tile;
    GAmeSetKatakas* targetGrid = targets->get<GAmeSetKatakas>();
    GameLevelManager* g = &glm;
    glm.growBoard = [g, targets, tile, targetGrid, pieceShadow, &spare, shown = kGrid.side()](Grid grid) mutable {
        while (g->_pool.size() < std::size_t(grid.pieces())) makePiece(spare, *g, int(g->_pool.size()), pieceShadow);
        placeTargets(*targets, grid);
        if (targetGrid) {
            targetGrid->_mazesize = grid.side();
            targetGrid->_rectSize = float(kBoardPixels / grid.side());
        }
        if (tile && shown != grid.side()) {
            tile->setSprite(eng::Sprite::whole(boardPicture(grid)));
            shown = grid.side();
        }
    };
}

/// The tray's "Edges first" switch: shown on boards of more than 36 pieces,
/// off at every load, lit while on.
class EdgesFirstSwitch : public eng::Component {
public:
    theme::ButtonParts parts;
    void listen(GameLevelManager& glm) {
        glm.events.levelLoaded.subscribe<&EdgesFirstSwitch::loaded>(*this);
        theme::onClick(*parts.button, [this] {
            GameLevelManager* g = GameLevelManager::Instance;
            if (!g) return;
            playButtonSound();
            g->EdgesFirst(!g->edgesFirst());
            look(g->edgesFirst());
        });
    }
    ~EdgesFirstSwitch() override {
        if (GameLevelManager::Instance) GameLevelManager::Instance->events.unsubscribe(this);
    }

private:
    void loaded() {
        const GameLevelManager* g = GameLevelManager::Instance;
        node().setActive(g && g->pieceCount() > kGrid.pieces());
        look(false);
    }
    void look(bool on) {
        if (parts.image) parts.image->setColor(on ? theme::color::kPrimary : theme::color::kSurface);
        if (parts.text) parts.text->setColor(on ? theme::color::kSurface : theme::color::kPrimary);
        if (parts.glyph) parts.glyph->setColor(on ? theme::color::kSurface : theme::color::kPrimary);
    }
};

void buildEdgesFirst(PlayScreen& screen) {
    namespace L = board;
    theme::ButtonParts b = theme::pillButton(*screen.panel, "EdgesFirst", {300, 68}, "Edges first",
                                             theme::color::kSurface, theme::color::kPrimary, "border_outer",
                                             theme::kSmallSize - 4);
    placeTop(*b.node, {1080 - L::kBoardLeft - 150, L::kTrayTop - 62}, {300, 68});
    EdgesFirstSwitch& sw = b.node->add<EdgesFirstSwitch>();
    sw.parts = b;
    sw.listen(*screen.glm);
    b.node->setActive(false);
}

/// What lies over the board: the finished-picture view, the placement
/// sparkle and the tutorial overlay.
void buildBoardOverlays(PlayScreen& screen) {
    namespace L = board;
    GameLevelManager& glm = *screen.glm;
    Node& panel = *screen.panel;
    // Finished-picture view, over the board.
    Node& view = panel.createChild("PictureView");
    placeTop(view, {kBoardPixels / 2.f + L::kBoardLeft, L::kBoardTop + kBoardPixels / 2.f}, {float(kBoardPixels), float(kBoardPixels)});
    view.add<eng::Canvas>(kPictureViewOrder, true);
    eng::Image& viewImg = view.add<eng::Image>();
    viewImg.raycastTarget = false;
    view.setActive(false);

    // Placement sparkle.
    Node& sparkle = panel.createChild("PutParticle");
    sparkle.add<eng::Canvas>(kSparkleOrder, true);
    eng::ParticleEffect& put = sparkle.add<eng::ParticleEffect>();
    put.settings.burst = 22;
    put.settings.lifetime = 0.55f;
    put.settings.lifetimeJitter = 0.2f;
    put.settings.speedMin = 160;
    put.settings.speedMax = 460;
    put.settings.gravity = {0, -420};
    put.settings.sizeMin = 12;
    put.settings.sizeMax = 26;
    put.settings.colors = {theme::color::kGold, Color::white(), theme::color::kPrimarySoft};
    put.settings.spawnArea = {90, 90};
    put.sprite = theme::starPicture();

    // Tutorial overlay: a caption over the tray and the hand that shows a drag.
    Node& tutorial = panel.createChild("Tutorial");
    tutorial.stretch();
    tutorial.add<eng::Canvas>(kTutorialOrder, true);
    {
        eng::Image& cap = theme::panel(tutorial, "Caption", {720, 96}, theme::color::kInk.withAlpha(0.88f), 48);
        cap.raycastTarget = false;
        placeTop(cap.node(), {540, L::kTrayTop - 56}, {720, 96});
        eng::Text& t = theme::label(cap.node(), "Text", "Drag the piece to its place", theme::kSmallSize,
                                    theme::color::kSurface, true);
        t.node().stretch();
    }
    Node& hand = tutorial.createChild("Hand");
    theme::place(hand, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    {
        // The glyph's fingertip (a little right of its box's middle, some way
        // below its top) sits on the hand's position, so the stroke ends with
        // the finger on the middle of the target cell and the palm below it.
        eng::Text& shadowGlyph = theme::icon(hand, "HandShadow", "touch_app", 150, Color::rgb8(0, 0, 0, 70));
        theme::place(shadowGlyph.node(), {0.5f, 0.5f}, {0.5f, 1}, {10, 46}, {180, 180});
        eng::Text& g = theme::icon(hand, "Glyph", "touch_app", 150, theme::color::kSurface);
        theme::place(g.node(), {0.5f, 0.5f}, {0.5f, 1}, {4, 52}, {180, 180});
    }
    glm._tutorialObject = &tutorial;
    glm._hand = &hand;
    tutorial.setActive(false);
    screen.viewImg = &viewImg;
    screen.put = &put;
}

// --- top bar and tool buttons on the game UI canvas -------------------------------------
void buildTopBarAndTools(SceneContext& ctx, PlayScreen& screen) {
    namespace L = board;
    Node& panel = *screen.panel;
    Node& topBar = ctx.gameUiCanvas->createChild("TopBar2");
    theme::place(topBar, {0.5f, 1}, {0.5f, 1}, {0, 0}, {1080, theme::kTopBarHeight});
    {
        // Children draw after their parent: the shadow and the bar are both
        // children, the shadow first, so it only shows below the bar.
        eng::Image& sh = theme::shadow(topBar, "Shadow", {1080, theme::kTopBarHeight}, 0, 18);
        theme::place(sh.node(), {0.5f, 0.5f}, {0, -10}, sh.node().sizeDelta());
        Node& barNode = topBar.createChild("Bar");
        barNode.stretch();
        eng::Image& bar = barNode.add<eng::Image>();
        bar.setColor(theme::color::kSurface);
    }
    // The title starts after the back button; the right of the bar is left to the coin balance.
    eng::Text& title = theme::label(topBar, "LevelTitle", "", theme::kHeadingSize, theme::color::kInk, true,
                                    eng::HAlign::Left);
    theme::place(title.node(), {0, 0.5f}, {0, 0.5f}, {186, -10}, {520, 90});
    theme::ButtonParts back = theme::iconButton(topBar, "BackButton", 110, "arrow_back", theme::color::kPrimarySoft,
                                                theme::color::kPrimary);
    theme::place(*back.node, {0, 0.5f}, {0.5f, 0.5f}, {100, -10}, {110, 110});
    topBar.setActive(false);
    ctx.topBar2 = &topBar;
    screen.topBar = &topBar;
    screen.title = &title;
    screen.back = back;

    Node& tools = ctx.gameUiCanvas->createChild("ToolButtons");
    placeTop(tools, {540, L::kToolRowCentre}, {1080, board::kToolButtonSide + 20});
    const float gap = L::kToolButtonGap;
    eng::Button* eye = toolButton(tools, "PictureButton", "image", -1.5f * gap);
    eng::Button* border = toolButton(tools, "BorderButton", "border_outer", -0.5f * gap);
    eng::Button* hint = toolButton(tools, "HintButton", "lightbulb", 0.5f * gap);
    eng::Button* retry = toolButton(tools, "RetryButton", "refresh", 1.5f * gap);
    tools.setActive(false);
    panel.add<ShownWith>().followers.push_back(&tools);
    panel.setActive(false);
    screen.eye = eye;
    screen.border = border;
    screen.hint = hint;
    screen.retry = retry;
}

// --- cover and blocker on the blocker canvas ---------------------------------------------
void buildCoverAndBlocker(SceneContext& ctx, PlayScreen& screen) {
    Node& cover = ctx.blockerCanvas->createChild("LevelCover");
    cover.stretch();
    eng::Image& coverImg = cover.add<eng::Image>();
    coverImg.setColor(theme::color::kBackground.withAlpha(0));
    cover.setActive(false);
    Node& blocker = ctx.blockerCanvas->createChild("InputBlocker");
    blocker.stretch();
    blocker.add<eng::Image>().setColor(Color::rgb8(0, 0, 0, 0));
    blocker.setActive(false);
    screen.coverImg = &coverImg;
    screen.blocker = &blocker;
}

// --- the screens controller, with what the board and its tools use -----------------------
void buildScreensController(SceneContext& ctx, const PlayScreen& screen) {
    eng::Engine& e = *ctx.engine;
    eng::Button* eye = screen.eye;
    eng::Button* border = screen.border;
    eng::Button* hint = screen.hint;
    eng::Button* retry = screen.retry;
    const theme::ButtonParts& back = screen.back;
    eng::Image& viewImg = *screen.viewImg;
    eng::ParticleEffect& put = *screen.put;
    Node& topBar = *screen.topBar;
    eng::Text& title = *screen.title;
    Node& panel = *screen.panel;
    eng::Image& coverImg = *screen.coverImg;
    Node& blocker = *screen.blocker;
    Node& uiNode = ctx.gameUiCanvas->createChild("UIManager");
    Puzzles_UIManager& ui = uiNode.add<Puzzles_UIManager>();
    const Puzzles_UIManager::Wiring wire = ui.wiring();
    wire.tools._gamePlayBTN = {eye, border, hint, retry, back.button};
    wire.tools._finalImageView = &viewImg;
    wire.win._playerPutParticle = &put;
    wire.screens._topBar2 = &topBar;
    wire.screens._topBar2LevelTXT = &title;
    wire.screens._gamePlayPanel = &panel;
    wire.screens._loadLevelIMG = &coverImg;
    wire.screens._intrectablePanel = &blocker;
    wire.tools._pressColor = theme::color::kButtonPressed;
    wire.tools._normalColor = theme::color::kButtonNormal;

    // The handlers go through Instance: the controller is reached the same way
    // everywhere, and a rebuilt scene never calls into an old one.
    theme::onClick(*eye, [] { if (Puzzles_UIManager::Instance) Puzzles_UIManager::Instance->EyeBtnClick(); });
    theme::onClick(*border, [] { if (Puzzles_UIManager::Instance) Puzzles_UIManager::Instance->ShowBorderBtnClick(); });
    theme::onClick(*hint, [] { if (Puzzles_UIManager::Instance) Puzzles_UIManager::Instance->HintBtnClick(); });
    theme::onClick(*retry, [] { if (Puzzles_UIManager::Instance) Puzzles_UIManager::Instance->RetryBtnClick(); });
    theme::onClick(*back.button,
                   [] { if (Puzzles_UIManager::Instance) Puzzles_UIManager::Instance->GamePlayTopBarBackBtnClick(); });
    (void)e;

    // The layer a replay of the player's solve shows over the board.
    buildReplayOverlay(e);
}

}  // namespace

void buildBoardScene(SceneContext& ctx) {
    theme::init(ctx.options.assetDir);
    PlayScreen screen;
    buildControllers(ctx, screen);
    buildBoard(ctx, screen);
    buildPieces(buildTray(screen), screen);
    buildEdgesFirst(screen);
    buildBoardOverlays(screen);
    buildTopBarAndTools(ctx, screen);
    buildCoverAndBlocker(ctx, screen);
    buildScreensController(ctx, screen);
}

}  // namespace j36
