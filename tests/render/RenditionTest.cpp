// The renditions: the same cases against every kind, the pixels they draw (those of the drawing
// functions they wrap, bit for bit), and what each describes at a picture point.
#include "render/Rendition.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include "RenderTestSupport.h"
#include "gl/Fill.h"
#include "gl/LineTables.h"
#include "model/Vocabulary.h"
#include "render/DecodeImage.h"
#include "render/GraphRendition.h"
#include "render/HexText.h"
#include "render/OffscreenImage.h"
#include "render/PlotGraph.h"

using namespace model;
using namespace render;

using namespace rt;

namespace {

// Glyph i: a 6 x 5 box of a colour that encodes i.
GlyphSet SmallGlyphs() {
  std::array<GlyphSet::Glyph, 256> glyphs;
  for (int i = 0; i < 256; ++i) {
    GlyphSet::Glyph& g = glyphs[static_cast<std::size_t>(i)];
    g.width = 6;
    g.height = 5;
    for (int p = 0; p < 30; ++p) g.bgra.insert(g.bgra.end(), {static_cast<uint8_t>(i), 9, 200, 255});
  }
  return GlyphSet(glyphs);
}

std::vector<uint8_t> Counting(std::size_t n) {
  std::vector<uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

class Renditions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gl::InitSlopeTable();
    gl::InitFilterTable(0.75);
  }
  const GlyphSet glyphs_ = SmallGlyphs();
};

// The cases every rendition answers alike.
TEST_F(Renditions, EveryKindKeepsTheInterface) {
  DataSetting1D oneD = Setting1D(static_cast<int32_t>(ElementType::UnsignedChar), "64");
  DataSetting2D twoD = Setting2D("8", "8", static_cast<int32_t>(ColorFormat::U8), "", "", "0", "255").Make();
  DataSettingTEXT text;
  text.byteCount = U16("64");
  const IDataSetting* records[] = {&oneD, &twoD, &text};
  for (const IDataSetting* record : records) {
    SCOPED_TRACE(static_cast<int>(record->Kind()));
    const std::unique_ptr<IRendition> r = MakeRendition(record->Kind(), &glyphs_);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Kind(), record->Kind());
    EXPECT_EQ(r->CanZoom(), record->Kind() == DataKind::TwoD);
    // Before any bytes: nothing prepared, nothing decoded, nothing drawn, nothing described.
    const std::vector<uint8_t> none;
    EXPECT_EQ(r->Prepare(none, *record).status, PrepareResult::Status::NoBytes);
    EXPECT_EQ(r->DecodedImage(), nullptr);
    OffscreenImage canvas(300, 200);
    Paint(canvas, 5);
    const std::vector<uint8_t> before = Snapshot(canvas);
    EXPECT_FALSE(r->Draw(canvas, *record, none, {0, 0, 290, 190}, {0, 0, 290, 190}));
    EXPECT_EQ(Snapshot(canvas), before);
    EXPECT_EQ(r->Describe(none, 100, 50).what, PointInfo::What::Nothing);

    const std::vector<uint8_t> bytes = Counting(64);
    EXPECT_EQ(r->Prepare(bytes, *record).status, PrepareResult::Status::Ready);
    EXPECT_EQ(r->DecodedImage() != nullptr, r->CanZoom());
    // A zooming rendition draws nothing at client coordinates; the others draw.
    EXPECT_EQ(r->Draw(canvas, *record, bytes, {0, 0, 290, 190}, {0, 0, 290, 190}), !r->CanZoom());
    // Far outside the picture lies nothing.
    EXPECT_EQ(r->Describe(bytes, 1e6, 1e6).what, PointInfo::What::Nothing);
    EXPECT_EQ(r->Describe(bytes, -1, -1).what, PointInfo::What::Nothing);
  }
}

// The renditions draw exactly what the drawing functions draw.
TEST_F(Renditions, DrawTheDrawingFunctionsPixels) {
  const std::vector<uint8_t> bytes = Counting(300);
  const PixelRect client{0, 0, 400, 250};
  const PixelRect repaint{30, 10, 200, 120};
  {
    const DataSetting1D s = Setting1D(static_cast<int32_t>(ElementType::Char), "300");
    OffscreenImage expected(410, 260), actual(410, 260);
    std::vector<double> values;
    ConvertValues(values, s, bytes.data(), bytes.size());
    // The picture is drawn whole, as for a repaint of the whole client area, whatever part of it
    // a paint shows.
    ASSERT_TRUE(PlotGraph(expected, values, s, client, client));
    const auto graph = MakeRendition(DataKind::OneD);
    ASSERT_EQ(graph->Prepare(bytes, s).status, PrepareResult::Status::Ready);
    ASSERT_TRUE(graph->Draw(actual, s, bytes, client, repaint));
    EXPECT_EQ(Snapshot(actual), Snapshot(expected));
  }
  {
    DataSettingTEXT s;
    s.byteCount = U16("300");
    OffscreenImage expected(410, 260), actual(410, 260);
    Paint(expected, 1);
    Paint(actual, 1);
    // The client area is cleared first: nothing of an earlier picture shows beside the grid.
    gl::Fill(expected.Buffer(), client.right, client.bottom, Bgra(0, 0, 0, 255));
    ASSERT_TRUE(DrawHexText(expected, glyphs_, bytes, s));
    const auto grid = MakeRendition(DataKind::Text, &glyphs_);
    ASSERT_EQ(grid->Prepare(bytes, s).status, PrepareResult::Status::Ready);
    ASSERT_TRUE(grid->Draw(actual, s, bytes, client, repaint));
    EXPECT_EQ(Snapshot(actual), Snapshot(expected));
  }
  {
    const DataSetting2D s =
        Setting2D("20", "15", static_cast<int32_t>(ColorFormat::U8), "", "-20", "10", "200").Make();
    OffscreenImage expected(20, 15);
    ASSERT_TRUE(DecodeImage(expected, bytes.data(), bytes.size(), s));
    const auto image = MakeRendition(DataKind::TwoD);
    ASSERT_EQ(image->Prepare(bytes, s).status, PrepareResult::Status::Ready);
    ASSERT_NE(image->DecodedImage(), nullptr);
    EXPECT_EQ(Snapshot(*image->DecodedImage()), Snapshot(expected));
    EXPECT_EQ(image->DecodedImage()->imageWidth, 20u);
    EXPECT_EQ(image->DecodedImage()->imageHeight, 15u);
  }
}

// The graph is drawn once per change of what it shows; a paint in between draws nothing and the
// canvas keeps the picture.
TEST_F(Renditions, GraphDrawsAgainOnlyWhenWhatItShowsChanged) {
  const std::vector<uint8_t> bytes = Counting(300);
  const PixelRect client{0, 0, 400, 250};
  const DataSetting1D s = Setting1D(static_cast<int32_t>(ElementType::Char), "300");
  const auto graph = MakeRendition(DataKind::OneD);
  OffscreenImage canvas(410, 260);
  ASSERT_EQ(graph->Prepare(bytes, s).status, PrepareResult::Status::Ready);
  ASSERT_TRUE(graph->Draw(canvas, s, bytes, client, client));
  const std::vector<uint8_t> picture = Snapshot(canvas);
  const gl::Pixel4 marker = Bgra(1, 2, 3, 4);
  const auto plant = [&] { *canvas.Buffer().Element(5, 5) = marker; };
  const auto redrawn = [&] { return PixelAt(canvas, 5, 5) != marker; };

  plant();
  EXPECT_TRUE(graph->Draw(canvas, s, bytes, client, {10, 10, 20, 20}));  // a partial repaint
  EXPECT_FALSE(redrawn());
  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"new values", [&] { ASSERT_EQ(graph->Prepare(bytes, s).status, PrepareResult::Status::Ready); }},
      {"another client",
       [&] {
         ASSERT_TRUE(graph->Draw(canvas, s, bytes, {0, 0, 390, 250}, client));
       }},
      {"another count",
       [&] { ASSERT_TRUE(graph->Draw(canvas, Setting1D(0, "200"), bytes, client, client)); }},
      {"another range",
       [&] {
         ASSERT_TRUE(graph->Draw(canvas, Setting1D(0, "300", false, "0", "9"), bytes, client, client));
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    plant();
    c.apply();
    ASSERT_TRUE(graph->Draw(canvas, s, bytes, client, client));
    EXPECT_TRUE(redrawn());
    EXPECT_EQ(Snapshot(canvas), picture);
  }
}

// A decoding that does not fit names its field and keeps the image; a later one replaces it.
TEST_F(Renditions, ImagePreparesOrSaysWhyNot) {
  const auto image = MakeRendition(DataKind::TwoD);
  const std::vector<uint8_t> bytes = Counting(48);
  const int32_t bgra = static_cast<int32_t>(ColorFormat::B8G8R8A8);
  ASSERT_EQ(image->Prepare(bytes, Setting2D("4", "3", bgra).Make()).status, PrepareResult::Status::Ready);
  const std::vector<uint8_t> shown = Snapshot(*image->DecodedImage());
  const struct {
    Setting2D setting;
    SettingField field;
  } rows[] = {
      {Setting2D("0", "3", bgra), SettingField::Width},
      {Setting2D("4", "-1", bgra), SettingField::Height},
      {Setting2D("4", "3", bgra, "2"), SettingField::PixelStride},
      {Setting2D("4", "3", bgra, "", "8"), SettingField::LineStride},
      {Setting2D("4", "2", bgra), SettingField::None},  // 32 bytes expected, 48 held
  };
  for (const auto& row : rows) {
    const PrepareResult p = image->Prepare(bytes, row.setting.Make());
    EXPECT_EQ(p.status, PrepareResult::Status::Unusable);
    EXPECT_EQ(p.field, row.field);
    EXPECT_EQ(Snapshot(*image->DecodedImage()), shown);
  }
}

TEST_F(Renditions, GraphDescribesTheNearestSample) {
  // Little-endian shorts -3, 1000, -32768, 7, then one odd byte.
  const std::vector<uint8_t> bytes{0xFD, 0xFF, 0xE8, 0x03, 0x00, 0x80, 0x07, 0x00, 0x55};
  const DataSetting1D s = Setting1D(static_cast<int32_t>(ElementType::Short), "4");
  GraphRendition graph;
  ASSERT_EQ(graph.Prepare(bytes, s).status, PrepareResult::Status::Ready);
  OffscreenImage canvas(500, 300);
  // Plot rectangle 60..420 wide: sample i lies at x = 60 + 90 * i.
  ASSERT_TRUE(graph.Draw(canvas, s, bytes, {0, 0, 440, 260}, {0, 0, 440, 260}));
  const struct {
    double x;
    int64_t index;
    double value;
    std::array<uint8_t, 2> raw;
  } rows[] = {
      {60, 0, -3, {0xFD, 0xFF}},      {104, 0, -3, {0xFD, 0xFF}}, {106, 1, 1000, {0xE8, 0x03}},
      {240, 2, -32768, {0x00, 0x80}}, {330, 3, 7, {0x07, 0x00}},  {420, 3, 7, {0x07, 0x00}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.x);
    const PointInfo p = graph.Describe(bytes, row.x, 100);
    ASSERT_EQ(p.what, PointInfo::What::Sample);
    EXPECT_EQ(p.index, row.index);
    EXPECT_TRUE(p.hasValue);
    EXPECT_EQ(p.value, row.value);
    EXPECT_EQ(p.byteOffset, static_cast<uint64_t>(row.index) * 2);
    EXPECT_EQ(p.byteCount, 2u);
    EXPECT_EQ(p.raw[0], row.raw[0]);
    EXPECT_EQ(p.raw[1], row.raw[1]);
  }
  // The margins hold no sample.
  EXPECT_EQ(graph.Describe(bytes, 59, 100).what, PointInfo::What::Nothing);
  EXPECT_EQ(graph.Describe(bytes, 421, 100).what, PointInfo::What::Nothing);
}

TEST_F(Renditions, ImageDescribesPixelBytesAndValues) {
  // U16, 3 x 2, line stride -8: the block's last line is the image's top line.
  std::vector<uint8_t> bytes;
  for (uint16_t v : {10, 11, 12, 0xEEEE, 20, 21, 22, 0xEEEE}) Append(bytes, v);
  const auto image = MakeRendition(DataKind::TwoD);
  const DataSetting2D u16 =
      Setting2D("3", "2", static_cast<int32_t>(ColorFormat::U16), "", "-8", "0", "65535").Make();
  ASSERT_EQ(image->Prepare(bytes, u16).status, PrepareResult::Status::Ready);
  PointInfo p = image->Describe(bytes, 2.7, 0.2);  // pixel (2, 0): the block's line 1
  ASSERT_EQ(p.what, PointInfo::What::Pixel);
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.index, 2);
  EXPECT_EQ(p.byteOffset, 8u + 4u);
  EXPECT_EQ(p.byteCount, 2u);
  EXPECT_EQ(p.raw[0], 22);
  EXPECT_TRUE(p.hasValue);
  EXPECT_EQ(p.value, 22.0);
  EXPECT_EQ(p.shown, PixelAt(*image->DecodedImage(), 2, 0));
  p = image->Describe(bytes, 0, 1);
  EXPECT_EQ(p.byteOffset, 0u);
  EXPECT_EQ(p.value, 10.0);
  EXPECT_EQ(image->Describe(bytes, 3, 0).what, PointInfo::What::Nothing);
  EXPECT_EQ(image->Describe(bytes, 0, 2).what, PointInfo::What::Nothing);

  // "1": one byte holds eight pixels, the leftmost in its highest bit.
  const std::vector<uint8_t> bits{0b10100000, 0b00000001};
  ASSERT_EQ(image->Prepare(bits, Setting2D("16", "1", static_cast<int32_t>(ColorFormat::Bit1)).Make()).status,
            PrepareResult::Status::Ready);
  p = image->Describe(bits, 2, 0);
  EXPECT_EQ(p.byteOffset, 0u);
  EXPECT_EQ(p.bit, 5);
  EXPECT_EQ(p.value, 1.0);
  p = image->Describe(bits, 14, 0);
  EXPECT_EQ(p.byteOffset, 1u);
  EXPECT_EQ(p.bit, 1);
  EXPECT_EQ(p.value, 0.0);

  // Packed colours: the bytes with a pixel stride, no single value.
  const std::vector<uint8_t> colours = Counting(16);
  ASSERT_EQ(
      image->Prepare(colours, Setting2D("2", "2", static_cast<int32_t>(ColorFormat::B8G8R8), "4").Make())
          .status,
      PrepareResult::Status::Ready);
  p = image->Describe(colours, 1, 1);
  EXPECT_EQ(p.byteOffset, 8u + 4u);
  EXPECT_EQ(p.byteCount, 3u);
  EXPECT_EQ(p.raw[2], colours[14]);
  EXPECT_FALSE(p.hasValue);
  EXPECT_EQ(p.shown, Bgra(colours[12], colours[13], colours[14], 255));
}

TEST_F(Renditions, GridDescribesTheCellUnderThePoint) {
  const std::vector<uint8_t> bytes = Counting(40);
  DataSettingTEXT s;
  s.byteCount = U16("20");  // two rows: 16 cells, then 4
  const auto grid = MakeRendition(DataKind::Text, &glyphs_);
  ASSERT_EQ(grid->Prepare(bytes, s).status, PrepareResult::Status::Ready);
  OffscreenImage canvas(700, 100);
  ASSERT_TRUE(grid->Draw(canvas, s, bytes, {0, 0, 690, 90}, {0, 0, 690, 90}));
  PointInfo p = grid->Describe(bytes, 95, 31);  // column 3, row 1
  ASSERT_EQ(p.what, PointInfo::What::Byte);
  EXPECT_EQ(p.index, 19);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 1);
  EXPECT_EQ(p.byteOffset, 19u);
  EXPECT_EQ(p.raw[0], bytes[19]);
  EXPECT_EQ(p.value, bytes[19]);
  EXPECT_EQ(grid->Describe(bytes, 455, 5).index, 15);
  EXPECT_EQ(grid->Describe(bytes, 125, 31).what, PointInfo::What::Nothing);  // past the byte count
  EXPECT_EQ(grid->Describe(bytes, 480, 5).what, PointInfo::What::Nothing);   // right of the 16 columns
}

}  // namespace
