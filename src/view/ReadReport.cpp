/*
 * Turns the outcome of a read into one status line: a success gives source, byte count, address
 * and time, a failure gives the reason and how old the picture is. Add keeps the time at which the
 * bytes on show were read, so that a later failure can name it. It also consults the current
 * expression failure, so it has to run before that read's expression scope ends.
 */
#include "view/ReadReport.h"

#include <QLocale>

#include "model/ExpressionSource.h"
#include "model/ReadMessages.h"
#include "os/Process.h"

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

QString ReadSourceName(const model::SourceSetting& source, const model::ReadOutcome& outcome) {
  if (source.Kind() == model::SourceKind::File)
    return QString::fromStdU16String(
        std::u16string(static_cast<const model::FileSetting&>(source).path.View()));
  const auto& process = static_cast<const model::ProcessSetting&>(source);
  // The id the read itself reports wins; 0 means it has none, and the setting's id stands in.
  const uint32_t id = outcome.processId != 0 ? outcome.processId : process.processId;
  QString name;
  // Kind 0 goes by the stored name. Otherwise the executable is looked up by id, and when that
  // fails the name stays empty and the pid stands alone.
  if (process.targetKind == 0) {
    name = QString::fromStdU16String(std::u16string(process.processName.View()));
  } else if (const auto executable = os::ExecutableName(id)) {
    name = QString::fromStdString(*executable);
  }
  const QString pid = QStringLiteral("pid %1").arg(id);
  return name.isEmpty() ? pid : name + QStringLiteral(" (") + pid + QLatin1Char(')');
}

void ReadReport::Add(const model::SourceSetting& source, const model::IDataSetting& data,
                     const model::ReadOutcome& outcome, int32_t size, QTime when,
                     const QString& drawFailure) {
  static constexpr model::MessageNames kNames{"quorvel", false};
  const QString dot = QStringLiteral(" \u00B7 ");
  const bool copied = outcome.wentAhead && outcome.bytesCopied > 0;
  QString reason = drawFailure;
  if (outcome.status != model::ReadStatus::Ok || !outcome.wentAhead)
    reason = QString::fromStdString(model::ReadFailureMessage(source, data, outcome, size, kNames));
  // A name or peek of the read's expressions that failed made a field NaN: say that first.
  const model::ExpressionFailure* expression = model::CurrentExpressionFailure();
  // An expression failure only goes in front of an existing reason; by itself it does not turn a
  // good read into a failed one.
  if (!reason.isEmpty() && expression && expression->kind != model::ExpressionFailureKind::None)
    reason = QString::fromStdString(expression->message) + dot + reason;
  const QString read =
      ReadSourceName(source, outcome) + dot + Count(outcome.bytesCopied) +
      (outcome.status == model::ReadStatus::Ok ? QString() : QStringLiteral(" of ") + Count(size)) +
      QStringLiteral(" bytes at ") + StatusAddress(outcome.address) + dot + Clock(when);
  failed_ = !reason.isEmpty();
  if (!failed_) {
    shownSince_ = when;
    text_ = read;
  } else if (copied && drawFailure.isEmpty()) {
    // Part of the block came: the picture shows it, with the rest as it was.
    shownSince_ = when;
    text_ = read + dot + reason;
  } else {
    text_ = reason + dot + Clock(when);
    // Null means no picture has come yet, so there is no earlier read to name.
    if (!shownSince_.isNull())
      text_ += dot + QStringLiteral("the picture is from the read of ") + Clock(shownSince_);
  }
}

}  // namespace view
