#include "game/board/cutter.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/board/cutter_lanes.h"

// How the cut works
//
// Each of the 5 inner vertical grid lines and 5 inner horizontal ones is one
// global boundary function: straight, except that every cell-long segment
// carries a knob (a round head joined to the line by a smooth fillet) bulging
// into one of its two cells. For a line, f(p) is a signed distance to the
// region of the cell that owns the knob (negative inside). Both cells of an
// edge read the same f, so a tab and its blank are one curve.
//
// A piece's coverage at a pixel is colCov * rowCov: colCov comes from its
// left and right lines, rowCov from its upper and lower lines. Along each axis
// the regions are nested (knobs never reach another parallel line), so the
// column coverages of a pixel add up to exactly 1, and so do the row ones;
// their products over all 36 pieces therefore add up to 1 as well. Knobs sit
// in the middle of their segment and never reach the corners, so a vertical
// knob never meets a horizontal one.

namespace j36 {

namespace {

constexpr float kCell = float(kCellPixels);  ///< the 6 x 6 cell, which the knob limits below are made for

// Knob shape limits, in pixels. The protrusion (neck offset + head radius) is
// about a fifth of a cell; the head always crosses the line (offset < radius)
// so the neck is narrower than the head.
constexpr float kRadiusMin = 18.5f, kRadiusMax = 20.5f;
constexpr float kReachMin = 30.f, kReachMax = 33.5f;
constexpr float kShiftMax = 9.f;  // head centre along the edge, from the middle
constexpr float kStretchMin = 0.92f, kStretchMax = 1.10f;
constexpr float kFilletMin = 6.f, kFilletMax = 8.f;

// Rim look.
// The bevel is full strength just inside the outline and fades out by
// kBevelWidth from the edge.
constexpr float kBevelWidth = 6.f;
constexpr float kBevelFlat = 1.5f;
constexpr float kHighlight = 0.5f;
constexpr float kShade = 0.38f;
constexpr float kOutlineWidth = 1.3f;
constexpr float kOutlineDarkness = 0.6f;

// Beyond this distance from a line only the sign of f matters (coverage and
// bevel are saturated), so f is taken as the plain distance to the line. The
// smooth minimum dips at most fillet / 4 below the plain minimum.
constexpr float kBand = kBevelWidth + kFilletMax * 0.25f + 0.5f;

static_assert(kReachMax + 1.5f <= float(kMaxTabPixels), "tab reach exceeds the sprite margin");
static_assert(kShiftMax + kRadiusMax * kStretchMax + kFilletMax < kCell / 2 - kReachMax - 2.f,
              "a knob could touch a knob of a crossing line");

using lanes::all;
using lanes::F4;
using lanes::I4;
using lanes::when;
using scaling::inParallel;
using scaling::SquareScaler;

struct SplitMix {
    std::uint64_t s;
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// Uniform in [lo, hi), from the top 24 bits (same result on every platform).
    float range(float lo, float hi) { return lo + (hi - lo) * float(next() >> 40) * (1.f / 16777216.f); }
};

/// One edge between two cells. Coordinates: `across` is the distance from
/// the line towards the cell the knob bulges into; `along` runs along the
/// line.
struct Knob {
    float line = 0;     // x of a vertical line, y of a horizontal one
    float dir = 1;      // +1: knob bulges towards larger x (or y); the lower-coordinate cell owns it
    float centre = 0;   // head centre along the line (absolute)
    float offset = 0;   // head centre across, from the line
    float radius = 0;
    float invStretch = 1;  // 1 / elongation along the line
    float fillet = 0;
    float invFillet = 1;
    float reach = 0;    // offset + radius
};

/// A knob's field at four pixels.
struct Field {
    F4 f;       // signed distance to the owner's region (negative inside)
    F4 gx, gy;  // its gradient in (across-axis, along-axis) components
};

/// f of a knob's line at (across-axis coordinate u, along-axis coordinate v),
/// four pixels at once. Exact wherever |f| < kBand; elsewhere only its sign
/// and |f| >= kBand hold.
inline Field evalKnob(const Knob& k, F4 u, F4 v) {
    const F4 a = k.dir * (u - k.line);
    const F4 qy = (v - k.centre) * k.invStretch;
    // Far from the head the fillet cannot reach: f is the line's distance.
    const I4 far = (a < -kBand) | (a > k.reach + kBand) | (lanes::abs(qy) > k.radius + kBand + k.fillet);
    const F4 qx = a - k.offset;
    const F4 len = lanes::sqrt(qx * qx + qy * qy);
    const F4 c = len - k.radius;
    // Polynomial smooth minimum of a and c; h is the gradient weight of a.
    const F4 h = lanes::clamp(0.5f + 0.5f * (c - a) * k.invFillet, all(0.f), all(1.f));
    const F4 f = c + (a - c) * h - k.fillet * h * (1.f - h);
    const I4 plain = far | (h >= 1.f);
    const I4 away = len > 1e-4f;
    const F4 inv = 1.f / when(away, len, all(1.f));
    const F4 cgx = when(away, qx * inv, all(0.f));
    const F4 cgy = when(away, qy * inv * k.invStretch, all(0.f));
    // d a / d u = dir, d c / d u = dir * cgx.
    return {when(plain, a, f), when(plain, all(k.dir), k.dir * (h + (1.f - h) * cgx)),
            when(plain, all(0.f), (1.f - h) * cgy)};
}

// A smaller cell (a larger grid) gets the same knobs scaled down with it;
// the bevel and outline keep their widths in pixels.
static_assert((kShiftMax + kRadiusMax * kStretchMax + kFilletMax) * 0.5f < kCell / 4 - kReachMax * 0.5f - 2.f,
              "at half the cell a knob could touch a knob of a crossing line");
static_assert(kBoardPixels / Grid::kMaxSide * 2 >= kCellPixels, "the largest grid's cell is under half the 6 x 6 one");

struct Cut {
    Grid grid{6};
    float cell = kCell;
    // vertical[line 1..side-1][row], horizontal[line 1..side-1][column]; index 0 unused.
    Knob vertical[Grid::kMaxSide][Grid::kMaxSide];
    Knob horizontal[Grid::kMaxSide][Grid::kMaxSide];
};

void makeCut(Cut& cut, std::uint64_t seed, Grid grid) {
    cut.grid = grid;
    cut.cell = float(kBoardPixels / grid.side());
    const float cell = cut.cell, s = cell / kCell;  // s is exactly 1 on the 6 x 6 grid
    SplitMix rng{seed ^ 0x6A09E667F3BCC909ull};
    auto make = [&rng, cell, s](int line, int segment) {
        Knob k;
        k.line = float(line) * cell;
        k.dir = (rng.next() >> 63) ? 1.f : -1.f;
        k.radius = rng.range(kRadiusMin * s, kRadiusMax * s);
        k.reach = rng.range(kReachMin * s, kReachMax * s);
        k.offset = k.reach - k.radius;
        k.centre = float(segment) * cell + cell / 2 + rng.range(-kShiftMax * s, kShiftMax * s);
        k.invStretch = 1.f / rng.range(kStretchMin, kStretchMax);
        k.fillet = rng.range(kFilletMin * s, kFilletMax * s);
        k.invFillet = 1.f / k.fillet;
        return k;
    };
    for (int line = 1; line < grid.side(); ++line)
        for (int seg = 0; seg < grid.side(); ++seg) cut.vertical[line][seg] = make(line, seg);
    for (int line = 1; line < grid.side(); ++line)
        for (int seg = 0; seg < grid.side(); ++seg) cut.horizontal[line][seg] = make(line, seg);
}

/// Pixels a piece's sprite reaches past its cell on one side: the knob's
/// reach when the piece owns the knob, none otherwise.
int sideMargin(const Knob* k, bool pieceOwnsWhenDirPositive) {
    if (!k) return 0;
    const bool owns = (k->dir > 0) == pieceOwnsWhenDirPositive;
    return owns ? int(std::ceil(k->reach + 1.f)) : 0;
}

// --- pieces ----------------------------------------------------------------

struct PieceFrame {
    int x0, y0, w, h;  // sprite rectangle on the board
};

/// Distances of four pixels to a piece's four sides: negative inside, with
/// the gradients (outward normals) for the rim shading.
struct SideDistances {
    F4 g[4], gx[4], gy[4];
};

/// A knob's f seen from one of its two cells: f is the owner's region, the
/// other cell's region is its complement (-f). `ownerSign` is +1 for the
/// owner, -1 for the other cell.
inline void sideFromVertical(SideDistances& d, int i, const Knob& k, float ownerSign, F4 fx, F4 fy) {
    const Field e = evalKnob(k, fx, fy);
    d.g[i] = ownerSign * e.f, d.gx[i] = ownerSign * e.gx, d.gy[i] = ownerSign * e.gy;
}
inline void sideFromHorizontal(SideDistances& d, int i, const Knob& k, float ownerSign, F4 fx, F4 fy) {
    const Field e = evalKnob(k, fy, fx);
    d.g[i] = ownerSign * e.f, d.gx[i] = ownerSign * e.gy, d.gy[i] = ownerSign * e.gx;
}

/// The part of the board where a knob's f differs from its line's plain
/// distance (evalKnob's early-out, as a box): x0 <= fx < x1, y0 <= fy < y1.
struct KnobBox {
    float x0, x1, y0, y1;
};

KnobBox knobBox(const Knob& k, bool vertical) {
    const float a0 = k.line + k.dir * -kBand, a1 = k.line + k.dir * (k.reach + kBand);
    const float halfAlong = (k.radius + kBand + k.fillet) / k.invStretch;
    const float across0 = std::min(a0, a1), across1 = std::max(a0, a1);
    const float along0 = k.centre - halfAlong, along1 = k.centre + halfAlong;
    return vertical ? KnobBox{across0, across1, along0, along1} : KnobBox{along0, along1, across0, across1};
}

/// The rim's colour change at a distance `inside` from the edge, for an
/// edge whose outward normal has `facing` = its dot product with the
/// direction of the light: c' = c * mul + add, per channel.
struct RimLook {
    float mul, add;
};
inline RimLook rimLook(float inside, float facing) {
    float t = std::clamp((kBevelWidth - inside) * (1.f / (kBevelWidth - kBevelFlat)), 0.f, 1.f);
    t = t * t * (3.f - 2.f * t);
    const float keep = 1.f - std::clamp(1.f - inside * (1.f / kOutlineWidth), 0.f, 1.f) * kOutlineDarkness;
    if (facing > 0) {
        const float lit = facing * t * kHighlight;
        return {(1.f - lit) * keep, 255.f * lit * keep};
    }
    return {(1.f + facing * t * kShade) * keep, 0.f};
}

/// rimLook at four pixels.
struct RimLooks {
    F4 mul, add;
};
inline RimLooks rimLooks(F4 inside, F4 facing) {
    F4 t = lanes::clamp((kBevelWidth - inside) * (1.f / (kBevelWidth - kBevelFlat)), all(0.f), all(1.f));
    t = t * t * (3.f - 2.f * t);
    const F4 keep = 1.f - lanes::clamp(1.f - inside * (1.f / kOutlineWidth), all(0.f), all(1.f)) * kOutlineDarkness;
    const F4 lit = facing * t * kHighlight;
    const I4 lightSide = facing > 0.f;
    return {when(lightSide, (1.f - lit) * keep, (1.f + facing * t * kShade) * keep),
            when(lightSide, 255.f * lit * keep, all(0.f))};
}

/// The same in 16.16 fixed point, for the rim along straight sides, opaque.
constexpr int kRimSteps = int(kBevelWidth + 0.999f);
struct RimStep {
    std::uint32_t mul = 65536, add = 0;
    std::uint32_t apply(std::uint32_t p) const {
        auto ch = [this](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * mul + add + 32768) >> 16); };
        return ch(p & 0xff) | (ch((p >> 8) & 0xff) << 8) | (ch((p >> 16) & 0xff) << 16) | 0xff000000u;
    }
};
inline RimStep rimStep(float inside, float facing) {
    const RimLook l = rimLook(inside, facing);
    return {std::uint32_t(std::lround(l.mul * 65536.f)), std::uint32_t(std::lround(l.add * 65536.f))};
}

/// A pixel outside the piece: no alpha, but a colour close to the outline's,
/// so filtering at the rim blends towards the outline and not a bright fringe.
inline std::uint32_t outsideColour(std::uint32_t p) { return (p >> 1) & 0x007f7f7fu; }

/// The piece's own pixels, opaque, over a run, two at a time.
inline void opaqueRun(std::uint32_t* dst, const std::uint32_t* src, int n) {
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        std::uint64_t v;
        std::memcpy(&v, src + i, 8);
        v |= 0xff000000ff000000ull;
        std::memcpy(dst + i, &v, 8);
    }
    if (i < n) dst[i] = src[i] | 0xff000000u;
}

/// outsideColour over a run of pixels, two at a time.
inline void outsideRun(std::uint32_t* dst, const std::uint32_t* src, int n) {
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        std::uint64_t v;
        std::memcpy(&v, src + i, 8);
        v = (v >> 1) & 0x007f7f7f007f7f7full;
        std::memcpy(dst + i, &v, 8);
    }
    if (i < n) dst[i] = outsideColour(src[i]);
}

/// How much a side's distance can change from one pixel to the next along
/// a row: 1 for a straight side; a knob's field is steepest along a head
/// stretched to kStretchMin (1 / 0.92 < 1.09), and its smooth minimum blends
/// gradients, never steeper than either. With some slack for rounding.
constexpr float kSlope = 1.125f;
constexpr float kSlopeSlack = 1e-3f;
static_assert(kSlope * kStretchMin > 1.f, "the knob field can be steeper than the skipping allows");

constexpr float kLx = -0.70710678f, kLy = -0.70710678f;  // towards the light: up and left

/// What every row of one piece needs: its cell, which sides are inner lines,
/// the boxes where its own knobs bend the outline, and the rim colours along
/// its straight sides.
struct PieceShape {
    PieceFrame fr;
    float xL, xR, yT, yB;  // the cell on the board
    bool hasL, hasR, hasT, hasB;
    int cellX0, cellX1, cellY0, cellY1;  // the cell's first and last pixel columns and rows
    // Only this piece's own four knobs can bend its outline inside its
    // sprite; everywhere else the piece is its cell square.
    // (Another edge's knob never reaches into this piece's cell, and where
    // it reaches into the sprite's corners the piece is outside anyway.)
    KnobBox boxes[4];
    const Knob* boxKnob[4];
    int boxSide[4];  // 0 left, 1 right, 2 top, 3 bottom
    int boxCount = 0;
    // Rim colours along straight sides depend only on the side and the
    // distance to it.
    RimStep rim[4][kRimSteps];
};

void shapePiece(PieceShape& s, const Cut& cut, int row, int col, const PieceFrame& fr) {
    s.fr = fr;
    s.xL = float(col) * cut.cell, s.xR = s.xL + cut.cell;
    s.yT = float(row) * cut.cell, s.yB = s.yT + cut.cell;
    const int gridSide = cut.grid.side();
    s.hasL = col > 0, s.hasR = col < gridSide - 1, s.hasT = row > 0, s.hasB = row < gridSide - 1;
    // Pixel centres lie half a pixel inside, so the coverage there is whole.
    const float facingOf[4] = {-kLx, kLx, -kLy, kLy};  // outward normals (-1,0), (1,0), (0,-1), (0,1)
    for (int edge = 0; edge < 4; ++edge)
        for (int i = 0; i < kRimSteps; ++i) s.rim[edge][i] = rimStep(float(i) + 0.5f, facingOf[edge]);
    s.cellX0 = int(s.xL), s.cellX1 = int(s.xR) - 1, s.cellY0 = int(s.yT), s.cellY1 = int(s.yB) - 1;
    auto addBox = [&s](const Knob& k, int side) {
        s.boxes[s.boxCount] = knobBox(k, side < 2);
        s.boxKnob[s.boxCount] = &k;
        s.boxSide[s.boxCount] = side;
        ++s.boxCount;
    };
    if (s.hasL) addBox(cut.vertical[col][row], 0);
    if (s.hasR) addBox(cut.vertical[col + 1][row], 1);
    if (s.hasT) addBox(cut.horizontal[row][col], 2);
    if (s.hasB) addBox(cut.horizontal[row + 1][col], 3);
}

/// The full evaluation, for pixels near a knob or on the rim, four at a
/// time: writes the n (1 to 4) pixels of the row at fy from sprite column x
/// on. `mask` says which of the piece's own knobs can bend the outline here;
/// the other sides are straight. Returns how many pixels after the last one
/// written are certainly the same case, so they need no evaluation: as many
/// (> 0) wholly inside past the bevel, or (< 0) outside. Every side's
/// distance changes by at most kSlope from one pixel to the next.
int shadePixels(const PieceShape& s, const std::uint32_t* src, std::uint32_t* dst, float fy, int x, int n,
                unsigned mask) {
    const F4 fx = lanes::ramp(float(s.fr.x0 + x)) + 0.5f;
    const F4 fys = all(fy);
    SideDistances d;
    d.g[0] = s.xL - fx, d.gx[0] = all(-1.f), d.gy[0] = all(0.f);
    d.g[1] = fx - s.xR, d.gx[1] = all(1.f), d.gy[1] = all(0.f);
    d.g[2] = all(s.yT - fy), d.gx[2] = all(0.f), d.gy[2] = all(-1.f);
    d.g[3] = all(fy - s.yB), d.gx[3] = all(0.f), d.gy[3] = all(1.f);
    for (unsigned bits = mask; bits; bits &= bits - 1) {
        const int i = __builtin_ctz(bits);
        const int side = s.boxSide[i];
        const Knob& k = *s.boxKnob[i];
        // Seen from the owner f is the region; from the other cell, -f.
        const bool lowSide = side == 1 || side == 3;  // this piece has the smaller coordinate
        const float sign = (k.dir > 0) == lowSide ? 1.f : -1.f;
        if (side < 2) sideFromVertical(d, side, k, sign, fx, fys);
        else sideFromHorizontal(d, side, k, sign, fx, fys);
    }
    // The nearest side (the first on ties).
    F4 g = d.g[0], gx = d.gx[0], gy = d.gy[0];
    for (int i = 1; i < 4; ++i) {
        const I4 nearer = d.g[i] > g;
        g = when(nearer, d.g[i], g), gx = when(nearer, d.gx[i], gx), gy = when(nearer, d.gy[i], gy);
    }
    const F4 inside = -g;
    // Coverage: the board border is no boundary (its pixels are whole);
    // inner lines split pixels by their signed distance.
    auto cover = [](F4 dist) { return lanes::clamp(0.5f - dist, all(0.f), all(1.f)); };
    const F4 one = all(1.f);
    const F4 cl = s.hasL ? cover(d.g[0]) : one, cr = s.hasR ? cover(d.g[1]) : one;
    const F4 ct = s.hasT ? cover(d.g[2]) : one, cb = s.hasB ? cover(d.g[3]) : one;
    const F4 colCov = lanes::max(all(0.f), cl + cr - 1.f);
    const F4 rowCov = lanes::max(all(0.f), ct + cb - 1.f);
    const I4 alpha = lanes::truncated(colCov * rowCov * 255.f + 0.5f);
    // Rim shading from the nearest side: a bevel lit from the upper left and
    // a thin dark outline. Colour only; alpha stays the cut.
    const RimLooks look = rimLooks(lanes::max(inside, all(0.f)), gx * kLx + gy * kLy);
    I4 p{};
    if (n == 4) std::memcpy(&p, src + x, 16);
    else std::memcpy(&p, src + x, std::size_t(n) * 4);
    auto ch = [&look](I4 c) {
        return lanes::clamp(lanes::truncated(lanes::floats(c) * look.mul + look.add + 0.5f), I4{} + 0, I4{} + 255);
    };
    const I4 shaded = ch(p & 0xff) | (ch((p >> 8) & 0xff) << 8) | (ch((p >> 16) & 0xff) << 16) | (alpha << 24);
    const I4 deep = inside >= kBevelWidth;
    const I4 out = inside <= -0.5f;  // some inner side's coverage is 0
    const I4 opaque = p | std::int32_t(0xff000000u);
    const I4 outside = (p >> 1) & 0x007f7f7f;  // outsideColour
    const I4 px = when(deep, opaque, when(out, outside, shaded));
    if (n == 4) std::memcpy(dst + x, &px, 16);
    else std::memcpy(dst + x, &px, std::size_t(n) * 4);
    const float last = inside[n - 1];
    if (last >= kBevelWidth) return int((last - kBevelWidth - kSlopeSlack) * (1.f / kSlope));  // > 0: inside
    if (last <= -0.5f) return -int((-0.5f - last - kSlopeSlack) * (1.f / kSlope));  // < 0: outside
    return 0;
}

/// The rim along a straight side, sprite columns [from, to) of board row
/// by: the nearest side (first on ties, as in shadePixels) and the distance
/// to it.
void straightRim(const PieceShape& s, const std::uint32_t* src, std::uint32_t* dst, int by, int from, int to) {
    for (int x = from; x < to; ++x) {
        const int bx = s.fr.x0 + x;
        int side = 0, dist = bx - s.cellX0;
        if (s.cellX1 - bx < dist) side = 1, dist = s.cellX1 - bx;
        if (by - s.cellY0 < dist) side = 2, dist = by - s.cellY0;
        if (s.cellY1 - by < dist) side = 3, dist = s.cellY1 - by;
        dst[x] = s.rim[side][dist].apply(src[x]);
    }
}

/// Sprite columns [x, end) of a row where the knobs in `mask` may bend the
/// outline: evaluated four at a time, skipping the runs shadePixels vouches
/// for. No skipping from or over the first and last two pixels of a box's
/// row, nor in rows at its top or bottom (`nearBoxEdge`): those may lie just
/// outside the knob's own reach test.
void knobRun(const PieceShape& s, const std::uint32_t* src, std::uint32_t* dst, float fy, int x, int end,
             unsigned mask, bool nearBoxEdge) {
    const int lo = nearBoxEdge ? end : x + 2, hi = end - 2;
    while (x < end) {
        const int n = std::min(4, end - x);
        const int same = shadePixels(s, src, dst, fy, x, n, mask);
        x += n;
        if (same == 0 || x <= lo) continue;
        const int stop = std::min(x + std::abs(same), hi);
        if (stop <= x) continue;
        if (same > 0) opaqueRun(dst + x, src + x, stop - x);
        else outsideRun(dst + x, src + x, stop - x);
        x = stop;
    }
}

/// One row of a piece's sprite, at board row by.
void renderRow(const PieceShape& s, const std::uint32_t* src, std::uint32_t* dst, int by) {
    const PieceFrame& fr = s.fr;
    const float fy = float(by) + 0.5f;
    // Sprite-local pixel ranges of this row: knob boxes (full evaluation),
    // then the cell square with its rim.
    int spans[4][2], spanBox[4];
    int spanCount = 0;
    for (int i = 0; i < s.boxCount; ++i) {
        const KnobBox& kb = s.boxes[i];
        if (fy < kb.y0 || fy >= kb.y1) continue;
        // fx = x0 + x + 0.5 in [kb.x0, kb.x1)
        const int a = std::max(0, int(std::ceil(kb.x0 - 0.5f)) - fr.x0);
        const int b = std::min(fr.w, int(std::ceil(kb.x1 - 0.5f)) - fr.x0);
        if (a < b) spans[spanCount][0] = a, spans[spanCount][1] = b, spanBox[spanCount] = i, ++spanCount;
    }
    // Rows within a pixel of a box's top or bottom may fall just outside the
    // knob's own reach test: no skipping there, every pixel is evaluated.
    bool nearBoxEdge = false;
    for (int i = 0; i < s.boxCount; ++i) {
        const KnobBox& kb = s.boxes[i];
        if (std::abs(fy - kb.y0) < 2.f || std::abs(fy - kb.y1) < 2.f) nearBoxEdge = true;
    }
    const bool inCellRow = fy > s.yT && fy < s.yB;
    const bool deepRow = fy - s.yT >= kBevelWidth && s.yB - fy >= kBevelWidth;
    const int cellA = int(s.xL) - fr.x0, cellB = int(s.xR) - fr.x0;  // cell columns, sprite-local
    const int deepA = cellA + int(kBevelWidth), deepB = cellB - int(kBevelWidth);

    int x = 0;
    while (x < fr.w) {
        // The run up to the next span boundary has one fixed set of knobs.
        unsigned mask = 0;
        int end = fr.w;
        for (int i = 0; i < spanCount; ++i) {
            if (x >= spans[i][0] && x < spans[i][1]) {
                mask |= 1u << spanBox[i];
                end = std::min(end, spans[i][1]);
            } else if (spans[i][0] > x) {
                end = std::min(end, spans[i][0]);
            }
        }
        if (mask) {
            knobRun(s, src, dst, fy, x, end, mask, nearBoxEdge);
        } else if (!inCellRow) {
            outsideRun(dst + x, src + x, end - x);
        } else {
            // Outside the cell, the cell's rim, its inside, the rim, outside.
            const int a = std::clamp(cellA, x, end), b = std::clamp(cellB, x, end);
            outsideRun(dst + x, src + x, a - x);
            if (deepRow) {
                const int da = std::clamp(deepA, a, b), db = std::clamp(deepB, da, b);
                straightRim(s, src, dst, by, a, da);
                opaqueRun(dst + da, src + da, db - da);
                straightRim(s, src, dst, by, db, b);
            } else {
                straightRim(s, src, dst, by, a, b);
            }
            outsideRun(dst + b, src + b, end - b);
        }
        x = end;
    }
}

/// Writes one piece into the atlas at (ax, ay).
void renderPiece(const Cut& cut, const eng::Picture& board, int row, int col, const PieceFrame& fr,
                 eng::Picture& atlas, int ax, int ay) {
    PieceShape s;
    shapePiece(s, cut, row, col, fr);
    const std::uint32_t* bp = board.pixels();
    std::uint32_t* ap = atlas.pixels();
    const int bw = board.width(), aw = atlas.width();
    for (int y = 0; y < fr.h; ++y) {
        const int by = fr.y0 + y;
        renderRow(s, bp + std::size_t(by) * std::size_t(bw) + std::size_t(fr.x0),
                  ap + std::size_t(ay + y) * std::size_t(aw) + std::size_t(ax), by);
    }
}

constexpr int kGutter = 2;  ///< transparent pixels around every piece in the atlas

}  // namespace

std::uint64_t shapeSeedFor(const std::string& levelName) {
    std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a: fixed, unlike std::hash
    for (unsigned char c : levelName) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

namespace {

/// Everything one cut needs, set up before any pixel of a piece is drawn:
/// the board's scaling, the shapes, where each piece goes in the atlas.
/// Its jobs (the board's bands, then the pieces) may run in any order that
/// has a piece after the bands under its sprite, on any threads.
struct CutWork {
    SquareScaler scaler;
    Grid grid;
    Cut cut;
    PieceSet set;
    PieceFrame frames[Grid::kMaxPieces];
    int atlasX[Grid::kMaxPieces];
    int shelfY[Grid::kMaxSide];

    CutWork(const eng::Picture& picture, std::uint64_t shapeSeed, Grid g);
    int jobs() const { return scaler.bands + grid.pieces(); }
    /// Job j: band j of the board, or piece j - bands.
    void run(int job) {
        if (job < scaler.bands) {
            scaler.band(job);
            return;
        }
        const int k = job - scaler.bands;
        renderPiece(cut, *scaler.out, grid.row(k), grid.column(k), frames[k], *set.atlas, atlasX[k],
                    shelfY[grid.row(k)]);
    }
    /// The bands piece k reads.
    int firstBand(int k) const { return scaler.bandOf(frames[k].y0); }
    int lastBand(int k) const { return scaler.bandOf(frames[k].y0 + frames[k].h - 1); }
    /// The sprites, once every job has run.
    PieceSet finish();

private:
    void clearBetweenPieces(int atlasW, int atlasH);
};

CutWork::CutWork(const eng::Picture& picture, std::uint64_t shapeSeed, Grid g)
    : scaler(picture, kBoardPixels), grid(g) {
    assert(grid.side() >= 2 && grid.side() <= Grid::kMaxSide && kBoardPixels % grid.side() == 0 && "cutPieces: grid");
    makeCut(cut, shapeSeed, grid);
    const int cellPx = kBoardPixels / grid.side();
    set.pieces.resize(std::size_t(grid.pieces()));
    for (int k = 0; k < grid.pieces(); ++k) {
        const int row = grid.row(k), col = grid.column(k);
        // Only the knobs of the piece's own four edges can reach out of its cell.
        const int ml = sideMargin(col > 0 ? &cut.vertical[col][row] : nullptr, false);
        const int mr = sideMargin(col < grid.side() - 1 ? &cut.vertical[col + 1][row] : nullptr, true);
        const int mt = sideMargin(row > 0 ? &cut.horizontal[row][col] : nullptr, false);
        const int mb = sideMargin(row < grid.side() - 1 ? &cut.horizontal[row + 1][col] : nullptr, true);
        frames[k] = {col * cellPx - ml, row * cellPx - mt, cellPx + ml + mr, cellPx + mt + mb};
    }

    // Shelf packing, one grid row per shelf, with a transparent gutter so
    // filtering at half size never pulls in a neighbour.
    int atlasW = 0, atlasH = kGutter;
    for (int row = 0; row < grid.side(); ++row) {
        int x = kGutter, hMax = 0;
        for (int col = 0; col < grid.side(); ++col) {
            const int k = grid.index(row, col);
            atlasX[k] = x;
            x += frames[k].w + kGutter;
            hMax = std::max(hMax, frames[k].h);
        }
        shelfY[row] = atlasH;
        atlasH += hMax + kGutter;
        atlasW = std::max(atlasW, x);
    }
    // Each piece writes its whole sprite rectangle; what lies between them
    // (gutters, the slack under a shorter piece, the right end) is cleared
    // here, so the atlas is not cleared twice.
    set.atlas = std::make_shared<eng::Picture>(atlasW, atlasH, eng::Picture::Unset{});
    clearBetweenPieces(atlasW, atlasH);
}

void CutWork::clearBetweenPieces(int atlasW, int atlasH) {
    std::uint32_t* ap = set.atlas->pixels();
    auto clear = [&](int y, int x0, int x1) {
        if (x1 > x0) std::fill(ap + std::size_t(y) * std::size_t(atlasW) + std::size_t(x0),
                               ap + std::size_t(y) * std::size_t(atlasW) + std::size_t(x1), 0u);
    };
    for (int y = 0; y < atlasH; ++y) {
        int row = -1;  // the shelf whose pieces may cover this atlas row
        for (int r = 0; r < grid.side(); ++r)
            if (y >= shelfY[r]) row = r;
        int x = 0;
        if (row >= 0)
            for (int col = 0; col < grid.side(); ++col) {
                const int k = grid.index(row, col);
                if (y >= shelfY[row] + frames[k].h) continue;
                clear(y, x, atlasX[k]);
                x = atlasX[k] + frames[k].w;
            }
        clear(y, x, atlasW);
    }
}

PieceSet CutWork::finish() {
    const int cellPx = kBoardPixels / grid.side();
    for (int k = 0; k < grid.pieces(); ++k) {
        const int row = grid.row(k), col = grid.column(k);
        const PieceFrame& f = frames[k];
        eng::Sprite& sp = set.pieces[std::size_t(k)];
        sp.picture = set.atlas;
        sp.pixels = {float(atlasX[k]), float(shelfY[row]), float(f.w), float(f.h)};
        const float cx = float(col * cellPx + cellPx / 2 - f.x0);
        const float cyDown = float(row * cellPx + cellPx / 2 - f.y0);
        sp.pivot = {cx / float(f.w), (float(f.h) - cyDown) / float(f.h)};
    }
    set.atlas->changed();
    set.finalImage = eng::Sprite::whole(scaler.out);
    return std::move(set);
}

}  // namespace

PieceSet cutPieces(const eng::Picture& picture, std::uint64_t shapeSeed, Grid grid) {
    assert(picture.width() > 0 && picture.height() > 0 && "cutPieces: empty picture");
    CutWork work(picture, shapeSeed, grid);
    // One set of threads for both steps: the board's bands first, then the
    // pieces, each waiting only for the bands under its own sprite. Every
    // band is taken before any piece and waits on nothing, so this never
    // stalls, with any number of threads. Pieces own disjoint parts of the
    // atlas (gutters between them).
    const int bands = work.scaler.bands;
    std::vector<std::atomic<bool>> bandDone(static_cast<std::size_t>(bands));
    for (auto& d : bandDone) d.store(false, std::memory_order_relaxed);
    inParallel(work.jobs(), [&](int job) {
        if (job >= bands)
            for (int b = work.firstBand(job - bands); b <= work.lastBand(job - bands); ++b)
                bandDone[std::size_t(b)].wait(false, std::memory_order_acquire);
        work.run(job);
        if (job < bands) {
            bandDone[std::size_t(job)].store(true, std::memory_order_release);
            bandDone[std::size_t(job)].notify_all();
        }
    });
    return work.finish();
}

struct PieceCutter::Work : CutWork {
    using CutWork::CutWork;
    std::shared_ptr<const eng::Picture> picture;  // kept alive while the bands read it
    int next = 0;
};

PieceCutter::PieceCutter(std::shared_ptr<const eng::Picture> picture, std::uint64_t shapeSeed, Grid grid) {
    assert(picture && picture->width() > 0 && picture->height() > 0 && "PieceCutter: empty picture");
    work_ = std::make_unique<Work>(*picture, shapeSeed, grid);
    work_->picture = std::move(picture);
}

PieceCutter::~PieceCutter() = default;

bool PieceCutter::step(int jobs) {
    for (int i = 0; i < jobs && work_->next < work_->jobs(); ++i) work_->run(work_->next++);
    return done();
}

bool PieceCutter::done() const { return work_->next >= work_->jobs(); }

int PieceCutter::jobs() const { return work_->jobs(); }

PieceSet PieceCutter::take() {
    assert(done() && "PieceCutter::take: the cut is not finished");
    return work_->finish();
}

}  // namespace j36
