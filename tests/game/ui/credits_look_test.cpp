// How the credits page reads: authors without file names, rows that never
// run into each other, and no bright balance on the dimmed page.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/ui/credits_view.h"
#include "ui_helpers.h"

namespace {

using uitest::child;
using uitest::shown;

TEST(CreditsLook, FileNotesAreNoAuthors) {
    struct Case {
        const char* line;
        const char* author;
    } cases[] = {
        {"Jo Doe / Wikimedia Commons (File:Red_Panda_(30324056733).jpg). Licence: CC0-1.0.", "Jo Doe / Wikimedia Commons"},
        {"A (File:a.jpg) and B (File:b(1).png). Licence: CC-BY-2.0.", "A and B"},
        {"Team (File:unclosed.jpg. Licence: MIT.", "Team (File:unclosed.jpg"},
        {"NASA/Hubble (public). Licence: public domain.", "NASA/Hubble (public)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto lines = j36::parseCredits(std::string("## Pictures\n- **Work** x\n  ") + c.line + "\n");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].author, c.author);
    }
}

TEST(CreditsLook, EveryRowClearsTheNextAndNoAuthorIsAFileName) {
    j36test::Fixture fx(uitest::opts());
    auto& u = fx.ui();
    u.setCoin(1250);
    eng::Node& balance = *u.coins()._BlackBGCoinPos->parent();
    fx.tap(u.screens()._homePanelBTN[2]->node());
    fx.tap(child(*u.screens()._settingPanel, "CreditsButton"));
    ASSERT_TRUE(shown(u.about()._creditsPanel));
    EXPECT_FALSE(shown(&balance)) << "no bright balance over the dimmed page";
    // The page lies below the top bars, clear of their balance.
    EXPECT_LT(u.about()._creditsPanel->worldRect().yMax(), child(*u.screens()._topBar1, "CoinPill").worldRect().y);

    // Every row drawn at once, so every row's place is laid out.
    for (eng::Node* row : u.about()._creditsContent->children()) row->child(0)->setActive(true);
    fx.frame();
    const auto& rows = u.about()._creditsContent->children();
    int twoLine = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        eng::Node* author = rows[i]->find("Author");
        if (!author) continue;
        const std::string& text = author->get<eng::Text>()->text();
        // A source address may name its file page; a bracketed file note in place of an author may not.
        EXPECT_EQ(text.find("(File:"), std::string::npos) << text;
        auto& t = *author->get<eng::Text>();
        if (t.preferredSize().y > 1.5f * float(t.pointSize())) ++twoLine;
        // The drawn text ends inside its row with room to spare, and the row
        // ends above the next one.
        const float textBottom = author->worldRect().yMax() - t.preferredSize().y / 192.f;
        EXPECT_GE(textBottom, rows[i]->worldRect().y + 24.f / 192.f) << text;
        if (i + 1 < rows.size()) {
            EXPECT_GE(rows[i]->worldRect().y, rows[i + 1]->worldRect().yMax() - 1e-4f) << text;
        }
    }
    EXPECT_GT(twoLine, 0) << "the list has entries of two lines";

    fx.tap(child(*u.about()._creditsPanel, "CloseButton"));
    EXPECT_TRUE(balance.activeSelf()) << "the buying pop-ups show the balance again";
}

}  // namespace
