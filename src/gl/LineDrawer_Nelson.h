#pragma once
// Anti-aliased line drawer: each step along the main axis adds the colour to the three pixels
// nearest the line, weighted by a Gaussian of their distance (filter table), by the slope
// correction sqrt(1 + slope^2) (slope table) and by partial weights at both ends.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "gl/AdditiveColorBlender.h"
#include "gl/Buffer2D.h"
#include "gl/ILineDrawer.h"
#include "gl/LineTables.h"

namespace gl {

template <typename Coord, typename Color, typename Blender, int SlopeEntries, int FilterEntries>
class LineDrawer_Nelson : public IBufferLineDrawer<Coord, Color> {
  static_assert(SlopeEntries == kSlopeTableSize && FilterEntries == kFilterTableSize,
                "the drawer uses the shared tables");

 public:
  explicit LineDrawer_Nelson(Buffer2D<Color>* target)
      : target(target), slopeTable(SlopeTable()), filterTable(FilterTable()) {}

  // Makes t the target; a null t keeps the current target.
  void SetTarget(Buffer2D<Color>* t) override {
    if (t != nullptr) target = t;
  }

  // Adds the segment to the target without clipping: an x-major line touches columns
  // floor(min x) .. floor(max x + 1) (computed in double, so just below a power of two the last
  // column can be one further than floor(max x) + 1) and rows floor(min y) - 2 .. floor(max y) + 3 (y-major
  // lines the same with the axes exchanged). Zero-length segments, a missing target and coordinates that are
  // not finite or beyond +-2^30 (which no int32-sized target can hold) draw nothing.
  void DrawLine(const Color& colour, Coord x0, Coord y0, Coord x1, Coord y1) override {
#ifdef QUORVEL_GL_BLEND_AVX512
    if constexpr (kWide) {
      if (AdditiveBlendAvx512::Available()) {
        DrawLineAvx512(colour, x0, y0, x1, y1);
        return;
      }
    }
#endif
    Draw<false>(colour, x0, y0, x1, y1);
  }

  // Limits the drawing to the target's rows begin .. end - 1, a band of an image that several
  // threads draw side by side, each through its own drawer and every line in the same order:
  // the pixels of the band get exactly the blends that a drawing of every row gives them, and
  // no other pixel is read or written. begin >= end: no row.
  void SetRows(int32_t begin, int32_t end) {
    rowBegin_ = begin;
    rowEnd_ = end;
  }

  Buffer2D<Color>* target;
  const double* slopeTable;
  const double* filterTable;

 private:
  // Wide: the line compiled for AVX-512, whose blender takes a y-major line's end steps four
  // lanes wider (where the blender is this one and the processor has it).
#ifdef QUORVEL_GL_BLEND_AVX512
  static constexpr bool kWide = std::is_same_v<Blender, AdditiveColorBlender<Pixel4, double>>;
#endif

  template <bool Wide>
  [[gnu::always_inline]] inline void Draw(const Color& colour, Coord x0, Coord y0, Coord x1, Coord y1) {
    if (target == nullptr || !Usable(x0) || !Usable(y0) || !Usable(x1) || !Usable(y1)) return;
    const Coord adx = std::fabs(x1 - x0);
    const Coord ady = std::fabs(y1 - y0);
    if (adx + ady == 0) return;
    // The rows of the footprint, as the walk takes them: inside the band, the usual walk;
    // across one of its edges, the walk that blends only the band's pixels; else nothing.
    const bool xMajor = adx > ady;
    const Coord lowY = y0 < y1 ? y0 : y1, highY = y0 < y1 ? y1 : y0;
    const int32_t lowRow = xMajor ? static_cast<int32_t>(std::floor(lowY)) - 2 : static_cast<int32_t>(lowY);
    const int32_t highRow =
        xMajor ? static_cast<int32_t>(std::floor(highY)) + 3 : static_cast<int32_t>(highY + 1);
    if (highRow < rowBegin_ || lowRow >= rowEnd_) return;
    const bool partly = lowRow < rowBegin_ || highRow >= rowEnd_;
    const Coord strength = colour.a.ToReal();
    if (xMajor) {
      Run<false, Wide>(colour, strength, x0, y0, x1, y1, adx, partly);
    } else {
      Run<true, Wide>(colour, strength, y0, x0, y1, x1, ady, partly);
    }
  }

  int32_t rowBegin_ = INT32_MIN, rowEnd_ = INT32_MAX;
#ifdef QUORVEL_GL_BLEND_SSE2
  AdditiveMiddleCache middle_;  // the middle steps' increments, kept from line to line
#endif

  static bool Usable(Coord v) {
    return std::fabs(v) < Coord(1073741824.0);
  }
  static Coord Frac(Coord v) {
    return v - std::trunc(v);
  }

  // Walks the main axis a from a0 to a1; b is the cross axis. YMajor: a is y, pixels lie in rows.
  // partly: the footprint crosses an edge of the band.
  template <bool YMajor, bool Wide>
  [[gnu::always_inline]] inline void Run(const Color& colour, Coord strength, Coord a0, Coord b0, Coord a1,
                                         Coord b1, Coord span, bool partly) {
    if (a0 > a1) {
      std::swap(a0, a1);
      std::swap(b0, b1);
    }
    const Coord s = (b1 - b0) / span;
    int32_t slopeIndex = static_cast<int32_t>(Coord(512) * std::fabs(s));
    if (slopeIndex > SlopeEntries - 1) slopeIndex = SlopeEntries - 1;
    const Coord w = strength * slopeTable[slopeIndex];
    const Coord fa0 = Frac(a0);
    const Coord fa1 = Frac(a1);
    Coord b = b0 - fa0 * s + Coord(0.5);
    const Coord e0 = fa0 / 2;
    const Coord e1 = fa1 / 2;
    const Coord ends[3][3] = {
        {0, e1 - e0, Coord(0.5) - e0},
        {e1 - e0, e1 - e0 + Coord(0.5), 1 - e0},
        {e1, e1 + Coord(0.5), 1},
    };
    const int32_t first = static_cast<int32_t>(a0);
    const int32_t n = static_cast<int32_t>(a1 + 1) - first;

    // The target's fields are read once: the pixel stores could alias them for the compiler.
    // Step i touches the three pixels at cross - 1 .. cross + 1 of main position first + i: in
    // one row for a y-major line (next to each other), in one column for an x-major line (a
    // pitch apart).
    const std::ptrdiff_t pitch = target->pitch;
    const Walk walk{target->data,
                    YMajor ? pitch : std::ptrdiff_t{sizeof(Color)},
                    YMajor ? std::ptrdiff_t{sizeof(Color)} : pitch,
                    filterTable,
                    first,
                    n,
                    static_cast<uint32_t>(slopeIndex),
                    s,
                    w,
                    b,
                    ends};
    if (partly) {
      WalkBand<YMajor>(colour, walk);
      return;
    }
#ifdef QUORVEL_GL_BLEND_AVX512
    if constexpr (YMajor && Wide) {
      WalkSteps<true, AdditiveBlendAvx512>(colour, walk, &middle_);
      return;
    }
#endif
#ifdef QUORVEL_GL_BLEND_SSE2
    WalkSteps<YMajor, typename Blender::Prepared>(colour, walk, &middle_);
#else
    WalkSteps<YMajor, typename Blender::Prepared, void>(colour, walk, nullptr);
#endif
  }

  struct Walk {
    uint8_t* data;
    std::ptrdiff_t mainStep, crossStep;
    const double* filter;
    int32_t first, n;
    uint32_t slopeIndex;
    Coord s, w, b;
    const Coord (&ends)[3][3];
  };

  // The walk of a line that crosses an edge of the band: every step as the usual walk takes it
  // (the same cross position, filter entry and end weights). A y-major line's steps are rows:
  // those of the band blend their three pixels, the others only move b on. An x-major line's
  // pixels are blended one by one where their row lies in the band.
  template <bool YMajor>
  void WalkBand(const Color& colour, const Walk& walk) const {
    const typename Blender::Prepared blend(colour);
    Coord b = walk.b;
    int32_t from = 0, to = walk.n;
    if constexpr (YMajor) {
      from = static_cast<int32_t>(std::max<int64_t>(0, int64_t{rowBegin_} - walk.first));
      to = static_cast<int32_t>(std::min<int64_t>(walk.n, int64_t{rowEnd_} - 1 - walk.first));
    }
    for (int32_t i = 0; i < from; ++i) b = b + walk.s;
    for (int32_t i = from; i <= to; ++i) {
      const int32_t d = walk.n - i;
      const Coord cw = walk.ends[i < 2 ? i : 2][d < 2 ? d : 2] * walk.w;
      const int32_t cross = static_cast<int32_t>(b);
      const int32_t k = 80 + static_cast<int32_t>(Coord(32) * (b - static_cast<Coord>(cross)));
      const Coord w0 = walk.filter[k] * cw, w1 = walk.filter[k - 32] * cw, w2 = walk.filter[k - 64] * cw;
      uint8_t* const p0 = walk.data + static_cast<std::ptrdiff_t>(walk.first + i) * walk.mainStep +
                          static_cast<std::ptrdiff_t>(cross - 1) * walk.crossStep;
      if constexpr (YMajor) {
        blend.BlendAdjacent3(reinterpret_cast<Color*>(p0), w0, w1, w2);
      } else {
        const Coord weights[3] = {w0, w1, w2};
        for (int32_t j = 0; j < 3; ++j) {
          const int32_t row = cross - 1 + j;
          if (row >= rowBegin_ && row < rowEnd_) {
            blend.BlendInPlace(reinterpret_cast<Color*>(p0 + j * walk.crossStep), weights[j]);
          }
        }
      }
      b = b + walk.s;
    }
  }

  // cache: where a blender keeps the middle steps' increments from line to line (null: none).
  template <bool YMajor, typename Prepared, typename Cache = void>
  [[gnu::always_inline]] static inline void WalkSteps(const Color& colour, const Walk& walk, Cache* cache) {
    const Prepared blend(colour);
    uint8_t* const data = walk.data;
    const std::ptrdiff_t mainStep = walk.mainStep, crossStep = walk.crossStep;
    const double* const filter = walk.filter;
    const int32_t first = walk.first, n = walk.n;
    const Coord s = walk.s, w = walk.w;
    Coord b = walk.b;
    // once: a step whose weights the line does not repeat (its ends), which a blender may treat
    // apart from the repeating middle steps.
    const auto step = [&](int32_t i, Coord cw, auto once) {
      constexpr bool kOnce = decltype(once)::value && requires {
        blend.BlendAdjacent3Once(nullptr, 0, 0, 0);
      };
      const int32_t cross = static_cast<int32_t>(b);
      // b - trunc(b), with trunc(b) taken from the integer already needed for the row.
      const int32_t k = 80 + static_cast<int32_t>(Coord(32) * (b - static_cast<Coord>(cross)));
      uint8_t* const p1 = data + (static_cast<std::ptrdiff_t>(first) + i) * mainStep +
                          static_cast<std::ptrdiff_t>(cross) * crossStep;
      Color* const p0 = reinterpret_cast<Color*>(p1 - crossStep);
      const Coord w0 = filter[k] * cw, w1 = filter[k - 32] * cw, w2 = filter[k - 64] * cw;
      if constexpr (YMajor && kOnce) {
        blend.BlendAdjacent3Once(p0, w0, w1, w2);
      } else if constexpr (YMajor) {
        blend.BlendAdjacent3(p0, w0, w1, w2);
      } else if constexpr (kOnce) {
        blend.BlendStrided3Once(p0, crossStep, w0, w1, w2);
      } else {
        blend.BlendStrided3(p0, crossStep, w0, w1, w2);
      }
      b = b + s;
    };
    // End weights: ends[min(i, 2)][min(n - i, 2)]; every step with two or more on either side
    // uses ends[2][2] = 1, so 1 * w = w there.
    const Coord(&ends)[3][3] = walk.ends;
    if (n <= 3) {
      for (int32_t i = 0; i <= n; ++i) {
        const int32_t d = n - i;
        step(i, ends[i < 2 ? i : 2][d < 2 ? d : 2] * w, std::true_type{});
      }
      return;
    }
    step(0, ends[0][2] * w, std::true_type{});
    step(1, ends[1][2] * w, std::true_type{});
    if constexpr (requires { blend.MiddleIncrements(*cache, walk.slopeIndex, w, filter, n - 3); }) {
      // The increments of every filter entry for this weight at once, kept from line to line:
      // a middle step is then a look-up and a saturating add.
      if (const auto* increments = blend.MiddleIncrements(*cache, walk.slopeIndex, w, filter, n - 3)) {
        for (int32_t i = 2; i <= n - 2; ++i) {
          const int32_t cross = static_cast<int32_t>(b);
          const int32_t k = static_cast<int32_t>(Coord(32) * (b - static_cast<Coord>(cross)));
          Color* const p0 =
              reinterpret_cast<Color*>(data + (static_cast<std::ptrdiff_t>(first) + i) * mainStep +
                                       static_cast<std::ptrdiff_t>(cross - 1) * crossStep);
          if constexpr (YMajor) {
            Prepared::ApplyIncrements(p0, increments[k & 31]);  // k is 0 .. 31 for b >= 0
          } else {
            Prepared::ApplyIncrementsStrided(p0, crossStep, increments[k & 31]);
          }
          b = b + s;
        }
        step(n - 1, ends[2][1] * w, std::true_type{});
        step(n, ends[2][0] * w, std::true_type{});
        return;
      }
    }
    if constexpr (requires { blend.Prepare3(0, 0, 0); }) {
      // The middle steps repeat the weights of their filter entry k: the blender prepares each
      // triple once, when k changes.
      int32_t lastK = -1;
      bool prepared = false;
      for (int32_t i = 2; i <= n - 2; ++i) {
        const int32_t cross = static_cast<int32_t>(b);
        const int32_t k = 80 + static_cast<int32_t>(Coord(32) * (b - static_cast<Coord>(cross)));
        Color* const p0 =
            reinterpret_cast<Color*>(data + (static_cast<std::ptrdiff_t>(first) + i) * mainStep +
                                     static_cast<std::ptrdiff_t>(cross - 1) * crossStep);
        if (k != lastK) {
          prepared = blend.Prepare3(filter[k] * w, filter[k - 32] * w, filter[k - 64] * w);
          lastK = k;
        }
        if (!prepared) {
          if constexpr (YMajor) {
            blend.BlendAdjacent3Once(p0, filter[k] * w, filter[k - 32] * w, filter[k - 64] * w);
          } else {
            blend.BlendStrided3Once(p0, crossStep, filter[k] * w, filter[k - 32] * w, filter[k - 64] * w);
          }
        } else if constexpr (YMajor) {
          blend.Apply3(p0);
        } else {
          blend.ApplyStrided3(p0, crossStep);
        }
        b = b + s;
      }
    } else {
      for (int32_t i = 2; i <= n - 2; ++i) step(i, w, std::false_type{});
    }
    step(n - 1, ends[2][1] * w, std::true_type{});
    step(n, ends[2][0] * w, std::true_type{});
  }

#ifdef QUORVEL_GL_BLEND_AVX512
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  // DrawLine compiled for AVX-512 as one piece (set-up, walk and blends inlined), after
  // Available().
  [[QUORVEL_GL_AVX512_TARGET, gnu::flatten]] void DrawLineAvx512(const Color& colour, Coord x0, Coord y0,
                                                                 Coord x1, Coord y1) {
    Draw<true>(colour, x0, y0, x1, y1);
  }
#pragma GCC diagnostic pop
#endif
};

}  // namespace gl
