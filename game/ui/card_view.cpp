#include "game/ui/card_view.h"

#include <algorithm>

#include "engine/app/engine.h"
#include "engine/net/asset_fetch.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/data/levels.h"
#include "game/ui/piece_choice.h"
#include "game/ui/records_view.h"
#include "game/ui/theme.h"

namespace j36 {

namespace {

constexpr float kInset = 16;       // picture inset from the card's edges
constexpr float kPicRadius = 28;

// Child paths the helpers below look up; the card template is the only writer.
constexpr const char* kPlaceholder = "Body/Placeholder";
constexpr const char* kPlaceholderIcon = "Body/Placeholder/Icon";
constexpr const char* kPriceLabel = "Body/LockImage/Price/Label";

eng::Vec2 picSize() { return {float(kCardPictureSide), float(kCardPictureSide)}; }

void placePicture(eng::Node& n) {
    theme::place(n, {0.5f, 1}, {0.5f, 1}, {0, -kInset}, picSize());
}

}  // namespace

const char* categoryIconName(CategoryName c) {
    switch (c) {
        case CategoryName::Animals: return "pets";
        case CategoryName::Arts: return "palette";
        case CategoryName::Birds: return "flutter_dash";
        case CategoryName::Drawings: return "brush";
        case CategoryName::Flowers: return "local_florist";
        case CategoryName::Foods: return "restaurant";
        case CategoryName::TravelSpots: return "flight";
        case CategoryName::Nature: return "landscape";
        case CategoryName::Objects: return "lightbulb";
        case CategoryName::Tech: return "devices";
    }
    return "extension";
}

Levels& buildLevelCard(eng::Node& parent) {
    using namespace theme;
    eng::Node& card = parent.createChild("Card");
    card.setSizeDelta({kCardWidth, kCardHeight});

    // Only what holds the card's state is made here; the pure decorations
    // (shadow, placeholder, veil, badges, strips...) wait until the card is first shown
    // (buildCardDecorations), so a catalogue of hundreds of cards out of sight
    // costs a fraction of the nodes.
    eng::Image& body = panel(card, "Body", {kCardWidth, kCardHeight}, color::kSurface, kCardRadius);
    body.node().stretch();

    eng::Node& picNode = body.node().createChild("Picture");
    placePicture(picNode);
    eng::Image& pic = picNode.add<eng::Image>();
    pic.setColor(eng::Color::white().withAlpha(0));  // nothing to draw until a picture is set
    pic.raycastTarget = false;

    // Locked: a veil over the picture, a lock badge and the price.
    eng::Node& lock = body.node().createChild("LockImage");
    placePicture(lock);
    eng::Image& price = panel(lock, "Price", {230, 70}, color::kSurface.withAlpha(0.96f), 35);
    place(price.node(), {0.5f, 0.5f}, {0, -90}, {230, 70});
    price.raycastTarget = false;
    eng::Text& priceTxt = label(price.node(), "Label", "1000", kSmallSize, color::kInk, true);
    priceTxt.node().stretch(66, 0, 18, 0);

    // Open with some pieces placed: a dark strip with the bar and the percentage.
    eng::Node& bar = body.node().createChild("ProgressBar");
    theme::place(bar, {0.5f, 1}, {0.5f, 0}, {0, -kInset - float(kCardPictureSide) + 14}, {kCardPictureSide - 28.f, 62});
    eng::Image& fill = panel(bar, "Fill", {290, 18}, color::kGold, 9);
    place(fill.node(), {0, 0.5f}, {0, 0.5f}, {26, 0}, {290, 18});
    fill.raycastTarget = false;
    fill.setFillAmount(0);
    eng::Text& pct = label(bar, "Percent", "0%", kSmallSize - 4, color::kSurface, true, eng::HAlign::Right);
    place(pct.node(), {1, 0.5f}, {1, 0.5f}, {-22, 0}, {96, 50});

    // Completed: a green check badge on the picture's corner.
    eng::Node& done = body.node().createChild("CompletedImage");
    placePicture(done);

    eng::Text& name = label(body.node(), "Name", "", kBodySize - 4, color::kInk, true);
    theme::place(name.node(), {0.5f, 0}, {0.5f, 0}, {0, 14}, {kCardWidth - 40, 64});

    Levels& lv = card.add<Levels>();
    lv._imageOfLevel = &pic;
    lv.LockImage = &lock;
    lv.ProgressBar = &bar;
    lv._progressFillBar = &fill;
    lv.CompletedImage = &done;
    lv._levelNameTXT = &name;
    lv._progressAmount = &pct;
    lock.setActive(false);
    bar.setActive(false);
    done.setActive(false);

    eng::Button& btn = card.add<eng::Button>();
    btn.setTargetImage(&body);
    btn.pressedTint = eng::Color::rgb8(236, 234, 244);
    btn.addListener([&lv] { lv.ClickOnPlayBtn(); });
    // In the browser the picture is on the server until the level opens: its
    // download and decode start with the press, not the release.
    btn.onPress = [&lv] {
        if (!lv.lockShown() && lv._currentData && !lv._currentData->picturePath.empty() && !lv._currentData->_finalImage.valid())
            lv.engine().assets().prefetch(lv._currentData->picturePath);
    };
    buildCardRecords(lv);
    return lv;
}

bool cardDecorated(const Levels& card) {
    const auto& kids = card.node().children();
    return !kids.empty() && kids.front()->name() == "Shadow";
}

void buildCardDecorations(Levels& card) {
    using namespace theme;
    if (cardDecorated(card) || !card.LockImage || !card.ProgressBar || !card.CompletedImage) return;
    eng::Node& node = card.node();
    // Each piece goes where the full card has it among its siblings: drawing
    // follows the child order.
    eng::Image& sh = shadow(node, "Shadow", {kCardWidth, kCardHeight}, kCardRadius, 18);
    sh.node().setAnchoredPosition({0, -8});
    sh.node().setSiblingIndex(0);

    // The placeholder goes first in the body: it shows through until the picture arrives.
    if (eng::Node* body = card.node().find("Body")) {
        const char* iconName = card._currentData ? categoryIconName(card._currentData->_categoryName) : "extension";
        eng::Image& ph = panel(*body, "Placeholder", picSize(), color::kPrimarySoft, kPicRadius);
        placePicture(ph.node());
        icon(ph.node(), "Icon", iconName, 150, color::kPrimary.withAlpha(0.35f)).node().stretch();
        ph.node().setSiblingIndex(0);
        ph.node().setActive(!cardHasPicture(card));
    }

    eng::Node& lock = *card.LockImage;
    eng::Image& veil = panel(lock, "Veil", picSize(), color::kLockVeil, kPicRadius);
    veil.node().stretch();
    veil.raycastTarget = false;
    veil.node().setSiblingIndex(0);
    eng::Image& badge = panel(lock, "Badge", {132, 132}, color::kSurface, 66);
    place(badge.node(), {0.5f, 0.5f}, {0, 40}, {132, 132});
    badge.raycastTarget = false;
    icon(badge.node(), "Icon", "lock", 70, color::kPrimary).node().stretch();
    badge.node().setSiblingIndex(1);
    if (eng::Node* price = lock.find("Price")) {
        eng::Node& coin = price->createChild("Coin");
        place(coin, {0, 0.5f}, {0, 0.5f}, {14, 0}, {48, 48});
        coin.add<eng::Image>(coinSprite(48)).raycastTarget = false;
        coin.setSiblingIndex(0);
    }

    eng::Node& bar = *card.ProgressBar;
    eng::Image& strip = panel(bar, "Strip", {kCardPictureSide - 28.f, 62}, color::kInk.withAlpha(0.78f), 31);
    strip.node().stretch();
    strip.raycastTarget = false;
    strip.node().setSiblingIndex(0);
    eng::Image& track = panel(bar, "Track", {290, 18}, eng::Color::white().withAlpha(0.28f), 9);
    place(track.node(), {0, 0.5f}, {0, 0.5f}, {26, 0}, {290, 18});
    track.raycastTarget = false;
    track.node().setSiblingIndex(1);

    eng::Node& done = *card.CompletedImage;
    eng::Image& ring = panel(done, "Ring", {100, 100}, color::kSurface, 50);
    place(ring.node(), {1, 1}, {0.5f, 0.5f}, {-44, -44}, {100, 100});
    ring.raycastTarget = false;
    eng::Image& check = panel(ring.node(), "Check", {84, 84}, color::kSuccess, 42);
    place(check.node(), {0.5f, 0.5f}, {0, 0}, {84, 84});
    check.raycastTarget = false;
    icon(check.node(), "Icon", "check", 58, color::kSurface).node().stretch();
    ring.node().setSiblingIndex(0);
    buildCardRecordsStrip(card);
    buildCardCountChip(card);
}

void setCardPrice(Levels& card, int price) {
    if (eng::Node* n = card.node().find(kPriceLabel))
        if (auto* t = n->get<eng::Text>()) t->setText(std::to_string(price));
}

void setCardPicture(Levels& card, const eng::Picture& picture) {
    if (!card._imageOfLevel) return;
    // At most the card's size, and never scaled up: the renderer stretches a
    // small picture for free, while scaling it here would cost milliseconds a card.
    const int side = std::min({kCardPictureSide, picture.width(), picture.height()});
    auto rounded = theme::roundedSquare(picture, side, kPicRadius * float(side) / float(kCardPictureSide));
    if (!rounded) return;
    card._imageOfLevel->setSprite(eng::Sprite::whole(rounded));
    card._imageOfLevel->setColor(eng::Color::white());
    if (eng::Node* ph = card.node().find(kPlaceholder)) ph->setActive(false);
}

void releaseCardTexts(Levels& card) {
    // Off screen its labels need no pixels either: a few tens of kilobytes a
    // card, which thousands of cards would otherwise keep.
    auto walk = [](auto& self, eng::Node& n) -> void {
        if (auto* t = n.get<eng::Text>()) t->releaseRendering();
        for (eng::Node* c : n.children()) self(self, *c);
    };
    walk(walk, card.node());
}

void clearCardPicture(Levels& card) {
    if (!card._imageOfLevel) return;
    card._imageOfLevel->setSprite({});
    card._imageOfLevel->setColor(eng::Color::white().withAlpha(0));
    if (eng::Node* ph = card.node().find(kPlaceholder)) ph->setActive(true);
    releaseCardTexts(card);
}

bool cardHasPicture(const Levels& card) {
    return card._imageOfLevel && card._imageOfLevel->sprite().valid() && card._imageOfLevel->alpha() > 0;
}

void setCardCategory(Levels& card, CategoryName c) {
    // A card not shown yet has no placeholder: it takes the icon of its record's category when built.
    if (eng::Node* n = card.node().find(kPlaceholderIcon))
        if (auto* t = n->get<eng::Text>()) t->setText(theme::glyph(categoryIconName(c)));
}

}  // namespace j36
