#pragma once
// The hex grid as a window shows it: the grid's own picture (the renderer's cells, 16 to a row,
// 30 pixels square) with an address column at its left and a characters column at its right,
// scrolled by whole rows so that any byte count that fits a signed 32-bit size fits a scroll bar.

#include <QFont>
#include <QFontMetrics>

#include <cstdint>
#include <vector>

#include "view/TextColumns.h"

class QPainter;

namespace view {

class TextGrid {
 public:
  // Lays the grid out for cells bytes read from firstAddress, with the columns asked for, in font
  // (a fixed-pitch one; its advance of '0' sets the characters' cells).
  TextGrid(TextColumns columns, uint64_t cells, uint64_t firstAddress, const QFont& font);
  TextGrid() = default;

  uint64_t Rows() const { return rows_; }
  int32_t AddressWidth() const { return addressWidth_; }
  // Where the grid's own picture starts, and how much of its 600-pixel strip shows (all of it
  // without the characters column, the 16 cells with it).
  int32_t GridLeft() const { return addressWidth_; }
  int32_t GridShown() const { return gridShown_; }
  int32_t CharactersLeft() const { return charactersLeft_; }
  int32_t CharacterAdvance() const { return advance_; }
  // The width of everything: the horizontal scroll range.
  int32_t ContentWidth() const { return contentWidth_; }
  int AddressDigits() const { return digits_; }

  // Whole rows that fit a viewport height (at least 1), and the last first row the vertical scroll
  // bar reaches so that the last row shows whole at the bottom.
  static int32_t PageRows(int32_t viewportHeight);
  int32_t LastFirstRow(int32_t viewportHeight) const;

  // The byte index under content point (x, y) (x from the content's left edge, y from the top of
  // row firstRow): a cell, a character, or a row's address (its first byte); -1 past the data.
  int64_t ByteAt(int64_t x, int64_t y, uint64_t firstRow) const;

  // Draws both columns of the rows from firstRow that meet viewport height, the content shifted
  // left by scrollX; the text is centred on a glyph box of glyphHeight from each row's top.
  void PaintColumns(QPainter& painter, const std::vector<uint8_t>& bytes, uint64_t firstRow, int32_t scrollX,
                    int32_t viewportHeight, int32_t glyphHeight) const;

  // The text of an address and of one row's characters (printable ASCII, '.' otherwise).
  QString AddressText(uint64_t row) const;
  static QString CharactersText(const std::vector<uint8_t>& bytes, uint64_t first, uint64_t count);

 private:
  TextColumns columns_;
  QFont font_;
  uint64_t cells_ = 0;
  uint64_t rows_ = 0;
  uint64_t firstAddress_ = 0;
  int digits_ = 8;
  int32_t advance_ = 8;
  int32_t addressWidth_ = 0;
  int32_t gridShown_ = 600;
  int32_t charactersLeft_ = 0;
  int32_t contentWidth_ = 600;
};

}  // namespace view
