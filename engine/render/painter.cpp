/*
 * Turns the node tree into a flat list of fill and blit operations in output pixels, compares it
 * with the list of the previous frame, and rasterises only the rectangles that differ. paint()
 * drives this: record() fills ops_, with pics_ running parallel to it and spans_ grouping
 * operations by node, then the band colours are sampled, the damage is computed and merged, and
 * execute() repaints it. At the end the lists swap places with their prev counterparts for the
 * next comparison. The output size and insets fix the scale and viewport that recording uses, so
 * they must be set before paint(). Whatever makes the old pixels unusable clears valid_, and the
 * next paint then covers the whole output.
 */
#include "engine/render/painter.h"

#include <algorithm>
#include <cmath>

#include "engine/fx/effects.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace eng {

namespace {

// Adding a half before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The clamp comes
// after the conversion, so an overbright 1.2 (306) becomes 255 instead of wrapping round.
std::uint8_t channel(float v) { return std::uint8_t(std::clamp(int(v * 255.f + 0.5f), 0, 255)); }

// alphaScale touches alpha only; the colour channels are not premultiplied by it.
soft::Rgba8 rgba(Color c, float alphaScale = 1.f) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a * alphaScale)};
}

/// The pixel edge at or after which pixel centres lie (the raster's rule).
int coverStart(float edge) { return int(std::ceil(edge - 0.5f)); }

/// World point (y up) to canvas pixels (y down).
Vec2 worldToCanvas(Vec3 w) {
    // The world origin sits at the middle of the canvas, and y changes sign because canvas rows
    // run downward. The z of the point is ignored.
    return {w.x * canvas::kUnitsPerWorld + canvas::kWidth / 2, canvas::kHeight / 2 - w.y * canvas::kUnitsPerWorld};
}

/// The default particle: a white dot whose alpha falls off smoothly to its rim.
std::shared_ptr<Picture> makeDot() {
    constexpr int kSize = 64;
    auto p = std::make_shared<Picture>(kSize, kSize);
    const float c = kSize / 2.f;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Measured from pixel centres, so the dot is symmetric: column 0 gives -31.5/32 and
            // column 63 gives 31.5/32.
            const float dx = (float(x) + 0.5f - c) / c, dy = (float(y) + 0.5f - c) / c;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = std::clamp(1.f - r, 0.f, 1.f);
            // a * a * (3 - 2a) flattens the falloff at both ends: halfway out a is 0.5, which
            // gives 0.5 and an alpha of 128. In the corners r exceeds 1, a is clamped to 0 and the
            // pixel is fully transparent.
            p->set(x, y, Picture::pack(255, 255, 255, int(std::lround(a * a * (3 - 2 * a) * 255.f))));
        }
    return p;
}

// Compares by value, but lets two NaNs match. With plain == an operation holding a NaN coordinate
// would differ from itself and be repainted on each frame.
bool sameBits(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

// An empty rectangle is the neutral element, so a union can be gathered starting from a default
// PixelRect without its zero corner being pulled into the result.
PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Rectangles that miss each other would give inverted edges; these are replaced by the default
// rectangle.
PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    PixelRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    if (r.empty()) return {};
    return r;
}

// Everything that decides an operation's pixels takes part. The picture is compared by id and
// version rather than by content, so a picture redrawn in place is noticed only if its version
// moves.
bool PaintOp::operator==(const PaintOp& o) const {
    return picture == o.picture && version == o.version && sameBits(src.x, o.src.x) && sameBits(src.y, o.src.y) &&
           sameBits(src.w, o.src.w) && sameBits(src.h, o.src.h) && sameBits(dst.x, o.dst.x) && sameBits(dst.y, o.dst.y) &&
           sameBits(dst.w, o.dst.w) && sameBits(dst.h, o.dst.h) && mod.r == o.mod.r && mod.g == o.mod.g &&
           mod.b == o.mod.b && mod.a == o.mod.a && clip == o.clip;
}

Painter::Painter() = default;
Painter::~Painter() = default;

void Painter::setOutputSize(int w, int h) {
    w = std::max(0, w);
    h = std::max(0, h);
    // Only a real change of size forces a full repaint; the layout below is recomputed either way.
    if (w != outW_ || h != outH_) valid_ = false;
    outW_ = w;
    outH_ = h;
    layoutViewport();
}

void Painter::setInsets(int top, int right, int bottom, int left) {
    top = std::max(0, top), right = std::max(0, right), bottom = std::max(0, bottom), left = std::max(0, left);
    // Unchanged insets return before valid_ is touched, so repeating the same call costs no full
    // repaint.
    if (top == insetT_ && right == insetR_ && bottom == insetB_ && left == insetL_) return;
    insetT_ = top, insetR_ = right, insetB_ = bottom, insetL_ = left;
    valid_ = false;
    layoutViewport();
}

// Fits the canvas into the output less the insets. The insets count only if both axes pass the
// test: in an output 1000 wide, left 300 and right 200 make 500, which is not below 500, so all
// four are dropped, top and bottom included.
void Painter::layoutViewport() {
    float ox = 0, oy = 0, ow = float(outW_), oh = float(outH_);
    // Insets that would leave no room are ignored rather than squeezing the canvas to nothing.
    if (insetL_ + insetR_ < outW_ / 2 && insetT_ + insetB_ < outH_ / 2) {
        ox = float(insetL_), oy = float(insetT_);
        ow -= float(insetL_ + insetR_), oh -= float(insetT_ + insetB_);
    }
    // With an empty output the canvas's own size stands in, which makes scale_ 1 rather than 0.
    if (ow <= 0 || oh <= 0) ox = oy = 0, ow = canvas::kWidth, oh = canvas::kHeight;
    // The smaller ratio lets the whole canvas fit without distortion; the room left on the other
    // axis is split evenly by the centring below.
    scale_ = std::min(ow / canvas::kWidth, oh / canvas::kHeight);
    const float vw = canvas::kWidth * scale_, vh = canvas::kHeight * scale_;
    viewport_ = {ox + (ow - vw) / 2, oy + (oh - vh) / 2, vw, vh};
    // The canvas's pixels by the raster's own rule (centres inside), so at a
    // half-pixel edge no column is left to the clear colour between the clip
    // and what the operations cover.
    viewportClip_ = {coverStart(viewport_.x), coverStart(viewport_.y), coverStart(viewport_.xMax()),
                     coverStart(viewport_.yMax())};
}

PixelRect Painter::canvasPixels() const {
    // The pixels whose centres lie inside the canvas (the raster's rule), which
    // at a fractional viewport edge is one fewer than the rounded clip.
    return intersect({coverStart(viewport_.x), coverStart(viewport_.y), coverStart(viewport_.xMax()),
                      coverStart(viewport_.yMax())},
                     {0, 0, outW_, outH_});
}

// The four rectangles do not overlap: the top and bottom bands take the full width with the
// corners, the sides only the rows between. For canvas pixels 100..900 by 50..550 in a 1000 by 600
// output, the top is 0..1000 by 0..50 and the left is 0..100 by 50..550. If no canvas pixel is
// visible, the first rectangle is the whole output.
std::array<PixelRect, 4> Painter::bandRects() const {
    const PixelRect v = canvasPixels();
    if (v.empty()) return {PixelRect{0, 0, outW_, outH_}, {}, {}, {}};
    return {PixelRect{0, 0, outW_, v.y0}, PixelRect{0, v.y1, outW_, outH_}, PixelRect{0, v.y0, v.x0, v.y1},
            PixelRect{v.x1, v.y0, outW_, v.y1}};
}

// --- recording -----------------------------------------------------------------

soft::Area Painter::toOutput(const Rect& w) const {
    // The top left corner comes from yMax because y points up in the world; its flipped value is
    // the smallest output y.
    Vec2 tl = worldToCanvas({w.x, w.yMax(), 0});
    return {viewport_.x + tl.x * scale_, viewport_.y + tl.y * scale_, w.w * canvas::kUnitsPerWorld * scale_,
            w.h * canvas::kUnitsPerWorld * scale_};
}

// Leaves op.picture unset at 0, which is how execute() and sampleAt() tell a fill from a blit.
void Painter::fillRect(soft::Area dst, soft::Rgba8 c) {
    if (c.a == 0 || dst.w <= 0 || dst.h <= 0) return;
    PaintOp op;
    op.dst = dst;
    op.mod = c;
    op.clip = clip_;
    ops_.push_back(op);
    // The empty slot keeps pics_ in step with ops_, since one index is used for both.
    pics_.emplace_back();
}

// The operation stores only the id and version, which is what later comparisons need. The picture
// itself is held through pics_ until paint() has finished with it.
void Painter::drawPicture(const std::shared_ptr<Picture>& p, soft::Region src, soft::Area dst, soft::Rgba8 mod) {
    if (!p || p->width() <= 0 || p->height() <= 0) return;
    if (mod.a == 0 || dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) return;
    PaintOp op;
    op.picture = p->id();
    op.version = p->version();
    op.src = src;
    op.dst = dst;
    op.mod = mod;
    op.clip = clip_;
    ops_.push_back(op);
    pics_.push_back(p);
}

// Cuts a picture at a vertical line without squeezing it, by shortening source and destination by
// the same fraction. With dst.x 100, dst.w 200 and xLimit 150, k is 0.25: the left quarter of the
// source lands on 50 pixels. A piece that starts at or beyond the limit is dropped.
void Painter::drawCropped(const std::shared_ptr<Picture>& p, soft::Region src, soft::Area dst, float xLimit,
                          soft::Rgba8 mod) {
    if (dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0 || dst.x >= xLimit) return;
    if (dst.x + dst.w > xLimit) {
        const float k = (xLimit - dst.x) / dst.w;
        dst.w *= k;
        src.w *= k;
    }
    drawPicture(p, src, dst, mod);
}

// Rebuilds the operation list in draw order, so a later operation lies over an earlier one. A node
// that yields no operation gets no span, and so counts as gone if it had one in the previous
// frame.
void Painter::record(Node& root) {
    ops_.clear();
    pics_.clear();
    spans_.clear();
    if (outW_ <= 0 || outH_ <= 0) return;
    // Most nodes draw nothing (groups, layout, hit areas): their kind bits
    // leave them out of the list without a look at their components.
    buildDrawList(root, entries_, [](const Node& n) {
        return n.hasKind(kind::kImage | kind::kText | kind::kParticleEffect);
    });
    for (const DrawEntry& d : entries_) {
        spanBegin_ = std::uint32_t(ops_.size());
        recordEntry(d);
        const auto end = std::uint32_t(ops_.size());
        if (end == spanBegin_) continue;
        PixelRect b;
        for (std::uint32_t i = spanBegin_; i < end; ++i) {
            const PaintOp& op = ops_[i];
            // The pixels whose centres the operation covers: from x 10.4 with width 5, the edges
            // become 10 and 15, so columns 10 to 14. The span's bounds must match what the raster
            // really touches, because damage is made from them.
            const PixelRect cover{coverStart(op.dst.x), coverStart(op.dst.y), coverStart(op.dst.x + op.dst.w),
                                  coverStart(op.dst.y + op.dst.h)};
            b = unite(b, intersect(cover, op.clip));
        }
        spans_.push_back({d.node, spanBegin_, end, b});
    }
}

// Picks the first enabled component of each drawable kind and ignores further ones. The kind bits
// vouch for the static casts. The recording order below puts text over the image and particles
// over both.
void Painter::recordEntry(const DrawEntry& d) {
    Node& n = *d.node;
    Image* img = nullptr;
    Text* txt = nullptr;
    ParticleEffect* fx = nullptr;
    for (const auto& c : n.components()) {
        if (!c->enabled()) continue;
        const unsigned kinds = c->kinds();
        if (!img && (kinds & kind::kImage)) img = static_cast<Image*>(c.get());
        if (!txt && (kinds & kind::kText)) txt = static_cast<Text*>(c.get());
        if (!fx && (kinds & kind::kParticleEffect)) fx = static_cast<ParticleEffect*>(c.get());
    }
    if (!img && !txt && !(fx && fx->aliveCount() > 0)) return;
    if (d.alpha <= 0) return;
    // Nothing is drawn in the letterbox bars, not even what sticks out of the canvas.
    PixelRect clip = viewportClip_;
    if (d.clipped) {
        const soft::Area c = toOutput(d.clip);
        // Clip edges snap to the nearest whole pixel, as the raster's clip is given in whole
        // pixels. A node clipped away entirely records nothing.
        const PixelRect m{int(std::lround(c.x)), int(std::lround(c.y)), int(std::lround(c.x + c.w)),
                          int(std::lround(c.y + c.h))};
        clip = intersect(clip, m);
        if (clip.empty()) return;
    }
    // fillRect() and drawPicture() copy clip_ into each operation, so it must be set before any of
    // the record calls below.
    clip_ = clip;
    if (img) recordImage(d, *img);
    if (txt) recordText(d, *txt);
    if (fx && fx->aliveCount() > 0) recordParticles(d, *fx);
}

void Painter::recordImage(const DrawEntry& d, Image& img) {
    Node& n = *d.node;
    const Color tint = img.color() * img.transitionTint();
    const soft::Rgba8 mod = rgba(tint, d.alpha);
    if (mod.a == 0) return;
    soft::Area dst = toOutput(n.worldRect());
    if (dst.w <= 0 || dst.h <= 0) return;
    const float fill = std::clamp(img.fillAmount(), 0.f, 1.f);
    if (fill <= 0) return;
    // The fill grows from the left edge: with dst.x 100, dst.w 200 and a fill of 0.25, nothing is
    // drawn from 150 on.
    const float xLimit = dst.x + dst.w * fill;
    const Sprite& sp = img.sprite();
    // Without a valid sprite the image is a plain rectangle of its tint, already cut to the fill.
    if (!sp.valid()) {
        fillRect({dst.x, dst.y, xLimit - dst.x, dst.h}, mod);
        return;
    }
    const soft::Region src{sp.pixels.x, sp.pixels.y, sp.pixels.w, sp.pixels.h};

    if (img.sliced()) {
        const float* b = img.sliceBorder();  // left, bottom, right, top in sprite pixels
        const Vec3 ws = n.worldScale();
        // On screen the borders follow the node's world scale and sliceScale but not the size of
        // its rectangle, so corners keep their shape while a panel is stretched.
        const float kx = std::fabs(ws.x) * canvas::kUnitsPerWorld * scale_ * img.sliceScale;
        const float ky = std::fabs(ws.y) * canvas::kUnitsPerWorld * scale_ * img.sliceScale;
        float dl = b[0] * kx, dr = b[2] * kx, dt = b[3] * ky, db = b[1] * ky;
        // Borders wider than the rectangle shrink together, as they would on a small panel.
        if (dl + dr > dst.w && dl + dr > 0) {
            // With dl 30 and dr 10 in a width of 20, k is 0.5 and leaves 15 and 5. The middle
            // column is then 0 wide and drawCropped() drops it.
            const float k = dst.w / (dl + dr);
            dl *= k, dr *= k;
        }
        if (dt + db > dst.h && dt + db > 0) {
            const float k = dst.h / (dt + db);
            dt *= k, db *= k;
        }
        // The left border is served first and the right one gets what remains, so the cuts never
        // run backwards: borders 8 and 6 in a source 10 wide become 8 and 2. The top is served
        // before the bottom in the same way.
        const float sl = std::min(b[0], src.w), sr = std::min(b[2], src.w - sl);
        const float st = std::min(b[3], src.h), sb = std::min(b[1], src.h - st);
        const float sxs[4] = {src.x, src.x + sl, src.x + src.w - sr, src.x + src.w};
        const float sys[4] = {src.y, src.y + st, src.y + src.h - sb, src.y + src.h};
        const float dxs[4] = {dst.x, dst.x + dl, dst.x + dst.w - dr, dst.x + dst.w};
        const float dys[4] = {dst.y, dst.y + dt, dst.y + dst.h - db, dst.y + dst.h};
        // All nine cells share one xLimit, so a partial fill ends in a single straight edge across
        // the slices.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                drawCropped(sp.picture, {sxs[col], sys[row], sxs[col + 1] - sxs[col], sys[row + 1] - sys[row]},
                            {dxs[col], dys[row], dxs[col + 1] - dxs[col], dys[row + 1] - dys[row]}, xLimit, mod);
        return;
    }
    if (img.preserveAspect && src.h > 0 && dst.h > 0) {
        const float aspect = src.w / src.h;
        // A square sprite in a 200 by 100 rectangle has aspect 1, becomes 100 wide and moves right
        // by 50. A zero-width source gives aspect 0 and takes this branch, which keeps the
        // division by aspect below away from zero.
        if (dst.w / dst.h > aspect) {
            const float w = dst.h * aspect;
            dst.x += (dst.w - w) / 2;
            dst.w = w;
        } else {
            const float h = dst.w / aspect;
            dst.y += (dst.h - h) / 2;
            dst.h = h;
        }
        // The limit is worked out again from the fitted rectangle; the earlier xLimit belongs to
        // the full one and would count the empty margins as filled.
        drawCropped(sp.picture, src, dst, dst.x + dst.w * fill, mod);
        return;
    }
    drawCropped(sp.picture, src, dst, xLimit, mod);
}

// Places the rendered text at one picture pixel per local unit of the node, aligned within its
// rectangle. Text larger than the rectangle is not shrunk: centred, it sticks out equally on both
// sides.
void Painter::recordText(const DrawEntry& d, Text& txt) {
    std::shared_ptr<Picture> pic = txt.rendered();
    if (!pic) return;
    const soft::Rgba8 mod = rgba(txt.color(), d.alpha);
    if (mod.a == 0) return;
    Node& n = *d.node;
    const Rect r = n.rect();
    const float pw = float(pic->width()), ph = float(pic->height());
    const float x = txt.hAlign() == HAlign::Left ? r.x : txt.hAlign() == HAlign::Right ? r.xMax() - pw : r.x + (r.w - pw) / 2;
    const float y = txt.vAlign() == VAlign::Bottom ? r.y : txt.vAlign() == VAlign::Top ? r.yMax() - ph : r.y + (r.h - ph) / 2;
    const Vec3 p0 = n.localToWorld({x, y}), p1 = n.localToWorld({x + pw, y + ph});
    // The two corners may swap order under a negative scale; min and fabs keep the size positive,
    // as drawPicture() rejects anything else.
    soft::Area dst =
        toOutput({std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)});
    // Glyphs drawn between pixels turn soft under filtering.
    dst.x = std::round(dst.x);
    dst.y = std::round(dst.y);
    drawPicture(pic, {0, 0, pw, ph}, dst, mod);
}

void Painter::recordParticles(const DrawEntry& d, ParticleEffect& fx) {
    // Built once, on the first effect recorded, and then shared by effects without a sprite.
    // Keeping one picture also keeps its id stable between frames, so an unchanged effect compares
    // equal.
    if (!dot_) dot_ = makeDot();
    const std::shared_ptr<Picture>& pic = fx.sprite ? fx.sprite : dot_;
    if (pic->width() <= 0 || pic->height() <= 0) return;
    const soft::Region src{0, 0, float(pic->width()), float(pic->height())};
    Node* parent = d.node->parent();
    // Particles live in the parent's local units; no rotation, so one origin
    // and scale carry them all to the output.
    const Vec3 origin = parent ? parent->localToWorld({0, 0}) : Vec3{};
    // An effect on a node without a parent falls back to the world origin and a scale of 1.
    const Vec3 ws = parent ? parent->worldScale() : Vec3{1, 1, 1};
    const float kx = ws.x * canvas::kUnitsPerWorld * scale_, ky = ws.y * canvas::kUnitsPerWorld * scale_;
    const Vec2 o = worldToCanvas(origin);
    const float ox = viewport_.x + o.x * scale_, oy = viewport_.y + o.y * scale_;
    for (const ParticleEffect::Particle& p : fx.particles()) {
        // Alpha falls linearly with age: a life of 2 at age 1.5 leaves 0.25. The small floor on
        // life prevents a division by zero.
        const float fade = fx.settings.fadeOut ? std::clamp(1 - p.age / std::max(p.life, 1e-4f), 0.f, 1.f) : 1.f;
        const soft::Rgba8 mod = rgba(p.color, fade * d.alpha);
        if (mod.a == 0) continue;
        // Positions use the signed scale, so a mirrored parent mirrors the spread, while the sizes
        // below use its magnitude. The minus on y turns the upward axis into output rows.
        const float cx = ox + p.pos.x * kx, cy = oy - p.pos.y * ky;
        const float sw = p.size * std::fabs(kx), sh = p.size * std::fabs(ky);
        drawPicture(pic, src, {cx - sw / 2, cy - sh / 2, sw, sh}, mod);
    }
}

// --- damage --------------------------------------------------------------------

void Painter::computeDamage() {
    // Pairs each span with the previous frame's span of the same node and collects the areas that
    // may look different: nodes that are new, gone, changed or moved in the draw order. Pairs with
    // equal operations go to kept_ for the order check at the end.
    damage_.clear();
    prevMatched_.assign(prevSpans_.size(), 0);
    kept_.clear();
    // Most frames draw the same nodes in the same order: those pair up by
    // position, and only the rest need the lookup by node.
    const std::size_t sameOrder = [&] {
        std::size_t k = 0;
        while (k < spans_.size() && k < prevSpans_.size() && spans_[k].node == prevSpans_[k].node) ++k;
        return k;
    }();
    if (sameOrder < spans_.size()) {
        // The previous frame's spans by node, for lookup.
        prevIndex_.clear();
        // Sorting by node and then by index lets the search below, which asks for index 0, land on
        // the node's earliest span.
        for (std::uint32_t j = 0; j < prevSpans_.size(); ++j) prevIndex_.push_back({prevSpans_[j].node, j});
        std::sort(prevIndex_.begin(), prevIndex_.end());
    }
    for (std::uint32_t i = 0; i < spans_.size(); ++i) {
        const Span& s = spans_[i];
        std::uint32_t j = i;
        if (i >= sameOrder) {
            auto it = std::lower_bound(prevIndex_.begin(), prevIndex_.end(), std::pair<Node*, std::uint32_t>{s.node, 0});
            // An earlier span can be claimed once only; a second span of the same node that finds
            // it taken is treated as new.
            if (it == prevIndex_.end() || it->first != s.node || prevMatched_[it->second]) {
                damage_.push_back(s.bounds);  // new on screen
                continue;
            }
            j = it->second;
        }
        prevMatched_[j] = 1;
        const Span& p = prevSpans_[j];
        // The length check must come first: std::equal reads as many previous operations as the
        // current span has, and could run past the end of prevOps_.
        const bool same = s.end - s.begin == p.end - p.begin &&
                          std::equal(ops_.begin() + s.begin, ops_.begin() + s.end, prevOps_.begin() + p.begin);
        if (!same) {
            // The old place must be repainted to uncover what lay beneath, the new one to show the
            // node as it is now.
            damage_.push_back(p.bounds);
            damage_.push_back(s.bounds);
            continue;
        }
        kept_.push_back({i, j});
    }
    for (std::uint32_t j = 0; j < prevSpans_.size(); ++j)
        if (!prevMatched_[j]) damage_.push_back(prevSpans_[j].bounds);  // gone
    // Unchanged nodes whose draw order changed: the longest run that kept its
    // order stays, the others repaint where they are.
    const std::size_t n = kept_.size();
    // Two unchanged nodes can swap order only if at least one is outside the longest increasing
    // run of previous positions, so repainting those outside is enough. For previous positions 0,
    // 3, 1, 2 the run is 0, 1, 2, and only the node that was at 3 is repainted.
    lisTail_.clear();
    lisPrev_.assign(n, std::uint32_t(-1));
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t v = kept_[k].second;
        // lisTail_[m] holds the kept_ index that ends a run of length m + 1 with the smallest
        // previous position found so far. Those positions increase along lisTail_, which is what
        // permits the binary search.
        auto pos = std::lower_bound(lisTail_.begin(), lisTail_.end(), v,
                                    [&](std::uint32_t idx, std::uint32_t val) { return kept_[idx].second < val; });
        if (pos != lisTail_.begin()) lisPrev_[k] = *(pos - 1);
        if (pos == lisTail_.end()) lisTail_.push_back(k);
        else *pos = k;
    }
    inOrder_.assign(n, 0);
    // Follows the links back from the end of the longest run; std::uint32_t(-1) marks its first
    // member.
    if (!lisTail_.empty())
        for (std::uint32_t k = lisTail_.back(); k != std::uint32_t(-1); k = lisPrev_[k]) inOrder_[k] = 1;
    for (std::size_t k = 0; k < n; ++k)
        if (!inOrder_[k]) damage_.push_back(spans_[kept_[k].first].bounds);
}

void Painter::mergeDamage() {
    const PixelRect out{0, 0, outW_, outH_};
    std::size_t w = 0;
    for (const PixelRect& r : damage_) {
        const PixelRect c = intersect(r, out);
        // Compacts in place: w never passes the element being read, so no rectangle is overwritten
        // before it has been seen.
        if (!c.empty()) damage_[w++] = c;
    }
    damage_.resize(w);
    // The passes below compare pairs of rectangles, which grows with the square of their number,
    // so a long list is replaced by its bounding box at once.
    if (damage_.size() > 64) {
        PixelRect all;
        for (const PixelRect& r : damage_) all = unite(all, r);
        damage_.assign(1, all);
        return;
    }
    // Neighbours whose union wastes little become one rectangle.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < damage_.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < damage_.size(); ++j) {
                const PixelRect u = unite(damage_[i], damage_[j]);
                // Two 10 by 10 rectangles side by side unite to 200, within 1.25 * 200 = 250, and
                // merge; with a gap of 10 between them the union is 300 and they stay apart. After
                // a merge the search restarts, since the grown rectangle may now suit an earlier
                // one. Each merge removes a rectangle, so the loop ends.
                if (double(u.area()) <= 1.25 * double(damage_[i].area() + damage_[j].area())) {
                    damage_[i] = u;
                    damage_.erase(damage_.begin() + std::ptrdiff_t(j));
                    merged = true;
                    break;
                }
            }
    }
    // Then the cheapest pairs until few are left.
    while (damage_.size() > kMaxRects) {
        std::size_t bi = 0, bj = 1;
        long long best = -1;
        for (std::size_t i = 0; i < damage_.size(); ++i)
            for (std::size_t j = i + 1; j < damage_.size(); ++j) {
                const long long extra = unite(damage_[i], damage_[j]).area() - damage_[i].area() - damage_[j].area();
                if (best < 0 || extra < best) best = extra, bi = i, bj = j;
            }
        damage_[bi] = unite(damage_[bi], damage_[bj]);
        // bj is greater than bi, so erasing it leaves the united rectangle at its index.
        damage_.erase(damage_.begin() + std::ptrdiff_t(bj));
    }
}

// --- painting ------------------------------------------------------------------

void Painter::execute(std::size_t i, const PixelRect& within) {
    const PaintOp& op = ops_[i];
    const PixelRect c = intersect(op.clip, within);
    if (c.empty()) return;
    // The clip combines the operation's own with the rectangle being repainted, so nothing outside
    // the damage is touched.
    raster_.setClip(c.x0, c.y0, c.x1, c.y1);
    if (op.picture == 0) raster_.fill(op.dst, op.mod);
    else raster_.blit(pics_[i], op.src, op.dst, op.mod);
    ++opsPainted_;
}

namespace {

/// The value most of the samples have; among equals the one nearest the middle sample.
std::uint32_t mostCommon(const std::uint32_t* v, int n) {
    // For samples A, B, B, A, C both A and B occur twice; B wins because it holds the middle
    // position.
    int best = n / 2, bestCount = 0;
    for (int i = 0; i < n; ++i) {
        int count = 0;
        for (int j = 0; j < n; ++j) count += v[j] == v[i];
        const bool nearer = std::abs(i - n / 2) < std::abs(best - n / 2);
        if (count > bestCount || (count == bestCount && nearer)) best = i, bestCount = count;
    }
    return v[best];
}

}  // namespace

// Computes one output pixel of the recorded frame by running the operations that cover it, in
// order, on a one-pixel target. It leaves raster_ aimed at a local variable, so the real target
// must be set again before painting.
std::uint32_t Painter::sampleAt(int x, int y) {
    const soft::Rgba8 bg = rgba(Color{clearColor.r, clearColor.g, clearColor.b, 1.f});
    std::uint32_t px = Picture::pack(bg.r, bg.g, bg.b, 255);
    raster_.setTarget(&px, 1, 1, 1);
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        const PaintOp& op = ops_[i];
        if (x < op.clip.x0 || x >= op.clip.x1 || y < op.clip.y0 || y >= op.clip.y1) continue;
        if (x < coverStart(op.dst.x) || x >= coverStart(op.dst.x + op.dst.w) || y < coverStart(op.dst.y) ||
            y >= coverStart(op.dst.y + op.dst.h))
            continue;
        // The same operation moved by whole pixels onto the one-pixel target:
        // the same source samples, so the very pixel a full paint gives.
        raster_.setClip(0, 0, 1, 1);
        const soft::Area dst{op.dst.x - float(x), op.dst.y - float(y), op.dst.w, op.dst.h};
        if (op.picture == 0) raster_.fill(dst, op.mod);
        else raster_.blit(pics_[i], op.src, dst, op.mod);
    }
    return px;
}

// Chooses the band colours from the outermost canvas pixels of the frame just recorded. An edge
// without a band beside it is not sampled, since each sample walks the whole operation list.
BandColours Painter::sampleBands() {
    const soft::Rgba8 bg = rgba(Color{clearColor.r, clearColor.g, clearColor.b, 1.f});
    const std::uint32_t clear = Picture::pack(bg.r, bg.g, bg.b, 255);
    const PixelRect v = canvasPixels();
    if (!fillBands || v.empty()) return {clear, clear, clear};
    auto across = [&](int y) {
        constexpr float kAt[] = {0.02f, 0.25f, 0.5f, 0.75f, 0.98f};
        std::uint32_t s[5];
        // Subtracting 1 from the width keeps each sample inside the canvas: for 1001 pixels the
        // middle one is at offset 500.
        for (int i = 0; i < 5; ++i) s[i] = sampleAt(v.x0 + int(kAt[i] * float(v.x1 - v.x0 - 1)), y);
        return mostCommon(s, 5);
    };
    BandColours b;
    b.top = v.y0 > 0 ? across(v.y0) : clear;
    b.bottom = v.y1 < outH_ ? across(v.y1 - 1) : clear;
    if (v.x0 > 0 || v.x1 < outW_) {
        constexpr int kRows = 12;
        std::uint32_t s[2 * kRows];
        for (int i = 0; i < kRows; ++i) {
            // Takes the middle of each twelfth of the height: of 120 rows, i = 1 gives row 15.
            // Both edges vote together because the two side bands share one colour.
            const int y = v.y0 + int((float(i) + 0.5f) / kRows * float(v.y1 - v.y0));
            s[2 * i] = sampleAt(v.x0, y);
            s[2 * i + 1] = sampleAt(v.x1 - 1, y);
        }
        b.side = mostCommon(s, 2 * kRows);
    } else {
        b.side = clear;
    }
    return b;
}

void Painter::paintBands(const BandColours& b) {
    const std::array<PixelRect, 4> r = bandRects();
    // Same order as bandRects(): top, bottom, left, right.
    const std::uint32_t c[4] = {b.top, b.bottom, b.side, b.side};
    for (int i = 0; i < 4; ++i) {
        if (r[i].empty()) continue;
        // The clip left by the last operation lies within the canvas and would cut the band away,
        // so each band sets its own.
        raster_.setClip(r[i].x0, r[i].y0, r[i].x1, r[i].y1);
        raster_.fill({float(r[i].x0), float(r[i].y0), float(r[i].x1 - r[i].x0), float(r[i].y1 - r[i].y0)},
                     {std::uint8_t(Picture::red(c[i])), std::uint8_t(Picture::green(c[i])), std::uint8_t(Picture::blue(c[i])), 255});
    }
}

// Searches from the topmost operation down for one that hides everything beneath it across the
// whole rectangle, so painting can start there. 0 means either that none was found or that it is
// the very first operation; the caller lays the background in both cases, which in the second is
// merely redundant.
std::uint32_t Painter::firstVisible(const PixelRect& r) {
    auto contains = [&](const PixelRect& outer) {
        return outer.x0 <= r.x0 && outer.y0 <= r.y0 && outer.x1 >= r.x1 && outer.y1 >= r.y1;
    };
    for (std::size_t k = spans_.size(); k-- > 0;) {
        const Span& s = spans_[k];
        if (!contains(s.bounds)) continue;  // no operation of it covers the rectangle
        for (std::uint32_t i = s.end; i-- > s.begin;) {
            const PaintOp& op = ops_[i];
            if (contains(op.clip) && raster_.overwrites(pics_[i], op.src, op.dst, op.mod, r.x0, r.y0, r.x1, r.y1))
                return i;
        }
    }
    return 0;
}

const std::vector<PixelRect>& Painter::paint(Node& root, std::uint32_t* target, int stride) {
    record(root);
    raster_.dropExpired();
    opsPainted_ = 0;
    const PixelRect out{0, 0, outW_, outH_};
    // With nowhere to paint, the previous lists and valid_ stay as they were, so the next real
    // paint still compares with what was last shown.
    if (!target || outW_ <= 0 || outH_ <= 0) {
        damage_.clear();
        return damage_;
    }
    // Must come before setTarget(), because sampling points the raster at its own single pixel.
    const BandColours bands = sampleBands();
    raster_.setTarget(target, outW_, outH_, stride);
    // Painting only the damage relies on the target still holding the previous frame, so another
    // buffer or stride, or a new clear colour, calls for a full repaint.
    bool full = !valid_ || !damageTracking || target != target_ || stride != targetStride_ || !(clearColor == paintedClear_);
    if (!full) {
        computeDamage();
        mergeDamage();
        long long area = 0;
        for (const PixelRect& r : damage_) area += r.area();
        // Beyond this share of the output, one pass over everything replaces the separate
        // rectangles.
        if (double(area) > kFullShare * double(out.area())) full = true;
    }
    const soft::Rgba8 bg = rgba(Color{clearColor.r, clearColor.g, clearColor.b, 1.f});
    // Samples are worth keeping for what moves over a still scene.
    raster_.keepSamples = !full;
    if (full) {
        raster_.clear(bg);
        for (std::size_t i = 0; i < ops_.size(); ++i) execute(i, out);
        paintBands(bands);
        damage_.assign(1, out);
    } else {
        for (const PixelRect& r : damage_) {
            const std::uint32_t from = firstVisible(r);
            // The background is needed only when no later operation is known to cover the whole
            // rectangle.
            if (from == 0) {
                raster_.setClip(r.x0, r.y0, r.x1, r.y1);
                raster_.fill({float(r.x0), float(r.y0), float(r.x1 - r.x0), float(r.y1 - r.y0)}, bg);
            }
            for (const Span& s : spans_) {
                if (s.end <= from || intersect(s.bounds, r).empty()) continue;
                // Spans follow the draw order; the one that contains the covering operation is
                // entered at that operation rather than at its start.
                for (std::uint32_t i = std::max(s.begin, from); i < s.end; ++i) execute(i, r);
            }
        }
        // Operations never reach into the bands, so they change only with their colours.
        if (!(bands == paintedBands_)) {
            paintBands(bands);
            // Added only after the repaint loop: these rectangles are for the caller, and inside
            // the loop they would be filled with the clear colour.
            for (const PixelRect& r : bandRects())
                if (!r.empty()) damage_.push_back(r);
        }
    }
    lastFull_ = full;
    valid_ = true;
    target_ = target;
    targetStride_ = stride;
    paintedClear_ = clearColor;
    paintedBands_ = bands;
    // What was painted is what the next frame compares with; the pictures
    // themselves are not kept alive by it.
    std::swap(ops_, prevOps_);
    std::swap(spans_, prevSpans_);
    ops_.clear();
    spans_.clear();
    pics_.clear();
    return damage_;
}

}  // namespace eng
