/*
 * Reads leading decimal digits into 32-bit values that saturate instead of wrapping, and picks
 * combo box items by the start of their text.
 */
#include "panel/PanelText.h"

#include <limits>

namespace panel {
namespace {

// Leading digits of text, saturated at limit.
uint64_t ParseLeadingDigits(const QString& text, uint64_t limit) {
  uint64_t value = 0;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') break;
    // The value is at most the limit before this step, so the 64-bit result cannot overflow.
    value = value * 10 + static_cast<uint64_t>(c.unicode() - u'0');
    if (value > limit) return limit;  // further digits only make it larger
  }
  return value;
}

}  // namespace

// "12ab" gives 12, "-5" gives 0 and "3000000000" gives 2147483647.
int32_t ParseLeadingInt32(const QString& text) {
  return static_cast<int32_t>(ParseLeadingDigits(text, std::numeric_limits<int32_t>::max()));
}

uint32_t ParseLeadingUInt32(const QString& text) {
  return static_cast<uint32_t>(ParseLeadingDigits(text, std::numeric_limits<uint32_t>::max()));
}

// Ignores case; the first match wins.
int FindItemBeginningWith(const QComboBox* box, const QString& name) {
  for (int i = 0; i < box->count(); ++i) {
    if (box->itemText(i).startsWith(name, Qt::CaseInsensitive)) return i;
  }
  return -1;
}

void SelectItemBeginningWith(QComboBox* box, const QString& name) {
  const int found = FindItemBeginningWith(box, name);
  if (found >= 0) box->setCurrentIndex(found);
}

}  // namespace panel
