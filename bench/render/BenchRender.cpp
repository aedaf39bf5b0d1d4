// Speed of the renderers: 2D decoding of 4096 x 4096 sources of every colour format into a
// reused image (beside memcpy of the destination bytes, Qt's QImage::convertToFormat and pixman's
// SRC composite), the graph of 1,000,000 floats (beside QPainter's antialiased polyline), its
// exact polyline at 8 samples a column (beside QPainter; as the product draws it, in bands on
// several threads, and on one thread), 16,000,000 samples as the envelope of
// each column (beside memcpy of the values), and the
// hex grid of 65,536 bytes (beside QPainter::drawText of every cell), and the 1st and 99th
// percentiles of a 4096 x 4096 F32 image by histogram (beside std::nth_element on a copy).

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gl/ClipSegment.h"
#include "gl/ConvertToColor4.h"
#include "gl/Fill.h"
#include "gl/LineDrawer_Nelson.h"
#include "gl/LineTables.h"
#include "model/Settings.h"
#include "render/DataRange.h"
#include "render/DecodeImage.h"
#include "render/HexText.h"
#include "render/OffscreenImage.h"
#include "render/PlotGraph.h"

using namespace model;
using namespace render;

namespace {

constexpr int kSide = 4096;

// Widens each char to one UTF-16 unit, which is right for ASCII only; the callers pass digits.
ExpressionText Text(const std::string& s) {
  return ExpressionText(std::u16string(s.begin(), s.end()));
}

QGuiApplication& App() {
  // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these must
  // be static.
  static int argc = 1;
  static char name[] = "bench_render";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    // Has to be set before the constructor, which picks the platform plugin. "offscreen" lets the
    // benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  return *app;
}

struct Format {
  const char* name;
  int32_t code;
  int bytesPerPixel;  // of the source; "1" has one bit per pixel
};

// The codes must stay within 0 to 11 and be distinct, because Source uses them as the index of its
// cache.
const Format kFormats[] = {
    {"B5G6R5", 0, 2}, {"B8G8R8", 1, 3}, {"B8G8R8A8", 2, 4}, {"F32", 3, 4}, {"F64", 4, 8},  {"1", 5, 0},
    {"U8", 6, 1},     {"U16", 7, 2},    {"U32", 8, 4},      {"S8", 9, 1},  {"S16", 10, 2}, {"S32", 11, 4},
};

std::size_t SourceBytes(const Format& f) {
  // One-bit rows take 4096 / 8 = 512 bytes, 2 MiB in all; F64 takes 4096 * 4096 * 8 bytes = 128
  // MiB.
  return f.bytesPerPixel == 0 ? std::size_t(kSide / 8) * kSide : std::size_t(kSide) * kSide * f.bytesPerPixel;
}

// Source bytes of a format: random, with float and double values kept finite inside the range.
const std::vector<uint8_t>& Source(const Format& f) {
  // One vector per format code, filled on first use and then left alone, so the returned reference
  // and its data pointer stay valid for the whole run.
  static std::vector<uint8_t> cache[12];
  auto& bytes = cache[f.code];
  if (bytes.empty()) {
    bytes.resize(SourceBytes(f));
    // A fixed seed per format keeps the data the same from run to run.
    std::mt19937 rng(static_cast<unsigned>(f.code) + 1);
    if (f.code == 3) {
      for (std::size_t i = 0; i < bytes.size(); i += 4) {
        // Gives 0 to 0.999 in steps of 0.001, inside the 0 to 1 that Setting asks for. Random bits
        // would also make NaN and infinity.
        const float v = static_cast<float>(rng() % 1000) / 1000.0f;
        std::memcpy(&bytes[i], &v, 4);
      }
    } else if (f.code == 4) {
      for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const double v = static_cast<double>(rng() % 1000) / 1000.0;
        std::memcpy(&bytes[i], &v, 8);
      }
    } else {
      for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    }
  }
  return bytes;
}

DataSetting2D Setting(const Format& f) {
  DataSetting2D s;
  s.width = Text(std::to_string(kSide));
  s.height = Text(std::to_string(kSide));
  s.colorFormat = f.code;
  s.minimum = Text("0");
  // The floating formats hold values below 1. The integer formats use 0 to 255, so nearly all the
  // random U16 and U32 values lie above the maximum.
  s.maximum = Text(f.code == 3 || f.code == 4 ? "1" : "255");
  return s;
}

OffscreenImage& Target() {
  // One image for all decode benchmarks that write to an OffscreenImage, so its allocation is not
  // part of any timed loop.
  static OffscreenImage image(kSide, kSide);
  return image;
}

// threads: the conversion threads (0: as the product has them, 1: the single-threaded pass).
void DecodeOurs(benchmark::State& state, Format f, int threads) {
  const auto& src = Source(f);
  const DataSetting2D setting = Setting(f);
  OffscreenImage& image = Target();
  // This setting is not tied to the image or the call, so it outlasts this function; it is put
  // back to 0 after the loop, or the later benchmarks would inherit it.
  gl::SetConversionThreads(threads);
  for (auto _ : state) {
    if (!DecodeImage(image, src.data(), src.size(), setting)) state.SkipWithError("decode refused");
    benchmark::DoNotOptimize(image.Bits());
    benchmark::ClobberMemory();
  }
  gl::SetConversionThreads(0);
}

void DecodeMemcpy(benchmark::State& state) {
  // Filled with 1, so its pages are in place before timing starts.
  static std::vector<uint8_t> from(std::size_t(kSide) * kSide * 4, 1);
  OffscreenImage& image = Target();
  for (auto _ : state) {
    // Copies all rows as one run of 64 MiB, which relies on the image holding that many bytes from
    // Bits() on.
    std::memcpy(image.Bits(), from.data(), from.size());
    benchmark::DoNotOptimize(image.Bits());
    benchmark::ClobberMemory();
  }
}

void DecodeQt(benchmark::State& state, Format f, QImage::Format qtFormat) {
  const auto& src = Source(f);
  // Bytes per pixel of the Qt format, for the row length below. The last case stands for the
  // two-byte formats RGB16 and Grayscale16; a format of another size needs a case of its own.
  const int depth = qtFormat == QImage::Format_Grayscale8 ? 1 : qtFormat == QImage::Format_BGR888 ? 3 : 2;
  // This constructor wraps the buffer without copying it, so the bytes must outlive the image; the
  // static cache in Source holds them.
  const QImage in(src.data(), kSide, kSide, kSide * depth, qtFormat);
  for (auto _ : state) {
    // Returns a new image each time, so the time includes an allocation that DecodeOurs, with its
    // reused target, does not have.
    QImage out = in.convertToFormat(QImage::Format_RGB32);
    benchmark::DoNotOptimize(out.constBits());
  }
}

void DecodePixman(benchmark::State& state, Format f, pixman_format_code_t format) {
  const auto& src = Source(f);
  OffscreenImage& image = Target();
  // pixman takes a non-const pointer even for a source; the composite below only reads from it.
  // The stride is in bytes, for example 4096 * 3 = 12,288 for B8G8R8.
  pixman_image_t* in = pixman_image_create_bits(format, kSide, kSide,
                                                reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(src.data())),
                                                kSide * f.bytesPerPixel);
  pixman_image_t* out = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide,
                                                 reinterpret_cast<uint32_t*>(image.Bits()), image.Pitch());
  for (auto _ : state) {
    // SRC replaces the destination without blending, and the null argument means no mask, so this
    // is a plain format conversion.
    pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, 0, 0, 0, 0, 0, 0, kSide, kSide);
    benchmark::ClobberMemory();
  }
  // Frees only pixman's own records: the pixels were passed in, so they still belong to the source
  // cache and the target image.
  pixman_image_unref(in);
  pixman_image_unref(out);
}

// 1D: float samples of a slow wave with a little noise, drawn at 1920 x 1080: one million (the
// envelope), the exact polyline's largest count (8 samples for each of the plot's 1840 columns;
// one more and the graph is the envelope of each column), and 16 million.
constexpr int kSamples = 1000000;
const PixelRect kClient{0, 0, 1920, 1080};
// Comes to 14,720. It follows the margin constants, while PlotQt and LinesOurs write the plot's
// edges as 60, 1900, 20 and 1020; a change of margins has to be made there too.
constexpr int kExactSamples = 8 * (1920 - kPlotMarginLeft - kPlotMarginRight);
constexpr int kEnvelopeSamples = 16000000;

const std::vector<double>& Wave(int n) {
  static std::map<int, std::vector<double>> made;
  // added is true only the first time a length is asked for. A std::map never moves its elements,
  // so references handed out earlier survive the insertion of other lengths.
  auto [at, added] = made.try_emplace(n);
  if (added) {
    std::vector<uint8_t> raw(std::size_t(n) * 4);
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    for (int i = 0; i < n; ++i) {
      // Scaling by kSamples / n makes the phase end near 30 radians for any n, so every length
      // shows the same wave of almost five periods, only sampled more or less densely.
      const float v = static_cast<float>(std::sin(i * 3.0e-5 * (kSamples / double(n)))) + noise(rng);
      std::memcpy(&raw[std::size_t(i) * 4], &v, 4);
    }
    DataSetting1D s;
    // The code must match the 4-byte floats written above, and WaveSetting has to use the same
    // one.
    s.elementType = 8;
    ConvertValues(at->second, s, raw.data(), raw.size());
  }
  return at->second;
}

DataSetting1D WaveSetting(int n) {
  DataSetting1D s;
  s.elementType = 8;
  s.count = Text(std::to_string(n));
  return s;
}

// threads: the plot's threads (0: as the product has them, 1: the single-threaded drawing).
void PlotOurs(benchmark::State& state, int n, int threads) {
  // The line drawing tables are made before the loop, so their cost is not timed.
  gl::InitSlopeTable();
  gl::InitFilterTable(0.75);
  OffscreenImage image(1930, 1090);
  const auto& values = Wave(n);
  const DataSetting1D setting = WaveSetting(n);
  // Like the conversion threads, this outlasts the call and is reset to 0 after the loop.
  SetPlotThreads(threads);
  for (auto _ : state) {
    PlotGraph(image, values, setting, kClient, kClient);
    benchmark::ClobberMemory();
  }
  SetPlotThreads(0);
}

// The bound of one pass over the values: copying them.
void PlotMemcpy(benchmark::State& state, int n) {
  const auto& values = Wave(n);
  std::vector<double> to(values.size());
  for (auto _ : state) {
    // The values are doubles by now, so 16,000,000 of them make 128,000,000 bytes, twice the size
    // of the floats they came from.
    std::memcpy(to.data(), values.data(), values.size() * sizeof(double));
    benchmark::ClobberMemory();
  }
}

// The parameter hides the constant of the same name: inside this function kSamples is the count
// given at registration, 14,720 for the plotExact groups.
void PlotQt(benchmark::State& state, int kSamples) {
  App();
  const auto& values = Wave(kSamples);
  double lo = values[0], hi = values[0];
  // Finding the range and building the polygon happen outside the loop, so QPainter is timed on
  // drawing alone.
  for (double v : values) lo = std::min(lo, v), hi = std::max(hi, v);
  // Sample 0 lands on x = 60 and index kSamples would land on 1900, so the last sample stops one
  // step short. With 14,720 samples the step is 1840 / 14,720 = 0.125 pixel, eight to a column.
  const auto xs = LinearMap(0, 60, kSamples, 1900);
  // Image rows count downwards, so the lowest value gets the bottom edge 1020 and the highest the
  // top edge 20.
  const auto ys = LinearMap(lo, 1020, hi, 20);
  QPolygonF line;
  line.reserve(kSamples);
  for (int i = 0; i < kSamples; ++i)
    line << QPointF(xs.offset + xs.scale * i, ys.offset + ys.scale * values[std::size_t(i)]);
  // The first corner is repeated because drawPolyline does not close the shape.
  const QPolygonF frame(
      {QPointF(60, 20), QPointF(1900, 20), QPointF(1900, 1020), QPointF(60, 1020), QPointF(60, 20)});
  QImage image(1930, 1090, QImage::Format_RGB32);
  // About 0.9 of 255, close to the grey that LinesOurs draws with.
  const QColor grey(230, 230, 230);
  for (auto _ : state) {
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(grey, 1.0));
    p.drawPolyline(frame);
    // ys.offset is the height of the value 0, so this is the zero line across the plot.
    p.drawLine(QPointF(60, ys.offset), QPointF(1900, ys.offset));
    p.drawPolyline(line);
    // Ends the painting before the image is read.
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

// The line drawer alone on the million segments of the 1M wave, the graph's polyline before it
// took the envelope of dense columns: each sample pair clipped to the plot rectangle and drawn
// into a cleared image, beside QPainter's antialiased polyline of the same points.
void LinesOurs(benchmark::State& state) {
  using Drawer =
      gl::LineDrawer_Nelson<double, gl::Pixel4, gl::AdditiveColorBlender<gl::Pixel4, double>, 513, 128>;
  gl::InitSlopeTable();
  gl::InitFilterTable(0.75);
  OffscreenImage image(1930, 1090);
  const auto& values = Wave(kSamples);
  double lo = values[0], hi = values[0];
  for (double v : values) lo = std::min(lo, v), hi = std::max(hi, v);
  const auto xs = LinearMap(0, 60, kSamples, 1900);
  const auto ys = LinearMap(lo, 1020, hi, 20);
  gl::ClipRect clip;
  clip.Set(60, 20, 1900, 1020);
  const gl::Pixel4 grey(gl::fixed8(0.9), gl::fixed8(0.9), gl::fixed8(0.9), gl::fixed8::FromRaw(255));
  for (auto _ : state) {
    // Clearing is part of the timed work, as image.fill is in PlotQt, so each pass starts from
    // black and blended lines do not add up between passes.
    gl::Fill(image.Buffer(), image.Width(), image.Height(), gl::Pixel4::FromBytes(0, 0, 0, 255));
    Drawer drawer(&image.Buffer());
    // The previous point is carried along, so each sample is mapped only once; n samples give n -
    // 1 segments.
    double px = xs.offset, py = ys.offset + ys.scale * values[0];
    for (int i = 1; i < kSamples; ++i) {
      const double qx = xs.offset + xs.scale * i, qy = ys.offset + ys.scale * values[std::size_t(i)];
      // The clipper gets copies, because the next segment must start from the unclipped qx, qy and
      // not from a point cut off at the edge.
      double x0 = px, y0 = py, x1 = qx, y1 = qy;
      // A negative result means that the segment is not drawn.
      if (gl::ClipSegment(x0, y0, x1, y1, clip) >= 0) drawer.DrawLine(grey, x0, y0, x1, y1);
      px = qx;
      py = qy;
    }
    benchmark::ClobberMemory();
  }
}

// TEXT: 65,536 bytes into a 1930 x 1090 image.
const std::vector<uint8_t>& TextBytes() {
  static std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(65536);
    // 31 is odd, so any 256 bytes in a row hold each value exactly once, starting 7, 38, 69. All
    // 256 glyphs are therefore used equally often.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 31 + 7);
    return b;
  }();
  return bytes;
}

// Shared by Glyphs and HexQt, so both sides draw the same typeface and size.
QFont CellFont() {
  return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

// The glyph set as the GUI layer makes it: black text on an opaque white box of the text's size.
GlyphSet Glyphs() {
  // Qt's font classes need the application object, so this call comes before CellFont.
  App();
  const QFont font = CellFont();
  const QFontMetrics metrics(font);
  std::array<GlyphSet::Glyph, 256> glyphs;
  for (int i = 0; i < 256; ++i) {
    const QString text = QString::fromLatin1(HexCellText(static_cast<uint8_t>(i)).data());
    // At least one pixel each way, since a QImage of zero width or height is null and cannot be
    // painted on.
    const int w = std::max(1, metrics.horizontalAdvance(text)), h = std::max(1, metrics.height());
    QImage box(w, h, QImage::Format_ARGB32);
    box.fill(Qt::white);
    QPainter p(&box);
    p.setFont(font);
    p.setPen(Qt::black);
    // The y of drawText is the baseline; placing it at the ascent puts the top of the text at the
    // top of the box.
    p.drawText(0, metrics.ascent(), text);
    // The painter has to finish before the pixels are copied out below.
    p.end();
    auto& g = glyphs[std::size_t(i)];
    g.width = w;
    g.height = h;
    for (int y = 0; y < h; ++y) {
      const auto* row = box.constScanLine(y);
      // Appends w * 4 bytes per row, so the glyph's rows follow each other with no gap.
      // Format_ARGB32 stores native 32-bit words, which on a little-endian machine lie in memory
      // as blue, green, red, alpha.
      g.bgra.insert(g.bgra.end(), row, row + w * 4);
    }
  }
  return GlyphSet(glyphs);
}

void HexOurs(benchmark::State& state) {
  // Rendering the glyphs through Qt is set-up work, done once before the timed loop.
  const GlyphSet glyphs = Glyphs();
  OffscreenImage image(1930, 1090);
  DataSettingTEXT s;
  // Must agree with the size of the vector that TextBytes makes; change both together.
  s.byteCount = Text("65536");
  for (auto _ : state) {
    DrawHexText(image, glyphs, TextBytes(), s);
    benchmark::ClobberMemory();
  }
}

void HexQt(benchmark::State& state) {
  App();
  const QFont font = CellFont();
  const QFontMetrics metrics(font);
  QImage image(1930, 1090, QImage::Format_RGB32);
  const auto& bytes = TextBytes();
  QString texts[256];
  // The strings are made in advance, so the loop times the drawing and not the conversion to
  // QString.
  for (int i = 0; i < 256; ++i) texts[i] = QString::fromLatin1(HexCellText(static_cast<uint8_t>(i)).data());
  for (auto _ : state) {
    QPainter p(&image);
    // 65,536 bytes at 16 a row make 4096 rows of 30 pixels, 122,880 in all, far beyond the image's
    // 1090. QPainter clips the rest, yet the loop below still makes a call for every cell.
    p.fillRect(0, 0, 600, int(bytes.size() / 16) * 30, Qt::black);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setBackground(Qt::white);
    // Makes drawText paint the white background behind each text, as the glyph boxes of HexOurs
    // have it.
    p.setBackgroundMode(Qt::OpaqueMode);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Cells are 30 pixels apart both ways: byte 17 is in column 1 of row 1, at x = 30 and with
      // its top at y = 30.
      p.drawText(int(i % 16) * 30, int(i / 16) * 30 + metrics.ascent(), texts[bytes[i]]);
    }
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

// A float image for the percentile range: log-normal values, one in 1,000 a NaN.
const std::vector<float>& PercentileImage() {
  static const std::vector<float> values = [] {
    std::vector<float> v(std::size_t(kSide) * kSide);
    std::mt19937 rng(26);
    std::lognormal_distribution<float> spread(0.0f, 1.5f);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = i % 1000 == 7 ? std::nanf("") : spread(rng);
    return v;
  }();
  return values;
}

void PercentileOurs(benchmark::State& state) {
  const std::vector<float>& values = PercentileImage();
  const ScalarBlock block{ElementType::Float,
                          reinterpret_cast<const uint8_t*>(values.data()),
                          kSide,
                          kSide,
                          int64_t(kSide) * 4,
                          4};
  for (auto _ : state) {
    const DataRange range = PercentileRange(block, 1.0, 99.0);
    benchmark::DoNotOptimize(range.minimum);
    benchmark::DoNotOptimize(range.maximum);
  }
}

// The same two nearest ranks of the finite values, exactly, by selection on a copy.
void PercentileNthElement(benchmark::State& state) {
  const std::vector<float>& values = PercentileImage();
  std::vector<float> copy;
  copy.reserve(values.size());
  for (auto _ : state) {
    copy.clear();
    for (const float v : values)
      if (std::isfinite(v)) copy.push_back(v);
    const auto n = static_cast<double>(copy.size());
    const auto low = static_cast<std::size_t>(std::max(1.0, std::ceil(1.0 * n / 100.0))) - 1;
    const auto high = static_cast<std::size_t>(std::max(1.0, std::ceil(99.0 * n / 100.0))) - 1;
    std::nth_element(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(low), copy.end());
    std::nth_element(copy.begin() + static_cast<std::ptrdiff_t>(low) + 1,
                     copy.begin() + static_cast<std::ptrdiff_t>(high), copy.end());
    benchmark::DoNotOptimize(copy[low]);
    benchmark::DoNotOptimize(copy[high]);
  }
}

int Register() {
  for (const Format& f : kFormats) {
    const std::string group = std::string("decode4096_") + (f.code == 5 ? "Bit1" : f.name);
    for (const std::string& g : {group, group + "_1thread"}) {
      benchmark::RegisterBenchmark((g + "/ours").c_str(), DecodeOurs, f, g == group ? 0 : 1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      benchmark::RegisterBenchmark((g + "/memcpy").c_str(), DecodeMemcpy)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    auto qt = [&](const char* ref, QImage::Format q) {
      benchmark::RegisterBenchmark((group + "/" + ref).c_str(), DecodeQt, f, q)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    };
    auto px = [&](const char* ref, pixman_format_code_t p) {
      benchmark::RegisterBenchmark((group + "/" + ref).c_str(), DecodePixman, f, p)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    };
    switch (f.code) {
      case 0:
        qt("qt", QImage::Format_RGB16);
        px("pixman", PIXMAN_r5g6b5);
        break;
      case 1:
        qt("qt", QImage::Format_BGR888);
        px("pixman", PIXMAN_r8g8b8);  // blue, green, red in memory, as "B8G8R8"
        px("pixman_b8g8r8", PIXMAN_b8g8r8);
        break;
      case 2:
        px("pixman", PIXMAN_a8r8g8b8);
        break;
      case 6:
      case 9:
        qt("qt_grey8", QImage::Format_Grayscale8);
        break;
      case 7:
      case 10:
        qt("qt_grey16", QImage::Format_Grayscale16);
        break;
      default:
        qt("qt_grey8", QImage::Format_Grayscale8);
        break;  // no Qt format of that element: Qt's 8-bit grey
    }
  }
  benchmark::RegisterBenchmark("plot1M/ours", PlotOurs, kSamples, 0)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("plot1M/qpainter", PlotQt, kSamples)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("lines1M/ours", LinesOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("lines1M/qpainter", PlotQt, kSamples)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  for (const std::string group : {"plotExact", "plotExact_1thread"}) {
    const int threads = group == "plotExact" ? 0 : 1;
    benchmark::RegisterBenchmark((group + "/ours").c_str(), PlotOurs, kExactSamples, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((group + "/qpainter").c_str(), PlotQt, kExactSamples)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("plot16M_envelope/ours", PlotOurs, kEnvelopeSamples, 0)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("plot16M_envelope/memcpy", PlotMemcpy, kEnvelopeSamples)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("percentile4096_F32/ours", PercentileOurs)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("percentile4096_F32/nth_element", PercentileNthElement)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("hex64K/ours", HexOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("hex64K/qpainter", HexQt)->Unit(benchmark::kMillisecond)->UseRealTime();
  return 0;
}

// The initialiser registers everything before main runs. No Qt object is made at this point: App()
// is first called from inside a benchmark.
const int kRegistered = Register();

}  // namespace
