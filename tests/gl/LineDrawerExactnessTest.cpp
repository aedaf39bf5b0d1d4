// The line drawer and the blender's per-line form against a straightforward per-pixel drawer:
// every byte must be identical for any line, colour and background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gl/AdditiveColorBlender.h"
#include "gl/Buffer2D.h"
#include "gl/Color.h"
#include "gl/LineDrawer_Nelson.h"
#include "gl/LineTables.h"

namespace {

using Blender = gl::AdditiveColorBlender<gl::Pixel4, double>;
using Drawer = gl::LineDrawer_Nelson<double, gl::Pixel4, Blender, 513, 128>;

// The drawer with the blender's double arithmetic on every step (the form that the byte
// increments fall back to), where the build has it.
struct NarrowBlender {
#ifdef QUORVEL_GL_BLEND_SSE2
  struct Prepared : gl::AdditiveDoubleBlend {
    using gl::AdditiveDoubleBlend::AdditiveDoubleBlend;
    void BlendAdjacent3(gl::Pixel4* p, double w0, double w1, double w2) const {
      BlendInPlace(p, w0);
      BlendInPlace(p + 1, w1);
      BlendInPlace(p + 2, w2);
    }
    void BlendStrided3(gl::Pixel4* p, std::ptrdiff_t step, double w0, double w1, double w2) const {
      BlendInPlace(p, w0);
      BlendInPlace(Blender::At(p, step), w1);
      BlendInPlace(Blender::At(p, 2 * step), w2);
    }
  };
#else
  using Prepared = Blender::Prepared;
#endif
  static gl::Pixel4 Blend(const gl::Pixel4& src, const gl::Pixel4& dst, double weight) {
    return Blender::Blend(src, dst, weight);
  }
};
using NarrowDrawer = gl::LineDrawer_Nelson<double, gl::Pixel4, NarrowBlender, 513, 128>;

// The drawing loop written plainly: element addresses and Blend per pixel, end weights looked up
// on every step.
void ReferenceDrawLine(gl::Buffer2D<gl::Pixel4>& target, const gl::Pixel4& colour, double x0, double y0,
                       double x1, double y1) {
  const auto usable = [](double v) { return std::fabs(v) < 1073741824.0; };
  if (!usable(x0) || !usable(y0) || !usable(x1) || !usable(y1)) return;
  const double adx = std::fabs(x1 - x0), ady = std::fabs(y1 - y0);
  if (adx + ady == 0) return;
  const bool yMajor = !(adx > ady);
  double a0 = yMajor ? y0 : x0, b0 = yMajor ? x0 : y0, a1 = yMajor ? y1 : x1, b1 = yMajor ? x1 : y1;
  const double span = yMajor ? ady : adx;
  if (a0 > a1) {
    std::swap(a0, a1);
    std::swap(b0, b1);
  }
  const auto frac = [](double v) { return v - std::trunc(v); };
  const double* slope = gl::SlopeTable();
  const double* filter = gl::FilterTable();
  const double s = (b1 - b0) / span;
  int32_t slopeIndex = static_cast<int32_t>(512.0 * std::fabs(s));
  if (slopeIndex > 512) slopeIndex = 512;
  const double w = colour.a.ToReal() * slope[slopeIndex];
  const double fa0 = frac(a0), fa1 = frac(a1);
  double b = b0 - fa0 * s + 0.5;
  const double e0 = fa0 / 2, e1 = fa1 / 2;
  const double ends[3][3] = {{0, e1 - e0, 0.5 - e0}, {e1 - e0, e1 - e0 + 0.5, 1 - e0}, {e1, e1 + 0.5, 1}};
  const int32_t first = static_cast<int32_t>(a0);
  const int32_t n = static_cast<int32_t>(a1 + 1) - first;
  int32_t cross = static_cast<int32_t>(b);
  for (int32_t i = 0; i <= n; ++i) {
    const int32_t d = n - i;
    const double cw = ends[i < 2 ? i : 2][d < 2 ? d : 2] * w;
    const int32_t k = 80 + static_cast<int32_t>(32.0 * frac(b));
    for (int j = 0; j < 3; ++j) {
      gl::Pixel4* p =
          yMajor ? target.Element(cross - 1 + j, first + i) : target.Element(first + i, cross - 1 + j);
      *p = Blender::Blend(colour, *p, filter[k - 32 * j] * cw);
    }
    b = b + s;
    cross = static_cast<int32_t>(b);
  }
}

std::vector<double> TellingWeights() {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double denormal = std::numeric_limits<double>::denorm_min();
  std::vector<double> weights = {0.0,
                                 -0.0,
                                 1.0,
                                 0.5,
                                 1.5,
                                 -0.25,
                                 1e-300,
                                 -1e-300,
                                 denormal,
                                 -denormal,
                                 2.0,
                                 1.0 / 255,
                                 std::numeric_limits<double>::quiet_NaN()};
  // Weights just beside the points where a product lands on a whole byte.
  for (int v = 1; v < 256; v += 17) {
    const double exact = v / 230.0;
    weights.push_back(std::nextafter(exact, 0.0));
    weights.push_back(exact);
    weights.push_back(std::nextafter(exact, 2.0));
  }
  for (int i = 0; i < 40; ++i) weights.push_back(unit(random) * 1.2 - 0.1);
  return weights;
}

gl::Pixel4 SourceColour(int src) {
  return gl::Pixel4::FromBytes(static_cast<uint8_t>(src), static_cast<uint8_t>(255 - src),
                               static_cast<uint8_t>(src * 7), static_cast<uint8_t>(src));
}
gl::Pixel4 Destination(int dst) {
  return gl::Pixel4::FromBytes(static_cast<uint8_t>(dst), static_cast<uint8_t>(dst * 5 + 3),
                               static_cast<uint8_t>(~dst), static_cast<uint8_t>(dst));
}

// Every source byte against every destination byte through the per-line form, one pixel alone,
// three side by side and three a row apart (the same weights for every destination, so the kept
// increments are reused). Returns the first mismatch as text, or "".
template <typename Prepared>
[[gnu::always_inline]] inline std::string CompareAllBytes(double weight) {
  for (int src = 0; src < 256; ++src) {
    const gl::Pixel4 colour = SourceColour(src);
    const Prepared prepared(colour);
    for (int dst = 0; dst < 256; ++dst) {
      const gl::Pixel4 expected = Blender::Blend(colour, Destination(dst), weight);
      gl::Pixel4 one = Destination(dst);
      prepared.BlendInPlace(&one, weight);
      gl::Pixel4 three[3] = {Destination(dst ^ 1), Destination(dst), Destination(dst ^ 2)};
      prepared.BlendAdjacent3(three, weight * 0.5, weight, weight * 0.25);
      gl::Pixel4 column[5] = {Destination(dst ^ 1), {}, Destination(dst), {}, Destination(dst ^ 2)};
      gl::Pixel4 once[3] = {Destination(dst ^ 1), Destination(dst), Destination(dst ^ 2)};
      if constexpr (requires { prepared.BlendAdjacent3Once(once, 0.0, 0.0, 0.0); }) {
        prepared.BlendAdjacent3Once(once, weight * 0.5, weight, weight * 0.25);
      } else {
        std::copy(three, three + 3, once);
      }
      if (!(once[0] == three[0]) || !(once[1] == three[1]) || !(once[2] == three[2])) {
        return "once: src " + std::to_string(src) + " dst " + std::to_string(dst);
      }
      // The middle steps' form: the increments of a prepared triple, else the double form.
      gl::Pixel4 middle[3] = {Destination(dst ^ 1), Destination(dst), Destination(dst ^ 2)};
      if constexpr (requires { prepared.Prepare3(0.0, 0.0, 0.0); }) {
        if (prepared.Prepare3(weight * 0.5, weight, weight * 0.25)) {
          prepared.Apply3(middle);
        } else {
          prepared.BlendAdjacent3Once(middle, weight * 0.5, weight, weight * 0.25);
        }
      } else {
        std::copy(three, three + 3, middle);
      }
      if (!(middle[0] == three[0]) || !(middle[1] == three[1]) || !(middle[2] == three[2])) {
        return "middle: src " + std::to_string(src) + " dst " + std::to_string(dst);
      }
      if constexpr (requires { prepared.BlendStrided3(column, 8, 0.0, 0.0, 0.0); }) {
        prepared.BlendStrided3(column, 8, weight * 0.5, weight, weight * 0.25);
      } else {
        column[0] = three[0], column[2] = three[1], column[4] = three[2];
      }
      if (!(one == expected) || !(three[1] == expected) || !(column[2] == expected) ||
          !(column[0] == three[0]) || !(column[4] == three[2]) ||
          !(three[0] == Blender::Blend(colour, Destination(dst ^ 1), weight * 0.5)) ||
          !(three[2] == Blender::Blend(colour, Destination(dst ^ 2), weight * 0.25))) {
        return "src " + std::to_string(src) + " dst " + std::to_string(dst);
      }
    }
  }
  return "";
}

TEST(LineDrawerExactness, PreparedBlendMatchesBlendForEveryByte) {
  for (const double weight : TellingWeights()) {
    ASSERT_EQ(CompareAllBytes<Blender::Prepared>(weight), "") << "weight " << weight;
    ASSERT_EQ(CompareAllBytes<NarrowBlender::Prepared>(weight), "") << "double form, weight " << weight;
  }
}

#ifdef QUORVEL_GL_BLEND_AVX512
[[QUORVEL_GL_AVX512_TARGET, gnu::flatten]] std::string CompareAllBytesAvx512(double weight) {
  return CompareAllBytes<gl::AdditiveBlendAvx512>(weight);
}

// The end steps' AVX-512 form (the drawer's y-major walk takes it where the processor has it).
TEST(LineDrawerExactness, Avx512BlendMatchesBlendForEveryByte) {
  if (!gl::AdditiveBlendAvx512::Available()) GTEST_SKIP() << "no AVX-512 on this processor";
  for (const double weight : TellingWeights()) {
    ASSERT_EQ(CompareAllBytesAvx512(weight), "") << "weight " << weight;
  }
}
#endif

TEST(LineDrawerExactness, RandomLinesMatchThePlainLoop) {
  gl::InitSlopeTable();
  gl::InitFilterTable(0.75);
  constexpr int32_t kSize = 96;
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> coordinate(2.0, kSize - 4.0);
  std::uniform_real_distribution<double> shortStep(-4.0, 4.0);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<gl::Pixel4> ours(std::size_t{kSize} * kSize), narrow(ours.size()), reference(ours.size());
  for (auto& p : ours) {
    p = gl::Pixel4::FromBytes(static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)),
                              static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)));
  }
  reference = ours;
  narrow = ours;
  // Bottom-up storage as well: the drawer must follow a negative pitch.
  for (const bool bottomUp : {false, true}) {
    const int32_t pitch = bottomUp ? -kSize * 4 : kSize * 4;
    void* row0 = bottomUp ? static_cast<void*>(&ours[std::size_t{kSize - 1} * kSize])
                          : static_cast<void*>(ours.data());
    void* refRow0 = bottomUp ? static_cast<void*>(&reference[std::size_t{kSize - 1} * kSize])
                             : static_cast<void*>(reference.data());
    void* narrowRow0 = bottomUp ? static_cast<void*>(&narrow[std::size_t{kSize - 1} * kSize])
                                : static_cast<void*>(narrow.data());
    gl::Buffer2D<gl::Pixel4> oursBuffer(kSize, kSize, pitch, row0),
        referenceBuffer(kSize, kSize, pitch, refRow0);
    gl::Buffer2D<gl::Pixel4> narrowBuffer(kSize, kSize, pitch, narrowRow0);
    Drawer drawer(&oursBuffer);
    NarrowDrawer narrowDrawer(&narrowBuffer);
    for (int line = 0; line < 4000; ++line) {
      const gl::Pixel4 colour =
          gl::Pixel4::FromBytes(static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)),
                                static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)));
      double x0 = coordinate(random), y0 = coordinate(random), x1, y1;
      switch (line % 4) {
        case 0:  // long lines
          x1 = coordinate(random), y1 = coordinate(random);
          break;
        case 1:  // short lines: one to four steps, where the end weights overlap
          x1 = std::clamp(x0 + shortStep(random), 2.0, kSize - 4.0),
          y1 = std::clamp(y0 + shortStep(random), 2.0, kSize - 4.0);
          break;
        case 2:  // whole and half coordinates
          x0 = std::floor(x0 * 2) / 2, y0 = std::floor(y0 * 2) / 2;
          x1 = std::floor(coordinate(random)), y1 = std::floor(coordinate(random));
          break;
        default:  // axis-parallel and diagonal
          x1 = line % 8 == 3 ? x0 : coordinate(random);
          y1 = line % 8 == 3 ? coordinate(random) : std::clamp(y0 + (x1 - x0), 2.0, kSize - 4.0);
          break;
      }
      drawer.DrawLine(colour, x0, y0, x1, y1);
      narrowDrawer.DrawLine(colour, x0, y0, x1, y1);
      ReferenceDrawLine(referenceBuffer, colour, x0, y0, x1, y1);
      if (ours != reference || narrow != reference) {
        FAIL() << "line " << line << (bottomUp ? " bottom-up" : "") << ": " << x0 << "," << y0 << " - " << x1
               << "," << y1;
      }
    }
  }
}

// One drawer keeps the middle steps' increments from line to line: lines of a few colours and
// all slopes (so that kept values are met again and slots are shared), with the filter table
// refilled halfway through, against the plain loop after every line.
TEST(LineDrawerExactness, KeptIncrementsFollowTheColourWeightAndTables) {
  gl::InitSlopeTable();
  gl::InitFilterTable(0.75);
  constexpr int32_t kSize = 160;
  std::mt19937_64 random(23);
  std::uniform_real_distribution<double> coordinate(2.0, kSize - 4.0);
  std::uniform_int_distribution<int> pick(0, 2);
  const gl::Pixel4 colours[3] = {gl::Pixel4::FromBytes(230, 230, 230, 255),
                                 gl::Pixel4::FromBytes(10, 200, 90, 255),
                                 gl::Pixel4::FromBytes(10, 200, 90, 128)};
  std::vector<gl::Pixel4> ours(std::size_t{kSize} * kSize, gl::Pixel4::FromBytes(0, 0, 0, 255)),
      reference(ours);
  gl::Buffer2D<gl::Pixel4> oursBuffer(kSize, kSize, kSize * 4, static_cast<void*>(ours.data())),
      referenceBuffer(kSize, kSize, kSize * 4, static_cast<void*>(reference.data()));
  Drawer drawer(&oursBuffer);
  for (int line = 0; line < 3000; ++line) {
    if (line == 1500) gl::InitFilterTable(0.3);
    const gl::Pixel4 colour = colours[pick(random)];
    const double x0 = coordinate(random), y0 = coordinate(random), y1 = coordinate(random);
    // Every few lines the same slope again, at another place.
    const double x1 = line % 3 == 0 ? x0 + (y1 - y0) * (line % 70) / 512.0 : coordinate(random);
    if (x1 < 2.0 || x1 > kSize - 4.0) continue;
    drawer.DrawLine(colour, x0, y0, x1, y1);
    ReferenceDrawLine(referenceBuffer, colour, x0, y0, x1, y1);
    if (ours != reference) {
      gl::InitFilterTable(0.75);
      FAIL() << "line " << line << ": " << x0 << "," << y0 << " - " << x1 << "," << y1;
    }
    // Saturated pixels hide later blends: start again from black now and then.
    if (line % 200 == 199) {
      std::fill(ours.begin(), ours.end(), gl::Pixel4::FromBytes(0, 0, 0, 255));
      reference = ours;
    }
  }
  gl::InitFilterTable(0.75);
}

// An image drawn band by band (each band through its own drawer limited to its rows, every line
// in the same order) holds the same bytes as one drawing of all rows: bands from one row to the
// whole image, lines of every kind crossing their edges, on either pitch sign.
TEST(LineDrawerExactness, BandsDrawWhatOneDrawingDraws) {
  gl::InitSlopeTable();
  gl::InitFilterTable(0.75);
  constexpr int32_t kSize = 96;
  struct Line {
    gl::Pixel4 colour;
    double x0, y0, x1, y1;
  };
  std::mt19937_64 random(31);
  std::uniform_real_distribution<double> coordinate(2.0, kSize - 4.0);
  std::uniform_real_distribution<double> shortStep(-4.0, 4.0);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<Line> lines;
  for (int i = 0; i < 1200; ++i) {
    const gl::Pixel4 colour = i % 2 == 0 ? gl::Pixel4::FromBytes(230, 230, 230, 255)
                                         : gl::Pixel4::FromBytes(static_cast<uint8_t>(byte(random)), 40, 200,
                                                                 static_cast<uint8_t>(byte(random)));
    const double x0 = coordinate(random), y0 = coordinate(random);
    switch (i % 5) {
      case 0:  // long, any slope
        lines.push_back({colour, x0, y0, coordinate(random), coordinate(random)});
        break;
      case 1:  // short
        lines.push_back({colour, x0, y0, std::clamp(x0 + shortStep(random), 2.0, kSize - 4.0),
                         std::clamp(y0 + shortStep(random), 2.0, kSize - 4.0)});
        break;
      case 2:  // flat: x-major, a few rows
        lines.push_back({colour, 2.0, y0, kSize - 4.0, std::clamp(y0 + shortStep(random), 2.0, kSize - 4.0)});
        break;
      case 3:  // steep: y-major, nearly vertical
        lines.push_back(
            {colour, x0, 2.0, std::clamp(x0 + shortStep(random) / 8, 2.0, kSize - 4.0), kSize - 4.0});
        break;
      default:  // whole and half coordinates, axis-parallel
        lines.push_back(
            {colour, std::floor(x0), std::floor(y0 * 2) / 2, std::floor(x0), std::floor(coordinate(random))});
        break;
    }
  }
  std::vector<gl::Pixel4> background(std::size_t{kSize} * kSize);
  for (auto& p : background) {
    p = gl::Pixel4::FromBytes(static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)),
                              static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random) / 4));
  }
  // Every band's row edges, from 0 to kSize; a band beyond the image and an empty one as well.
  const std::vector<std::vector<int32_t>> splits = {{0, kSize},
                                                    {0, 48, kSize},
                                                    {0, 1, 37, 38, 38, 61, kSize, kSize + 5},
                                                    {-3, 10, 20, 30, 50, 70, 90, kSize}};
  for (const bool bottomUp : {false, true}) {
    const auto buffer = [&](std::vector<gl::Pixel4>& pixels) {
      return gl::Buffer2D<gl::Pixel4>(
          kSize, kSize, bottomUp ? -kSize * 4 : kSize * 4,
          static_cast<void*>(bottomUp ? &pixels[std::size_t{kSize - 1} * kSize] : pixels.data()));
    };
    std::vector<gl::Pixel4> whole = background;
    gl::Buffer2D<gl::Pixel4> wholeBuffer = buffer(whole);
    Drawer wholeDrawer(&wholeBuffer);
    for (const Line& l : lines) wholeDrawer.DrawLine(l.colour, l.x0, l.y0, l.x1, l.y1);
    std::vector<std::vector<int32_t>> allSplits = splits;
    allSplits.emplace_back();
    for (int32_t row = 0; row <= kSize; ++row) allSplits.back().push_back(row);  // a band per row
    for (const auto& edges : allSplits) {
      std::vector<gl::Pixel4> banded = background;
      gl::Buffer2D<gl::Pixel4> bandedBuffer = buffer(banded);
      for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
        Drawer drawer(&bandedBuffer);
        drawer.SetRows(edges[band], edges[band + 1]);
        for (const Line& l : lines) drawer.DrawLine(l.colour, l.x0, l.y0, l.x1, l.y1);
      }
      ASSERT_TRUE(banded == whole) << edges.size() - 1 << " bands" << (bottomUp ? ", bottom-up" : "");
    }
  }
}

}  // namespace
