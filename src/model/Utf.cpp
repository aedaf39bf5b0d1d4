/*
 * Converts text between UTF-16 and UTF-8; malformed input turns into U+FFFD and the conversion
 * goes on. Decoding checks a sequence's structure first and its value afterwards. One encoder
 * hands its bytes to a callback, so the string conversion and the path buffer follow the same
 * rules.
 */
#include "model/Utf.h"

namespace model {

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for the whole result, since no sequence makes more units than it has bytes.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    char32_t cp = 0;
    std::size_t extra = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F, extra = 1, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F, extra = 2, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07, extra = 3, minimum = 0x10000;
    } else {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k <= extra && i + k < text.size(); ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The byte that broke the sequence is not consumed: E2 82 41 gives one U+FFFD for the first
    // two bytes, then "A".
    if (k <= extra) {  // truncated or broken sequence: replace what was consumed
      out.push_back(u'\uFFFD');
      i += k;
      continue;
    }
    i += k;
    // Well-formed bits can still carry a forbidden value: C0 80 decodes to 0, below the two-byte
    // minimum 0x80, and is replaced as overlong.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(u'\uFFFD');
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

namespace {

// Encodes text as UTF-8, one byte at a time through put.
template <typename Put>
void EncodeUtf8(std::u16string_view text, Put&& put) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate pairs only with a low one right after it: D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = U+1F600. Otherwise it is replaced alone and the next unit is encoded by itself.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      put(static_cast<char>(cp));
    } else if (cp < 0x800) {
      put(static_cast<char>(0xC0 | (cp >> 6)));
      put(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      put(static_cast<char>(0xE0 | (cp >> 12)));
      put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      put(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      put(static_cast<char>(0xF0 | (cp >> 18)));
      put(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      put(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  EncodeUtf8(text, [&](char c) { out.push_back(c); });
  return out;
}

SystemPath::SystemPath(std::u16string_view path) {
  // At most three bytes a unit (a surrogate pair, two units, makes four), and the zero.
  if (path.size() < sizeof local_ / 3) {
    // The callback checks no bound; the size test above keeps n inside local_.
    std::size_t n = 0;
    EncodeUtf8(path, [&](char c) { local_[n++] = c; });
    local_[n] = '\0';
  } else {
    local_[0] = '\0';
    long_ = Utf16ToUtf8(path);
  }
}

}  // namespace model
