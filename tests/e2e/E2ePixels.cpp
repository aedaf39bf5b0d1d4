// Pixel checks of the end-to-end test: finds the demo's static picture in a screenshot,
// compares screenshot regions, and checks a bitmap read back from the clipboard.
//
//   e2e_pixels find-static SHOT.ppm            prints "X Y" of the picture's top-left pixel
//   e2e_pixels differs A.ppm B.ppm X Y W H     succeeds when the regions differ
//   e2e_pixels same-as-bmp SHOT.ppm X Y CLIP.bmp  succeeds when the screen shows the bitmap
//   e2e_pixels check-static-bmp CLIP.bmp       succeeds when the bitmap is the static picture
//   e2e_pixels pixel SHOT.ppm X Y              prints "R G B" of that pixel
//   e2e_pixels highlight-columns SHOT.ppm      the hex grid with changes shown: from the first
//       pixel in the highlight colour (the grid's top-left cell), two lines of 16 counts, one a
//       cell column of 16 rows: pixels in the highlight colour, then white pixels
//   e2e_pixels write-f32-holes FILE W H         writes a W x H "F32" image with NaN holes and two infinities
//   e2e_pixels check-f32-holes IMAGE.ppm W H    succeeds when IMAGE shows it in its finite range's greys
//   e2e_pixels find-image SHOT.ppm IMAGE.ppm    prints "X Y" where the screenshot shows IMAGE exactly
//   e2e_pixels color-boxes SHOT.ppm R G B       prints "X Y W H" of each connected area of that
//       colour (8-connected, at least 40 pixels), top to bottom, left to right
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DemoLayout.h"

namespace {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // top-down
  // Rows follow each other without gaps: with a width of 100, pixel (3, 2) is at index 203.
  // Nothing is checked here, so callers must keep x and y inside the image.
  const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Gives no value if the file can't be opened. An empty file gives an empty vector, which the
// callers refuse by its size or its missing signature.
std::optional<std::vector<uint8_t>> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Binary PPM (P6, 8 or 16 bits a sample), as ImageMagick's import writes it.
std::optional<Image> ReadPpm(const char* path) {
  auto data = ReadAll(path);
  if (!data) return std::nullopt;
  std::size_t pos = 0;
  // Returns the next header word, passing over blanks and # comments. It consumes exactly one
  // blank after the word, so after the last header word pos is at the first sample; skipping more
  // could eat samples that look like blanks. For "P6\n640 480\n255\n" pos ends at 15.
  auto token = [&]() -> std::string {
    std::string t;
    while (pos < data->size()) {
      const char c = static_cast<char>((*data)[pos]);
      if (c == '#') {
        while (pos < data->size() && (*data)[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos;
        if (!t.empty()) return t;
      } else {
        t += c;
        ++pos;
      }
    }
    return t;
  };
  if (token() != "P6") return std::nullopt;
  Image image;
  // stoi throws on an empty or non-numeric word, and main turns that into exit code 2.
  image.width = std::stoi(token());
  image.height = std::stoi(token());
  const int maxval = std::stoi(token());
  if ((maxval != 255 && maxval != 65535) || image.width <= 0 || image.height <= 0) return std::nullopt;
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  const std::size_t sample = maxval == 255 ? 1 : 2;
  // This check keeps every index that at() computes inside the data. Extra bytes after the last
  // sample are ignored.
  if (data->size() < pos + count * 3 * sample) return std::nullopt;
  // 16-bit samples hold an 8-bit screen value v as v * 257.
  auto at = [&](std::size_t i) -> uint8_t {
    if (sample == 1) return (*data)[pos + i];
    // The high byte comes first. A screen value of 200 is stored as 0xC8 0xC8, which is 51400, and
    // 51400 / 257 gives 200 again.
    return static_cast<uint8_t>((((*data)[pos + 2 * i] << 8) | (*data)[pos + 2 * i + 1]) / 257);
  };
  image.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) image.pixels[i] = {at(3 * i), at(3 * i + 1), at(3 * i + 2)};
  return image;
}

uint32_t Le32(const std::vector<uint8_t>& d, std::size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& d, std::size_t at) {
  return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}

// Unlike Image it keeps the alpha byte, which CheckStaticBmp compares.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;  // top-down, 4 bytes a pixel
};

// A BMP file as the clipboard's "image/bmp": 14-byte file header, 40-byte info header,
// 32 bits a pixel, no compression, bottom-up rows without padding.
std::optional<Bitmap> ReadClipboardBmp(const char* path, std::string& why) {
  auto data = ReadAll(path);
  // The fixed fields read below all lie within these 54 bytes. The comma form sets the reason and
  // returns no value in one statement.
  if (!data || data->size() < 54) return why = "file shorter than the two headers", std::nullopt;
  const auto& d = *data;
  if (d[0] != 'B' || d[1] != 'M') return why = "no BM signature", std::nullopt;
  if (Le32(d, 14) != 40) return why = "info header size is not 40", std::nullopt;
  // Read as signed because a BMP marks top-down rows by a negative height, which is refused below.
  const int32_t width = static_cast<int32_t>(Le32(d, 18));
  const int32_t height = static_cast<int32_t>(Le32(d, 22));
  if (Le16(d, 26) != 1 || Le16(d, 28) != 32 || Le32(d, 30) != 0)
    return why = "not 1 plane, 32 bits, BI_RGB", std::nullopt;
  if (width <= 0 || height <= 0) return why = "size not positive (rows must be bottom-up)", std::nullopt;
  // BMP rows are padded to a multiple of 4 bytes, which 4-byte pixels fill by themselves.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  const std::size_t offset = Le32(d, 10);
  if (offset != 54) return why = "pixel data does not follow the headers", std::nullopt;
  // The size must match exactly: 256 x 256 pixels need 54 + 262144 = 262198 bytes. This also keeps
  // the row copies below inside the data.
  if (d.size() != offset + rowBytes * height) return why = "file size does not match w x h x 4", std::nullopt;
  if (Le32(d, 2) != d.size()) return why = "file header size field is wrong", std::nullopt;
  Bitmap bmp{width, height, std::vector<uint8_t>(rowBytes * height)};
  // Turns the rows over: with a height of 3, file row 0 goes to row 2, row 1 stays, and row 2 goes
  // to row 0.
  for (int k = 0; k < height; ++k)
    std::memcpy(&bmp.bgra[rowBytes * (height - 1 - k)], &d[offset + rowBytes * k], rowBytes);
  return bmp;
}

// Drops the alpha value, which a screenshot does not have.
Rgb StaticRgb(int x, int y) {
  const demo::Bgra p = demo::StaticPicturePixel(x, y);
  return {p.r, p.g, p.b};
}

int FindStatic(const Image& shot) {
  const int w = demo::kPictureWidth, h = demo::kPictureHeight;
  // Every screen pixel that could be picture pixel (b, g) votes for the picture's origin.
  std::map<std::pair<int, int>, int> votes;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const Rgb& p = shot.At(x, y);
      if (p.r != (p.b ^ p.g)) continue;
      ++votes[{x - p.b, y - p.g}];
    }
  std::pair<int, int> best{0, 0};
  int bestVotes = 0;
  for (const auto& [origin, count] : votes)
    if (count > bestVotes) best = origin, bestVotes = count;
  const auto [ox, oy] = best;
  if (bestVotes == 0 || ox < 0 || oy < 0 || ox + w > shot.width || oy + h > shot.height) {
    std::fprintf(stderr, "the static picture is not on the screen (best candidate %d,%d with %d pixels)\n",
                 ox, oy, bestVotes);
    return 1;
  }
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!(shot.At(ox + x, oy + y) == StaticRgb(x, y))) ++wrong;
  if (wrong) {
    std::fprintf(stderr, "picture found at %d,%d but %d of %d pixels differ from the pattern\n", ox, oy,
                 wrong, w * h);
    return 1;
  }
  std::printf("%d %d\n", ox, oy);
  return 0;
}

// An empty region counts as outside, so a comparison can't succeed by looking at no pixels.
bool RegionInside(const Image& image, int x, int y, int w, int h) {
  return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= image.width && y + h <= image.height;
}

// A difference is the success here: 0 if a pixel changed, 1 if none did. A bad region gives 2, so
// it can't be mistaken for an unchanged screen.
int Differs(const Image& a, const Image& b, int x0, int y0, int w, int h) {
  if (!RegionInside(a, x0, y0, w, h) || !RegionInside(b, x0, y0, w, h)) {
    std::fprintf(stderr, "region outside the screenshots\n");
    return 2;
  }
  int changed = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if (!(a.At(x, y) == b.At(x, y))) ++changed;
  std::printf("%d pixels changed\n", changed);
  return changed > 0 ? 0 : 1;
}

int SameAsBmp(const Image& shot, int x0, int y0, const Bitmap& bmp) {
  if (!RegionInside(shot, x0, y0, bmp.width, bmp.height)) {
    std::fprintf(stderr, "the bitmap does not fit the screenshot at %d,%d\n", x0, y0);
    return 1;
  }
  int wrong = 0;
  for (int y = 0; y < bmp.height; ++y)
    for (int x = 0; x < bmp.width; ++x) {
      const uint8_t* p = &bmp.bgra[(static_cast<std::size_t>(y) * bmp.width + x) * 4];
      // The bitmap stores blue first, so the bytes are taken in reverse. Alpha is left out because
      // the screen has none.
      if (!(shot.At(x0 + x, y0 + y) == Rgb{p[2], p[1], p[0]})) ++wrong;
    }
  if (wrong) std::fprintf(stderr, "%d pixels of the bitmap differ from the screen\n", wrong);
  return wrong ? 1 : 0;
}

int CheckStaticBmp(const Bitmap& bmp) {
  if (bmp.width != demo::kPictureWidth || bmp.height != demo::kPictureHeight) {
    std::fprintf(stderr, "bitmap is %dx%d, expected %dx%d\n", bmp.width, bmp.height, demo::kPictureWidth,
                 demo::kPictureHeight);
    return 1;
  }
  int wrong = 0;
  for (int y = 0; y < bmp.height; ++y)
    for (int x = 0; x < bmp.width; ++x) {
      const uint8_t* p = &bmp.bgra[(static_cast<std::size_t>(y) * bmp.width + x) * 4];
      const demo::Bgra e = demo::StaticPicturePixel(x, y);
      if (p[0] != e.b || p[1] != e.g || p[2] != e.r || p[3] != e.a) {
        if (wrong < 5)
          std::fprintf(stderr, "pixel %d,%d is %u,%u,%u,%u (BGRA), expected %u,%u,%u,%u\n", x, y, p[0], p[1],
                       p[2], p[3], e.b, e.g, e.r, e.a);
        ++wrong;
      }
    }
  if (wrong) std::fprintf(stderr, "%d pixels differ from the static picture\n", wrong);
  return wrong ? 1 : 0;
}

// The hex grid's cells are 30 x 30 pixels; a changed byte's white glyph box is drawn in the
// highlight colour (255, 176, 0).
int HighlightColumns(const Image& shot) {
  const Rgb amber{255, 176, 0};
  int x0 = shot.width, y0 = shot.height;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (shot.At(x, y) == amber) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
      }
  if (x0 == shot.width) return std::fprintf(stderr, "no pixel in the highlight colour\n"), 1;
  int counts[2][16] = {};
  for (int y = y0; y < std::min(shot.height, y0 + 16 * 30); ++y)
    for (int x = x0; x < std::min(shot.width, x0 + 16 * 30); ++x) {
      const Rgb& p = shot.At(x, y);
      if (p == amber) ++counts[0][(x - x0) / 30];
      if (p == Rgb{255, 255, 255}) ++counts[1][(x - x0) / 30];
    }
  for (const auto& line : counts) {
    for (int c = 0; c < 16; ++c) std::printf(c ? " %d" : "%d", line[c]);
    std::printf("\n");
  }
  return 0;
}

// The float image of the range test: a ramp from 10, NaN where (7x + 13y) % 23 == 0, and +inf and
// -inf at (1, 1) and (2, 1).
float HoleValue(int x, int y) {
  if (x == 1 && y == 1) return std::numeric_limits<float>::infinity();
  if (x == 2 && y == 1) return -std::numeric_limits<float>::infinity();
  if ((x * 7 + y * 13) % 23 == 0) return std::numeric_limits<float>::quiet_NaN();
  return 10.0f + 0.5f * static_cast<float>(x) + 3.0f * static_cast<float>(y);
}

int WriteF32Holes(const char* path, int w, int h) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float v = HoleValue(x, y);
      out.write(reinterpret_cast<const char*>(&v), sizeof v);
    }
  return out ? 0 : 2;
}

// The grey of each pixel under the finite minimum and maximum: t = (v - min) / (max - min),
// clamped to 0..1, grey = trunc(t * 255 + 0.5); NaN black.
int CheckF32Holes(const Image& image, int w, int h) {
  if (image.width != w || image.height != h)
    return std::fprintf(stderr, "the image is not %d x %d\n", w, h), 1;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (std::isfinite(HoleValue(x, y))) {
        lo = std::min(lo, static_cast<double>(HoleValue(x, y)));
        hi = std::max(hi, static_cast<double>(HoleValue(x, y)));
      }
  const double inverse = 1.0 / (hi - lo);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float v = HoleValue(x, y);
      const double t = std::isnan(v) ? 0.0 : std::clamp((v - lo) * inverse, 0.0, 1.0);
      const auto g = static_cast<uint8_t>(t * 255 + 0.5);
      if (!(image.At(x, y) == Rgb{g, g, g})) {
        const Rgb& p = image.At(x, y);
        return std::fprintf(stderr, "pixel %d,%d is %u,%u,%u, expected grey %u\n", x, y, p.r, p.g, p.b, g), 1;
      }
    }
  return 0;
}

int FindImage(const Image& shot, const Image& image) {
  for (int y = 0; y + image.height <= shot.height; ++y)
    for (int x = 0; x + image.width <= shot.width; ++x) {
      bool same = true;
      for (int j = 0; j < image.height && same; ++j)
        for (int i = 0; i < image.width && same; ++i) same = shot.At(x + i, y + j) == image.At(i, j);
      if (same) return std::printf("%d %d\n", x, y), 0;
    }
  return std::fprintf(stderr, "the image is not on the screen\n"), 1;
}

// The bounding boxes of the connected areas of one colour: where the document windows' stale
// marker frames lie.
int ColorBoxes(const Image& shot, Rgb colour) {
  std::vector<uint8_t> seen(static_cast<std::size_t>(shot.width) * shot.height, 0);
  struct Box {
    int x0, y0, x1, y1;
    long count;
  };
  std::vector<Box> boxes;
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * shot.width + x;
      if (seen[at] || !(shot.At(x, y) == colour)) continue;
      Box box{x, y, x, y, 0};
      seen[at] = 1;
      stack.assign(1, {x, y});
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        ++box.count;
        box.x0 = std::min(box.x0, px), box.x1 = std::max(box.x1, px);
        box.y0 = std::min(box.y0, py), box.y1 = std::max(box.y1, py);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= shot.width || ny >= shot.height) continue;
            const std::size_t n = static_cast<std::size_t>(ny) * shot.width + nx;
            if (seen[n] || !(shot.At(nx, ny) == colour)) continue;
            seen[n] = 1;
            stack.emplace_back(nx, ny);
          }
      }
      if (box.count >= 40) boxes.push_back(box);
    }
  for (const Box& b : boxes) std::printf("%d %d %d %d\n", b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1);
  return 0;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: e2e_pixels find-static SHOT.ppm | differs A.ppm B.ppm X Y W H |\n"
      "       same-as-bmp SHOT.ppm X Y CLIP.bmp | check-static-bmp CLIP.bmp |\n"
      "       pixel SHOT.ppm X Y | highlight-columns SHOT.ppm |\n"
      "       write-f32-holes FILE W H | check-f32-holes IMAGE.ppm W H | find-image SHOT.ppm IMAGE.ppm |\n"
      "       color-boxes SHOT.ppm R G B\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  try {
    if (command == "find-static" && argc == 3) {
      auto shot = ReadPpm(argv[2]);
      if (!shot) return std::fprintf(stderr, "cannot read %s\n", argv[2]), 2;
      return FindStatic(*shot);
    }
    if (command == "differs" && argc == 8) {
      auto a = ReadPpm(argv[2]);
      auto b = ReadPpm(argv[3]);
      if (!a || !b) return std::fprintf(stderr, "cannot read the screenshots\n"), 2;
      return Differs(*a, *b, std::stoi(argv[4]), std::stoi(argv[5]), std::stoi(argv[6]), std::stoi(argv[7]));
    }
    if (command == "same-as-bmp" && argc == 6) {
      auto shot = ReadPpm(argv[2]);
      std::string why;
      auto bmp = ReadClipboardBmp(argv[5], why);
      if (!shot) return std::fprintf(stderr, "cannot read %s\n", argv[2]), 2;
      if (!bmp) return std::fprintf(stderr, "%s: %s\n", argv[5], why.c_str()), 1;
      return SameAsBmp(*shot, std::stoi(argv[3]), std::stoi(argv[4]), *bmp);
    }
    if (command == "pixel" && argc == 5) {
      auto shot = ReadPpm(argv[2]);
      if (!shot) return std::fprintf(stderr, "cannot read %s\n", argv[2]), 2;
      const int x = std::stoi(argv[3]);
      const int y = std::stoi(argv[4]);
      if (x < 0 || y < 0 || x >= shot->width || y >= shot->height)
        return std::fprintf(stderr, "outside\n"), 1;
      const Rgb& p = shot->At(x, y);
      std::printf("%d %d %d\n", p.r, p.g, p.b);
      return 0;
    }
    if (command == "highlight-columns" && argc == 3) {
      auto shot = ReadPpm(argv[2]);
      if (!shot) return std::fprintf(stderr, "cannot read %s\n", argv[2]), 2;
      return HighlightColumns(*shot);
    }
    if (command == "write-f32-holes" && argc == 5)
      return WriteF32Holes(argv[2], std::stoi(argv[3]), std::stoi(argv[4]));
    if (command == "check-f32-holes" && argc == 5) {
      auto image = ReadPpm(argv[2]);
      if (!image) return std::fprintf(stderr, "cannot read %s\n", argv[2]), 2;
      return CheckF32Holes(*image, std::stoi(argv[3]), std::stoi(argv[4]));
    }
    if (command == "find-image" && argc == 4) {
      auto shot = ReadPpm(argv[2]);
      auto image = ReadPpm(argv[3]);
      if (!shot || !image) return std::fprintf(stderr, "cannot read the images\n"), 2;
      return FindImage(*shot, *image);
    }
    if (command == "color-boxes" && argc == 6) {
      auto shot = ReadPpm(argv[2]);
      if (!shot) return std::fprintf(stderr, "cannot read %s\n", argv[2]), 2;
      return ColorBoxes(
          *shot, Rgb{static_cast<uint8_t>(std::stoi(argv[3])), static_cast<uint8_t>(std::stoi(argv[4])),
                     static_cast<uint8_t>(std::stoi(argv[5]))});
    }
    if (command == "check-static-bmp" && argc == 3) {
      std::string why;
      auto bmp = ReadClipboardBmp(argv[2], why);
      if (!bmp) return std::fprintf(stderr, "%s: %s\n", argv[2], why.c_str()), 1;
      return CheckStaticBmp(*bmp);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "e2e_pixels: %s\n", e.what());
    return 2;
  }
  return Usage();
}
