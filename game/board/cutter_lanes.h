#pragma once
// Four floats side by side, for the cutter's per-pixel work on four
// neighbouring pixels at once (SSE2 on the desktop, wasm SIMD in the
// browser, plain code elsewhere). Every operation is the lane-wise IEEE
// operation of the scalar code it stands for, so a pixel comes out the same
// whichever way it is worked out. Selections take the place of branches:
// `when(c, a, b)` is a where c holds, else b.
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace j36::lanes {

using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

inline F4 all(float v) { return F4{v, v, v, v}; }
/// x, x + 1, x + 2, x + 3.
inline F4 ramp(float x) { return F4{x, x + 1.f, x + 2.f, x + 3.f}; }

/// c is a comparison's result: every lane all ones or all zeros.
inline I4 when(I4 c, I4 a, I4 b) { return (a & c) | (b & ~c); }
inline F4 when(I4 c, F4 a, F4 b) { return F4(when(c, I4(a), I4(b))); }

/// std::clamp(v, lo, hi), ties and signed zeros included.
inline F4 clamp(F4 v, F4 lo, F4 hi) { return when(v < lo, lo, when(hi < v, hi, v)); }
/// std::max(a, b) and std::min(a, b): a on ties.
inline F4 max(F4 a, F4 b) { return when(a < b, b, a); }
inline F4 min(F4 a, F4 b) { return when(b < a, b, a); }
inline I4 clamp(I4 v, I4 lo, I4 hi) { return when(v < lo, lo, when(hi < v, hi, v)); }

inline F4 abs(F4 v) {
    return F4(I4(v) & 0x7fffffff);  // vector casts keep the bits
}

inline F4 sqrt(F4 v) {
#if defined(__SSE2__)
    return F4(_mm_sqrt_ps(__m128(v)));
#elif defined(__wasm_simd128__)
    return F4(wasm_f32x4_sqrt(v128_t(v)));
#else
    return F4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

/// int(v) for each lane (towards zero).
inline I4 truncated(F4 v) { return __builtin_convertvector(v, I4); }
inline F4 floats(I4 v) { return __builtin_convertvector(v, F4); }

}  // namespace j36::lanes
