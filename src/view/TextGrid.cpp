/*
 * Lays out, hit-tests and paints a hex grid with an optional address column at its left and
 * characters column at its right. The constructor turns the columns, byte count, first address and
 * font into pixel widths and offsets, which ByteAt and PaintColumns both use, so a click lands on
 * the byte drawn there. Vertical positions are whole rows counted from the caller's firstRow,
 * while only painting takes the horizontal scroll.
 */
#include "view/TextGrid.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

#include <algorithm>

#include "render/HexText.h"

namespace view {

namespace {

constexpr int32_t kPad = 8;  // around each column's text
constexpr int32_t kCellsWidth = render::kHexCell * render::kHexPerRow;
constexpr int kMinDigits = 8;
const QColor kAddressColour(150, 150, 150);
const QColor kCharacterColour(220, 220, 220);

// Zero still takes one digit; 0x10 takes two.
int HexDigits(uint64_t value) {
  int digits = 1;
  while (value >>= 4) ++digits;
  return digits;
}

}  // namespace

TextGrid::TextGrid(TextColumns columns, uint64_t cells, uint64_t firstAddress, const QFont& font)
    : columns_(columns), font_(font), cells_(cells), firstAddress_(firstAddress) {
  // Rounds up, so 17 cells take two rows.
  rows_ = (cells + render::kHexPerRow - 1) / render::kHexPerRow;
  const uint64_t lastRowAddress = firstAddress + (rows_ > 0 ? (rows_ - 1) * render::kHexPerRow : 0);
  // The last row has the longest address: 32 cells from 0xFFFFFFF8 end with a row at 0x100000008,
  // so every row gets 9 digits.
  digits_ = std::max(kMinDigits, HexDigits(lastRowAddress));
  const QFontMetrics metrics(font_);
  // ByteAt divides by the advance, so it must not be zero.
  advance_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
  addressWidth_ =
      columns.address ? metrics.horizontalAdvance(QString(digits_, QLatin1Char('0'))) + 2 * kPad : 0;
  if (columns.characters) {
    gridShown_ = kCellsWidth;
    charactersLeft_ = addressWidth_ + kCellsWidth + kPad;
    contentWidth_ = charactersLeft_ + render::kHexPerRow * advance_ + kPad;
  } else {
    gridShown_ = render::kHexClearWidth;
    charactersLeft_ = 0;
    contentWidth_ = addressWidth_ + render::kHexClearWidth;
  }
}

int32_t TextGrid::PageRows(int32_t viewportHeight) {
  return std::max(1, viewportHeight / render::kHexCell);
}

int32_t TextGrid::LastFirstRow(int32_t viewportHeight) const {
  // Signed, because fewer rows than a page gives a negative number, which the clamp turns into 0.
  // With 100 rows and a page of 3, the result is 97.
  const int64_t last = static_cast<int64_t>(rows_) - PageRows(viewportHeight);
  return static_cast<int32_t>(std::clamp<int64_t>(last, 0, INT32_MAX));
}

int64_t TextGrid::ByteAt(int64_t x, int64_t y, uint64_t firstRow) const {
  // Division truncates toward zero, so a slightly negative coordinate would otherwise count as row
  // or column 0.
  if (x < 0 || y < 0) return -1;
  const uint64_t row = firstRow + static_cast<uint64_t>(y / render::kHexCell);
  int64_t column = -1;
  if (x < addressWidth_) {
    column = 0;  // a row's address stands for its first byte
  } else if (x - addressWidth_ < kCellsWidth) {
    column = (x - addressWidth_) / render::kHexCell;
  } else if (columns_.characters && x >= charactersLeft_ &&
             x < charactersLeft_ + int64_t{render::kHexPerRow} * advance_) {
    column = (x - charactersLeft_) / advance_;
  }
  // The column is still -1 in the padding around the characters and right of the content.
  if (column < 0 || row >= rows_) return -1;
  const uint64_t index = row * render::kHexPerRow + static_cast<uint64_t>(column);
  // The last row may be partly filled: with 20 cells, column 4 of row 1 gives index 20, which is
  // past the data.
  return index < cells_ ? static_cast<int64_t>(index) : -1;
}

QString TextGrid::AddressText(uint64_t row) const {
  return QStringLiteral("%1")
      .arg(firstAddress_ + row * render::kHexPerRow, digits_, 16, QLatin1Char('0'))
      .toUpper();
}

QString TextGrid::CharactersText(const std::vector<uint8_t>& bytes, uint64_t first, uint64_t count) {
  QString text;
  const uint64_t end = std::min<uint64_t>(first + count, bytes.size());
  for (uint64_t i = first; i < end; ++i) {
    const uint8_t b = bytes[static_cast<std::size_t>(i)];
    text += (b >= 0x20 && b < 0x7F) ? QLatin1Char(static_cast<char>(b)) : QLatin1Char('.');
  }
  return text;
}

void TextGrid::PaintColumns(QPainter& painter, const std::vector<uint8_t>& bytes, uint64_t firstRow,
                            int32_t scrollX, int32_t viewportHeight, int32_t glyphHeight) const {
  if (!columns_.address && !columns_.characters) return;
  painter.setFont(font_);
  const int32_t boxHeight = std::clamp(glyphHeight, 1, render::kHexCell);
  // Rounds up so that a row cut off by the viewport's bottom edge is painted too.
  const uint64_t shownRows = static_cast<uint64_t>(viewportHeight + render::kHexCell - 1) / render::kHexCell;
  // The buffer may hold fewer bytes than the grid was laid out for; rows beyond it still show
  // their address.
  const uint64_t cells = std::min<uint64_t>(cells_, bytes.size());
  for (uint64_t r = 0; r < shownRows && firstRow + r < rows_; ++r) {
    const uint64_t row = firstRow + r;
    const int y = static_cast<int>(r) * render::kHexCell;
    if (columns_.address) {
      painter.setPen(kAddressColour);
      painter.drawText(QRect(kPad - scrollX, y, addressWidth_ - 2 * kPad, boxHeight),
                       Qt::AlignRight | Qt::AlignVCenter, AddressText(row));
    }
    if (columns_.characters) {
      const uint64_t first = row * render::kHexPerRow;
      if (first >= cells) continue;
      const QString text =
          CharactersText(bytes, first, std::min<uint64_t>(render::kHexPerRow, cells - first));
      painter.setPen(kCharacterColour);
      // Each character gets its own cell of advance_ pixels, matching the division in ByteAt
      // whatever the glyph's width.
      for (int i = 0; i < text.size(); ++i)
        painter.drawText(QRect(charactersLeft_ + i * advance_ - scrollX, y, advance_, boxHeight),
                         Qt::AlignCenter, QString(text[i]));
    }
  }
}

}  // namespace view
