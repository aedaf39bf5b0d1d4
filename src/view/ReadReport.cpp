#include "view/ReadReport.h"

#include <QLocale>

namespace view {

namespace {

QString Clock(QTime when) {
  return when.toString(QStringLiteral("HH:mm:ss"));
}

QString Count(uint64_t n) {
  return QLocale(QLocale::English).toString(static_cast<qulonglong>(n));
}

}  // namespace

QString StatusAddress(uint64_t address) {
  return QStringLiteral("0x") + QString::number(static_cast<qulonglong>(address), 16).toUpper();
}

void ReadReport::Add(const render::ReadWords& words, const model::ReadOutcome& outcome, QTime when,
                     const QString& drawFailure) {
  const QString dot = QStringLiteral(" \u00B7 ");
  const bool copied = outcome.wentAhead && outcome.bytesCopied > 0;
  const int32_t size = words.size;
  QString reason = drawFailure;
  if (outcome.status != model::ReadStatus::Ok || !outcome.wentAhead)
    reason = QString::fromStdString(words.failure);
  // A name or peek of the read's expressions that failed made a field NaN: say that first.
  if (!reason.isEmpty() && !words.expressionFailure.empty())
    reason = QString::fromStdString(words.expressionFailure) + dot + reason;
  const QString read =
      QString::fromStdString(words.sourceName) + dot + Count(outcome.bytesCopied) +
      (outcome.status == model::ReadStatus::Ok ? QString() : QStringLiteral(" of ") + Count(size)) +
      QStringLiteral(" bytes at ") + StatusAddress(outcome.address) + dot + Clock(when);
  // A field that does not parse counted as 0: said after the outcome, whatever it was.
  const QString unparsed =
      words.parseFailure.empty() ? QString() : dot + QString::fromStdString(words.parseFailure);
  failed_ = !reason.isEmpty();
  if (!failed_) {
    shownSince_ = when;
    text_ = read + unparsed;
  } else if (copied && drawFailure.isEmpty()) {
    // Part of the block came: the picture shows it, with the rest as it was.
    shownSince_ = when;
    text_ = read + dot + reason + unparsed;
  } else {
    text_ = reason + unparsed + dot + Clock(when);
    if (!shownSince_.isNull())
      text_ += dot + QStringLiteral("the picture is from the read of ") + Clock(shownSince_);
  }
}

}  // namespace view
