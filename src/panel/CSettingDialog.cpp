#include "panel/CSettingDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <new>

#include "panel/CMultiplierBox.h"
#include "panel/CSettingDialog_1D.h"
#include "panel/CSettingDialog_2D.h"
#include "panel/CSettingDialog_File.h"
#include "panel/CSettingDialog_Process.h"
#include "panel/CSettingDialog_TEXT.h"
#include "panel/PanelText.h"

namespace panel {

namespace {


QTabBar* NewTabBar(QWidget* parent, const char* name, std::initializer_list<const char*> labels) {
  auto* tabs = new QTabBar(parent);
  tabs->setObjectName(QString::fromLatin1(name));
  tabs->setExpanding(false);
  tabs->setDrawBase(false);
  tabs->setUsesScrollButtons(false);
  for (const char* label : labels) tabs->addTab(QString::fromLatin1(label));
  return tabs;
}

// The controls inside page that Tab can stop at, in the page's own focus order.
QWidgetList TabStopsIn(QWidget* page) {
  QWidgetList stops;
  for (QWidget* w = page->nextInFocusChain(); w != page && page->isAncestorOf(w); w = w->nextInFocusChain())
    if (w->focusPolicy() & Qt::TabFocus) stops.append(w);
  return stops;
}

QLineEdit* NewAddressField(QWidget* parent, const char* name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  return field;
}

}  // namespace

CSettingDialog::CSettingDialog(QWidget* parent) : QWidget(parent) {
  sourceTabs_ = NewTabBar(this, "sourceTabs", {"Process", "File"});
  dataTabs_ = NewTabBar(this, "dataTabs", {"1D", "2D", "TEXT"});

  // Pages of one strip share one place below it; only the shown one takes part in the layout.
  auto* sourcePages = new QWidget(this);
  auto* sourceGrid = new QGridLayout(sourcePages);
  sourceGrid->setContentsMargins(0, 0, 0, 0);
  processPage_ = new CSettingDialog_Process(sourcePages);
  processPage_->setObjectName(QStringLiteral("processPage"));
  filePage_ = new CSettingDialog_File(sourcePages);
  filePage_->setObjectName(QStringLiteral("filePage"));
  for (QWidget* page : {static_cast<QWidget*>(processPage_), static_cast<QWidget*>(filePage_)}) {
    page->hide();
    sourceGrid->addWidget(page, 0, 0, Qt::AlignTop);
  }

  auto* dataPages = new QWidget(this);
  auto* dataGrid = new QGridLayout(dataPages);
  dataGrid->setContentsMargins(0, 0, 0, 0);
  page1D_ = new CSettingDialog_1D(dataPages);
  page1D_->setObjectName(QStringLiteral("page1D"));
  page2D_ = new CSettingDialog_2D(dataPages);
  page2D_->setObjectName(QStringLiteral("page2D"));
  pageTEXT_ = new CSettingDialog_TEXT(dataPages);
  pageTEXT_->setObjectName(QStringLiteral("pageTEXT"));
  for (QWidget* page :
       {static_cast<QWidget*>(page1D_), static_cast<QWidget*>(page2D_), static_cast<QWidget*>(pageTEXT_)}) {
    page->hide();
    dataGrid->addWidget(page, 0, 0, Qt::AlignTop);
  }

  // One rectangle per strip: the tallest page sets it, so switching tabs moves nothing below.
  sourcePages->setMinimumHeight(std::max(processPage_->sizeHint().height(), filePage_->sizeHint().height()));
  dataPages->setMinimumHeight(
      std::max({page1D_->sizeHint().height(), page2D_->sizeHint().height(), pageTEXT_->sizeHint().height()}));

  addressBase_ = NewAddressField(this, "addressBase");
  addressOffset_ = NewAddressField(this, "addressOffset");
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
  processButton_ = new QPushButton(QStringLiteral("process"), this);
  processButton_->setObjectName(QStringLiteral("processButton"));

  auto* address = new QGridLayout;
  address->addWidget(baseLabel, 0, 0);
  address->addWidget(addressBase_, 0, 1);
  address->addWidget(offsetLabel, 1, 0);
  address->addWidget(addressOffset_, 1, 1);
  address->addWidget(times, 1, 2);
  address->addWidget(multiplier_, 1, 3);
  address->setColumnStretch(1, 1);

  auto* readRow = new QHBoxLayout;
  readRow->addStretch(1);
  readRow->addWidget(readButton_);
  readRow->addWidget(autoCheck_);

  auto* dataRow = new QHBoxLayout;
  dataRow->addWidget(dataTabs_, 0, Qt::AlignBottom);
  dataRow->addStretch(1);
  dataRow->addWidget(processButton_);

  auto* column = new QVBoxLayout(this);
  column->addWidget(sourceTabs_, 0, Qt::AlignLeft);
  column->addWidget(sourcePages);
  column->addSpacing(6);
  column->addLayout(address);
  column->addLayout(readRow);
  column->addSpacing(6);
  column->addLayout(dataRow);
  column->addWidget(dataPages);
  column->addStretch(1);

  // Tab follows the panel from top to bottom: the source tabs and page, the address fields,
  // Read, "auto", the interpretation tabs, "process", then on into the interpretation page
  // (a hidden page's controls are skipped), and from there round to the source tabs.
  QWidgetList order{sourceTabs_};
  order += TabStopsIn(processPage_);
  order += TabStopsIn(filePage_);
  order += {addressBase_, addressOffset_, multiplier_, readButton_, autoCheck_, dataTabs_, processButton_};
  order += TabStopsIn(page1D_);
  order += TabStopsIn(page2D_);
  order += TabStopsIn(pageTEXT_);
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  // Initial state: "Process" (the strip's first tab, selected on insertion) and "2D".
  ShowSourcePage(0);
  dataTabs_->setCurrentIndex(1);
  ShowDataPage(1);

  // Connected after the set-up so that only changes made later by the user come here.
  connect(sourceTabs_, &QTabBar::currentChanged, this, &CSettingDialog::OnSourceTabChanged);
  connect(dataTabs_, &QTabBar::currentChanged, this, &CSettingDialog::OnDataTabChanged);
  connect(readButton_, &QPushButton::clicked, this, &CSettingDialog::RequestRead);
  connect(processButton_, &QPushButton::clicked, this, &CSettingDialog::RequestProcess);
  connect(autoCheck_, &QCheckBox::clicked, this, &CSettingDialog::autoToggled);

  qApp->installEventFilter(this);
}

CSettingDialog::~CSettingDialog() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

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
  if (index != 0 && index != 1) return;
  processPage_->setVisible(index == 0);
  filePage_->setVisible(index == 1);
}

void CSettingDialog::ShowDataPage(int index) {
  if (index < 0 || index > 2) return;
  page1D_->setVisible(index == 0);
  page2D_->setVisible(index == 1);
  pageTEXT_->setVisible(index == 2);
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
}

void CSettingDialog::LoadSettings(const model::SourceSettingPtr& source, const model::DataSettingPtr& data) {
  if (source && source->Kind() == model::SourceKind::Process) {
    processPage_->LoadSetting(static_cast<const model::ProcessSetting&>(*source));
    const QSignalBlocker block(sourceTabs_);
    sourceTabs_->setCurrentIndex(0);
    ShowSourcePage(0);
  } else if (source && source->Kind() == model::SourceKind::File) {
    filePage_->LoadSetting(static_cast<const model::FileSetting&>(*source));
    const QSignalBlocker block(sourceTabs_);
    sourceTabs_->setCurrentIndex(1);
    ShowSourcePage(1);
  }

  if (source) {
    addressBase_->setText(panel::ToQString(source->addressBase));
    addressOffset_->setText(panel::ToQString(source->addressOffset));
    multiplier_->SetText(QString::number(source->offsetMultiplier));
  }

  int dataTab = -1;
  if (data) {
    switch (data->Kind()) {
      case model::DataKind::OneD:
        page1D_->LoadSetting(static_cast<const model::DataSetting1D&>(*data));
        dataTab = 0;
        break;
      case model::DataKind::TwoD:
        page2D_->LoadSetting(static_cast<const model::DataSetting2D&>(*data));
        dataTab = 1;
        break;
      case model::DataKind::Text:
        pageTEXT_->LoadSetting(static_cast<const model::DataSettingTEXT&>(*data));
        dataTab = 2;
        break;
    }
  }
  if (dataTab >= 0) {
    const QSignalBlocker block(dataTabs_);
    dataTabs_->setCurrentIndex(dataTab);
    ShowDataPage(dataTab);
  }
}

model::SettingsPair CSettingDialog::BuildSettings() const {
  std::shared_ptr<model::SourceSetting> source;
  if (!processPage_->isHidden()) {
    auto process = std::make_shared<model::ProcessSetting>();
    processPage_->StoreSetting(*process);
    source = std::move(process);
  } else {
    auto file = std::make_shared<model::FileSetting>();
    filePage_->StoreSetting(*file);
    source = std::move(file);
  }
  panel::AssignText(source->addressBase, addressBase_->text());
  panel::AssignText(source->addressOffset, addressOffset_->text());
  source->offsetMultiplier = panel::ParseLeadingInt32(multiplier_->text());

  model::DataSettingPtr data;
  if (!page1D_->isHidden()) {
    data = page1D_->MakeSetting();
  } else if (!page2D_->isHidden()) {
    data = page2D_->MakeSetting();
  } else {
    data = pageTEXT_->MakeSetting();
  }
  return {std::move(source), std::move(data)};
}

namespace {

// Builds the pair and hands it to handler; a request that cannot be built for lack of memory
// is dropped. The handler is called through a copy, so that it may replace itself.
void Request(const CSettingDialog& panel, const CSettingDialog::Handler& installed) {
  if (!installed) return;
  model::SettingsPair pair;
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
      processPage_->KeyFilter(*key);
      // Nothing acts behind a modal dialog: F5 reads only while no other window blocks this one.
      const QWidget* modal = QApplication::activeModalWidget();
      const bool blocked = modal != nullptr && modal != window() && !modal->isAncestorOf(this);
      if (key->key() == Qt::Key_F5 && !key->isAutoRepeat() && !blocked) RequestRead();
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace panel
