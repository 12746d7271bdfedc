/*
 * Builds the nodes, images, texts and buttons that screens are assembled from, and turns icon
 * names and raw level names into text the fonts can draw. One shared State holds the font paths,
 * the icon table and the cached particle pictures; init() sets the paths, so it has to run before
 * a label, icon or button is built. An icon name goes through glyph(), which reads the codepoints
 * file on first use. The button builders rest on label() and icon(), while drawableText() and
 * setFittingText() share one UTF-8 decoder.
 */
#include "game/ui/theme.h"

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/shapes.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/font_face.h"
#include "engine/ui/image.h"

namespace j36::theme {

namespace {

// The paths, the icon table and the reported names belong to one asset folder, and init() resets
// them when the folder changes. The confetti and star pictures are drawn in code, so they survive
// that.
struct State {
    std::string assetDir;
    std::string regular, bold, icons;
    std::string codepointsPath;
    std::unordered_map<std::string, std::uint32_t> codepoints;
    bool codepointsLoaded = false;
    std::set<std::string> reported;  // unknown icon names already logged
    std::map<int, std::shared_ptr<eng::Picture>> confetti;
    std::shared_ptr<eng::Picture> star;
};

// A function-local static is built on the first call, so the state is ready whichever function is
// used first.
State& state() {
    static State s;
    return s;
}

void loadCodepoints(State& s) {
    if (s.codepointsLoaded) return;
    // Set before the file is opened: a missing file costs one attempt and one error line, not one
    // for every icon.
    s.codepointsLoaded = true;
    std::ifstream in(s.codepointsPath);
    if (!in) {
        eng::log::error("Icon codepoints not found: " + s.codepointsPath);
        return;
    }
    std::string name, hex;
    while (in >> name >> hex) {
        char* end = nullptr;
        unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
        // The number must use up the whole word, so "12zz" is rejected and not read as 0x12. Zero
        // and values past the end of Unicode are dropped, and emplace keeps the first entry of a
        // repeated name.
        if (end && *end == '\0' && cp > 0 && cp <= 0x10FFFF) s.codepoints.emplace(name, std::uint32_t(cp));
    }
}

// Encodes one code point in one to four bytes. For example 0xE88A takes the three-byte branch and
// gives EE A2 8A: the top 4 bits, then two groups of 6.
std::string utf8(std::uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    return out;
}

using eng::widgets::cachedSprite;

eng::Color darker(eng::Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Sets the same slice border on all four sides so stretching leaves the corners alone. shadow()
// passes extra because its soft edge needs a wider border than the corner radius.
void setSliced(eng::Image& img, float radius, float extra = 0) {
    float b = eng::shapes::sliceFor(radius + extra);
    img.setSliceBorder(b, b, b, b);
}

}  // namespace

void init(const std::string& assetDir) {
    State& s = state();
    // A repeated call with the same folder keeps the loaded icon table. The second test lets a
    // first call with an empty folder through, since that equals the default assetDir.
    if (s.assetDir == assetDir && !s.regular.empty()) return;
    s.assetDir = assetDir;
    s.regular = assetDir + "/fonts/Quicksand-Regular.ttf";
    s.bold = assetDir + "/fonts/Quicksand-Bold.ttf";
    s.icons = assetDir + "/fonts/MaterialIcons-Regular.ttf";
    s.codepointsPath = assetDir + "/fonts/MaterialIcons-Regular.codepoints";
    s.codepoints.clear();
    // Makes the next glyph() call read the new folder's table.
    s.codepointsLoaded = false;
    s.reported.clear();
}

const std::string& regularFont() { return state().regular; }
const std::string& boldFont() { return state().bold; }
const std::string& iconFont() { return state().icons; }

std::string glyph(std::string_view iconName) {
    State& s = state();
    loadCodepoints(s);
    auto it = s.codepoints.find(std::string(iconName));
    if (it != s.codepoints.end()) return utf8(it->second);
    // An empty table means the file's own error line already covers it. Otherwise insert() reports
    // true only the first time a name is seen, which gives one line per unknown name.
    if (s.codepointsLoaded && !s.codepoints.empty() && s.reported.insert(std::string(iconName)).second)
        eng::log::error("Unknown icon: " + std::string(iconName));
    return {};
}

// --- pictures ---------------------------------------------------------------------------

eng::Sprite coinSprite(int d) {
    return cachedSprite("coin" + std::to_string(d), [&] { return eng::shapes::coin(d); });
}

eng::Sprite shadowSprite(float radius, float blur) {
    // Big enough that the slice borders (radius + 2 blur each side) leave a middle to stretch.
    int side = int(std::ceil(2 * radius + 2 * blur)) + 8;
    return cachedSprite("shadow" + std::to_string(int(radius)) + "_" + std::to_string(int(blur)),
                  [&] { return eng::shapes::softShadow(side, side, radius, blur, 0.28f); });
}

std::shared_ptr<eng::Picture> confettiPicture(int shape) {
    auto& c = state().confetti;
    auto it = c.find(shape);
    if (it != c.end()) return it->second;
    // Four forms exist, but the cache key is the number as given: 1 and 5 look alike and are two
    // entries.
    auto p = eng::shapes::confetti(24, eng::shapes::ConfettiShape(shape % 4));
    c.emplace(shape, p);
    return p;
}

std::shared_ptr<eng::Picture> starPicture() {
    auto& s = state().star;
    // Drawn on the first call and shared afterwards; white, so a tint shows as its own colour.
    if (!s) s = eng::shapes::star(40, eng::Color::white());
    return s;
}

// --- widgets ------------------------------------------------------------------------------

eng::Node& group(eng::Node& parent, std::string name) {
    eng::Node& n = parent.createChild(std::move(name));
    n.stretch();
    return n;
}

eng::Image& panel(eng::Node& parent, std::string name, eng::Vec2 size, eng::Color fill, float radius) {
    eng::Node& n = parent.createChild(std::move(name));
    n.setSizeDelta(size);
    // With a radius the sprite is sliced and tinted by setColor() below; without one the image has
    // no sprite and needs no slice border.
    auto& img = radius > 0 ? n.add<eng::Image>(roundedSprite(radius)) : n.add<eng::Image>();
    if (radius > 0) setSliced(img, radius);
    img.setColor(fill);
    return img;
}

eng::Image& shadow(eng::Node& parent, std::string name, eng::Vec2 size, float radius, float blur) {
    eng::Node& n = parent.createChild(std::move(name));
    // Adds the blur on every side, so a 400 x 100 shape with blur 24 gets a 448 x 148 node that
    // stays centred on it.
    n.setSizeDelta({size.x + 2 * blur, size.y + 2 * blur});
    auto& img = n.add<eng::Image>(shadowSprite(radius, blur));
    setSliced(img, radius, 2 * blur);
    // The node reaches past the shape it belongs to, so it must not take presses meant for its
    // neighbours.
    img.raycastTarget = false;
    return img;
}

eng::Text& label(eng::Node& parent, std::string name, std::string text, int size, eng::Color c, bool bold,
                 eng::HAlign h) {
    eng::Node& n = parent.createChild(std::move(name));
    // Only a starting box, 600 x 66 for size 44; callers place or stretch the node to fit their
    // layout.
    n.setSizeDelta({600, float(size) * 1.5f});
    auto& t = n.add<eng::Text>(std::move(text), bold ? boldFont() : regularFont(), size);
    t.setColor(c);
    t.setAlign(h, eng::VAlign::Middle);
    return t;
}

eng::Text& icon(eng::Node& parent, std::string name, std::string_view iconName, int size, eng::Color c) {
    eng::Node& n = parent.createChild(std::move(name));
    n.setSizeDelta({float(size) * 1.2f, float(size) * 1.2f});
    auto& t = n.add<eng::Text>(glyph(iconName), iconFont(), size);
    t.setColor(c);
    t.setAlign(eng::HAlign::Center, eng::VAlign::Middle);
    return t;
}

// The outer node carries the lip image and the Button; its child "Face" carries the visible colour
// and holds the label and icon. The returned image is the face, so recolouring it leaves the lip
// as it was.
ButtonParts pillButton(eng::Node& parent, std::string name, eng::Vec2 size, std::string text, eng::Color fill,
                       eng::Color ink, std::string_view iconName, int textSize) {
    ButtonParts p;
    // Half the height gives fully round ends up to 120 units tall: 84 gives 42, while 200 is held
    // at 60.
    const float radius = std::min(size.y / 2.f, 60.f);
    const float lip = 10;
    eng::Node& n = parent.createChild(std::move(name));
    n.setSizeDelta(size);
    // The darker lip under the face reads as a pressable, slightly raised key.
    auto& base = n.add<eng::Image>(roundedSprite(radius));
    setSliced(base, radius);
    base.setColor(darker(fill, 0.78f));
    eng::Node& face = n.createChild("Face");
    face.stretch(0, lip, 0, 0);
    auto& faceImg = face.add<eng::Image>(roundedSprite(radius));
    setSliced(faceImg, radius);
    faceImg.setColor(fill);
    p.node = &n;
    p.image = &faceImg;
    p.button = &n.add<eng::Button>();
    // The node's own image is the lip, so the press tint is pointed at the face instead.
    p.button->setTargetImage(&faceImg);
    p.button->pressedTint = eng::Color::rgb8(225, 225, 225);

    const bool hasIcon = !iconName.empty();
    // Taken before text is moved into the label, because the icon's placement below still depends
    // on it.
    const bool hasText = !text.empty();
    const float iconSize = float(textSize) * 1.25f;
    if (hasText) {
        eng::Text& t = label(face, "Label", std::move(text), textSize, ink, true);
        // Keeps the label clear of the icon: at text size 44 the icon is 55, so the left inset is
        // 79 instead of 16.
        t.node().stretch(hasIcon ? iconSize + 24 : 16, 0, 16, 0);
        p.text = &t;
    }
    if (hasIcon) {
        eng::Text& g = icon(face, "Icon", iconName, int(iconSize), ink);
        if (hasText) {
            // Icon at the left of the label block; the label is centred in what remains.
            place(g.node(), {0, 0.5f}, {0, 0.5f}, {28, 0}, {iconSize * 1.2f, iconSize * 1.2f});
        } else {
            place(g.node(), {0.5f, 0.5f}, {0, 0}, {iconSize * 1.2f, iconSize * 1.2f});
        }
        p.glyph = &g;
    }
    return p;
}

ButtonParts iconButton(eng::Node& parent, std::string name, float diameter, std::string_view iconName,
                       eng::Color fill, eng::Color ink) {
    ButtonParts p;
    eng::Node& n = parent.createChild(std::move(name));
    n.setSizeDelta({diameter, diameter});
    auto& img = n.add<eng::Image>(discSprite(int(diameter)));
    img.setColor(fill);
    p.node = &n;
    p.image = &img;
    p.button = &n.add<eng::Button>();
    p.button->pressedTint = eng::Color::rgb8(220, 220, 220);
    eng::Text& g = icon(n, "Icon", iconName, int(diameter * 0.52f), ink);
    // Widens the glyph's box to the whole disc, so it is centred on the button whatever its own
    // size.
    place(g.node(), {0.5f, 0.5f}, {0, 0}, {diameter, diameter});
    p.glyph = &g;
    return p;
}

void onClick(eng::Button& b, std::function<void()> fn) {
    // Clearing first lets a screen bind a button again without the earlier action running too.
    b.removeAllListeners();
    b.addListener(std::move(fn));
}

namespace {

/// Decodes one UTF-8 character at s[i]; advances i. Returns -1 for a byte
/// that does not start a well-formed character (i moves past that byte).
long decodeUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xE2 is 1110 0010, so 3. Continuation bytes and
    // 0xF8 or above give 0.
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    // The length test keeps the loop below inside the string when a sequence is cut off at the
    // end. Moving on by one byte lets the next byte be tried as a start.
    if (len == 0 || i + std::size_t(len) > s.size()) {
        ++i;
        return -1;
    }
    long cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + std::size_t(k)]);
        if ((b >> 6) != 0x2) {
            ++i;
            return -1;
        }
        // Each continuation byte adds 6 bits: E2 80 A6 goes 0x2, 0x80, 0x2026.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms and surrogates are not characters.
    static const long kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by length. C0 80 decodes to 0, below the two-byte minimum of 0x80, and is
    // rejected.
    if (cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        ++i;
        return -1;
    }
    i += std::size_t(len);
    return cp;
}

/// Pictographs and the invisible marks that combine them into one emoji.
bool isEmojiPart(long cp) {
    return (cp >= 0x1F000 && cp <= 0x1FAFF)   // pictographs, emoticons, transport, flags' letters, symbols
           || (cp >= 0x2600 && cp <= 0x27BF)  // miscellaneous symbols and dingbats
           || (cp >= 0x2B00 && cp <= 0x2BFF)  // arrows and stars drawn as emoji
           || (cp >= 0xFE00 && cp <= 0xFE0F)  // variation selectors
           || (cp >= 0xE0020 && cp <= 0xE007F)  // tag characters (subdivision flags)
           || cp == 0x200D                    // zero-width joiner
           || cp == 0x20E3;                   // combining keycap
}

}  // namespace

std::string drawableText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // A pending space is remembered and written only before the next kept character, which trims
    // the end and merges runs. Skipped emoji leave it set, so "Red", an emoji and "fox" with
    // spaces between come out as "Red fox".
    bool space = false;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        const long cp = decodeUtf8(s, i);
        if (cp < 0 || isEmojiPart(cp)) continue;
        if (cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r') {
            space = !out.empty();
            continue;
        }
        if (cp < 0x20 || cp == 0x7F) continue;  // control characters draw nothing useful
        if (space) out.push_back(' ');
        space = false;
        // Copies the character's original bytes, from where decoding began to where it stopped.
        out.append(s.substr(at, i - at));
    }
    return out;
}

bool setFittingText(eng::Text& t, std::string_view s, float maxWidth) {
    const std::string full = drawableText(s);
    t.setText(full);
    if (full.empty()) return false;
    // A name whose advance is clearly inside the width fits without being
    // drawn to find out (thousands of cards are named at start); the margin
    // covers glyphs that reach past their advance.
    if (!t.wrap)
        if (eng::FontFace* f = eng::fontFace(t.font(), t.pointSize()))
            if (float(f->lineWidth(full)) + 0.1f * float(t.pointSize()) + 4.f <= maxWidth) return false;
    // The exact test, on the full text set above; a name that fits stays whole.
    if (t.preferredSize().x <= maxWidth) return false;
    // Character boundaries, so a cut never splits one.
    std::vector<std::size_t> ends;
    // ends[k] is the byte offset just after character k + 1. The text comes from drawableText(),
    // so each step decodes a well-formed character.
    for (std::size_t i = 0; i < full.size();) {
        decodeUtf8(full, i);
        ends.push_back(i);
    }
    static const std::string kEllipsis = "\xE2\x80\xA6";
    auto withEllipsis = [&](std::size_t chars) {
        // Zero characters leaves the bare ellipsis. Trailing spaces are dropped below so the dots
        // follow the last word directly.
        std::string cut = chars == 0 ? std::string() : full.substr(0, ends[chars - 1]);
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        return cut + kEllipsis;
    };
    // The longest prefix that still fits with its ellipsis (widths grow with the prefix).
    std::size_t lo = 0, hi = ends.size() - 1;
    // Binary search over character counts; the full count is left out as it is known to be too
    // wide. mid rounds up so that lo = mid makes progress: with lo 3 and hi 4, rounding down would
    // try 3 forever.
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        t.setText(withEllipsis(mid));
        if (t.preferredSize().x <= maxWidth) lo = mid;
        else hi = mid - 1;
    }
    // The last width tried may have been one that did not fit, so the chosen cut is set again.
    t.setText(withEllipsis(lo));
    return true;
}

}  // namespace j36::theme
