#include "panel/CSettingDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "model/Source.h"
#include "model/Utf.h"
#include "model/VariableLookup.h"

#include "panel/CMultiplierBox.h"
#include "panel/CSettingDialog_1D.h"
#include "panel/CSettingDialog_2D.h"
#include "panel/CSettingDialog_File.h"
#include "panel/CSettingDialog_Process.h"
#include "panel/CSettingDialog_TEXT.h"
#include "panel/ExpressionField.h"
#include "panel/PanelPages.h"
#include "panel/PanelText.h"
#include "panel/VariableCompleter.h"
#include "panel/VariableWorker.h"

namespace panel {

// What the worker's look-ups leave for the panel, the latest of each kind.
struct CSettingDialog::VariableAnswers {
  struct Fill {
    quint64 request = 0;
    bool filled = false;
    model::SettingsPair pair;
    std::string message;
  };
  struct Completion {
    quint64 request = 0;
    std::string typed;
    std::vector<std::string> names;
  };
  std::mutex mutex;
  std::optional<Fill> fill;
  std::optional<Completion> completion;
};

namespace {

// A strip with one tab per row.
template <typename Rows>
QTabBar* NewTabBar(QWidget* parent, const char* name, const Rows& rows) {
  auto* tabs = new QTabBar(parent);
  tabs->setObjectName(QString::fromLatin1(name));
  tabs->setExpanding(false);
  tabs->setDrawBase(false);
  tabs->setUsesScrollButtons(false);
  for (const auto& row : rows) tabs->addTab(QString::fromLatin1(row.label));
  return tabs;
}

// The rows' pages, hidden, in one place below their strip: only the shown one takes part in the
// layout, and the tallest sets the place's height, so that switching tabs moves nothing below.
template <typename Rows>
QWidget* NewPages(QWidget* parent, const Rows& rows, std::vector<QWidget*>& pages) {
  auto* place = new QWidget(parent);
  auto* grid = new QGridLayout(place);
  grid->setContentsMargins(0, 0, 0, 0);
  int height = 0;
  for (const auto& row : rows) {
    QWidget* page = row.create(place);
    page->setObjectName(QString::fromLatin1(row.objectName));
    page->hide();
    grid->addWidget(page, 0, 0, Qt::AlignTop);
    height = std::max(height, page->sizeHint().height());
    pages.push_back(page);
  }
  place->setMinimumHeight(height);
  return place;
}

// Shows the page at index and hides the others; an index out of range changes nothing.
void ShowPage(const std::vector<QWidget*>& pages, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= pages.size()) return;
  for (std::size_t i = 0; i < pages.size(); ++i) pages[i]->setVisible(i == static_cast<std::size_t>(index));
}

// The index of the shown page; the last one when none is shown.
std::size_t ShownPage(const std::vector<QWidget*>& pages) {
  for (std::size_t i = 0; i + 1 < pages.size(); ++i)
    if (!pages[i]->isHidden()) return i;
  return pages.size() - 1;
}

// The controls inside page that Tab can stop at, in the page's own focus order.
QWidgetList TabStopsIn(QWidget* page) {
  QWidgetList stops;
  // The focus chain is a ring through the whole window, so the walk ends at the first widget
  // outside page, or at page itself when it has come full circle.
  for (QWidget* w = page->nextInFocusChain(); w != page && page->isAncestorOf(w); w = w->nextInFocusChain())
    if (w->focusPolicy() & Qt::TabFocus) stops.append(w);
  return stops;
}

constexpr QStringView kVariableHelp =
    u"a variable's path: Enter fills the address and the interpretation from its type";

// A line edit that asks for no more width than a short path needs: it shares the row of Read,
// and the row takes the rest of the panel's width as it is.
class NarrowField : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  QSize sizeHint() const override {
    return {fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 8, QLineEdit::sizeHint().height()};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }
};

}  // namespace

CSettingDialog::CSettingDialog(QWidget* parent) : QWidget(parent) {
  sourceTabs_ = NewTabBar(this, "sourceTabs", SourcePages());
  dataTabs_ = NewTabBar(this, "dataTabs", DataPages());
  QWidget* sourcePlace = NewPages(this, SourcePages(), sourcePages_);
  QWidget* dataPlace = NewPages(this, DataPages(), dataPages_);

  addressBase_ = NewTextField(this, "addressBase");
  addressOffset_ = NewExpressionField(this, "addressOffset");
  auto* baseLabel = new QLabel(QStringLiteral("address &base :"), this);
  baseLabel->setBuddy(addressBase_);
  auto* offsetLabel = new QLabel(QStringLiteral("address &offset :"), this);
  offsetLabel->setBuddy(addressOffset_);
  auto* times = new QLabel(QStringLiteral("×"), this);
  times->setAlignment(Qt::AlignCenter);
  multiplier_ = new CMultiplierBox(this);
  multiplier_->setObjectName(QStringLiteral("multiplier"));
  multiplier_->setMinimumWidth(multiplier_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 24);

  readButton_ = new QPushButton(QStringLiteral("&Read"), this);
  readButton_->setObjectName(QStringLiteral("readButton"));
  autoCheck_ = new QCheckBox(QStringLiteral("auto"), this);
  autoCheck_->setObjectName(QStringLiteral("autoCheck"));
  // The interval of the active document's "auto" reads; its choices come with SetAutoIntervalChoices.
  autoInterval_ = new QComboBox(this);
  autoInterval_->setObjectName(QStringLiteral("autoInterval"));
  autoInterval_->setToolTip(QStringLiteral("how often \"auto\" reads"));
  autoInterval_->setAccessibleName(QStringLiteral("auto interval"));
  autoInterval_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // Not a Tab stop, so that Tab goes from Read over "auto" to the interpretation tabs as before.
  autoInterval_->setFocusPolicy(Qt::ClickFocus);
  processButton_ = new QPushButton(QStringLiteral("process"), this);
  processButton_->setObjectName(QStringLiteral("processButton"));

  // A variable's path that fills the address and interpretation from its type; a refusal shows on
  // the field (its frame and tooltip) and in the status bar.
  variable_ = new NarrowField(this);
  variable_->setObjectName(QStringLiteral("variable"));
  variable_->setMaxLength(static_cast<int>(model::ExpressionText::kCapacity));
  variable_->setPlaceholderText(QStringLiteral("variable"));
  variable_->setAccessibleName(QStringLiteral("variable"));
  variable_->setToolTip(kVariableHelp.toString());
  variableFill_ = new QToolButton(this);
  variableFill_->setText(QStringLiteral("fill"));
  variableFill_->setObjectName(QStringLiteral("variableFill"));
  variableFill_->setToolTip(
      QStringLiteral("fill the address and the interpretation from the variable's type"));
  answers_ = std::make_shared<VariableAnswers>();
  worker_ = std::make_unique<VariableWorker>();

  auto* address = new QGridLayout;
  address->addWidget(baseLabel, 0, 0);
  address->addWidget(addressBase_, 0, 1);
  address->addWidget(offsetLabel, 1, 0);
  address->addWidget(addressOffset_, 1, 1);
  address->addWidget(times, 1, 2);
  address->addWidget(multiplier_, 1, 3);
  address->setColumnStretch(1, 1);

  auto* readRow = new QHBoxLayout;
  readRow->addWidget(variable_, 1);
  readRow->addWidget(variableFill_);
  readRow->addWidget(readButton_);
  readRow->addWidget(autoCheck_);
  readRow->addWidget(autoInterval_);

  auto* dataRow = new QHBoxLayout;
  dataRow->addWidget(dataTabs_, 0, Qt::AlignBottom);
  dataRow->addStretch(1);
  dataRow->addWidget(processButton_);

  auto* column = new QVBoxLayout(this);
  column->addWidget(sourceTabs_, 0, Qt::AlignLeft);
  column->addWidget(sourcePlace);
  column->addSpacing(6);
  column->addLayout(address);
  column->addLayout(readRow);
  column->addSpacing(6);
  column->addLayout(dataRow);
  column->addWidget(dataPlace);
  column->addStretch(1);

  // Tab follows the panel from top to bottom: the source tabs and page, the address fields,
  // Read, "auto", the interpretation tabs, "process", then on into the interpretation page
  // (a hidden page's controls are skipped), the variable field, and from there round to the
  // source tabs.
  QWidgetList order{sourceTabs_};
  for (QWidget* page : sourcePages_) order += TabStopsIn(page);
  order += {addressBase_, addressOffset_, multiplier_, variable_,     variableFill_,
            readButton_,  autoCheck_,     dataTabs_,   processButton_};
  for (QWidget* page : dataPages_) order += TabStopsIn(page);
  // The variable field comes last, so that the steps above stay as they were.
  order += {variable_, variableFill_};
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  // Initial state: "Process" (the strip's first tab, selected on insertion) and "2D".
  ShowSourcePage(0);
  dataTabs_->setCurrentIndex(static_cast<int>(model::DataKind::TwoD));
  ShowDataPage(static_cast<int>(model::DataKind::TwoD));

  // Connected after the set-up so that only changes made later by the user come here.
  connect(sourceTabs_, &QTabBar::currentChanged, this, &CSettingDialog::OnSourceTabChanged);
  connect(dataTabs_, &QTabBar::currentChanged, this, &CSettingDialog::OnDataTabChanged);
  connect(readButton_, &QPushButton::clicked, this, &CSettingDialog::RequestRead);
  connect(processButton_, &QPushButton::clicked, this, &CSettingDialog::RequestProcess);
  connect(autoCheck_, &QCheckBox::clicked, this, &CSettingDialog::autoToggled);
  connect(autoInterval_, &QComboBox::activated, this,
          [this](int index) { emit autoIntervalChosen(autoInterval_->itemData(index).toInt()); });
  connect(variable_, &QLineEdit::returnPressed, this, &CSettingDialog::FillFromVariable);
  // A refusal shown on the field goes when the path is edited.
  connect(variable_, &QLineEdit::textEdited, this, [this] {
    if (!variable_->property("refused").toBool()) return;
    variable_->setProperty("refused", false);
    variable_->setStyleSheet(QString());
    variable_->setToolTip(kVariableHelp.toString());
  });
  connect(variableFill_, &QToolButton::clicked, this, &CSettingDialog::FillFromVariable);
  addressCompleter_ = new VariableCompleter(
      addressOffset_, [this](const QString& typed, quint64 request) { AskCompletion(typed, request); });

  // The expression fields of the address and of every page.
  for (const char* name : {"addressOffset", "count", "viewMin", "viewMax", "width", "height", "lineStride",
                           "minimum", "maximum", "byteCount"})
    if (auto* field = findChild<QLineEdit*>(QString::fromLatin1(name))) EquipExpressionField(field);
  qApp->installEventFilter(this);
}

CSettingDialog::~CSettingDialog() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
  // The running look-up ends before the panel goes; what it posted goes with the panel.
  worker_.reset();
}

// Replaces the handler for later requests; an empty one makes Request return without building
// anything.
void CSettingDialog::SetReadHandler(Handler handler) {
  readHandler_ = std::move(handler);
}
void CSettingDialog::SetProcessHandler(Handler handler) {
  processHandler_ = std::move(handler);
}

void CSettingDialog::OnSourceTabChanged(int index) {
  ShowSourcePage(index);
}
void CSettingDialog::OnDataTabChanged(int index) {
  ShowDataPage(index);
}

void CSettingDialog::ShowSourcePage(int index) {
  ShowPage(sourcePages_, index);
}

void CSettingDialog::ShowDataPage(int index) {
  ShowPage(dataPages_, index);
}

QWidget* CSettingDialog::SourcePage(model::SourceKind kind) const {
  return sourcePages_[static_cast<std::size_t>(kind)];
}
QWidget* CSettingDialog::DataPage(model::DataKind kind) const {
  return dataPages_[static_cast<std::size_t>(kind)];
}
CSettingDialog_Process* CSettingDialog::ProcessPage() const {
  return static_cast<CSettingDialog_Process*>(SourcePage(model::SourceKind::Process));
}
CSettingDialog_File* CSettingDialog::FilePage() const {
  return static_cast<CSettingDialog_File*>(SourcePage(model::SourceKind::File));
}
CSettingDialog_1D* CSettingDialog::Page1D() const {
  return static_cast<CSettingDialog_1D*>(DataPage(model::DataKind::OneD));
}
CSettingDialog_2D* CSettingDialog::Page2D() const {
  return static_cast<CSettingDialog_2D*>(DataPage(model::DataKind::TwoD));
}
CSettingDialog_TEXT* CSettingDialog::PageTEXT() const {
  return static_cast<CSettingDialog_TEXT*>(DataPage(model::DataKind::Text));
}

void CSettingDialog::ShowAuto(bool ticked) {
  const QSignalBlocker quiet(autoCheck_);
  autoCheck_->setChecked(ticked);
}

bool CSettingDialog::AutoShown() const {
  return autoCheck_->isChecked();
}

void CSettingDialog::SetAutoEnabled(bool enabled) {
  autoCheck_->setEnabled(enabled);
  autoInterval_->setEnabled(enabled);
}

void CSettingDialog::SetAutoIntervalChoices(const std::vector<std::pair<QString, int>>& choices) {
  const QSignalBlocker quiet(autoInterval_);
  const int shown = AutoIntervalShown();
  autoInterval_->clear();
  for (const auto& [label, ms] : choices) autoInterval_->addItem(label, ms);
  ShowAutoInterval(shown);
}

void CSettingDialog::ShowAutoInterval(int ms) {
  const QSignalBlocker quiet(autoInterval_);
  const int index = autoInterval_->findData(ms);
  if (index >= 0) autoInterval_->setCurrentIndex(index);
}

int CSettingDialog::AutoIntervalShown() const {
  return autoInterval_->currentIndex() >= 0 ? autoInterval_->currentData().toInt() : kDefaultAutoIntervalMs;
}

void CSettingDialog::LoadSettings(const model::SourceSettingPtr& source, const model::DataSettingPtr& data) {
  if (source) {
    const auto index = static_cast<std::size_t>(source->Kind());
    SourcePages()[index].load(*sourcePages_[index], *source);
    const QSignalBlocker block(sourceTabs_);
    sourceTabs_->setCurrentIndex(static_cast<int>(index));
    ShowSourcePage(static_cast<int>(index));

    addressBase_->setText(panel::ToQString(source->addressBase));
    addressOffset_->setText(panel::ToQString(source->addressOffset));
    multiplier_->SetText(QString::number(source->offsetMultiplier));
  }

  if (data) {
    const auto index = static_cast<std::size_t>(data->Kind());
    DataPages()[index].load(*dataPages_[index], *data);
    const QSignalBlocker block(dataTabs_);
    dataTabs_->setCurrentIndex(static_cast<int>(index));
    ShowDataPage(static_cast<int>(index));
  }
}

model::SettingsPair CSettingDialog::BuildSettings() const {
  const std::size_t sourceIndex = ShownPage(sourcePages_);
  std::shared_ptr<model::SourceSetting> source = SourcePages()[sourceIndex].make(*sourcePages_[sourceIndex]);
  panel::AssignText(source->addressBase, addressBase_->text());
  panel::AssignText(source->addressOffset, addressOffset_->text());
  source->offsetMultiplier = panel::ParseLeadingInt32(multiplier_->text());

  const std::size_t dataIndex = ShownPage(dataPages_);
  model::DataSettingPtr data = DataPages()[dataIndex].make(*dataPages_[dataIndex]);
  return {std::move(source), std::move(data)};
}

namespace {

// Builds the pair and hands it to handler; a request that cannot be built for lack of memory
// is dropped. The handler is called through a copy, so that it may replace itself.
void Request(const CSettingDialog& panel, const CSettingDialog::Handler& installed) {
  if (!installed) return;
  model::SettingsPair pair;
  // Covers only the building; an exception thrown by the handler itself goes on to the caller.
  try {
    pair = panel.BuildSettings();
  } catch (const std::bad_alloc&) {
    return;
  }
  const CSettingDialog::Handler handler = installed;
  handler(std::move(pair.source), std::move(pair.data));
}

}  // namespace

void CSettingDialog::RequestRead() {
  Request(*this, readHandler_);
}
void CSettingDialog::RequestProcess() {
  Request(*this, processHandler_);
}

void CSettingDialog::SetVariableFiller(VariableFiller filler) {
  variableFiller_ = std::move(filler);
}

void CSettingDialog::SetLookUpWatch(std::function<void()> watch) {
  lookUpWatch_ = std::move(watch);
}

void CSettingDialog::FillFromVariable() {
  const QString path = variable_->text().trimmed();
  if (path.isEmpty() || !variableFiller_) return;
  model::SettingsPair pair;
  try {
    pair = BuildSettings();
  } catch (const std::bad_alloc&) {
    return;
  }
  variableFill_->setEnabled(false);
  const quint64 request = ++fillRequest_;
  // The job holds copies only (the fresh pair, the path, the filler and the watch) and leaves
  // its answer in the guarded slot.
  worker_->Post(VariableWorker::kFill, [this, answers = answers_, request, pair, path = path.toStdU16String(),
                                        filler = variableFiller_, watch = lookUpWatch_]() mutable {
    if (watch) watch();
    std::string error;
    const bool filled = filler(pair, path, error);
    VariableAnswers::Fill answer{
        request, filled, std::move(pair),
        filled ? "filled from variable \"" + model::Utf16ToUtf8(path) + "\"" : error};
    const std::lock_guard lock(answers->mutex);
    answers->fill = std::move(answer);
    // The panel cannot go meanwhile: it ends this thread before it goes.
    QMetaObject::invokeMethod(this, "TakeAnswers", Qt::QueuedConnection);
  });
}

void CSettingDialog::AskCompletion(const QString& typed, quint64 request) {
  model::SourceSettingPtr source;
  try {
    source = BuildSettings().source;
  } catch (const std::bad_alloc&) {
    return;
  }
  worker_->Post(VariableWorker::kComplete,
                [this, answers = answers_, request, source,
                 typed = model::Utf16ToUtf8(typed.toStdU16String()), watch = lookUpWatch_] {
                  if (watch) watch();
                  std::vector<std::string> names;
                  if (const std::unique_ptr<model::ISource> open = model::OpenSource(*source)) {
                    constexpr std::size_t kMaxNames = 200;
                    names = model::CompleteVariable(*open, typed, kMaxNames);
                  }
                  const std::lock_guard lock(answers->mutex);
                  answers->completion = VariableAnswers::Completion{request, typed, std::move(names)};
                  QMetaObject::invokeMethod(this, "TakeAnswers", Qt::QueuedConnection);
                });
}

void CSettingDialog::TakeAnswers() {
  std::optional<VariableAnswers::Fill> fill;
  std::optional<VariableAnswers::Completion> completion;
  {
    const std::lock_guard lock(answers_->mutex);
    fill.swap(answers_->fill);
    completion.swap(answers_->completion);
  }
  if (completion) {
    QStringList names;
    for (const std::string& name : completion->names) names.append(QString::fromStdString(name));
    addressCompleter_->Offer(completion->request, QString::fromStdString(completion->typed), names);
  }
  if (!fill || fill->request != fillRequest_) return;
  variableFill_->setEnabled(true);
  if (fill->filled) LoadSettings(fill->pair.source, fill->pair.data);
  const QString message = QString::fromStdString(fill->message);
  variable_->setProperty("refused", !fill->filled);
  variable_->setStyleSheet(
      fill->filled ? QString()
                   : QStringLiteral("QLineEdit { border: 1px solid #d02020; background: #ffe4e4; }"));
  variable_->setToolTip(message);
  emit variableMessage(message);
}

bool CSettingDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyRelease) {
    lastKeyPress_ = nullptr;
    lastKeyReceiver_.clear();
  } else if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto* receiver = static_cast<QWidget*>(watched);
    const bool handedOn = event == lastKeyPress_ && lastKeyReceiver_ != nullptr &&
                          receiver != lastKeyReceiver_ && receiver->isAncestorOf(lastKeyReceiver_);
    lastKeyPress_ = event;
    lastKeyReceiver_ = receiver;
    if (!handedOn) {
      const auto* key = static_cast<const QKeyEvent*>(event);
      for (std::size_t i = 0; i < sourcePages_.size(); ++i)
        if (SourcePages()[i].keyFilter != nullptr) SourcePages()[i].keyFilter(*sourcePages_[i], *key);
      // Nothing acts behind a modal dialog: F5 reads only while no other window blocks this one.
      const QWidget* modal = QApplication::activeModalWidget();
      const bool blocked = modal != nullptr && modal != window() && !modal->isAncestorOf(this);
      if (key->key() == Qt::Key_F5 && !key->isAutoRepeat() && !blocked) RequestRead();
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace panel
