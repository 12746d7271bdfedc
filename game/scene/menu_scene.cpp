// The menus and pop-ups: the splash, top bar 1 with the tab bar, the home,
// categories, settings and category pages with their card lists, the side
// menu, the dimming layer with the get-puzzle, get-coin and win panels, the
// coin flight layer, and the win effects over the board. Also the category
// browser and the editor values of the screens controller.
//
// Layout, in canvas units from the top of the 1080 x 1920 portrait canvas:
//   0 .. 200        top bar 1 (menu, title, coins) / top bar 2 (board's)
//   200 .. 1594     the lists (home, categories, settings)
//   1594 .. 1770    the tab bar (home, categories, settings)
//   1770 .. 1920    free for the banner (kBannerStripHeight)
// A category page has no tab bar: its list runs from 200 down to the banner strip.
#include "game/scene/menu_scene.h"

#include <string>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/fx/effects.h"
#include "engine/render/shapes.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/data/thumbnails.h"
#include "game/ui/card_lists.h"
#include "game/ui/card_view.h"
#include "game/ui/continue_strip.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/more_puzzles.h"
#include "game/ui/picture_import.h"
#include "game/ui/progress_panel.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/piece_choice.h"
#include "game/ui/records_view.h"
#include "game/ui/theme.h"
#include "game/ui/today_strip.h"
#include "game/ui/ui_calls.h"
#include "game/ui/ui_config.h"

namespace j36 {

namespace {

using eng::Color;
using eng::Node;
using eng::Vec2;
namespace col = theme::color;

// The insets of the lists count from the canvas edges, not as two coordinates. By the layout
// above, the top inset is 200 and the bottom one is 150 + 176 = 326, so a list ends at 1920 - 326
// = 1594, where the tab bar begins.
constexpr float kListTop = theme::kTopBarHeight;
constexpr float kListBottom = kBannerStripHeight + theme::kNavBarHeight;
constexpr int kDissolveOrder = 41;  // above the finished-picture view (40), below the board's sparkle
// Five orders above the dissolving picture, so the trails and the burst draw over it while it
// fades.
constexpr int kWinFxOrder = 46;
// Counted from the blocker's order, so the coins stay above it if that value changes. The note
// layer takes the order just below this one, which puts flying coins in front of notes.
constexpr int kCoinLayerOrder = order::kBlocker + 5;

// Reads the instance anew on each call and may return null, which is why bind() tests the result
// before it calls a handler.
Puzzles_UIManager* ui() { return Puzzles_UIManager::Instance; }

/// Binds a button to a screens-controller handler, reached through Instance.
template <class F>
void bind(eng::Button& b, F handler) {
    // The handler is copied into the listener, and the controller is looked up at the moment of
    // the press. A press while there is no controller does nothing, and no button holds a pointer
    // that could go stale.
    theme::onClick(b, [handler] {
        if (Puzzles_UIManager* u = ui()) handler(*u);
    });
}

/// A pop-up whose video offer exists only with advertising: each time the
/// pop-up opens without its offer, the controls below the offer move up
/// into its place and the pop-up loses that height, so no hole is left.
class AdOfferLayout : public eng::Component {
public:
    // Null switches the whole adjustment off. The offer is watched but never shown or hidden here.
    Node* offer = nullptr;
    std::vector<Node*> below;  ///< moved up by `gap` when the offer is hidden
    float gap = 0;
    // Runs when the pop-up opens or closes. It compares the offer's own active flag, not its
    // visibility in the tree, and then sets the size and positions for that state, so the offer
    // must be switched before the pop-up is opened.
    void onActiveChanged(bool active) override {
        if (!active || !offer) return;
        const bool hidden = !offer->activeSelf();
        // The untouched layout is recorded at the first opening, by when the builder has filled in
        // the fields. From then on `below` must not grow: the loop further down reads belowPos_ by
        // the same index and would run past its end.
        if (!init_) {
            baseSize_ = node().sizeDelta();
            for (Node* n : below) belowPos_.push_back(n->anchoredPosition());
            init_ = true;
        }
        // The new values always start from the recorded ones, so opening twice does not shrink the
        // card twice. A card of 1460 with a gap of 170 is 1290 tall on each opening without the
        // offer, and 1460 again once the offer is back.
        const float cut = hidden ? gap : 0.f;
        node().setSizeDelta({baseSize_.x, baseSize_.y - cut});
        // Adding the cut moves a control up, because y grows upwards. This holds for controls
        // anchored to the top edge of the pop-up, as the ones listed by the win panel are placed.
        for (std::size_t i = 0; i < below.size(); ++i)
            below[i]->setAnchoredPosition({belowPos_[i].x, belowPos_[i].y + cut});
        // The face is stretched over the card and follows its size by itself, but the shadow has a
        // fixed size and must be set here. The 60 is twice the 30 that the pop-ups pass to
        // theme::shadow. A pop-up without a child named "Shadow" is left as it is.
        if (Node* sh = node().find("Shadow")) sh->setSizeDelta({baseSize_.x + 60, baseSize_.y - cut + 60});
    }

private:
    // False until the first opening has recorded baseSize_ and belowPos_.
    bool init_ = false;
    Vec2 baseSize_;
    // Runs parallel to `below`: entry i is the original position of below[i].
    std::vector<Vec2> belowPos_;
};

/// Position from the top-left of a full-canvas parent (y down), pivot centred.
void placeTop(Node& n, Vec2 centreFromTopLeft, Vec2 size) {
    // The y is negated because anchored positions count upwards from the anchor. The splash logo
    // at {540, 780}, for example, is stored as {540, -780} from the top-left corner.
    theme::place(n, {0, 1}, {0.5f, 0.5f}, {centreFromTopLeft.x, -centreFromTopLeft.y}, size);
}

// The image takes presses as created, which the full-screen scrims rely on. Thin decorations such
// as the divider lines turn raycastTarget off on the returned image.
eng::Image& background(Node& n, Color c) {
    eng::Image& img = n.add<eng::Image>();
    img.setColor(c);
    return img;
}

/// A vertical scrolling list filling `panel` between the given insets; returns its content.
Node& scrollList(Node& panel, float top, float bottom, eng::LayoutGroup::Kind kind, ListCuller** cullerOut) {
    // The tree is List (press image, scroll view, culler), then Viewport (mask), then Content
    // (layout group). The function returns the innermost node, and buildListPanels climbs two
    // parents from it to reach List again, so an extra level in between would break that step.
    Node& view = panel.createChild("List");
    // stretch() takes its insets in the order left, bottom, right, top, so the two middle-looking
    // values here are not width and height.
    view.stretch(0, bottom, 0, top);
    eng::Image& hit = view.add<eng::Image>();  // takes presses between cards, so they scroll the list
    hit.setColor(Color::white().withAlpha(0));
    eng::ScrollView& sv = view.add<eng::ScrollView>();
    sv.setHorizontal(false);
    sv.setVertical(true);
    Node& viewport = view.createChild("Viewport");
    viewport.stretch();
    viewport.add<eng::RectMask>();
    Node& content = viewport.createChild("Content");
    // Anchor and pivot both sit at the top edge, so the content grows downwards as cards come in.
    // The height of 100 is just a start value, as fitContent is switched on below. The width is
    // read from the panel now, so the panel must already have its size.
    theme::place(content, {0.5f, 1}, {0.5f, 1}, {0, 0}, {panel.size().x, 100});
    eng::LayoutGroup& lg = content.add<eng::LayoutGroup>(kind);
    lg.fitContent = true;
    lg.padTop = 36;
    lg.padBottom = 48;
    lg.padLeft = theme::kGap;
    lg.padRight = theme::kGap;
    // The grid needs room across for two cards and three gaps: the left padding, the space between
    // the columns and the right padding. Changing the card width or the gap in the theme means
    // checking that sum against the panel's width.
    if (kind == eng::LayoutGroup::Kind::Grid) {
        lg.cellSize = {theme::kCardWidth, theme::kCardHeight};
        lg.spacingX = theme::kGap;
        lg.spacingY = theme::kGap;
        lg.columns = 2;
    } else {
        // Defaults for a column of rows, centred across the list. The credits list replaces both
        // values after this function returns.
        lg.spacing = 44;
        lg.crossAlign = 0.5f;
    }
    sv.setContent(&content);
    sv.setViewport(&viewport);
    ListCuller& culler = view.add<ListCuller>();
    culler.viewport = &viewport;
    culler.content = &content;
    // The caller may pass null if it has no use for the culler. The list panels collect theirs,
    // because the thumbnail loader later needs them together.
    if (cullerOut) *cullerOut = &culler;
    return content;
}

/// The coin balance pill of a bar: coin icon, count, and a "+" for free coins.
struct CoinPill {
    Node* pill = nullptr;
    // The coin icon's node, handed to the controller as a position for the coin flight.
    Node* coinPos = nullptr;
    eng::Text* count = nullptr;
    // Stays null for a pill built without the "+", so it must be tested before use, as
    // hideAdOffers does.
    eng::Button* more = nullptr;
};

// The pill hangs from the top-right corner of its parent, with its pivot in the middle of its
// right edge. buildCoinLayer repeats this placement and the coin's {50, 0} offset to find where
// flying coins land, so the two places must be changed together.
CoinPill coinPill(Node& bar, Color fill, bool withMore) {
    CoinPill c;
    eng::Image& pill = theme::panel(bar, "CoinPill", theme::kCoinPillSize, fill, theme::kCoinPillSize.y / 2);
    theme::place(pill.node(), {1, 1}, {1, 0.5f}, theme::kCoinPillPos, theme::kCoinPillSize);
    c.pill = &pill.node();
    Node& coin = pill.node().createChild("Coin");
    theme::place(coin, {0, 0.5f}, {0.5f, 0.5f}, {50, 0}, {80, 80});
    coin.add<eng::Image>(theme::coinSprite(80)).raycastTarget = false;
    c.coinPos = &coin;
    eng::Text& t = theme::label(pill.node(), "Count", "0", theme::kBodySize, col::kInk, true, eng::HAlign::Left);
    // The left inset of 100 clears the coin, which is centred at 50 and 80 wide and so ends at 90.
    // The right inset grows from 20 to 84 when the "+" button has to fit there.
    t.node().stretch(100, 0, withMore ? 84 : 20, 0);
    c.count = &t;
    if (withMore) {
        theme::ButtonParts plus = theme::iconButton(pill.node(), "More", 72, "add", col::kAccent, col::kSurface);
        theme::place(*plus.node, {1, 0.5f}, {0.5f, 0.5f}, {-50, 0}, {72, 72});
        c.more = plus.button;
        // True opens the free-coins panel; the close button of that panel makes the same call with
        // false.
        bind(*plus.button, [](Puzzles_UIManager& u) { u.MoreCoinBtnClick(true); });
    }
    return c;
}

/// A white bar with a soft shadow, anchored to the top or the bottom of a full-canvas parent.
Node& bar(Node& parent, const char* name, bool top, float height) {
    Node& b = parent.createChild(name);
    // A top bar touches the upper edge of the canvas, while a bottom bar is lifted by the banner
    // strip so that the banner has its place beneath it.
    theme::place(b, {0.5f, top ? 1.f : 0.f}, {0.5f, top ? 1.f : 0.f}, {0, top ? 0.f : kBannerStripHeight}, {1080, height});
    eng::Image& sh = theme::shadow(b, "Shadow", {1080, height}, 0, 18);
    // The shadow is shifted by 8 towards the middle of the screen: down from a top bar, up from a
    // bottom one. The face is created after it, so it lies over the shadow and leaves just the rim
    // showing.
    theme::place(sh.node(), {0.5f, 0.5f}, {0, top ? -8.f : 8.f}, sh.node().sizeDelta());
    Node& face = b.createChild("Face");
    face.stretch();
    background(face, col::kSurface);
    return b;
}

// --- templates ---------------------------------------------------------------------------------

GameRawCategoryes& buildCategoryRow(Node& parent) {
    using namespace theme;
    const float w = 1080 - 2 * kGap;
    const float headerH = 116;
    Node& row = parent.createChild("Row");
    // The header is fixed to the top edge of the row and the cards to the bottom edge, so the 24
    // in this sum is the empty space between them.
    row.setSizeDelta({w, headerH + 24 + kCardHeight});
    GameRawCategoryes& r = row.add<GameRawCategoryes>();

    eng::Image& header = panel(row, "Header", {w, headerH}, col::kSurface, 40);
    theme::place(header.node(), {0.5f, 1}, {0.5f, 1}, {0, 0}, {w, headerH});
    eng::Image& badge = panel(header.node(), "Badge", {80, 80}, col::kPrimarySoft, 40);
    theme::place(badge.node(), {0, 0.5f}, {0.5f, 0.5f}, {70, 0}, {80, 80});
    badge.raycastTarget = false;
    eng::Text& glyph = icon(badge.node(), "Icon", "extension", 46, col::kPrimary);
    glyph.node().stretch();
    eng::Text& name = label(header.node(), "Name", "", kHeadingSize - 4, col::kInk, true, eng::HAlign::Left);
    name.node().stretch(132, 0, 300, 0);
    eng::Text& count = label(header.node(), "Count", "", kSmallSize, col::kInkMuted, true, eng::HAlign::Right);
    theme::place(count.node(), {1, 0.5f}, {1, 0.5f}, {-110, 0}, {200, 60});
    eng::Text& more = icon(header.node(), "More", "chevron_right", 64, col::kPrimary);
    theme::place(more.node(), {1, 0.5f}, {0.5f, 0.5f}, {-56, 0}, {80, 80});
    // The button sits on the row node but tints the header, so the feedback appears on the header
    // alone.
    eng::Button& btn = row.add<eng::Button>();
    btn.setTargetImage(&header);
    btn.pressedTint = Color::rgb8(236, 234, 246);
    // Capturing `r` by reference works because the button and the row component live on the same
    // node and go away together.
    btn.addListener([&r] { r.GotoCatogoryClick(); });

    Node& holder = row.createChild("Cards");
    theme::place(holder, {0.5f, 0}, {0.5f, 0}, {0, 0}, {w, kCardHeight});
    eng::LayoutGroup& lg = holder.add<eng::LayoutGroup>(eng::LayoutGroup::Kind::Horizontal);
    lg.spacing = kGap;
    lg.crossAlign = 0.5f;

    // The row is a template: name and count are still empty here, and these pointers are how the
    // row component reaches the parts it has to fill. The holder is the node that lays cards out
    // side by side.
    r._catName = &name;
    r._parent = &holder;
    r._countTXT = &count;
    r._iconTXT = &glyph;
    return r;
}

// --- panels ------------------------------------------------------------------------------------

struct Lists {
    // These are the content nodes that receive cards, not the panels around them; the panels are
    // kept in MenuScreens.
    Node* home = nullptr;
    Node* categories = nullptr;
    Node* specific = nullptr;
    // One culler for each of the three card lists, in the order they are built: home, categories,
    // category page. The credits list has a culler too, but it is not added here.
    std::vector<ListCuller*> cullers;
};

// `top` leaves a strip free above the panel. The category page needs that strip, because the
// panel's opaque background would otherwise cover top bar 2 on the lower canvas.
Node& fullPanel(Node& parent, const char* name, float top = 0) {
    Node& p = parent.createChild(name);
    p.stretch(0, 0, 0, top);
    background(p, col::kBackground);
    return p;
}

/// A pop-up card centred on the pop-up layer: soft shadow, rounded face, title
/// and a close button in the top-right corner.
Node& popupCard(Node& layer, const char* name, eng::Vec2 offset, eng::Vec2 size, const char* title, float titleY,
                float titleW, void (*onClose)(Puzzles_UIManager&)) {
    using namespace theme;
    // The card is left active; the caller hides it after adding its own content. Content placed
    // from the top edge has negative y values, and titleY follows the same rule: -100 puts the
    // middle of the title 100 below the edge.
    Node& card = layer.createChild(name);
    theme::place(card, {0.5f, 0.5f}, offset, size);
    shadow(card, "Shadow", size, kPanelRadius, 30).node().setAnchoredPosition({0, -14});
    panel(card, "Face", size, col::kSurface, kPanelRadius).node().stretch();
    eng::Text& t = label(card, "Title", title, kTitleSize - 6, col::kInk, true);
    theme::place(t.node(), {0.5f, 1}, {0.5f, 0.5f}, {0, titleY}, {titleW, 90});
    ButtonParts x = iconButton(card, "CloseButton", 96, "close", col::kBackground, col::kInk);
    theme::place(*x.node, {1, 1}, {0.5f, 0.5f}, {-84, -84}, {96, 96});
    // onClose is a plain function pointer, so callers can pass a lambda only if it captures
    // nothing. The controller reaches it as an argument through bind().
    bind(*x.button, [onClose](Puzzles_UIManager& y) { onClose(y); });
    return card;
}

/// One tappable row of the settings' About card: an icon badge, a label and a chevron.
void linkRow(Node& card, const char* name, const char* iconName, const char* text, float y, float w, float rowH,
             void (*action)(Puzzles_UIManager&)) {
    using namespace theme;
    Node& r = card.createChild(name);
    // `y` is the row's top edge measured from the top of the card, as a negative number, and `w`
    // is the width of the card. The row is 20 narrower, which leaves 10 on either side.
    theme::place(r, {0.5f, 1}, {0.5f, 1}, {0, y}, {w - 20, rowH});
    eng::Image& bg = r.add<eng::Image>(roundedSprite(40));
    // The slice border is 2 wider than the corner radius of 40, so the round corners lie wholly
    // inside the parts that are not stretched when the small sprite is drawn at row size. The
    // other sliced rows in the menus keep the same margin of 2.
    bg.setSliceBorder(42, 42, 42, 42);
    bg.setColor(col::kSurface);
    eng::Image& badge = panel(r, "Badge", {96, 96}, col::kPrimarySoft, 48);
    theme::place(badge.node(), {0, 0.5f}, {0.5f, 0.5f}, {78, 0}, {96, 96});
    // Decoration on a row gives up its presses, so that the row's own background takes them.
    badge.raycastTarget = false;
    icon(badge.node(), "Icon", iconName, 54, col::kPrimary).node().stretch();
    label(r, "Label", text, kBodySize, col::kInk, true, eng::HAlign::Left).node().stretch(150, 0, 120, 0);
    eng::Text& chev = icon(r, "More", "chevron_right", 64, col::kInkMuted);
    theme::place(chev.node(), {1, 0.5f}, {0.5f, 0.5f}, {-70, 0}, {80, 80});
    eng::Button& b = r.add<eng::Button>();
    b.setTargetImage(&bg);
    b.pressedTint = Color::rgb8(236, 234, 246);
    b.pressedScale = 0.98f;
    bind(b, [action](Puzzles_UIManager& x) { action(x); });
}

void buildSettings(Node& page, SceneContext& ctx, Puzzles_UIManager& u) {
    // The groups inside Wiring are references, which is why a const copy can still be assigned
    // through: `wire.about._versionTXT = ...` writes to the object the controller handed out. The
    // same pattern is used throughout the builders below.
    const Puzzles_UIManager::Wiring wire = u.wiring();
    using namespace theme;
    const float w = 1080 - 2 * kGap;
    Node& content = page.createChild("Content");
    // From here down, positions count from the top of this node, which starts 40 below the top
    // bar. Its height does not clip anything.
    theme::place(content, {0.5f, 1}, {0.5f, 1}, {0, -(kListTop + 40)}, {w, 1300});

    eng::Text& head = label(content, "SoundHeading", "Sound & feel", kSmallSize, col::kInkMuted, true, eng::HAlign::Left);
    theme::place(head.node(), {0, 1}, {0, 1}, {24, 0}, {w, 60});

    const float rowH = 150;
    eng::Image& card = panel(content, "Switches", {w, 3 * rowH + 20}, col::kSurface, kPanelRadius);
    theme::place(card.node(), {0.5f, 1}, {0.5f, 1}, {0, -70}, {w, 3 * rowH + 20});
    // The card behind the rows ignores presses, so only the rows on it react.
    card.raycastTarget = false;
    struct Sw {
        const char* name;
        const char* text;
        const char* iconName;
        // Addresses of pointers in the scene context. The loop stores the button and the switch
        // picture it creates there. No listener is attached here, so whoever reads these context
        // fields has to connect the switches.
        eng::Button** button;
        eng::Image** iconOut;
    } rows[] = {{"SoundSwitch", "Sound effects", "volume_up", &ctx.soundButton, &ctx.soundIcon},
                {"MusicSwitch", "Music", "music_note", &ctx.musicButton, &ctx.musicIcon},
                {"HapticSwitch", "Haptics", "vibration", &ctx.hapticButton, &ctx.hapticIcon}};
    for (int i = 0; i < 3; ++i) {
        Node& r = card.node().createChild(rows[i].name);
        // Rows start 10 below the card's edge and follow at 150 each, so their top edges are at
        // -10, -160 and -310. The card is 3 * 150 + 20 = 470 tall, which leaves 10 below the last
        // row as well.
        theme::place(r, {0.5f, 1}, {0.5f, 1}, {0, -10 - rowH * float(i)}, {w - 20, rowH});
        eng::Image& bg = r.add<eng::Image>(roundedSprite(40));
        bg.setSliceBorder(42, 42, 42, 42);
        bg.setColor(col::kSurface);
        eng::Image& badge = panel(r, "Badge", {96, 96}, col::kPrimarySoft, 48);
        theme::place(badge.node(), {0, 0.5f}, {0.5f, 0.5f}, {78, 0}, {96, 96});
        badge.raycastTarget = false;
        icon(badge.node(), "Icon", rows[i].iconName, 54, col::kPrimary).node().stretch();
        eng::Text& t = label(r, "Label", rows[i].text, kBodySize, col::kInk, true, eng::HAlign::Left);
        t.node().stretch(150, 0, 220, 0);
        Node& sw = r.createChild("Switch");
        theme::place(sw, {1, 0.5f}, {0.5f, 0.5f}, {-110, 0}, {150, 90});
        // The switch starts as a plain image without a sprite; its state has to be drawn through
        // the pointer stored in the context.
        eng::Image& swImg = sw.add<eng::Image>();
        swImg.setColor(Color::white());
        swImg.raycastTarget = false;
        eng::Button& b = r.add<eng::Button>();
        b.setTargetImage(&bg);
        b.pressedTint = Color::rgb8(236, 234, 246);
        b.pressedScale = 0.98f;
        *rows[i].button = &b;
        *rows[i].iconOut = &swImg;
        // Lines go between rows, so the last row gets none. They lie on the borders at -160 and
        // -310 and are named Divider0 and Divider1.
        if (i < 2) {
            Node& line = card.node().createChild(std::string("Divider") + char('0' + i));
            theme::place(line, {0.5f, 1}, {0.5f, 0.5f}, {0, -10 - rowH * float(i + 1)}, {w - 120, 3});
            background(line, col::kTrack).raycastTarget = false;
        }
    }

    eng::Text& head2 = label(content, "AboutHeading", "About", kSmallSize, col::kInkMuted, true, eng::HAlign::Left);
    theme::place(head2.node(), {0, 1}, {0, 1}, {24, -(90 + 3 * rowH + 40)}, {w, 60});
    eng::Image& about = panel(content, "About", {w, 2 * rowH + 20}, col::kSurface, kPanelRadius);
    // The switches end at 70 + 470 = 540, which is the 90 + 3 * 150 of this sum. The heading
    // follows 40 below at 580, and this card 70 after that, at 650.
    theme::place(about.node(), {0.5f, 1}, {0.5f, 1}, {0, -(90 + 3 * rowH + 110)}, {w, 2 * rowH + 20});
    about.raycastTarget = false;
    linkRow(about.node(), "PrivacyButton", "privacy_tip", "Privacy policy", -10, w, rowH,
            [](Puzzles_UIManager& x) { x.PrivacyAndPolicyBtnClick(); });
    {
        Node& line = about.node().createChild("Divider");
        theme::place(line, {0.5f, 1}, {0.5f, 0.5f}, {0, -10 - rowH}, {w - 120, 3});
        background(line, col::kTrack).raycastTarget = false;
    }
    linkRow(about.node(), "CreditsButton", "info", "Credits", -10 - rowH, w, rowH,
            [](Puzzles_UIManager& x) { x.CreditsBtnClick(); });

    // Your progress: to a file and back (game/ui/progress_panel.h), and the
    // browser's install offer beside its heading when there is one.
    const float progressTop = 90 + 5 * rowH + 170;
    // progressTop comes to 90 + 750 + 170 = 1010. The About card starts at 650 and is 320 tall, so
    // it ends at 970 and this heading stands 40 below it. A further row in either card above means
    // adding its height to this sum too.
    eng::Text& head3 = label(content, "ProgressHeading", "Your progress", kSmallSize, col::kInkMuted, true, eng::HAlign::Left);
    theme::place(head3.node(), {0, 1}, {0, 1}, {24, -progressTop}, {w, 60});
    eng::Image& progress = panel(content, "Progress", {w, rowH + 20}, col::kSurface, kPanelRadius);
    theme::place(progress.node(), {0.5f, 1}, {0.5f, 1}, {0, -(progressTop + 70)}, {w, rowH + 20});
    progress.raycastTarget = false;
    linkRow(progress.node(), "ProgressButton", "sync_alt", "Save or load progress", -10, w, rowH,
            [](Puzzles_UIManager&) {
                // The panel is looked up at the press, so it may be created after this page.
                // Without it the row does nothing.
                if (ProgressPanel::Instance) ProgressPanel::Instance->OpenProgressBtnClick();
            });
    ButtonParts install = pillButton(content, "InstallButton", {260, 76}, "Install", col::kPrimary, col::kSurface,
                                     "install_mobile", kSmallSize);
    theme::place(*install.node, {1, 1}, {1, 0.5f}, {-10, -(progressTop + 30)}, {260, 76});
    // Goes through onClick and not bind(), because the call is for the progress panel and does not
    // need the screens controller.
    onClick(*install.button, [] {
        if (ProgressPanel::Instance) ProgressPanel::Instance->InstallBtnClick();
    });
    install.node->setActive(false);  // ProgressPanel shows it while the platform offers to install

    Node& ver = content.createChild("Version");
    theme::place(ver, {0.5f, 1}, {0.5f, 1}, {0, -(progressTop + 70 + rowH + 20 + 20)}, {w, 60});
    eng::Text& vl = label(ver, "Label", "Version", kSmallSize, col::kInkMuted, false, eng::HAlign::Right);
    // The two labels meet around the middle of the line: "Version" is right-aligned and ends 8
    // left of the centre, and the number starts 8 right of it. The pair stays together whatever
    // the length of the number.
    theme::place(vl.node(), {0.5f, 0.5f}, {1, 0.5f}, {-8, 0}, {300, 60});
    eng::Text& vt = label(ver, "Number", "", kSmallSize, col::kInkMuted, true, eng::HAlign::Left);
    theme::place(vt.node(), {0.5f, 0.5f}, {0, 0.5f}, {8, 0}, {300, 60});
    wire.about._versionTXT = &vt;
    eng::Text& note = label(content, "PlatformNote", "", kSmallSize, col::kInkMuted, false, eng::HAlign::Center);
    theme::place(note.node(), {0.5f, 1}, {0.5f, 1}, {0, -(90 + 5 * rowH + 270)}, {w, 60});
    wire.about._platformNoteTXT = &note;
}

/// The "Continue" strip at the top of the home panel, above its list (`listView`).
ContinueStrip& buildContinueStrip(Node& home, Node& listView) {
    using namespace theme;
    const float w = 1080 - 2 * kGap, h = 196;
    Node& strip = home.createChild("ContinueStrip");
    // placeTop wants the centre, hence h / 2. With the top bar at 200 the centre is 200 + 36 + 98
    // = 334, so the strip covers 236 to 432. buildListPanels moves it further down afterwards.
    placeTop(strip, {540, kListTop + 36 + h / 2}, {w, h});
    shadow(strip, "Shadow", {w, h}, kCardRadius, 18).node().setAnchoredPosition({0, -8});
    eng::Image& face = panel(strip, "Face", {w, h}, col::kSurface, kCardRadius);
    face.node().stretch();

    const float side = 152;
    eng::Image& ph = panel(strip, "Placeholder", {side, side}, col::kPrimarySoft, 24);
    theme::place(ph.node(), {0, 0.5f}, {0, 0.5f}, {22, 0}, {side, side});
    ph.raycastTarget = false;
    Node& picNode = strip.createChild("Picture");
    theme::place(picNode, {0, 0.5f}, {0, 0.5f}, {22, 0}, {side, side});
    eng::Image& pic = picNode.add<eng::Image>();
    // Fully transparent at first, and in the same place as the placeholder, which therefore shows
    // through until a picture is set and made opaque.
    pic.setColor(Color::white().withAlpha(0));
    pic.raycastTarget = false;

    // The text starts at 22 + 152 + 30 = 204. The 150 kept free on the right is for the play disc,
    // which is centred 86 from the edge and has a radius of 54, so it reaches 140 inwards.
    const float textX = 22 + side + 30, textW = w - textX - 150;
    eng::Text& head = label(strip, "Heading", "Continue", kSmallSize - 2, col::kPrimary, true, eng::HAlign::Left);
    theme::place(head.node(), {0, 1}, {0, 1}, {textX, -26}, {textW, 50});
    eng::Text& name = label(strip, "Name", "", kBodySize, col::kInk, true, eng::HAlign::Left);
    theme::place(name.node(), {0, 0.5f}, {0, 0.5f}, {textX, 0}, {textW, 64});
    eng::Text& pct = label(strip, "Percent", "0%", kSmallSize - 4, col::kInkMuted, true, eng::HAlign::Left);
    theme::place(pct.node(), {0, 0}, {0, 0}, {textX, 24}, {textW, 48});

    eng::Image& play = panel(strip, "Play", {108, 108}, col::kPrimary, 54);
    theme::place(play.node(), {1, 0.5f}, {0.5f, 0.5f}, {-86, 0}, {108, 108});
    play.raycastTarget = false;
    icon(play.node(), "Icon", "play_arrow", 64, col::kSurface).node().stretch();

    ContinueStrip& cs = strip.add<ContinueStrip>();
    cs.picture = &pic;
    cs.name = &name;
    cs.percent = &pct;
    // The strip gets the outer list node and its normal insets, so it has what it needs to
    // re-place the list when it appears. listTop is a copy: code that moves the list for another
    // reason must change it here as well, as buildListPanels does.
    cs.list = &listView;
    cs.listTop = kListTop;
    cs.listBottom = kListBottom;
    // 196 + 36 + 16 = 248. Counted from a list top of 200 this gives 448, which is 16 below the
    // strip's lower edge at 432.
    cs.height = h + 36 + 16;  // and a strip of background between it and the list
    eng::Button& b = strip.add<eng::Button>();
    b.setTargetImage(&face);
    b.pressedTint = Color::rgb8(236, 234, 246);
    b.pressedScale = 0.98f;
    // The strip component handles the tap itself, so the listener is added directly and plays the
    // button sound before the game starts to change screens.
    b.addListener([&cs] {
        ui::buttonSound();
        cs.ContinueBtnClick();
    });
    strip.setActive(false);
    return cs;
}

// Builds the side menu as a full-screen node with a scrim below and a sheet on the left. It has to
// run before hideAdOffers, which looks up one of the entries through the pointer stored at the
// end.
void buildMenuDrawer(Node& canvas, Puzzles_UIManager& u) {
    const Puzzles_UIManager::Wiring wire = u.wiring();
    using namespace theme;
    Node& menu = canvas.createChild("MenuPanel");
    menu.stretch();
    {
        // A tap on the dimmed part beside the sheet closes the menu; a tap on the sheet does not.
        Node& scrim = menu.createChild("Scrim");
        scrim.stretch();
        background(scrim, col::kScrim);
        eng::Button& closeAll = scrim.add<eng::Button>();
        // A scale of 1 and a white tint cancel the usual press feedback, so the whole dimmed
        // screen does not shrink or change colour under a finger.
        closeAll.pressedScale = 1.f;
        closeAll.pressedTint = Color::white();
        bind(closeAll, [](Puzzles_UIManager& x) { x.menubtnclose(); });
    }
    const float w = 780;
    // The sheet is 80 wider than needed and is pushed 80 past the left edge, which hides its left
    // rounded corners. The body takes the 80 back as an inset, so x = 0 in the body is the screen
    // edge. The visible part is 780 wide and leaves 300 of the scrim to tap.
    eng::Image& sheet = panel(menu, "Sheet", {w + 80, 1920 - kBannerStripHeight}, col::kSurface, kPanelRadius);
    theme::place(sheet.node(), {0, 1}, {0, 1}, {-80, 0}, {w + 80, 1920 - kBannerStripHeight});
    Node& body = sheet.node().createChild("Body");
    body.stretch(80, 0, 0, 0);

    ButtonParts close = iconButton(body, "CloseButton", 100, "close", col::kBackground, col::kInk);
    theme::place(*close.node, {1, 1}, {0.5f, 0.5f}, {-80, -100}, {100, 100});
    bind(*close.button, [](Puzzles_UIManager& x) { x.menubtnclose(); });

    eng::Image& logo = panel(body, "Logo", {150, 150}, col::kPrimary, 44);
    theme::place(logo.node(), {0, 1}, {0.5f, 0.5f}, {130, -260}, {150, 150});
    icon(logo.node(), "Icon", "extension", 96, col::kSurface).node().stretch();
    eng::Text& name = label(body, "Name", "jigsaw36", kTitleSize, col::kInk, true, eng::HAlign::Left);
    theme::place(name.node(), {0, 1}, {0, 0.5f}, {235, -232}, {500, 80});
    eng::Text& tag = label(body, "Tagline", "One picture, 36 pieces", kSmallSize, col::kInkMuted, false,
                           eng::HAlign::Left);
    theme::place(tag.node(), {0, 1}, {0, 0.5f}, {237, -296}, {520, 56});

    struct Item {
        const char* name;
        const char* text;
        const char* iconName;
        // Plain function pointers, so the entries below cannot capture anything; they get the
        // controller as an argument and look other panels up by their Instance.
        void (*fn)(Puzzles_UIManager&);
    } items[] = {
        {"HomeItem", "All puzzles", "home", [](Puzzles_UIManager& x) { x.HomeBtnClick(); }},
        {"CategoriesItem", "Categories", "grid_view", [](Puzzles_UIManager& x) { x.CategoryBtnClick(); }},
        {"SettingsItem", "Settings", "settings",
         [](Puzzles_UIManager& x) {
             x.SettingBtnClick();
             x.menubtnclose();
         }},
        {"AddPicturesItem", "Add your pictures", "add_photo_alternate",
         [](Puzzles_UIManager& x) {
             // The menu is closed first and the import panel opened after it. The panel is
             // optional, so its instance is tested; without it the tap just closes the menu.
             x.menubtnclose();
             if (PictureImport::Instance) PictureImport::Instance->OpenImportPanel();
         }},
        {"MorePuzzlesItem", "More puzzles", "cloud_download",
         [](Puzzles_UIManager&) {
             if (MorePuzzles::Instance) MorePuzzles::Instance->OpenMorePuzzlesBtnClick();
         }},
        {"PrivacyItem", "Privacy policy", "privacy_tip", [](Puzzles_UIManager& x) { x.PrivacyAndPolicyBtnClick(); }},
        {"CreditsItem", "Credits", "info",
         [](Puzzles_UIManager& x) {
             x.menubtnclose();
             x.CreditsBtnClick();
         }},
        {"CoinsItem", "Free coins", "redeem",
         [](Puzzles_UIManager& x) {
             // hideAdOffers finds this entry by the name "CoinsItem", so the two must stay the
             // same. It is last in the list, so hiding it leaves no hole between other entries.
             x.menubtnclose();
             x.MoreCoinBtnClick(true);
         }},
    };
    float y = -420;
    for (const Item& it : items) {
        Node& r = body.createChild(it.name);
        theme::place(r, {0.5f, 1}, {0.5f, 0.5f}, {0, y}, {w - 80, 118});
        eng::Image& bg = r.add<eng::Image>(roundedSprite(36));
        bg.setSliceBorder(38, 38, 38, 38);
        bg.setColor(col::kSurface);
        eng::Text& g = icon(r, "Icon", it.iconName, 60, col::kPrimary);
        theme::place(g.node(), {0, 0.5f}, {0.5f, 0.5f}, {60, 0}, {90, 90});
        label(r, "Label", it.text, kBodySize, col::kInk, true, eng::HAlign::Left).node().stretch(130, 0, 20, 0);
        eng::Button& b = r.add<eng::Button>();
        b.setTargetImage(&bg);
        b.pressedTint = Color::rgb8(236, 234, 246);
        b.pressedScale = 0.98f;
        // The pointer is copied out of the array before the lambda captures it. `items` and `it`
        // are gone once this function returns, so the listener must not refer to them.
        auto fn = it.fn;
        bind(b, [fn](Puzzles_UIManager& x) { fn(x); });
        // The rows step down by 130 from -420, so the eighth is centred at -1330 and ends at
        // -1389. The sheet is 1920 - 150 = 1770 tall and the how-to card takes its lowest 370,
        // starting at -1400. A ninth row would overlap that card.
        y -= 130;
    }
    // A short how-to at the foot of the menu.
    eng::Image& tip = panel(body, "HowTo", {w - 100, 330}, col::kPrimarySoft, 40);
    theme::place(tip.node(), {0.5f, 0}, {0.5f, 0}, {0, 40}, {w - 100, 330});
    tip.raycastTarget = false;
    eng::Text& tipIcon = icon(tip.node(), "Icon", "lightbulb", 52, col::kPrimary);
    theme::place(tipIcon.node(), {0, 1}, {0.5f, 0.5f}, {64, -60}, {70, 70});
    eng::Text& tipHead = label(tip.node(), "Heading", "How to play", kBodySize - 4, col::kPrimaryDark, true,
                               eng::HAlign::Left);
    theme::place(tipHead.node(), {0, 1}, {0, 0.5f}, {110, -60}, {480, 64});
    eng::Text& how = label(tip.node(), "Text",
                           "Start with the border: a piece snaps once it is on the edge or next to a placed "
                           "piece. Neighbours that fit join and move together.",
                           kSmallSize - 4, col::kInk, false, eng::HAlign::Left);
    how.wrap = true;
    how.setAlign(eng::HAlign::Left, eng::VAlign::Top);
    theme::place(how.node(), {0.5f, 1}, {0.5f, 1}, {0, -104}, {w - 160, 210});
    // Hidden after it is complete; the controller gets the outer node, so scrim and sheet appear
    // and vanish together.
    menu.setActive(false);
    wire.screens.menupanal = &menu;
}


// One looping star trail. It is created inactive with playOnEnable set, so activating the node is
// what starts it. A rate of 110 a second with a lifetime of about 0.8 seconds keeps roughly 88
// stars in the air once it is running.
eng::ParticleEffect& trailEffect(Node& parent, const char* name) {
    Node& n = parent.createChild(name);
    theme::place(n, {0.5f, 0.5f}, {0, -90}, {10, 10});
    eng::ParticleEffect& fx = n.add<eng::ParticleEffect>();
    fx.settings.burst = 12;
    fx.settings.rate = 110;
    fx.settings.loop = true;
    fx.settings.playOnEnable = true;
    fx.settings.lifetime = 0.8f;
    fx.settings.lifetimeJitter = 0.3f;
    fx.settings.speedMin = 40;
    fx.settings.speedMax = 220;
    fx.settings.gravity = {0, -120};
    fx.settings.sizeMin = 16;
    fx.settings.sizeMax = 40;
    fx.settings.colors = {col::kGold, Color::white(), Color::rgb8(255, 226, 140)};
    fx.settings.spawnArea = {40, 40};
    fx.sprite = theme::starPicture();
    n.setActive(false);
    return fx;
}

/// What the sections of the menus hand on to the later ones and to the
/// screens controller.
struct MenuScreens {
    // Set by buildMenuControllers, which must run first: the other sections dereference it without
    // a test. The struct lives only as long as buildMenuScene runs, and its pointers do not own
    // the nodes, so a callback that outlasts the build has to copy what it needs.
    Puzzles_UIManager* ui = nullptr;
    UiConfig config;
    Node* browserNode = nullptr;
    GameLoadCategoryDatas* browser = nullptr;
    Lists lists;
    Node* home = nullptr;
    Node* categories = nullptr;
    Node* settings = nullptr;
    Node* specific = nullptr;
    Node* topBar1 = nullptr;
    eng::Text* topBar1Title = nullptr;
    CoinPill topBar1Pill;
    // Filled only if the scene has a top bar 2. Otherwise its pointers stay null and are handed to
    // the controller as null.
    CoinPill topBar2Pill;
    CoinPill dimPill;
    Node* dim = nullptr;
    Node* getPuzzle = nullptr;
    Node* getCoin = nullptr;
    Node* win = nullptr;
};

// --- the controllers -------------------------------------------------------------------
void buildMenuControllers(SceneContext& ctx, MenuScreens& screens) {
    // An instance that already exists is reused, so anything wired into it before the menus are
    // built is kept. Only if there is none is a controller created on the menu canvas.
    Puzzles_UIManager* up = Puzzles_UIManager::Instance;
    if (!up) up = &ctx.menuCanvas->createChild("UIManager").add<Puzzles_UIManager>();
    Puzzles_UIManager& u = *up;
    const Puzzles_UIManager::Wiring wire = u.wiring();
    const UiConfigResult cfg = loadUiConfig(ctx.options.assetDir + "/game.json");
    // The settings go into the controller before any screen is built, because the tab bar reads
    // the normal colour back from there while it is being made.
    wire.win._winAmount = cfg.config.winAmount;
    wire.coins._freeCoinAmount = cfg.config.freeCoinAmount;
    wire.tools._pressColor = cfg.config.pressColor;
    wire.tools._normalColor = cfg.config.normalColor;
    wire.screens._startLevelName = ctx.options.level;
    wire.screens._startPieces = ctx.options.pieces;
    // Fills in the board's nodes only where the controller has none yet, so references that were
    // set earlier win.
    if (!wire.screens._topBar2 && ctx.topBar2) wire.screens._topBar2 = ctx.topBar2;
    if (!wire.screens._gamePlayPanel && ctx.gamePlayPanel) wire.screens._gamePlayPanel = ctx.gamePlayPanel;

    Node& browserNode = ctx.menuCanvas->createChild("CategoryBrowser");
    GameLoadCategoryDatas& browser = browserNode.add<GameLoadCategoryDatas>();
    Node& pool = browserNode.createChild("CardPool");
    // The pool is an inactive parent, so cards parked under it are neither drawn nor pressed.
    pool.setActive(false);
    browser._cardPool = &pool;
    // The browser makes its cards and rows through these two functions, which keeps the look of a
    // card out of the browser's own code.
    browser._prefabofCategory = [](Node& parent) -> Levels& { return buildLevelCard(parent); };
    browser._prefabofRawCategory = [](Node& parent) -> GameRawCategoryes& { return buildCategoryRow(parent); };
    if (ctx.levels)
        for (LevelData& rec : *ctx.levels) browser._records.push_back(&rec);

    screens.ui = &u;
    screens.config = cfg.config;
    screens.browserNode = &browserNode;
    screens.browser = &browser;
}

// --- list panels on the menu canvas ------------------------------------------------------
void buildListPanels(SceneContext& ctx, MenuScreens& screens) {
    Puzzles_UIManager& u = *screens.ui;
    const Puzzles_UIManager::Wiring wire = u.wiring();
    Node& menus = *ctx.menuCanvas;
    Lists& lists = screens.lists;
    // Used as an output slot: each scrollList call overwrites it, so it has to be pushed to the
    // list before the next call.
    ListCuller* culler = nullptr;

    Node& home = fullPanel(menus, "HomePanel");
    lists.home = &scrollList(home, kListTop, kListBottom, eng::LayoutGroup::Kind::Grid, &culler);
    lists.cullers.push_back(culler);
    // From the content node, the first parent is the viewport and the second the list itself. The
    // strip needs that outer node, since it is the one with the insets.
    wire.screens._continueStrip = &buildContinueStrip(home, *lists.home->parent()->parent());
    {
        // The puzzle of the day heads the home list; the continue strip and the list start below it.
        const float todayTop = kListTop + 30, todayH = 150, below = 30 + todayH;
        // The numbers with a top bar of 200: the strip of the day covers 230 to 380, and `below`
        // is 180. The continue strip moves from 236 to 416, which keeps its distance of 36, and
        // the list now begins at 380.
        buildTodayStrip(home, ctx, todayTop, 1080 - 2 * theme::kGap, todayH);
        Node& strip = wire.screens._continueStrip->node();
        strip.setAnchoredPosition({strip.anchoredPosition().x, strip.anchoredPosition().y - below});
        // The continue strip's own copy of the list top has to move with the list. It becomes 380,
        // and 380 + 248 = 628 is again 16 below the strip's lower edge at 612. Without this the
        // strip would still work from the old top of 200.
        wire.screens._continueStrip->listTop += below;
        lists.home->parent()->parent()->stretch(0, kListBottom, 0, kListTop + below);
    }

    Node& cats = fullPanel(menus, "CategoriesPanel");
    lists.categories = &scrollList(cats, kListTop, kListBottom, eng::LayoutGroup::Kind::Vertical, &culler);
    lists.cullers.push_back(culler);

    Node& settings = fullPanel(menus, "SettingPanel");
    buildSettings(settings, ctx, u);

    // A category page lies under top bar 2, which is drawn on the lower game UI canvas.
    Node& specific = fullPanel(menus, "SpecificCategoriesPanel", kListTop);
    // The top inset is 0 because the panel itself already begins below the top bar. At the bottom
    // just the banner strip is kept free, as this page has no tab bar.
    lists.specific = &scrollList(specific, 0, kBannerStripHeight, eng::LayoutGroup::Kind::Grid, &culler);
    lists.cullers.push_back(culler);
    // The four pages start hidden, so none shows before the controller opens one.
    for (Node* p : {&home, &cats, &settings, &specific}) p->setActive(false);

    GameLoadCategoryDatas& browser = *screens.browser;
    // Links the browser to the three content nodes, so the cards it makes have a place to go. This
    // must happen before it is asked to fill a list.
    browser._homeContainer = lists.home;
    browser._categoriesContainer = lists.categories;
    browser._specificategoryContainer = lists.specific;

    screens.home = &home;
    screens.categories = &cats;
    screens.settings = &settings;
    screens.specific = &specific;
}

// --- top bar 1 with the tab bar -------------------------------------------------------------
void buildTopBar1(SceneContext& ctx, MenuScreens& screens) {
    using namespace theme;
    Puzzles_UIManager& u = *screens.ui;
    const Puzzles_UIManager::Wiring wire = u.wiring();
    Node& menus = *ctx.menuCanvas;
    Node& top1 = menus.createChild("TopBar1");
    // A full-canvas node without an image of its own: it holds the title bar and the tab bar, so
    // one switch shows or hides both, and it adds nothing that would take presses between them.
    top1.stretch();
    Node& bar1 = bar(top1, "Bar", true, kTopBarHeight);
    ButtonParts menuBtn = iconButton(bar1, "MenuButton", 110, "menu", col::kPrimarySoft, col::kPrimary);
    theme::place(*menuBtn.node, {0, 0.5f}, {0.5f, 0.5f}, {100, -10}, {110, 110});
    bind(*menuBtn.button, [](Puzzles_UIManager& x) { x.menubtnclick(); });
    eng::Text& title1 = label(bar1, "Title", "All puzzles", kHeadingSize, col::kInk, true);
    theme::place(title1.node(), {0.5f, 0.5f}, {-60, -10}, {440, 90});
    screens.topBar1Pill = coinPill(bar1, col::kBackground, true);

    Node& nav = bar(top1, "TabBar", false, kNavBarHeight);
    struct Tab {
        const char* name;
        const char* text;
        const char* iconName;
        void (*fn)(Puzzles_UIManager&);
    } tabs[] = {{"HomeTab", "Home", "home", [](Puzzles_UIManager& x) { x.HomeBtnClick(); }},
                {"CategoriesTab", "Categories", "grid_view", [](Puzzles_UIManager& x) { x.CategoryBtnClick(); }},
                {"SettingsTab", "Settings", "settings", [](Puzzles_UIManager& x) { x.SettingBtnClick(); }}};
    for (int i = 0; i < 3; ++i) {
        const float tabW = 300, tabH = 136;
        Node& t = nav.createChild(tabs[i].name);
        // i - 1 centres the three tabs: they stand at -340, 0 and 340. Each is 300 wide, which
        // leaves 40 between neighbours. A fourth tab would need a new offset as well as a new loop
        // bound.
        theme::place(t, {0.5f, 0.5f}, {(float(i) - 1.f) * 340.f, 0}, {tabW, tabH});
        eng::Image& pillImg = t.add<eng::Image>(roundedSprite(52));
        pillImg.setSliceBorder(54, 54, 54, 54);
        // Taken from the controller, which received it from the configuration in
        // buildMenuControllers.
        pillImg.setColor(wire.tools._normalColor);
        eng::Text& g = icon(t, "Icon", tabs[i].iconName, 60, col::kInkMuted);
        theme::place(g.node(), {0.5f, 0.5f}, {0, 22}, {80, 80});
        eng::Text& l = label(t, "Label", tabs[i].text, kTinySize + 2, col::kInkMuted, true);
        theme::place(l.node(), {0.5f, 0.5f}, {0, -36}, {tabW, 44});
        eng::Button& b = t.add<eng::Button>();
        b.pressedTint = Color::rgb8(230, 230, 236);
        auto fn = tabs[i].fn;
        bind(b, [fn](Puzzles_UIManager& x) { fn(x); });
        // The buttons are stored in the order home, categories, settings, so a button's index in
        // this list is its tab's position.
        wire.screens._homePanelBTN.push_back(&b);
    }
    top1.setActive(false);

    screens.topBar1 = &top1;
    screens.topBar1Title = &title1;
}

// --- pop-ups ---------------------------------------------------------------------------------

/// The dimming layer under every pop-up, with its own coin balance.
void buildDimLayer(Node& pops, MenuScreens& screens) {
    // Must be the first child of the pop-up canvas. The panels created after it lie over it, while
    // what is on the lower canvases is dimmed.
    Node& dim = pops.createChild("BlackBgPanel");
    dim.stretch();
    background(dim, col::kScrim);  // a raycast target: nothing under a pop-up takes a press
    screens.dimPill = coinPill(dim, col::kSurface, false);
    dim.setActive(false);
    screens.dim = &dim;
}

// Get-puzzle panel: the locked level's picture, its price, unlock and free coins.
void buildGetPuzzlePanel(Node& pops, MenuScreens& screens) {
    using namespace theme;
    Puzzles_UIManager& u = *screens.ui;
    const Puzzles_UIManager::Wiring wire = u.wiring();
    // Sizes from the card's top edge: picture 180 to 820, price 835 to 925, unlock 960 to 1100,
    // free coins 1145 to 1275, in a card 1360 tall. Moving one part means checking its neighbours.
    Node& gp = popupCard(pops, "GetPuzzlePanel", {0, 60}, {920, 1360}, "Unlock this puzzle", -100, 760,
                         [](Puzzles_UIManager& y) { y.CloseGetPuzzleBtnClick(); });
    {
        Node& frame = gp.createChild("Picture");
        theme::place(frame, {0.5f, 1}, {0.5f, 0.5f}, {0, -500}, {640, 640});
        shadow(frame, "Shadow", {640, 640}, 40, 22).node().setAnchoredPosition({0, -10});
        Node& pic = frame.createChild("Image");
        pic.stretch();
        eng::Image& img = pic.add<eng::Image>();
        img.raycastTarget = false;
        pic.add<eng::ShineEffect>().duration = 0.9f;
        wire.getPuzzle._getPuzzleLevelIMG = &img;
        // Created after the picture, so it lies over it, in the lower right corner of the frame.
        eng::Text& lockGlyph = icon(frame, "Lock", "lock", 80, col::kSurface.withAlpha(0.9f));
        theme::place(lockGlyph.node(), {1, 0}, {0.5f, 0.5f}, {-60, 60}, {100, 100});

        Node& price = gp.createChild("Price");
        theme::place(price, {0.5f, 1}, {0.5f, 0.5f}, {0, -880}, {600, 90});
        eng::Node& coin = price.createChild("Coin");
        theme::place(coin, {0.5f, 0.5f}, {0.5f, 0.5f}, {-70, 0}, {72, 72});
        coin.add<eng::Image>(coinSprite(72)).raycastTarget = false;
        // The price shown here is a start text; the real one is written through the pointer stored
        // below.
        eng::Text& pt = label(price, "Label", "1000", kTitleSize - 6, col::kInk, true, eng::HAlign::Left);
        theme::place(pt.node(), {0.5f, 0.5f}, {0, 0.5f}, {-20, 0}, {300, 90});
        wire.getPuzzle._getPuzzleCoinTXT = &pt;

        ButtonParts unlock = pillButton(gp, "UnlockButton", {720, 140}, "Unlock", col::kPrimary, col::kSurface, "lock_open");
        theme::place(*unlock.node, {0.5f, 1}, {0.5f, 0.5f}, {0, -1030}, {720, 140});
        bind(*unlock.button, [](Puzzles_UIManager& y) { y.UnlockLevelBtnClick(); });
        ButtonParts freeBtn = pillButton(gp, "FreeCoinsButton", {720, 130}, "Get +0", col::kAccent, col::kSurface,
                                      "smart_display", kBodySize - 2);
        theme::place(*freeBtn.node, {0.5f, 1}, {0.5f, 0.5f}, {0, -1210}, {720, 130});
        bind(*freeBtn.button, [](Puzzles_UIManager& y) { y.ClaimCoinInGetPuzzleBtnClick(); });
        wire.coins._getPuzzleFreeCointTXT = freeBtn.text;
        // Listed as advertising-only, so hideAdOffers switches it off at the start. The layout
        // component below then reads that state each time the panel opens.
        wire.screens._adsOnly.push_back(freeBtn.node);
        AdOfferLayout& fit = gp.add<AdOfferLayout>();
        fit.offer = freeBtn.node;
        // Nothing stands below the offer, so `below` stays empty and only the card's height
        // changes: 1360 - 180 = 1180. The unlock button ends at 1100, which leaves 80 under it,
        // close to the 85 under the offer in the full card.
        fit.gap = 180;

        // A child of the frame made after the picture and the lock, so the stars fly in front of
        // both.
        eng::ParticleEffect& burst = frame.createChild("UnlockParticle").add<eng::ParticleEffect>();
        burst.settings.burst = 70;
        burst.settings.lifetime = 1.2f;
        burst.settings.speedMin = 300;
        burst.settings.speedMax = 900;
        burst.settings.gravity = {0, -700};
        burst.settings.sizeMin = 18;
        burst.settings.sizeMax = 42;
        burst.settings.colors = {col::kGold, Color::white(), col::kPrimarySoft};
        burst.settings.spawnArea = {200, 200};
        burst.sprite = starPicture();
        wire.getPuzzle._unlockLevelParticle = &burst;

        // Several identical messages lie hidden on the same spot, so one can appear while an
        // earlier one is still on screen. The number comes from the configuration; with 0 none is
        // made and the controller's list stays empty.
        for (int i = 0; i < screens.config.notEnoughMessages; ++i) {
            eng::Image& m = panel(gp, "NotEnoughCoins" + std::to_string(i), {600, 100}, col::kDanger, 50);
            theme::place(m.node(), {0.5f, 0.5f}, {0, -200}, {600, 100});
            m.raycastTarget = false;
            eng::Text& mt = label(m.node(), "Label", "Not enough coins", kBodySize, col::kSurface, true);
            mt.node().stretch();
            m.node().setActive(false);
            wire.coins._notEnoughCoinTXT.push_back(&m.node());
        }
    }
    gp.setActive(false);
    screens.getPuzzle = &gp;
}

// Get-coin panel: a video for free coins.
void buildGetCoinPanel(Node& pops, MenuScreens& screens) {
    using namespace theme;
    Puzzles_UIManager& u = *screens.ui;
    const Puzzles_UIManager::Wiring wire = u.wiring();
    Node& gc = popupCard(pops, "GetCoinPanel", {0, 40}, {880, 1000}, "Free coins", -100, 700,
                         [](Puzzles_UIManager& y) { y.MoreCoinBtnClick(false); });
    {
        eng::Image& glow = panel(gc, "Glow", {380, 380}, Color::rgb8(255, 236, 180), 190);
        theme::place(glow.node(), {0.5f, 1}, {0.5f, 0.5f}, {0, -380}, {380, 380});
        glow.raycastTarget = false;
        // Offsets from the top centre: two coins side by side and a third, 80 lower, between them.
        // The third is created last and so overlaps the other two.
        const Vec2 stack[] = {{-70, -410}, {70, -410}, {0, -330}};
        for (int i = 0; i < 3; ++i) {
            Node& c = gc.createChild("Coin" + std::to_string(i));
            theme::place(c, {0.5f, 1}, {0.5f, 0.5f}, stack[i], {190, 190});
            c.add<eng::Image>(coinSprite(190)).raycastTarget = false;
        }
        eng::Text& s = label(gc, "Offer", "Watch a short video to get free coins", kBodySize - 4, col::kInkMuted, false);
        s.wrap = true;
        theme::place(s.node(), {0.5f, 1}, {0.5f, 0.5f}, {0, -660}, {700, 130});
        ButtonParts claim = pillButton(gc, "ClaimButton", {680, 140}, "Get +0", col::kAccent, col::kSurface,
                                       "smart_display");
        theme::place(*claim.node, {0.5f, 0}, {0.5f, 0.5f}, {0, 150}, {680, 140});
        bind(*claim.button, [](Puzzles_UIManager& y) { y.CliamCoinBtnClick(); });
        // The "+0" on the button is a start text, replaced through this pointer by the amount on
        // offer.
        wire.coins._getFreeCointTXT = claim.text;
    }
    gc.setActive(false);
    screens.getCoin = &gc;
}

// Win panel: the finished picture, the reward, double coins and next / home.
void buildWinPanel(Node& pops, MenuScreens& screens) {
    using namespace theme;
    Puzzles_UIManager& u = *screens.ui;
    const Puzzles_UIManager::Wiring wire = u.wiring();
    Node& win = pops.createChild("WinPanel");
    // 1460 tall: room for the time row and the watch button under the reward,
    // and for the more-pieces button under next / home.
    theme::place(win, {0.5f, 0.5f}, {0, -10}, {920, 1460});
    {
        // The card is put together by hand and not with popupCard, because this panel has no close
        // button: the player leaves it through its own buttons.
        shadow(win, "Shadow", {920, 1460}, kPanelRadius, 30).node().setAnchoredPosition({0, -14});
        panel(win, "Face", {920, 1460}, col::kSurface, kPanelRadius).node().stretch();
        eng::Image& ribbon = panel(win, "Ribbon", {700, 130}, col::kPrimary, 65);
        // Centred on the card's upper edge, so half of its 130 stands above the card.
        theme::place(ribbon.node(), {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {700, 130});
        ribbon.raycastTarget = false;
        label(ribbon.node(), "Title", "Puzzle complete!", kTitleSize - 8, col::kSurface, true).node().stretch();
        const float starX[] = {-130, 0, 130};
        const float starY[] = {-150, -128, -150};
        const float starD[] = {96, 124, 96};
        for (int i = 0; i < 3; ++i) {
            Node& s = win.createChild("Star" + std::to_string(i));
            theme::place(s, {0.5f, 1}, {0.5f, 0.5f}, {starX[i], starY[i]}, {starD[i], starD[i]});
            s.add<eng::Image>(eng::Sprite::whole(eng::shapes::star(int(starD[i]), col::kGold))).raycastTarget = false;
        }
        Node& frame = win.createChild("Picture");
        theme::place(frame, {0.5f, 1}, {0.5f, 0.5f}, {0, -400}, {380, 380});
        shadow(frame, "Shadow", {380, 380}, 32, 20).node().setAnchoredPosition({0, -8});
        Node& pic = frame.createChild("Image");
        pic.stretch();
        eng::Image& img = pic.add<eng::Image>();
        img.raycastTarget = false;
        wire.win._winPictureIMG = &img;

        Node& reward = win.createChild("Reward");
        theme::place(reward, {0.5f, 1}, {0.5f, 0.5f}, {0, -665}, {600, 110});
        Node& coin = reward.createChild("Coin");
        theme::place(coin, {0.5f, 0.5f}, {0.5f, 0.5f}, {-80, 0}, {96, 96});
        coin.add<eng::Image>(coinSprite(96)).raycastTarget = false;
        eng::Text& amount = label(reward, "Amount", "+0", kTitleSize + 6, col::kGoldDark, true, eng::HAlign::Left);
        theme::place(amount.node(), {0.5f, 0.5f}, {0, 0.5f}, {-20, 0}, {320, 110});
        wire.win._winCoinTXT = &amount;

        Node& total = win.createChild("Total");
        theme::place(total, {0.5f, 1}, {0.5f, 0.5f}, {0, -745}, {600, 60});
        eng::Text& tl = label(total, "Label", "Total", kSmallSize, col::kInkMuted, false, eng::HAlign::Right);
        theme::place(tl.node(), {0.5f, 0.5f}, {1, 0.5f}, {-10, 0}, {200, 60});
        eng::Text& tv = label(total, "Count", "0", kSmallSize, col::kInk, true, eng::HAlign::Left);
        theme::place(tv.node(), {0.5f, 0.5f}, {0, 0.5f}, {10, 0}, {200, 60});
        wire.win._winLevelTotalCoinTXT = &tv;

        // The total ends at 775 below the top edge and this button begins at 1040 - 65 = 975. The
        // 200 between them is the room for the time row and the watch button.
        ButtonParts dbl = pillButton(win, "DoubleCoinsButton", {720, 130}, "Double coins", col::kAccent, col::kSurface,
                                     "smart_display", kBodySize - 2);
        theme::place(*dbl.node, {0.5f, 1}, {0.5f, 0.5f}, {0, -1040}, {720, 130});
        bind(*dbl.button, [](Puzzles_UIManager& y) { y.Cliam2xCoinBtnClick(); });
        wire.screens._adsOnly.push_back(dbl.node);
        ButtonParts next = pillButton(win, "NextButton", {720, 140}, "Next puzzle", col::kPrimary, col::kSurface,
                                      "play_arrow");
        theme::place(*next.node, {0.5f, 1}, {0.5f, 0.5f}, {0, -1210}, {720, 140});
        bind(*next.button, [](Puzzles_UIManager& y) { y.NextBtnClick(); });
        ButtonParts homeB = pillButton(win, "HomeButton", {720, 140}, "Home", col::kPrimary, col::kSurface, "home");
        // "Next puzzle" and "Home" occupy the same place, so no more than one of them may be
        // active at a time. Both nodes are handed over below so that the controller can choose.
        theme::place(*homeB.node, {0.5f, 1}, {0.5f, 0.5f}, {0, -1210}, {720, 140});
        bind(*homeB.button, [](Puzzles_UIManager& y) { y.WinHomeBtnClick(); });
        wire.win._winNextBtn = next.node;
        wire.win._winHomeBtn = homeB.node;
        // The three buttons go over together, next and home first and double coins last, which
        // lets the controller treat them as a group.
        wire.win._winPanelBTN = {next.button, homeB.button, dbl.button};
        AdOfferLayout& fit = win.add<AdOfferLayout>();
        fit.offer = dbl.node;
        // Both buttons that share a place are moved, whichever of them is showing, together with
        // the more-pieces button under them.
        fit.below = {next.node, homeB.node, buildMorePiecesButton(win, 1350)};
        // 1210 - 1040 = 170, so without the video offer "Next puzzle" lands exactly where "Double
        // coins" was. The more-pieces button goes from 1350 to 1180, and the card shrinks from
        // 1460 to 1290. If either button moves, this number has to follow.
        fit.gap = 170;
        buildWinRecords(win);
    }
    win.setActive(false);
    screens.win = &win;
}

// The retry question: asked before placed pieces are wiped. Its own scrim
// takes every press, so nothing under it moves while it is open.
void buildRetryQuestion(Node& pops, Puzzles_UIManager& u) {
    const Puzzles_UIManager::Wiring wire = u.wiring();
    using namespace theme;
    Node& rq = pops.createChild("RetryQuestion");
    rq.stretch();
    // The question brings its own full-screen scrim, so it does not depend on the shared dimming
    // layer being open.
    background(rq, col::kScrim);
    {
        const Vec2 size{880, 600};
        Node& card = rq.createChild("Card");
        theme::place(card, {0.5f, 0.5f}, {0, 40}, size);
        shadow(card, "Shadow", size, kPanelRadius, 30).node().setAnchoredPosition({0, -14});
        panel(card, "Face", size, col::kSurface, kPanelRadius).node().stretch();
        eng::Image& badge = panel(card, "Badge", {120, 120}, col::kPrimarySoft, 60);
        theme::place(badge.node(), {0.5f, 1}, {0.5f, 0.5f}, {0, -110}, {120, 120});
        badge.raycastTarget = false;
        icon(badge.node(), "Icon", "refresh", 72, col::kPrimary).node().stretch();
        eng::Text& q = label(card, "Title", "Start this puzzle again?", kHeadingSize, col::kInk, true);
        theme::place(q.node(), {0.5f, 1}, {0.5f, 0.5f}, {0, -240}, {800, 80});
        eng::Text& sub = label(card, "Text", "Every placed piece goes back to the tray.", kSmallSize - 2,
                               col::kInkMuted, false);
        theme::place(sub.node(), {0.5f, 1}, {0.5f, 0.5f}, {0, -310}, {800, 60});
        ButtonParts no = pillButton(card, "NoButton", {340, 130}, "Keep playing", col::kBackgroundDeep, col::kInk, {},
                                    kBodySize - 6);
        // The two buttons are 340 wide and stand at -190 and 190, which leaves 40 between them in
        // the middle.
        theme::place(*no.node, {0.5f, 0}, {0.5f, 0.5f}, {-190, 120}, {340, 130});
        bind(*no.button, [](Puzzles_UIManager& y) { y.RetryNoBtnClick(); });
        ButtonParts yes = pillButton(card, "YesButton", {340, 130}, "Start again", col::kPrimary, col::kSurface, {},
                                     kBodySize - 6);
        theme::place(*yes.node, {0.5f, 0}, {0.5f, 0.5f}, {190, 120}, {340, 130});
        bind(*yes.button, [](Puzzles_UIManager& y) { y.RetryYesBtnClick(); });
    }
    rq.setActive(false);
    wire.screens._retryQuestionPanel = &rq;
}

// Credits: who made the pictures, sounds, music and fonts, and their licences.
// The card starts below the top bars, clear of their coin balance.
void buildCreditsPanel(SceneContext& ctx, Node& pops, Puzzles_UIManager& u) {
    const Puzzles_UIManager::Wiring wire = u.wiring();
    // Centred 10 below the middle of a 1920 canvas and 1500 tall, the card covers 220 to 1720.
    // That is 20 below the top bars and 50 above the banner strip, so there is little room to make
    // it taller.
    Node& cr = popupCard(pops, "CreditsPanel", {0, -10}, {960, 1500}, "Credits", -96, 700,
                         [](Puzzles_UIManager& y) { y.CloseCreditsBtnClick(); });
    {
        ListCuller* creditsCuller = nullptr;
        Node& list = scrollList(cr, 170, 40, eng::LayoutGroup::Kind::Vertical, &creditsCuller);
        // Replaces the spacing that scrollList set for rows of cards: lines of text stand closer
        // together and start at the left edge.
        if (auto* lg = list.get<eng::LayoutGroup>()) {
            lg->spacing = 10;
            lg->crossAlign = 0;
            lg->padTop = 10;
        }
        // This culler handles rows of text and not level cards, and it stays out of lists.cullers,
        // so the thumbnail loader never works on it.
        creditsCuller->plainRows = true;
        creditsCuller->margin = 200;
        wire.about._creditsContent = &list;
    }
    cr.setActive(false);
    wire.about._creditsPanel = &cr;
    // Only the path is stored at this point; the file is not opened while the scene is built.
    wire.about._creditsPath = ctx.options.assetDir + "/CREDITS.md";
}

void buildPopups(SceneContext& ctx, MenuScreens& screens) {
    // The order of these calls is the order of the panels on one canvas. The dimming layer comes
    // first so that it lies under the others, and the retry question and the credits come last,
    // above the game's own pop-ups.
    Node& pops = *ctx.popupCanvas;
    buildDimLayer(pops, screens);
    buildGetPuzzlePanel(pops, screens);
    buildGetCoinPanel(pops, screens);
    buildWinPanel(pops, screens);
    buildRetryQuestion(pops, *screens.ui);
    buildCreditsPanel(ctx, pops, *screens.ui);
}

// --- coin flight layer, above the pop-ups and the blocker -------------------------------------------
void buildCoinLayer(SceneContext& ctx, const MenuScreens& screens) {
    using namespace theme;
    Puzzles_UIManager& u = *screens.ui;
    const Puzzles_UIManager::Wiring wire = u.wiring();
    Node& coins = ctx.blockerCanvas->createChild("CoinLayer");
    coins.stretch();
    // The layer has a canvas with an order of its own, so coins stay visible over open pop-ups and
    // over the input blocker beneath it.
    coins.add<eng::Canvas>(kCoinLayerOrder, true);
    Node& start = coins.createChild("CoinStart");
    theme::place(start, {0.5f, 0.5f}, {0, 0}, {10, 10});
    // The end point sits where the top bars show their coin icon.
    Node& endPill = coins.createChild("CoinEndPill");
    // An invisible copy of a bar's coin pill, placed with the same constants as in coinPill. It
    // gives the flight a fixed end point, even when no bar is on screen.
    theme::place(endPill, {1, 1}, {1, 0.5f}, kCoinPillPos, kCoinPillSize);
    Node& end = endPill.createChild("CoinEnd");
    theme::place(end, {0, 0.5f}, {0.5f, 0.5f}, {50, 0}, {80, 80});
    for (int i = 0; i < screens.config.coinImages; ++i) {
        // The coins are children of the start point, so moving that one node moves the place from
        // which they all set out. They are made once, hidden, and reused; the configuration sets
        // how many there are.
        Node& c = start.createChild("FlyingCoin" + std::to_string(i));
        c.setSizeDelta({90, 90});
        c.add<eng::Image>(coinSprite(90)).raycastTarget = false;
        c.setActive(false);
        wire.coins._allCoin.push_back(&c);
    }
    wire.coins._coinStartPos = &start;
    wire.coins._coinEndPos = &end;
}

// --- rising notes, over every screen and pop-up; they never take a press ---------------------------
void buildNoteLayer(SceneContext& ctx, const MenuScreens& screens) {
    using namespace theme;
    Puzzles_UIManager& u = *screens.ui;
    const Puzzles_UIManager::Wiring wire = u.wiring();
    Node& notes = ctx.blockerCanvas->createChild("NoteLayer");
    notes.stretch();
    notes.add<eng::Canvas>(kCoinLayerOrder - 1, true);
    // Uses the same count as the "Not enough coins" messages in the get-puzzle panel, so changing
    // that setting changes both sets. The notes share one spot and start hidden with an empty
    // label.
    for (int i = 0; i < screens.config.notEnoughMessages; ++i) {
        eng::Image& m = panel(notes, "Note" + std::to_string(i), {900, 110}, col::kInk.withAlpha(0.92f), 55);
        theme::place(m.node(), {0.5f, 0.5f}, {0, -200}, {900, 110});
        m.raycastTarget = false;
        label(m.node(), "Label", "", kSmallSize, col::kSurface, true).node().stretch(48, 0, 48, 0);
        m.node().setActive(false);
        wire.screens._noteTXT.push_back(&m.node());
    }
}

// --- the splash, above everything but advertisements ------------------------------------------------
void buildSplash(SceneContext& ctx, Puzzles_UIManager& u) {
    const Puzzles_UIManager::Wiring wire = u.wiring();
    using namespace theme;
    Node& splash = buildSplashArt(*ctx.blockerCanvas);
    {
        // The result of find() is dereferenced without a test, so buildSplashArt must keep a child
        // with exactly this name.
        Node& logo = *splash.find("Logo");
        icon(logo, "Icon", "extension", 200, col::kPrimary).node().stretch();
        eng::Text& name = label(splash, "Name", "jigsaw36", 110, col::kSurface, true);
        placeTop(name.node(), {540, 1030}, {900, 150});
        eng::Text& tag = label(splash, "Tagline", "One picture, 36 pieces", kBodySize, col::kSurface.withAlpha(0.8f));
        placeTop(tag.node(), {540, 1130}, {900, 70});
    }
    // Unlike the other panels the splash is not switched off here, so it is visible from the start
    // until the controller hides it.
    wire.screens._splashPanel = &splash;
}

// --- win effects over the board ---------------------------------------------------------------------
void buildWinEffects(SceneContext& ctx, Puzzles_UIManager& u) {
    const Puzzles_UIManager::Wiring wire = u.wiring();
    using namespace theme;
    // A scene without a board has no finished-picture view. Then no effects are built, and the
    // controller's pointers to them are not touched.
    if (wire.tools._finalImageView) {
        Node& viewNode = wire.tools._finalImageView->node();
        Node* parent = viewNode.parent() ? viewNode.parent() : ctx.gamePlayPanel;
        Node& dv = parent->createChild("DissolveView");
        // Copies anchors, pivot, size and position so that the dissolving picture covers the
        // finished one exactly. The copy is taken once, so a later move of the view would have to
        // be repeated on this node and on the effects node below.
        dv.setAnchors(viewNode.anchorMin(), viewNode.anchorMax());
        dv.setPivot(viewNode.pivot());
        dv.setSizeDelta(viewNode.sizeDelta());
        dv.setAnchoredPosition(viewNode.anchoredPosition());
        dv.add<eng::Canvas>(kDissolveOrder, true);
        eng::Image& img = dv.add<eng::Image>();
        img.raycastTarget = false;
        eng::DissolveEffect& d = dv.add<eng::DissolveEffect>();
        d.duration = 1.6f;
        d.edgeWidth = 0.1f;
        dv.setActive(false);
        wire.win._finalDissolveImage = &img;

        Node& fx = parent->createChild("WinEffects");
        fx.setAnchors(viewNode.anchorMin(), viewNode.anchorMax());
        fx.setPivot(viewNode.pivot());
        fx.setSizeDelta(viewNode.sizeDelta());
        fx.setAnchoredPosition(viewNode.anchoredPosition());
        fx.add<eng::Canvas>(kWinFxOrder, true);
        // Two identical trails, both starting from the same point and inactive. The first in the
        // list is the one called SpringUp, the second SpringDown.
        wire.win._springParticle = {&trailEffect(fx, "SpringUp"), &trailEffect(fx, "SpringDown")};
        Node& burstNode = fx.createChild("WinBurst");
        theme::place(burstNode, {0.5f, 0.5f}, {0, 120}, {10, 10});
        eng::ParticleEffect& burst = burstNode.add<eng::ParticleEffect>();
        burst.settings.burst = 160;
        burst.settings.lifetime = 2.4f;
        burst.settings.lifetimeJitter = 0.5f;
        burst.settings.speedMin = 700;
        burst.settings.speedMax = 1700;
        // The directions from 35 to 145 degrees form a fan of 110 degrees around straight up (90).
        // With the strong downward gravity the confetti shoots up, spreads and rains back over the
        // picture.
        burst.settings.angleMin = 35;
        burst.settings.angleMax = 145;
        burst.settings.gravity = {0, -1500};
        burst.settings.sizeMin = 18;
        burst.settings.sizeMax = 36;
        burst.settings.colors = {col::kPrimary, col::kAccent, col::kGold, col::kSuccess, Color::rgb8(84, 182, 255),
                                 Color::rgb8(255, 120, 190)};
        burst.settings.spawnArea = {200, 40};
        burst.sprite = confettiPicture(0);
        wire.win._winParticle = &burst;
    }
}

// The video offers exist only while the remote settings allow advertising.
void hideAdOffers(const MenuScreens& screens) {
    Puzzles_UIManager& u = *screens.ui;
    const Puzzles_UIManager::Wiring wire = u.wiring();
    // The "+" buttons and the menu entry are added here, next to the offers that the pop-ups have
    // already listed. This step must come after the bars, the menu and the pop-ups are built, or
    // later offers would miss the loop at the end and stay visible.
    if (screens.topBar1Pill.more) wire.screens._adsOnly.push_back(&screens.topBar1Pill.more->node());
    if (screens.topBar2Pill.more) wire.screens._adsOnly.push_back(&screens.topBar2Pill.more->node());
    if (Node* item = wire.screens.menupanal->find("CoinsItem")) wire.screens._adsOnly.push_back(item);
    // Everything on the list starts hidden. The controller holds the same list, so the offers can
    // be switched on together.
    for (Node* n : wire.screens._adsOnly) n->setActive(false);
}

// --- the screens controller's references ------------------------------------------------------------
void handOverScreens(const MenuScreens& screens) {
    Puzzles_UIManager& u = *screens.ui;
    const Puzzles_UIManager::Wiring wire = u.wiring();
    // Copies the collected nodes to the controller in one place. It depends on the sections before
    // it: a panel that was not built would arrive here as null.
    wire.screens._topBar1 = screens.topBar1;
    wire.screens._topBar1TitleTXT = screens.topBar1Title;
    wire.screens._homePanel = screens.home;
    wire.screens._categoriesPanel = screens.categories;
    wire.screens._settingPanel = screens.settings;
    wire.screens._specificCategoriesPanel = screens.specific;
    wire.screens._blackBgPanel = screens.dim;
    wire.getPuzzle._getPuzzlePanel = screens.getPuzzle;
    wire.coins._getCoinPanel = screens.getCoin;
    wire.win._winPanel = screens.win;
    wire.coins._topBar1CoinPos = screens.topBar1Pill.coinPos;
    wire.coins._topBar1CoinTXT = screens.topBar1Pill.count;
    wire.coins._topBar2CoinPos = screens.topBar2Pill.coinPos;
    wire.coins._topBar2CoinTXT = screens.topBar2Pill.count;
    wire.coins._BlackBGCoinPos = screens.dimPill.coinPos;
    wire.coins._blackBgCoinTXT = screens.dimPill.count;
}

// Screens the board did not build (a scene without a board): an input blocker and a level cover.
void buildMissingBoardScreens(SceneContext& ctx, Puzzles_UIManager& u) {
    const Puzzles_UIManager::Wiring wire = u.wiring();
    if (!wire.screens._intrectablePanel) {
        Node& b = ctx.blockerCanvas->createChild("InputBlocker");
        b.stretch();
        // Moved to the front of the child list, so it lies under the splash and the other layers
        // that were added to this canvas earlier.
        b.setSiblingIndex(0);
        // Invisible, but still an image that takes presses: while the node is active it catches
        // them before they reach the canvases below.
        background(b, Color::rgb8(0, 0, 0, 0));
        b.setActive(false);
        wire.screens._intrectablePanel = &b;
    }
    if (!wire.screens._loadLevelIMG) {
        Node& c = ctx.blockerCanvas->createChild("LevelCover");
        c.stretch();
        c.setSiblingIndex(0);
        // Starts transparent, so the cover can be faded in by raising its alpha.
        eng::Image& img = background(c, col::kBackground.withAlpha(0));
        c.setActive(false);
        wire.screens._loadLevelIMG = &img;
    }
}

// Card pictures arrive over the first frames after the splash.
void buildThumbnailLoader(SceneContext& ctx, const MenuScreens& screens) {
    GameLoadCategoryDatas& browser = *screens.browser;
    // The loader sits on the same node as the browser it points to, so neither outlives the other.
    ThumbnailLoader& loader = screens.browserNode->add<ThumbnailLoader>();
    loader.browser = &browser;
    loader.cullers = screens.lists.cullers;
    // The two folders are copied into the function, because it runs long after this build step. A
    // record with its own pack folder is loaded from there; an empty packDir means the levels
    // shipped with the game.
    loader.load = [levelsDir = ctx.options.assetDir + "/levels", cacheDir = ctx.options.dataDir](LevelData& rec) {
        return loadThumbnail(rec, rec.packDir.empty() ? levelsDir : rec.packDir, cacheDir);
    };
    // Where card pictures arrive after start (the browser fetches each when
    // its card first shows), a card waits for its file; a finished download
    // wakes the frames that hand it over.
    loader.ready = [engine = ctx.engine, levelsDir = ctx.options.assetDir + "/levels"](LevelData& rec) {
        const std::string path = shippedThumbnailPath(rec, rec.packDir.empty() ? levelsDir : rec.packDir);
        eng::AssetFetch& assets = engine->assets();
        // An empty path means there is no file to wait for, so the card counts as ready and the
        // loader can go on to load it in its own way.
        if (path.empty() || assets.ready(path)) return true;
        // The result flag is ignored: a failed download wakes the engine just like a finished one.
        // The wake-up time is now, so a frame follows at once even if nothing else on screen is
        // moving. The captured engine must outlive the download.
        assets.fetch(path, [engine](bool) { engine->wakeAt(engine->clock().now()); });
        return false;
    };
    // Lists that just received cards show the right ones in the same frame.
    browser.onListsChanged = [cullers = screens.lists.cullers, l = &loader] {
        // The order matters: the cullers first work out which cards are in view, and only then
        // does the loader fill the ones that are shown. The vector is captured as a copy, since
        // the MenuScreens it came from is gone by then.
        for (ListCuller* c : cullers) c->refresh();
        l->fillShown();
    };
}

}  // namespace

// Just the background and the logo plate, without text or icon. buildSplash adds those and finds
// the plate by its name "Logo".
Node& buildSplashArt(Node& canvas) {
    Node& splash = canvas.createChild("SplashPanel");
    splash.stretch();
    eng::shapes::RoundedRectStyle st;
    st.fill = Color::rgb8(126, 110, 240);
    st.gradient = true;
    st.fillBottom = Color::rgb8(78, 62, 190);
    // The colour changes only from top to bottom, so a picture 16 wide and 512 tall is enough to
    // be stretched over the whole canvas.
    splash.add<eng::Image>(eng::Sprite::whole(eng::shapes::roundedRect(16, 512, 0, st)));
    eng::Image& logo = theme::panel(splash, "Logo", {300, 300}, col::kSurface, 84);
    placeTop(logo.node(), {540, 780}, {300, 300});
    return splash;
}

// Builds the menus in a fixed order. The theme and the controllers come first because the sections
// read colours and settings from them; hiding the offers follows once the bars, the menu and the
// pop-ups have listed theirs; the handover comes after the panels exist. The board, if there is
// one, must have been built and wired before this call, as several steps test for its nodes.
void buildMenuScene(SceneContext& ctx) {
    theme::init(ctx.options.assetDir);
    MenuScreens screens;
    buildMenuControllers(ctx, screens);
    buildListPanels(ctx, screens);
    buildTopBar1(ctx, screens);
    buildMenuDrawer(*ctx.menuCanvas, *screens.ui);

    // --- top bar 2 (the board's): its coin pill ----------------------------------------------------
    if (ctx.topBar2) screens.topBar2Pill = coinPill(*ctx.topBar2, col::kBackground, true);

    buildPopups(ctx, screens);
    buildCoinLayer(ctx, screens);
    buildNoteLayer(ctx, screens);
    buildSplash(ctx, *screens.ui);
    buildWinEffects(ctx, *screens.ui);
    hideAdOffers(screens);
    handOverScreens(screens);
    // Comes after the sections that add layers to the blocker canvas, because the nodes it creates
    // are put beneath those layers.
    buildMissingBoardScreens(ctx, *screens.ui);
    buildThumbnailLoader(ctx, screens);
}

}  // namespace j36
