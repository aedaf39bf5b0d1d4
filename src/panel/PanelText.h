#pragma once
// Moving texts between Qt controls and the fixed-capacity fields of the settings records, and
// the digit parsing that the integer fields of the panel share.

#include <QComboBox>
#include <QString>
#include <cstdint>
#include <string_view>

#include "model/TextField.h"

namespace panel {

// The units of text, valid while text lives and is not changed.
inline std::u16string_view ToU16(const QString& text) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                             static_cast<std::size_t>(text.size()));
}

// Copies a control's text into a record field; the field keeps at most its capacity in units.
template <std::size_t N>
void AssignText(model::TextField<N>& field, const QString& text) {
  field.Assign(ToU16(text));
}

inline QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

template <std::size_t N>
QString ToQString(const model::TextField<N>& field) {
  return ToQString(field.View());
}

// Leading decimal digits of text as a signed 32-bit value; 0 without digits. A value beyond the
// signed range saturates at INT32_MAX instead of wrapping to an unrelated number.
int32_t ParseLeadingInt32(const QString& text);

// Leading decimal digits of text as an unsigned 32-bit value; 0 without digits, 4294967295 when
// the digits do not fit 32 bits.
uint32_t ParseLeadingUInt32(const QString& text);

// Index of the first item of box whose text begins with name, without regard to case; -1 when
// no item does.
int FindItemBeginningWith(const QComboBox* box, const QString& name);

// Selects the first item of box whose text begins with name, without regard to case; leaves
// the selection alone when no item does.
void SelectItemBeginningWith(QComboBox* box, const QString& name);

}  // namespace panel
