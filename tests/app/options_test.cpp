/*
 * Feeds argument lists, without a program name, to the command line parser and checks its verdict
 * (Run, Help, Version or Error) along with what it leaves behind. A good line is judged by the
 * Options it fills, a bad one by the text put in err. Tables of bad input pin down the limits of
 * each value and keep the message to one printable line.
 */
#include <gtest/gtest.h>

#include "app/options.h"

using j36app::Options;
using j36app::parse;
using j36app::ParseResult;

// One line mixes both ways to give a value, "--frames 300" and "--fixed-step=0.02", with flags
// that take none. "Red Panda" is a single argument, so its space belongs to the name.
TEST(CommandLine, AcceptsEveryDocumentedOption) {
    Options o;
    std::string err;
    // Asserted, not expected: after a refused line the field checks below would only add noise.
    ASSERT_EQ(parse({"--headless", "--frames", "300", "--fixed-step=0.02", "--seed", "42", "--data-dir", "/tmp/x",
                     "--screenshot", "s.png", "--window", "720x1280", "--level", "Red Panda", "--ads-fill", "0.5",
                     "--ads-offline", "--consent", "required", "--remote-settings", "file:///a.json", "--fullscreen"},
                    o, err),
              ParseResult::Run)
        << err;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 300);
    EXPECT_DOUBLE_EQ(o.fixedStep, 0.02);
    EXPECT_EQ(o.seed, 42u);
    // Any number may be a real seed, so a separate flag records that one was given.
    EXPECT_TRUE(o.seedGiven);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.windowWidth, 720);
    EXPECT_EQ(o.windowHeight, 1280);
    EXPECT_EQ(o.level, "Red Panda");
    EXPECT_DOUBLE_EQ(o.adsFill, 0.5);
    EXPECT_TRUE(o.adsOffline);
    EXPECT_EQ(o.consent, "required");
    EXPECT_EQ(o.remoteSettings, "file:///a.json");
    EXPECT_TRUE(o.fullscreen);
}

// Each row names only a fragment of its message, so the wording around it may change. Several rows
// sit close to a limit: 8193 is one above the largest side, and "12abc" shows that a leading
// number is not enough.
TEST(CommandLine, RejectsBadInputWithOneMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--frames"}, "needs a value"},
        {{"--frames", "0"}, "invalid frame count"},
        {{"--frames", "12abc"}, "invalid frame count"},
        {{"--fixed-step", "-1"}, "invalid fixed step"},
        {{"--fixed-step", "nan"}, "invalid fixed step"},
        {{"--seed", "-3"}, "invalid seed"},
        {{"--window", "540"}, "invalid window size"},
        {{"--window", "10x10"}, "invalid window size"},
        {{"--ads-fill", "1.5"}, "invalid fill rate"},
        {{"--consent", "maybe"}, "invalid consent status"},
        {{"--headless=yes"}, "takes no value"},
        {{"--data-dir="}, "non-empty"},
        // Numbers are written as they are shown: no space or '+' first.
        {{"--seed", " -1"}, "invalid seed"},
        {{"--seed", " 5"}, "invalid seed"},
        {{"--seed", "+5"}, "invalid seed"},
        {{"--frames", " 5"}, "invalid frame count"},
        {{"--frames", "+5"}, "invalid frame count"},
        {{"--fixed-step", " 0.5"}, "invalid fixed step"},
        {{"--fixed-step", "+0.5"}, "invalid fixed step"},
        {{"--ads-fill", "\t0.5"}, "invalid fill rate"},
        {{"--window", " 540x960"}, "invalid window size"},
        {{"--window", "540x+960"}, "invalid window size"},
        // A window larger than any display is refused, with the limit named.
        {{"--window", "16384x16384"}, "100 to 8192"},
        {{"--window", "540x8193"}, "invalid window size"},
    };
    for (const auto& c : cases) {
        Options o;
        std::string err;
        EXPECT_EQ(parse(c.args, o, err), ParseResult::Error) << c.args[0];
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
        // Rules out a trailing newline too, so whoever prints the message has to end the line.
        EXPECT_EQ(err.find('\n'), std::string::npos) << "one line: " << err;
    }
}

// The message quotes the bad argument, so control bytes in it could drive the terminal that shows
// it. The rows try escape, bell, carriage return and a two-byte UTF-8 control.
TEST(CommandLine, EchoesNoControlCharactersToTheTerminal) {
    struct Case {
        std::vector<std::string> args;
    } cases[] = {
        {{"--\x1b[2J\x1b]0;title\x07"}},
        {{"--seed", "\x1b[31m1"}},
        {{"--window", "540x960\r\x1b[1A"}},
        {{"--\xc2\x9b" "31m"}},  // the one-byte form of the escape, in UTF-8
    };
    for (const auto& c : cases) {
        Options o;
        std::string err;
        ASSERT_EQ(parse(c.args, o, err), ParseResult::Error);
        // Read as unsigned char: where char is signed, bytes from 0x80 up would be negative and
        // fail the first test.
        for (unsigned char ch : err) EXPECT_TRUE(ch >= 0x20 && ch != 0x7f) << "raw control byte in: " << err;
        // Needs its own check, since 0xC2 and 0x9B both pass the byte test above.
        EXPECT_EQ(err.find("\xc2\x9b"), std::string::npos) << err;
        // The offending text is the last argument in each row. Rows with an escape byte must show
        // it as the four characters \x1B, capital B; the UTF-8 row has none and skips this.
        if (c.args.back().find('\x1b') != std::string::npos) {
            EXPECT_NE(err.find("\\x1B"), std::string::npos) << "the escape is shown as text: " << err;
        }
    }
    Options o;
    std::string err;
    // The limit itself is allowed: 8192 passes on both sides, while 8193 is refused in the table
    // of bad input.
    EXPECT_EQ(parse({"--window", "8192x8192"}, o, err), ParseResult::Run) << err;
}

TEST(CommandLine, HelpListsEveryOption) {
    Options o;
    std::string err;
    // Both requests get a verdict of their own instead of Run, so the caller can tell them from a
    // line that starts the game.
    EXPECT_EQ(parse({"--help"}, o, err), ParseResult::Help);
    EXPECT_EQ(parse({"--version"}, o, err), ParseResult::Version);
    for (const char* name : {"--data-dir", "--headless", "--frames", "--fixed-step", "--seed", "--screenshot",
                             "--fullscreen", "--window", "--level", "--version", "--help"})
        EXPECT_NE(j36app::helpText().find(name), std::string::npos) << name;
}

// The count is matched against a fixed set, not a range: 50 lies between two allowed counts and is
// still refused, and 145 is one past the largest.
TEST(CommandLine, PiecesTakesOnlyTheBoardCounts) {
    for (int n : {36, 64, 100, 144}) {
        Options o;
        std::string err;
        ASSERT_EQ(parse({"--level", "Cheetah", "--pieces", std::to_string(n)}, o, err), ParseResult::Run) << n;
        EXPECT_EQ(o.pieces, n);
    }
    Options o;
    // No parse has touched this one, so 36 is the default a line without --pieces gets.
    EXPECT_EQ(o.pieces, 36);
    // "1e2" equals 100, an allowed count, but only plain digits are taken.
    for (const char* bad : {"50", "0", "-64", "64x", "", "1e2", "145"}) {
        // Fresh for each row, so a message left by an earlier one cannot satisfy the check.
        std::string err;
        EXPECT_EQ(parse({"--pieces", bad}, o, err), ParseResult::Error) << bad;
        EXPECT_NE(err.find("piece count"), std::string::npos) << bad << ": " << err;
    }
}
