// The game on screens that are not its canvas's shape (a 20:9 phone, a wide
// desktop window): no band around the canvas shows. The band above is the
// top bar's colour, the one below the bottom bar's, the sides the
// background's, and a form or panel that dims the screen dims the bands too.
// With J36_WRITE_SCREENS=1 the desktop shots go to docs/screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/ads/simulated_consent.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/ui/button.h"
#include "game/ads/ads_scene.h"
#include "game/ui/card_lists.h"
#include "ui_helpers.h"

namespace {

using j36test::Fixture;

struct Shape {
    const char* name;
    int w, h;
};
constexpr Shape kPhone{"phone", 824, 1830};   // 412 x 915 CSS pixels at 2x
constexpr Shape kWide{"wide", 1280, 720};     // a desktop window on its side

struct Screen {
    std::unique_ptr<Fixture> fx;
    std::unique_ptr<eng::Renderer> r;
    Screen(Shape s, j36test::FixtureOptions o) {
        fx = std::make_unique<Fixture>(std::move(o));
        eng::RendererConfig rc;
        rc.headless = true;
        rc.windowWidth = s.w;
        rc.windowHeight = s.h;
        r = std::make_unique<eng::Renderer>(rc);
        fx->engine().setDisplay(r.get());
        r->updateMapping(fx->engine());
    }
    ~Screen() { fx->engine().setDisplay(nullptr); }
    std::shared_ptr<eng::Picture> shot() {
        if (eng::Node* n = fx->find("CategoryBrowser"))
            if (auto* l = n->get<j36::ThumbnailLoader>()) l->finishAll();
        fx->engine().markDirty();
        fx->frame();
        return r->readPixels();
    }
};

/// Every band pixel is the colour of the canvas pixel next to it, along each
/// edge of the canvas (a few columns and rows; a band is one colour).
::testing::AssertionResult noBandShows(const eng::Picture& p, const eng::Rect& v) {
    // The pixels whose centres lie inside the canvas.
    auto cover = [](float e) { return int(std::ceil(e - 0.5f)); };
    const int x0 = cover(v.x), y0 = cover(v.y), x1 = cover(v.xMax()), y1 = cover(v.yMax());
    const int w = p.width(), h = p.height();
    auto differ = [](std::uint32_t a, std::uint32_t b) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((a >> s) & 0xff) - int((b >> s) & 0xff)) > 2) return true;
        return false;
    };
    int edges = 0;
    if (y0 > 0) {
        ++edges;
        for (int x = x0 + 4; x < x1 - 4; x += (x1 - x0) / 9)
            if (differ(p.at(x, y0 - 1), p.at(x, y0)) || differ(p.at(x, 0), p.at(x, y0)))
                return ::testing::AssertionFailure() << "above the canvas at x " << x;
        for (int x = x0 + 4; x < x1 - 4; x += (x1 - x0) / 9)
            if (differ(p.at(x, y1), p.at(x, y1 - 1)) || differ(p.at(x, h - 1), p.at(x, y1 - 1)))
                return ::testing::AssertionFailure() << "below the canvas at x " << x;
    }
    if (x0 > 0) {
        ++edges;
        // The sides are the background's: the middle rows of the canvas edge.
        const int y = (y0 + y1) / 2;
        if (differ(p.at(0, y), p.at(x0, y)) || differ(p.at(w - 1, y), p.at(x1 - 1, y)))
            return ::testing::AssertionFailure() << "beside the canvas at y " << y << ": " << std::hex << p.at(0, y)
                                                 << " " << p.at(x0, y) << " " << p.at(x1 - 1, y);
    }
    if (edges == 0) return ::testing::AssertionFailure() << "the canvas fills the output: nothing checked";
    return ::testing::AssertionSuccess();
}

std::string writeTo(const std::string& file) {
    const char* v = std::getenv("J36_WRITE_SCREENS");
    if (!v || !*v || std::string(v) == "0") return {};
    return J36_SOURCE_DIR "/docs/screens/" + file;
}

int brightness(std::uint32_t p) { return eng::Picture::red(p) + eng::Picture::green(p) + eng::Picture::blue(p); }

TEST(FilledScreen, HomePlayAndPanelsShowNoBandOnAPhoneOrAWideWindow) {
    for (Shape shape : {kPhone, kWide}) {
        SCOPED_TRACE(shape.name);
        Screen s(shape, uitest::opts(3));
        Fixture& fx = *s.fx;
        auto home = s.shot();
        ASSERT_TRUE(home);
        EXPECT_TRUE(noBandShows(*home, s.r->viewport())) << "home";
        if (const std::string f = writeTo(std::string("desktop-") + shape.name + "-home.png"); !f.empty())
            eng::savePicture(*home, f);

        fx.tap(fx.ui().screens()._homePanelBTN[2]->node());
        fx.tap(uitest::child(*fx.ui().screens()._settingPanel, "CreditsButton"));
        auto credits = s.shot();
        EXPECT_TRUE(noBandShows(*credits, s.r->viewport())) << "a panel over settings";
        EXPECT_LT(brightness(credits->at(2, 2)), brightness(home->at(2, 2))) << "the panel's scrim dims the band";
        fx.tap(uitest::child(*fx.ui().about()._creditsPanel, "CloseButton"));

        fx.tap(fx.ui().screens()._homePanelBTN[0]->node());
        j36::Levels* open = nullptr;
        for (j36::Levels* c : uitest::browser()._allLevel)
            if (!c->lockShown() && uitest::shown(c->node().find("Body"))) open = open ? open : c;
        ASSERT_NE(open, nullptr);
        uitest::tapCard(fx, *open);
        fx.step(0.3);
        auto play = s.shot();
        EXPECT_TRUE(noBandShows(*play, s.r->viewport())) << "play";
        if (const std::string f = writeTo(std::string("desktop-") + shape.name + "-play.png"); !f.empty())
            eng::savePicture(*play, f);
    }
}

TEST(FilledScreen, TheConsentFormDimsTheBandsOnAPhone) {
    j36test::FixtureOptions o = uitest::opts(3);
    o.store = std::make_shared<eng::MemoryStore>();  // not answered yet
    o.consent = "required";
    Screen s(kPhone, o);
    s.fx->step(2.5);
    auto* consent = j36::AdServices::instance
                        ? dynamic_cast<eng::ads::SimulatedConsent*>(j36::AdServices::instance->consentSdk.get())
                        : nullptr;
    ASSERT_TRUE(consent && consent->formView()) << "the consent form is up";
    auto form = s.shot();
    EXPECT_TRUE(noBandShows(*form, s.r->viewport()));
    EXPECT_LT(brightness(form->at(2, 2)), 3 * 200) << "the top band is the dimmed top bar, not the bright one";
}

}  // namespace
