/*
 * Turns a board or a solve into one string and back, checking as it reads. The encoders separate
 * fields with '|', list items with ';' and the parts of an item with ',' or '-', and the decoders
 * split in that same nesting. parseHead() reads the play time before parseLog() runs, because that
 * time is the upper limit for the drop times. A decoder gives up at the first check that fails, so
 * a caller gets a complete value or nothing. Both sides round times with tenths(), which the
 * checks on reading rely on.
 */
#include "game/data/board_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace j36 {

namespace {

// Longer text is refused before it is split, which bounds the memory a stored value can take up
// here.
constexpr std::size_t kMaxText = 256 * 1024;
constexpr float kMaxCoord = 4000.f;     // canvas units; the board is about 1000 across
constexpr double kMaxSeconds = 1e7;     // some four months of play
constexpr int kMaxDrops = 10'000'000;

// Without a precision, to_chars writes the shortest text that reads back as the same float. Keep
// this overload apart from the double one: 0.1f widened to double would be written as
// 0.10000000149011612.
void put(std::string& out, float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// The shortest form of a double takes at most 24 characters, so the buffer suffices and the error
// code is not looked at.
void put(std::string& out, double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

double tenths(double t) { return std::round(t * 10.0) / 10.0; }

// An empty string gives no items, which is how an empty list field decodes to an empty list; "a;"
// gives "a" and an empty item. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    if (s.empty()) return out;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = s.find(sep, from);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(from));
            return out;
        }
        out.push_back(s.substr(from, at - from));
        from = at + 1;
    }
}

/// The whole field must be the number: no sign games, no trailing bytes.
bool toInt(std::string_view s, int& v) {
    // Nine digits at most, 999999999, fit in an int, so the conversion cannot overflow.
    if (s.empty() || s.size() > 9 || s[0] == '-' || s[0] == '+') return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc{} && r.ptr == s.data() + s.size();
}

template <class F>
bool toFloat(std::string_view s, F& v) {
    // from_chars also reads "inf" and "nan"; the isfinite test below refuses them.
    if (s.empty() || s.size() > 30 || s[0] == '+') return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc{} && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// Only whole tenths pass, as the encoder writes them: 12.3 equals its own rounding, 12.34 rounds
// to 12.3 and is refused.
bool toTime(std::string_view s, double& v) {
    return toFloat(s, v) && v >= 0 && v <= kMaxSeconds && v == tenths(v);
}

bool toCoord(std::string_view s, float& v) { return toFloat(s, v) && std::fabs(v) <= kMaxCoord; }

bool toPiece(std::string_view s, int& k, Grid g) { return toInt(s, k) && g.contains(k); }

// The length test also refuses a value written for another grid size: 6 x 6 needs exactly 36
// characters.
bool validStart(std::string_view s, Grid g) {
    return s.size() == std::size_t(g.pieces()) &&
           std::all_of(s.begin(), s.end(), [](char c) { return c == '0' || c == '1'; });
}

void putDrop(std::string& out, const Drop& d) {
    // The letter stands in for the position, so x, y and scale are not written for these. Were
    // several flags set, hint would win over tray and tray over border.
    if (d.hint || d.tray || d.border) {
        out += d.hint ? 'h' : d.tray ? 't' : 'b';
        out += std::to_string(d.index);
        out += ',';
        put(out, tenths(d.time));
        return;
    }
    out += std::to_string(d.index);
    out += ',';
    put(out, d.x);
    out += ',';
    put(out, d.y);
    out += ',';
    put(out, tenths(d.time));
    // parseLog() accepts a fifth part only strictly between 0 and 1, so a written scale of 1 would
    // make the whole value unreadable.
    if (d.scale != 1.f) {
        out += ',';
        put(out, d.scale);
    }
}

void putLog(std::string& out, const std::vector<Drop>& log) {
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (i) out += ';';
        putDrop(out, log[i]);
    }
}

bool parseLog(std::string_view field, double seconds, std::vector<Drop>& log, Grid g) {
    const auto items = split(field, ';');
    // Too long a log fails the whole value rather than being cut. putLog() does not shorten it, so
    // the limit has to be kept before encoding.
    if (items.size() > std::size_t(kMaxLoggedDrops)) return false;
    double last = 0;
    for (std::string_view item : items) {
        Drop d;
        if (!item.empty() && (item[0] == 'h' || item[0] == 't' || item[0] == 'b')) {
            const auto v = split(item.substr(1), ',');
            if (v.size() != 2 || !toPiece(v[0], d.index, g) || !toTime(v[1], d.time)) return false;
            // For a border item the number is the switch, not a piece, so only 0 and 1 are valid.
            if (item[0] == 'b' && d.index > 1) return false;
            (item[0] == 'h' ? d.hint : item[0] == 't' ? d.tray : d.border) = true;
        } else {
            const auto v = split(item, ',');
            // An empty item, as between two ';' in a row, ends up here with no parts and is
            // refused.
            if (v.size() != 4 && v.size() != 5) return false;
            if (!toPiece(v[0], d.index, g) || !toCoord(v[1], d.x) || !toCoord(v[2], d.y) || !toTime(v[3], d.time))
                return false;
            if (v.size() == 5 && (!toFloat(v[4], d.scale) || !(d.scale > 0.f && d.scale < 1.f))) return false;
        }
        // Drops happen in play time order, and never after the time kept with them.
        if (d.time < last || d.time > seconds) return false;
        // Equal times pass: drops at 3.18 and 3.21 are both stored as 3.2. Rounding never swaps
        // two times, so a log in order stays in order.
        last = d.time;
        log.push_back(d);
    }
    return true;
}

/// The fields every kept value starts with after its tag: time, drops and the
/// pieces placed when the log began.
bool parseHead(const std::vector<std::string_view>& f, double& seconds, int& drops, std::string& start, Grid g) {
    // Reads f[1] to f[3], so the callers check the number of fields first.
    if (!toTime(f[1], seconds) || !toInt(f[2], drops) || drops > kMaxDrops || !validStart(f[3], g)) return false;
    start = std::string(f[3]);
    return true;
}

}  // namespace

bool gridNeighbours(int a, int b, Grid g) {
    if (!g.contains(a) || !g.contains(b)) return false;
    for (int n : g.neighbours(a))
        if (n == b) return true;
    return false;
}

std::string encodeBoardState(const BoardState& s) {
    std::string out;
    encodeBoardState(s, out);
    return out;
}

void encodeBoardState(const BoardState& s, std::string& out) {
    out.assign("B1|");
    // Rounded like the drop times, so a last drop at the very end still lies within the total:
    // 12.36 for both is stored as 12.4 for both.
    put(out, tenths(s.seconds));
    out += '|';
    out += std::to_string(s.drops);
    out += '|';
    out += s.start;
    out += '|';
    for (std::size_t i = 0; i < s.loose.size(); ++i) {
        if (i) out += ';';
        out += std::to_string(s.loose[i].index);
        out += ',';
        put(out, s.loose[i].x);
        out += ',';
        put(out, s.loose[i].y);
    }
    out += '|';
    for (std::size_t i = 0; i < s.joins.size(); ++i) {
        if (i) out += ';';
        out += std::to_string(s.joins[i].first) + "-" + std::to_string(s.joins[i].second);
    }
    out += '|';
    putLog(out, s.log);
}

std::optional<BoardState> decodeBoardState(std::string_view text, Grid g) {
    if (text.size() > kMaxText) return std::nullopt;
    const auto f = split(text, '|');
    // An empty list still leaves its field between the bars, so a board with no loose pieces,
    // joins or log has seven fields too.
    if (f.size() != 7 || f[0] != "B1") return std::nullopt;
    BoardState s;
    if (!parseHead(f, s.seconds, s.drops, s.start, g)) return std::nullopt;
    bool seen[Grid::kMaxPieces] = {};
    for (std::string_view item : split(f[4], ';')) {
        const auto v = split(item, ',');
        LoosePiece p;
        if (v.size() != 3 || !toPiece(v[0], p.index, g) || !toCoord(v[1], p.x) || !toCoord(v[2], p.y)) return std::nullopt;
        if (seen[p.index]) return std::nullopt;
        seen[p.index] = true;
        s.loose.push_back(p);
    }
    for (std::string_view item : split(f[5], ';')) {
        const auto v = split(item, '-');
        int a = 0, b = 0;
        // With a < b each pair has one spelling, so "7-1" is refused and the search below finds
        // repeats by plain comparison.
        if (v.size() != 2 || !toPiece(v[0], a, g) || !toPiece(v[1], b, g) || a >= b || !gridNeighbours(a, b, g))
            return std::nullopt;
        if (std::find(s.joins.begin(), s.joins.end(), std::pair{a, b}) != s.joins.end()) return std::nullopt;
        s.joins.push_back({a, b});
    }
    // Every neighbour pair at most once: 2 * side * (side - 1) of them (60 on 6 x 6).
    if (s.joins.size() > std::size_t(2 * g.side() * (g.side() - 1))) return std::nullopt;
    if (!parseLog(f[6], s.seconds, s.log, g)) return std::nullopt;
    return s;
}

std::string encodeSolve(const Solve& s) {
    std::string out = "S1|";
    put(out, tenths(s.seconds));
    out += '|';
    out += std::to_string(s.drops);
    out += '|';
    out += s.start;
    out += '|';
    putLog(out, s.log);
    return out;
}

std::optional<Solve> decodeSolve(std::string_view text, Grid g) {
    if (text.size() > kMaxText) return std::nullopt;
    const auto f = split(text, '|');
    if (f.size() != 5 || f[0] != "S1") return std::nullopt;
    Solve s;
    if (!parseHead(f, s.seconds, s.drops, s.start, g)) return std::nullopt;
    if (!parseLog(f[4], s.seconds, s.log, g)) return std::nullopt;
    return s;
}

std::string formatPlayTime(double seconds) {
    // Written as a negation so that NaN becomes 0 as well. Both limits come before the cast, which
    // is undefined for values out of range.
    if (!(seconds >= 0)) seconds = 0;
    if (seconds > kMaxSeconds) seconds = kMaxSeconds;
    // The cast drops the fraction: 3725.9 becomes 3725, that is 1 h, 2 min, 5 s, shown as
    // "1:02:05".
    const long long total = static_cast<long long>(seconds);
    const long long h = total / 3600, m = (total / 60) % 60, s = total % 60;
    char buf[40];
    if (h > 0) std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", h, m, s);
    else std::snprintf(buf, sizeof buf, "%lld:%02lld", m, s);
    return buf;
}

}  // namespace j36
