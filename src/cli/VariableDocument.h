#pragma once
// A document filled from a variable's type (--var PATH): an array of numbers is a 1D document of
// its element type and length; with --2d, a struct with a width, a height, optionally a line
// stride, and its pixels fills those fields and the address; with --text, its size. Each field
// is filled as the expression it comes from (var(), len(), sizeof() and a peek), so the document
// follows the variable as it changes; a field given beside --var is kept as given.

#include <string>

#include "cli/DocumentOptions.h"

namespace cli {

// Looks the variable of o.variable up in o's source and fills the fields that were not given,
// then empties o.variable. True at once when there is none; false with the reason (naming the
// type that maps to nothing, or which part of the path failed) in error.
bool FillFromVariable(DocumentOptions& o, std::string& error);

}  // namespace cli
