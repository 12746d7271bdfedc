// The credits pop-up: every shipped work with its author and licence.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/ui/credits_view.h"
#include "game/ui/card_lists.h"
#include "ui_helpers.h"

namespace {

using uitest::child;
using uitest::shown;

// Five results come from this text: two headings and three works. The title, the intro and the
// plain words give no line, "Pictures" and "Animals" join into one heading because no work stands
// between them, and the section without works leaves no heading at all.
TEST(Credits, ParsesHeadingsEntriesAuthorsAndLicences) {
    const std::string md = R"(# Credits

Intro text.

## Pictures

Some words.

### Animals

- **Red Panda** — `levels/animals/01-red-panda.jpg`  
  Mathias Appel / Wikimedia Commons (File:X.jpg). Licence: CC0-1.0 ([CC0-1.0.txt](licences/CC0-1.0.txt)).  
  Source: somewhere.
- **Moon** — `levels/tech/06.jpg`  
  NASA/Hubble. Licence: public domain (LicenseRef-Public-Domain).  
  Source: elsewhere.

## Empty section

## Fonts

- **Quicksand** — `fonts/Quicksand-Regular.ttf`  
  2011 The Quicksand Project Authors. Licence: OFL-1.1 ([OFL-1.1.txt](licences/OFL-1.1.txt)).  
)";
    auto lines = j36::parseCredits(md);
    // Must stop the test on a wrong count, since the checks below index up to lines[4].
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[0].heading);
    EXPECT_EQ(lines[0].name, "Pictures: Animals");
    EXPECT_EQ(lines[1].name, "Red Panda");
    EXPECT_EQ(lines[1].author, "Mathias Appel / Wikimedia Commons") << "a file name is no author";
    EXPECT_EQ(lines[1].licence, "CC0-1.0");
    // Brackets in plain text stay part of the licence, while a bracketed link to a licence file is
    // dropped, as the Red Panda and Quicksand entries show.
    EXPECT_EQ(lines[2].licence, "public domain (LicenseRef-Public-Domain)");
    EXPECT_EQ(lines[3].name, "Fonts");
    EXPECT_EQ(lines[4].author, "2011 The Quicksand Project Authors");
    EXPECT_EQ(lines[4].licence, "OFL-1.1");
}

TEST(Credits, OpenFromSettingsListsEveryShippedWork) {
    j36test::Fixture fx(uitest::opts());
    auto& u = fx.ui();
    fx.tap(u.screens()._homePanelBTN[2]->node());
    fx.tap(child(*u.screens()._settingPanel, "CreditsButton"));
    ASSERT_TRUE(shown(u.about()._creditsPanel));
    EXPECT_TRUE(shown(u.screens()._blackBgPanel));
    // One row for each work in CREDITS.md (pictures, sounds, music, fonts), plus the headings.
    std::size_t works = 0;
    bool panda = false;
    for (eng::Node* row : u.about()._creditsContent->children())
        if (eng::Node* n = row->find("Name")) {
            // A row counts as a work only if it has a Name node, so other rows do not raise the
            // total.
            ++works;
            if (n->get<eng::Text>()->text() == "Red Panda") {
                panda = true;
                // Author and licence share one text node in the row, so the licence is searched
                // for inside the author's text.
                EXPECT_NE(row->find("Author")->get<eng::Text>()->text().find("CC0-1.0"), std::string::npos);
            }
        }
    EXPECT_GE(works, std::size_t(fx.levelCount()) + 4);  // every level's picture and the fonts at least
    EXPECT_TRUE(panda);
    // Only the rows near the window draw.
    int drawn = 0;
    // Rows outside the window stay in the list and only their first child is switched off. That is
    // why the loop above can count every work while few are drawn here.
    for (eng::Node* row : u.about()._creditsContent->children()) drawn += row->child(0)->activeSelf();
    EXPECT_LT(drawn, 30);
    fx.tap(child(*u.about()._creditsPanel, "CloseButton"));
    EXPECT_FALSE(shown(u.about()._creditsPanel));
    EXPECT_FALSE(shown(u.screens()._blackBgPanel));
}

}  // namespace
