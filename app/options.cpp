/*
 * Turns the argument list into an Options struct in one pass, left to right. Each argument is
 * split at its '=', matched by name in one if chain, and its value read by a strict number reader
 * or taken as text. A later option overwrites an earlier one. The first mistake ends the pass with
 * one line in err, while options already read stay in opt, so the caller must not run with it
 * after an Error.
 */
#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"

namespace j36app {
namespace {

// A number on the command line is written as it is shown: digits (with a
// leading '-' where negatives are read at all), never a space or '+' first,
// which the C library's readers would quietly skip or accept.
bool startsLikeANumber(const std::string& s, bool minusAllowed) {
    // This check carries weight: on an empty string strtol converts nothing and leaves end on the
    // terminator, so "--seed=" would otherwise read as 0.
    if (s.empty()) return false;
    const char c = s[0];
    // The dot lets ".5" through for parseDouble; strtol and strtoull stop at it, so the
    // whole-number readers still refuse it.
    return (c >= '0' && c <= '9') || c == '.' || (minusAllowed && c == '-');
}

// What the player typed, as safe to print on a terminal (escapes shown, not sent).
std::string shown(const std::string& s) { return eng::log::escaped(s, 200); }

// Writes out only on success, so a refused value leaves the caller's default in place. Both ends
// of the range are accepted.
bool parseLong(const std::string& s, long lo, long hi, long& out) {
    if (!startsLikeANumber(s, true)) return false;
    char* end = nullptr;
    // The C library sets errno on overflow but does not clear it on success, so an old error would
    // make a good number look bad.
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    // end must have reached the terminator: "12abc" stops at 'a' and a lone "-" converts nothing,
    // so both are refused.
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parseU64(const std::string& s, std::uint64_t& out) {
    // No minus here, because strtoull accepts one and wraps it: "-1" would become
    // 18446744073709551615.
    if (!startsLikeANumber(s, false)) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    if (errno || *end) return false;
    out = v;
    return true;
}

bool parseDouble(const std::string& s, double lo, double hi, double& out) {
    if (!startsLikeANumber(s, true)) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // "-nan" passes the first-character check, and comparisons with NaN are false, so the range
    // test alone would let it in; isfinite stops it.
    if (errno || *end || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

std::string helpText() {
    // The sizes, piece counts and defaults in this text are written by hand, so a change to
    // kMinWindowSide, kMaxWindowSide or the Options defaults has to be repeated here.
    return "Usage: jigsaw36 [OPTION]...\n"
           "A portrait jigsaw-puzzle game: 36 pieces a picture, ten categories.\n\n"
           "  --data-dir DIR          where progress, settings and the log live\n"
           "                          (default $XDG_DATA_HOME/jigsaw36)\n"
           "  --assets DIR            the game's assets folder\n"
           "  --headless              no window, no audio device\n"
           "  --frames N              run N frames, then quit\n"
           "  --fixed-step SECONDS    simulated time per frame (default: real time)\n"
           "  --seed N                seed for all game randomness (logged at start)\n"
           "  --screenshot PATH       write a PNG of the last frame when quitting\n"
           "  --fullscreen            start in fullscreen (F11 toggles)\n"
           "  --window WxH            window size in pixels (default 540x960; each side\n"
           "                          100 to 8192)\n"
           "  --level NAME            open straight into the level with this name\n"
           "  --pieces N              with --level: play it at 36, 64, 100 or 144 pieces\n"
           "  --remote-settings URL   address of the remote settings document\n"
           "  --ads-fill F            simulated ad network fill rate, 0 to 1\n"
           "  --ads-offline           simulated ad network never loads an ad\n"
           "  --consent STATUS        simulated consent status: unknown, required,\n"
           "                          not-required or obtained\n"
           "  --check-levels DIR      check a levels folder (catalogue.json and its\n"
           "                          pictures) as the game does; one line per\n"
           "                          problem, exit status 1 when there is one\n"
           "  --help                  show this help and exit\n"
           "  --version               show the version and exit\n";
}

// opt should arrive with its defaults filled in, since only the fields named by an option are
// touched. Help and Version return at once, so arguments after them are not checked: "--help
// --bogus" shows the help, "--bogus --help" is an error.
ParseResult parse(const std::vector<std::string>& args, Options& opt, std::string& err) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool hasInline = false;
        if (a.rfind("--", 0) == 0) {
            // Splits at the first '=' only, so "--level=a=b" gives the name "--level" and the
            // value "a=b".
            if (auto eq = a.find('='); eq != std::string::npos) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasInline = true;
            }
        }
        // Prefers the inline value, even an empty one. Otherwise it takes the next argument
        // whatever it looks like: "--level --headless" asks for a level called "--headless".
        auto needValue = [&](std::string& out) {
            if (hasInline) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                err = "option '" + shown(a) + "' needs a value";
                return false;
            }
            // Moves the loop's own index, captured by reference, so the value is not read again as
            // an option.
            out = args[++i];
            return true;
        };
        // Switches call this first, so "--headless=no" is refused instead of turning headless on.
        auto noValue = [&] {
            if (hasInline) {
                err = "option '" + shown(a) + "' takes no value";
                return false;
            }
            return true;
        };
        std::string v;
        if (a == "--help" || a == "--version") {
            if (!noValue()) return ParseResult::Error;
            return a == "--help" ? ParseResult::Help : ParseResult::Version;
        } else if (a == "--headless") {
            if (!noValue()) return ParseResult::Error;
            opt.headless = true;
        } else if (a == "--fullscreen") {
            if (!noValue()) return ParseResult::Error;
            opt.fullscreen = true;
            opt.windowGiven = true;
        } else if (a == "--ads-offline") {
            if (!noValue()) return ParseResult::Error;
            opt.adsOffline = true;
        } else if (a == "--data-dir" || a == "--assets" || a == "--screenshot" || a == "--level" ||
                   a == "--remote-settings" || a == "--consent" || a == "--check-levels" || a == "--make-thumbs") {
            if (!needValue(v)) return ParseResult::Error;
            if (v.empty()) {
                // The name needs no escaping here: it equals one of the literals above.
                err = "option '" + a + "' needs a non-empty value";
                return ParseResult::Error;
            }
            if (a == "--data-dir") opt.dataDir = v;
            else if (a == "--assets") opt.assetDir = v;
            else if (a == "--screenshot") opt.screenshot = v;
            else if (a == "--level") opt.level = v;
            else if (a == "--remote-settings") opt.remoteSettings = v;
            else if (a == "--check-levels") opt.checkLevelsDir = v;
            else if (a == "--make-thumbs") opt.makeThumbsDir = v;  // for tools/levelpack; not in the help
            else {
                // Only --consent is left at this point; a new text option needs its own branch
                // above, or it would be checked as a consent status.
                if (v != "unknown" && v != "required" && v != "not-required" && v != "obtained") {
                    err = "invalid consent status '" + shown(v) + "' (unknown, required, not-required, obtained)";
                    return ParseResult::Error;
                }
                opt.consent = v;
            }
        } else if (a == "--frames") {
            if (!needValue(v)) return ParseResult::Error;
            // Starts at 1 because 0 is the default that means no limit.
            if (!parseLong(v, 1, 100000000, opt.frames)) {
                err = "invalid frame count '" + shown(v) + "' (a whole number from 1)";
                return ParseResult::Error;
            }
        } else if (a == "--fixed-step") {
            if (!needValue(v)) return ParseResult::Error;
            // The lower bound keeps out 0, which stands for real time.
            if (!parseDouble(v, 1e-6, 1.0, opt.fixedStep)) {
                err = "invalid fixed step '" + shown(v) + "' (seconds, above 0 and at most 1)";
                return ParseResult::Error;
            }
        } else if (a == "--seed") {
            if (!needValue(v)) return ParseResult::Error;
            if (!parseU64(v, opt.seed)) {
                err = "invalid seed '" + shown(v) + "' (a non-negative whole number)";
                return ParseResult::Error;
            }
            opt.seedGiven = true;
        } else if (a == "--ads-fill") {
            if (!needValue(v)) return ParseResult::Error;
            if (!parseDouble(v, 0, 1, opt.adsFill)) {
                err = "invalid fill rate '" + shown(v) + "' (0 to 1)";
                return ParseResult::Error;
            }
        } else if (a == "--pieces") {
            if (!needValue(v)) return ParseResult::Error;
            long n = 0;
            // The range alone would let 50 through, so the four counts are also compared one by
            // one.
            if (!parseLong(v, 36, 144, n) || (n != 36 && n != 64 && n != 100 && n != 144)) {
                err = "invalid piece count '" + shown(v) + "' (36, 64, 100 or 144)";
                return ParseResult::Error;
            }
            opt.pieces = int(n);
        } else if (a == "--window") {
            if (!needValue(v)) return ParseResult::Error;
            auto x = v.find('x');
            long w = 0, h = 0;
            // "540x960" splits into "540" and "960"; in "540x960x2" the second part is "960x2" and
            // fails. The npos test must come first: without an 'x', x + 1 wraps to 0 and "540"
            // would be read as both sides.
            if (x == std::string::npos || !parseLong(v.substr(0, x), kMinWindowSide, kMaxWindowSide, w) ||
                !parseLong(v.substr(x + 1), kMinWindowSide, kMaxWindowSide, h)) {
                err = "invalid window size '" + shown(v) + "' (WIDTHxHEIGHT, each side " +
                      std::to_string(kMinWindowSide) + " to " + std::to_string(kMaxWindowSide) + ", e.g. 540x960)";
                return ParseResult::Error;
            }
            // Stored only after both sides have passed, so a bad height never leaves half a size
            // behind.
            opt.windowWidth = int(w);
            opt.windowHeight = int(h);
            opt.windowGiven = true;
        } else {
            // Shows args[i] because a has already lost its "=value" part.
            err = "unknown option '" + shown(args[i]) + "'";
            return ParseResult::Error;
        }
    }
    return ParseResult::Run;
}

}  // namespace j36app
