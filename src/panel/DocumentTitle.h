#pragma once
// What a document window's title says of the pair it shows: the source and the interpretation
// in a few words ("quorvel-demo · 2D B8G8R8A8 256 × 256 @ 0x10001000"), made from the records'
// texts alone, so that nothing is evaluated and no source is consulted to make it.

#include <QString>

#include "model/Settings.h"

namespace panel {

// The longest a title's description gets, in characters; each field of it is cut shorter.
inline constexpr int kTitleDescriptionLength = 120;

// One line of at most maxLength characters: line breaks, tabs and other control characters
// become spaces, runs of spaces one, and a text too long keeps its start and its end around an
// ellipsis.
QString OneLine(const QString& text, int maxLength);

// The source in a few words: the process name, "pid N" (readName, the name the last read gave
// it, when there is one), or the file's name without its folders.
QString SourceWords(const model::SourceSetting& source, const QString& readName);
// The interpretation and its address: "1D int × 1000 @ 0x…", "2D U16 640 × 480 @ 0x…",
// "TEXT 256 bytes @ 0x…".
QString DataWords(const model::SourceSetting& source, const model::IDataSetting& data);
// Both, "SOURCE · DATA", at most kTitleDescriptionLength characters.
QString DescribePair(const model::SourceSetting& source, const model::IDataSetting& data,
                     const QString& readName);

}  // namespace panel
