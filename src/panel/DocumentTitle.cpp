/*
 * Composes the one-line description of a source and its interpretation from the texts in their
 * records. DescribePair joins SourceWords and DataWords and shortens the result as a whole. Both
 * pass the free texts they show through OneLine first, which flattens blanks and cuts in the
 * middle. The functions keep no state between calls, and the casts to concrete setting types rely
 * on Kind() naming the real type.
 */
#include "panel/DocumentTitle.h"

#include <algorithm>

#include "model/Vocabulary.h"
#include "panel/PanelText.h"

namespace panel {

namespace {

// Each field of a description is cut to this many characters, so that one long expression
// leaves room for the others.
constexpr int kFieldLength = 32;

QString Field(const QString& text) {
  return OneLine(text, kFieldLength);
}

// The text of an expression field, "?" while it is empty.
template <std::size_t N>
QString FieldOr(const model::TextField<N>& field, const char* empty) {
  // A text of nothing but blanks counts as empty too, since OneLine leaves nothing of it.
  const QString text = Field(ToQString(field)).trimmed();
  return text.isEmpty() ? QString::fromLatin1(empty) : text;
}

// Base "10001000", offset "0x20" and multiplier 4 give "@ 0x10001000 + 0x20 × 4"; an empty base
// gives "@ 0x0". The offset is compared as text, so "0" is left out while "0x0" is shown, and the
// multiplier appears only beside an offset.
QString AddressWords(const model::SourceSetting& source) {
  QString base = Field(ToQString(source.addressBase)).trimmed();
  if (base.isEmpty()) base = QStringLiteral("0");
  if (!base.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) base.prepend(QStringLiteral("0x"));
  QString words = QStringLiteral("@ ") + base;
  const QString offset = Field(ToQString(source.addressOffset)).trimmed();
  if (!offset.isEmpty() && offset != QLatin1String("0")) {
    words += QStringLiteral(" + ") + offset;
    if (source.offsetMultiplier != 1) words += QStringLiteral(" \u00D7 %1").arg(source.offsetMultiplier);
  }
  return words;
}

}  // namespace

QString OneLine(const QString& text, int maxLength) {
  QString line;
  // Only a hint, capped so that a very long text does not reserve its full size for a short
  // result.
  line.reserve(std::min<qsizetype>(text.size(), 4 * static_cast<qsizetype>(maxLength)));
  bool space = false;
  for (const QChar c : text) {
    const bool blank = c.isSpace() || c.category() == QChar::Other_Control ||
                       c.category() == QChar::Other_Format || c == QChar::LineSeparator ||
                       c == QChar::ParagraphSeparator;
    if (blank) {
      // A run of blanks is only remembered here and written as one space before the next visible
      // character, so leading and trailing blanks vanish: " a \n b " becomes "a b".
      space = !line.isEmpty();
      continue;
    }
    if (space) line += QLatin1Char(' ');
    space = false;
    line += c;
  }
  if (maxLength < 1) return {};
  if (line.size() <= maxLength) return line;
  // The start and the end, around one ellipsis; a surrogate pair is never split.
  const qsizetype room = maxLength - 1;
  // With maxLength 32 the room is 31, split into 16 from the start and 15 from the end; the
  // ellipsis makes 32. Where a cut would fall inside a surrogate pair, that side gives up one unit
  // and the result is shorter.
  qsizetype head = (room + 1) / 2;
  qsizetype tail = room - head;
  if (head > 0 && line[head - 1].isHighSurrogate()) --head;
  if (tail > 0 && line[line.size() - tail].isLowSurrogate()) --tail;
  return line.left(head) + QChar(0x2026) + line.right(tail);
}

QString SourceWords(const model::SourceSetting& source, const QString& readName) {
  switch (source.Kind()) {
    case model::SourceKind::File: {
      const QString path = ToQString(static_cast<const model::FileSetting&>(source).path);
      // Looks for both separators, whatever the platform, and takes the later one. Without any the
      // whole path is the name; a path that ends in one leaves an empty name and gives "no file".
      const qsizetype slash =
          std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
      const QString name = Field(slash >= 0 ? path.mid(slash + 1) : path);
      return name.isEmpty() ? QStringLiteral("no file") : name;
    }
    case model::SourceKind::Gdb: {
      const QString address = FieldOr(static_cast<const model::GdbSetting&>(source).address, "no stub");
      return QStringLiteral("GDB ") + address;
    }
    case model::SourceKind::Process:
      break;
  }
  const auto& process = static_cast<const model::ProcessSetting&>(source);
  if (process.targetKind == 0) return FieldOr(process.processName, "no process");
  // For a targetKind other than 0 the name from the last read wins over the number.
  if (!readName.isEmpty()) return Field(readName);
  return QStringLiteral("pid %1").arg(process.processId);
}

QString DataWords(const model::SourceSetting& source, const model::IDataSetting& data) {
  QString words;
  switch (data.Kind()) {
    case model::DataKind::OneD: {
      const auto& oneD = static_cast<const model::DataSetting1D&>(data);
      // Both values go into one arg call, which replaces the markers in a single pass: an
      // expression containing "%2" is shown as it is, where chained calls would substitute into
      // it.
      words = QStringLiteral("1D %1 \u00D7 %2")
                  .arg(ToQString(model::ElementTypeName(oneD.elementType)), FieldOr(oneD.count, "?"));
      break;
    }
    case model::DataKind::TwoD: {
      const auto& twoD = static_cast<const model::DataSetting2D&>(data);
      words = QStringLiteral("2D %1 %2 \u00D7 %3")
                  .arg(ToQString(model::ColorFormatName(twoD.colorFormat)), FieldOr(twoD.width, "?"),
                       FieldOr(twoD.height, "?"));
      break;
    }
    case model::DataKind::Text: {
      const auto& text = static_cast<const model::DataSettingTEXT&>(data);
      words = QStringLiteral("TEXT %1 bytes").arg(FieldOr(text.byteCount, "?"));
      break;
    }
  }
  return words + QLatin1Char(' ') + AddressWords(source);
}

QString DescribePair(const model::SourceSetting& source, const model::IDataSetting& data,
                     const QString& readName) {
  // This cut falls in the middle as well, so an overlong description keeps the start of the source
  // and the end of the address.
  return OneLine(SourceWords(source, readName) + QStringLiteral(" \u00B7 ") + DataWords(source, data),
                 kTitleDescriptionLength);
}

}  // namespace panel
