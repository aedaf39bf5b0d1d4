#pragma once
// A document filled from a variable's type (--var PATH): an array of numbers is a 1D document of
// its element type and length; with --2d, a struct with a width, a height, optionally a line
// stride, and its pixels fills those fields and the address; with --text, its size. Each field
// is filled as the expression it comes from (var(), len(), sizeof() and a peek), so the document
// follows the variable as it changes; a field given beside --var is kept as given.

#include <string>

#include "cli/DocumentOptions.h"
#include "model/Settings.h"

namespace cli {

// Looks the variable of o.variable up in o's source and fills the fields that were not given,
// then empties o.variable. True at once when there is none; false with the reason (naming the
// type that maps to nothing, or which part of the path failed) in error.
bool FillFromVariable(DocumentOptions& o, std::string& error);

// The panel's "variable" field: fills the pair's address and interpretation from the variable at
// path as --var would with only the pair's source given. The shown interpretation stays when it
// is a 2D one (its colour format is kept) or a TEXT one; otherwise, or when a 2D fill fails and the
// type maps to another kind, the type chooses. The other fields of the interpretation (ranges,
// pixel stride) are kept. False with the reason in error; the pair is then unchanged. Reads the
// target's debug information: not for a window's thread.
bool FillSettingsFromVariable(model::SettingsPair& pair, const std::u16string& path, std::string& error);

}  // namespace cli
