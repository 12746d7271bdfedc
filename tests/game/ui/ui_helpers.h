#pragma once
// Small helpers for the screens' tests: what the player sees, and the taps
// that get them there.
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/data/project_id.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/puzzles_ui_manager.h"
#include "support/fixture.h"

namespace uitest {

/// A fresh installation whose player has already answered the consent
/// question, so the consent form stays away from the screens under test.
inline j36test::FixtureOptions opts(std::uint64_t seed = 1, bool skipSplash = true) {
    j36test::FixtureOptions o;
    o.seed = seed;
    o.skipSplash = skipSplash;
    o.store = std::make_shared<eng::MemoryStore>();
    o.store->setInt("consent.status", 3);
    return o;
}

inline bool shown(const eng::Node* n) { return n && n->activeInHierarchy(); }

inline std::string text(const eng::Text* t) { return t ? t->text() : std::string("<none>"); }

inline j36::GameLoadCategoryDatas& browser() { return *j36::GameLoadCategoryDatas::Instance; }

/// The node of a named child below a node (slash path), which must exist.
inline eng::Node& child(const eng::Node& n, std::string_view path) {
    eng::Node* c = n.find(path);
    if (!c) throw std::runtime_error("no node " + std::string(path) + " below " + n.name());
    return *c;
}

/// The managed panels that are shown, by name.
inline std::vector<std::string> shownPanels(const j36::Puzzles_UIManager& u) {
    std::vector<std::string> out;
    for (const eng::Node* n :
         {u.screens()._topBar2, u.screens()._topBar1, u.screens()._homePanel, u.screens()._settingPanel,
          u.screens()._categoriesPanel, u.screens()._specificCategoriesPanel})
        if (n && n->activeSelf()) out.push_back(n->name());
    return out;
}

/// Taps the centre of a card, scrolling nothing: the card must be on screen.
inline void tapCard(j36test::Fixture& fx, j36::Levels& card) { fx.tap(child(card.node(), "Body")); }

/// Scrolls a list (its content node) so that the node's top is on screen, the
/// way a test can: by placing the content (a player would drag it there).
inline void bringIntoView(j36test::Fixture& fx, eng::Node& target) {
    eng::Node* content = target.parent();
    while (content && !content->get<eng::LayoutGroup>()) content = content->parent();
    // The row holders have layouts too: the list's content is the outermost one.
    for (eng::Node* p = content ? content->parent() : nullptr; p; p = p->parent())
        if (p->get<eng::LayoutGroup>()) content = p;
    if (!content) return;
    fx.frame();
    const float cardTop = target.worldRect().yMax();
    const float viewTop = content->parent()->worldRect().yMax();
    content->setAnchoredPosition({0, content->anchoredPosition().y + (viewTop - cardTop) * 192.f - 60});
    fx.frame();
    fx.frame();
}

inline void bringIntoView(j36test::Fixture& fx, j36::Levels& card) { bringIntoView(fx, card.node()); }

/// Stores a progress string with every piece placed but those listed.
inline void storeProgress(eng::Store& s, const std::string& levelName, const std::vector<int>& missing) {
    std::string p(36, '1');
    for (int k : missing) p[std::size_t(k)] = '0';
    s.setString(j36::ProjectID::LevelData + levelName, p);
}

/// Drags the loose pieces listed onto their targets, as a player would.
inline void placePieces(j36test::Fixture& fx, const std::vector<int>& pieces) {
    for (int k : pieces) {
        fx.scrollTrayTo(k);
        fx.dragPieceToTarget(k);
    }
}

}  // namespace uitest
