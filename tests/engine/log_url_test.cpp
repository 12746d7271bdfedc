// Outside text in log lines, and which web addresses may reach the browser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/core/url.h"
#include "render_helpers.h"

using namespace eng;

namespace {

/// Every byte sequence of `s` decodes as UTF-8.
bool validUtf8(const std::string& s) {
    // There is no increment in the loop header: i moves by the length of each whole character, so
    // it always stands on a lead byte.
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the length: 0xC3 gives 2, 0xE2 gives 3 and 0xF0
        // gives 4. A stray continuation byte such as 0x82 matches none and gives 0.
        std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // This check comes before the continuation bytes are read and keeps s[i + k] in range. A
        // text ending in E2 82 needs three bytes, has two, and is refused.
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

}  // namespace

TEST(LogHygiene, OutsideTextCannotBreakOrReorderALine) {
    const struct {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"plain text and UTF-8 stay", "Level Fig in Bowl \xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "Level Fig in Bowl \xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
        {"newline forging a line", "a\n2026-01-01 00:00:00 [ERROR] forged", "a\\n2026-01-01 00:00:00 [ERROR] forged"},
        {"CR and tab", "x\ry\tz", "x\\ry\\tz"},
        {"other C0 controls, ESC and DEL", std::string("a\0b", 3) + "\x1b[31m\x7f", "a\\x00b\\x1B[31m\\x7F"},
        {"C1 controls (NEL, CSI)", "a\xC2\x85" "b\xC2\x9B", "a\\u0085b\\u009B"},
        {"bidi overrides and isolates", "\xE2\x80\xAEgpj.exe\xE2\x81\xA6x\xE2\x81\xA9", "\\u202Egpj.exe\\u2066x\\u2069"},
        {"directional marks", "\xE2\x80\x8F\xD8\x9C", "\\u200F\\u061C"},
        {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\u2028b\\u2029"},
        {"bytes that are not UTF-8", "\xFF\xC3(\xE2\x82", "\\xFF\\xC3(\\xE2\\x82"},
        {"overlong and surrogate forms", "\xC0\x8A\xED\xA0\x80", "\\xC0\\x8A\\xED\\xA0\\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(log::escaped(c.in), c.out) << c.what;

    // Through the logger itself: one call, one line in the file, whatever the text.
    const std::string path = j36test::scratchPath("hygiene.log");
    // Lines left by an earlier run could otherwise upset the newline count below.
    std::filesystem::remove(path);
    log::setQuiet(true);
    ASSERT_TRUE(log::openFile(path));
    log::startCapture();
    for (const auto& c : cases) log::error("Level " + c.in + " is broken");
    auto captured = log::stopCapture();
    // The file is closed before it is read back, so no line is still waiting in a buffer.
    log::closeFile();
    log::setQuiet(false);
    std::ifstream in(path);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string file((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(path);
    // Each call adds one newline of its own, so ten cases give ten. A raw newline from the second
    // case would make it eleven.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), std::ptrdiff_t(std::size(cases)));
    EXPECT_EQ(file.find('\r'), std::string::npos);
    EXPECT_EQ(file.find("\xE2\x80\xAE"), std::string::npos);
    EXPECT_TRUE(validUtf8(file));
    ASSERT_EQ(captured.size(), std::size(cases));
    // The capture holds the escaped text too, without the time and level that a file line may
    // carry.
    EXPECT_EQ(captured[1].text, "Level " + cases[1].out + " is broken");
}

// The limit counts bytes after escaping and includes the three dots, so a cut text with a limit of
// 8 keeps at most 5 bytes. "ab" and one euro sign fill those 5; "a" and one euro sign stop at 4,
// since the next sign would end at 7. A newline counts as two bytes, so "abcd" cannot take one
// either.
TEST(LogHygiene, LongLinesAreCutAtACharacterWithinTheLimit) {
    const std::string euro = "\xE2\x82\xAC";  // 3 bytes
    const struct {
        const char* what;
        std::string in;
        std::size_t max;
        std::string out;
    } cases[] = {
        {"fits exactly: not cut", std::string(512, 'a'), 512, std::string(512, 'a')},
        {"one byte over", std::string(513, 'a'), 512, std::string(509, 'a') + "..."},
        {"UTF-8 that fits exactly", "ab" + euro + euro, 8, "ab" + euro + euro},
        {"never inside a UTF-8 character", "ab" + euro + euro + euro, 8, "ab" + euro + "..."},
        {"never inside a UTF-8 character (2)", "a" + euro + euro + "bc", 8, "a" + euro + "..."},
        {"never inside an escape", "abcd\ne\n", 8, "abcd..."},
        {"an escape that fits", "ab\nc\n\n", 8, "ab\\nc..."},
    };
    for (const auto& c : cases) {
        const std::string got = log::escaped(c.in, c.max);
        EXPECT_EQ(got, c.out) << c.what;
        EXPECT_LE(got.size(), c.max) << c.what;
        EXPECT_TRUE(validUtf8(got)) << c.what;
    }
    // Every cut of a long run of 2, 3 and 4-byte characters stays whole.
    std::string mixed;
    // Each round adds 2 + 3 + 4 = 9 bytes, 1800 in all, so the cut falls in the middle of a varied
    // run.
    for (int i = 0; i < 200; ++i) mixed += "\xC3\xA9" + euro + "\xF0\x9F\x98\x80";
    log::setQuiet(true);
    log::startCapture();
    log::info(mixed);
    auto lines = log::stopCapture();
    log::setQuiet(false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LE(lines[0].text.size(), log::kMaxLineBytes);
    // Backing up to a character boundary loses at most 3 bytes here, so a much shorter line would
    // mean that too much was dropped.
    EXPECT_GT(lines[0].text.size(), log::kMaxLineBytes - 8);
    EXPECT_TRUE(validUtf8(lines[0].text));
    EXPECT_EQ(lines[0].text.substr(lines[0].text.size() - 3), "...");
}

// The refused rows mostly change one part of a good address: scheme, host, port, escape or
// fragment. Ports 0 and 65536 lie just outside the valid range. In the row with "@", the real host
// is what follows the sign, so the familiar name in front would mislead a reader.
TEST(OpenableUrl, OnlyAWellFormedHttpsAddressIsAccepted) {
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://example.org/privacy", true},
        {"https://example.org", true},
        {"HTTPS://Example.ORG/Policy?lang=en&v=2#top", true},
        {"https://sub-domain.example.co.uk:8443/a/b%20c/", true},
        {"https://[2001:db8::1]/privacy", true},
        {"https://example.org./p", true},
        {"http://example.org/privacy", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https:/example.org", false},
        {"https://", false},
        {"https:///path", false},
        {"https://example.org/a\nb", false},
        {"https://example.org/\r\nSet-Cookie: x", false},
        {"https://example.org/\x1b]8;;x\x07", false},
        {"https://example.org/a b", false},
        {"https://example.org/\xC2\x85", false},
        {"https://example.org/\xE2\x80\xAE", false},
        {"https://example.org\t/", false},
        {"https://bank.example@evil.example/", false},
        {"https://exa_mple.org/", false},
        {"https://-example.org/", false},
        {"https://example..org/", false},
        {"https://example.org:0/", false},
        {"https://example.org:65536/", false},
        {"https://example.org:/", false},
        {"https://example.org:80a/", false},
        {"https://example.org/%zz", false},
        {"https://example.org/%4", false},
        {"https://example.org/a<b>", false},
        {"https://example.org/a\\b", false},
        {"https://example.org/#a#b", false},
        {"https://[zz::1]/", false},
    };
    for (const auto& c : cases) {
        std::string why;
        // The addresses are escaped in the failure message because several hold control characters
        // that would garble the test output.
        EXPECT_EQ(isOpenableUrl(c.url, &why), c.ok) << log::escaped(c.url) << " " << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty()) << log::escaped(c.url);
        }
    }
    // The fixed part is 20 bytes, so these are 2020 and 2060 bytes long. The length limit lies
    // between them; the test does not pin the exact value.
    EXPECT_TRUE(isOpenableUrl("https://example.org/" + std::string(2000, 'a')));
    EXPECT_FALSE(isOpenableUrl("https://example.org/" + std::string(2040, 'a')));
}
