#include "shell/CMainFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "cli/AutoIntervals.h"
#include "cli/DocumentOptions.h"
#include "cli/VariableDocument.h"
#include "panel/CSettingDialog.h"
#include "panel/CSettingDialog_2D.h"
#include "panel/DocumentTitle.h"
#include "shell/AutoReadScheduler.h"
#include "shell/CAboutDlg.h"
#include "shell/CChildFrame.h"
#include "shell/Commands.h"
#include "shell/DocumentLayout.h"
#include "shell/DocumentLimit.h"
#include "shell/Icons.h"
#include "shell/MnemonicRouter.h"
#include "shell/StatusField.h"
#include "view/CDataView.h"
#include "view/DragMode.h"
#include "view/TextColumns.h"

namespace shell {

namespace {

// The panel's interval choices: the command line's list, in its order.
std::vector<std::pair<QString, int>> AutoIntervalChoices() {
  std::vector<std::pair<QString, int>> choices;
  choices.reserve(cli::kAutoIntervals.size());
  for (const cli::AutoInterval& row : cli::kAutoIntervals)
    choices.emplace_back(QString::fromUtf8(row.label.data(), static_cast<qsizetype>(row.label.size())),
                         row.ms);
  return choices;
}

constexpr int kSeparator = 0;

// The frame's splitter: the left pane keeps its width (the design width of the panel, or where
// the user dragged the bar) whenever the splitter is resized; the right pane takes the change.
// Stretch factors alone leave the share to QSplitter's rounding of the previous sizes.
class CSettingSplitter : public QSplitter {
 public:
  explicit CSettingSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    connect(this, &QSplitter::splitterMoved, this, [this] { leftWidth = sizes().value(0); });
  }

  void SetLeftWidth(int width) {
    leftWidth = width;
    Apply();
  }

 protected:
  // Lays the panes out for the new size, then gives the left pane its width back.
  void resizeEvent(QResizeEvent* event) override {
    QSplitter::resizeEvent(event);
    Apply();
  }

 private:
  void Apply() {
    const QList<int> now = sizes();
    if (now.size() != 2 || leftWidth <= 0 || now[0] == leftWidth) return;
    setSizes({leftWidth, std::max(0, now[0] + now[1] - leftWidth)});
  }

  int leftWidth = 0;
};

// Menus do not highlight disabled items, so those never show their help. This filter shows the
// help of the disabled item under the mouse in the status bar, and takes it away when the mouse
// leaves that item or the menu closes; enabled items show theirs as usual.
class DisabledItemHelp : public QObject {
 public:
  DisabledItemHelp(QStatusBar* bar, QObject* parent) : QObject(parent), bar(bar) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu == nullptr) return false;
    if (event->type() == QEvent::MouseMove) {
      const QAction* action = menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      const bool disabledHelp = action && !action->isEnabled() && !action->statusTip().isEmpty();
      if (disabledHelp) {
        bar->showMessage(action->statusTip());
        shown = true;
      } else if (shown) {
        shown = false;
        if (action == nullptr || action->isSeparator() || !action->isEnabled()) bar->clearMessage();
      }
    } else if ((event->type() == QEvent::Hide || event->type() == QEvent::Leave) && shown) {
      shown = false;
      bar->clearMessage();
    }
    return false;
  }

 private:
  QStatusBar* bar;
  bool shown = false;
};

struct MenuLayout {
  const char* title;
  std::initializer_list<int> items;  // command numbers; kSeparator draws a line
};

// Menu 128: shown while no document window is active.
const MenuLayout kFrameMenuLayout[] = {
    {"&File", {Command::New, Command::OpenSession, kSeparator, Command::Exit}},
    {"&View", {Command::Toolbar, Command::StatusBar}},
};

// Menu 129: the document windows' menu. The Window menu lists the open documents below its
// commands (RefreshWindowList).
const MenuLayout kDocumentMenuLayout[] = {
    {"&File",
     {Command::New, Command::Close, kSeparator, Command::OpenSession, Command::SaveSession, kSeparator,
      Command::SaveImageAs, Command::SaveBytesAs, kSeparator, Command::Exit}},
    {"&Edit", {Command::Copy, Command::Paste, Command::CopyImage, Command::CopySettings}},
    {"&View",
     {Command::ZoomIn, Command::ZoomOut, Command::ZoomReset, kSeparator, Command::ShowChanges, kSeparator,
      Command::Toolbar, Command::StatusBar}},
    {"&Window", {Command::Cascade, Command::Tile}},
};

// Toolbar 128: New, pan, zoom rectangle, show changes, About, with separators between them.
constexpr int kToolBarLayout[] = {Command::New,           kSeparator, Command::Pan,         kSeparator,
                                  Command::ZoomRectangle, kSeparator, Command::ShowChanges, kSeparator,
                                  Command::About};

// Adds the commands of ids in order to a menu or toolbar, a line for each kSeparator.
template <typename Bar, typename Ids>
void AddCommands(Bar* bar, const Ids& ids, const std::map<int, QAction*>& actions) {
  for (int id : ids) {
    if (id == kSeparator)
      bar->addSeparator();
    else
      bar->addAction(actions.at(id));
  }
}

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent), sessionCommands(this, SessionFrame()) {
  UpdateFrameTitle();
  setWindowIcon(ProgramIcon());
  setObjectName(QStringLiteral("mainFrame"));

  CreateCommands();
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();
  CreateClientArea();
  ShowMenu(kFrameMenu);
  UpdateDragModeChecks();
  SizeForWorkArea();
  // "auto" belongs to each document; the panel's box shows and sets the active one's. The active
  // document reads with what the panel shows at each tick, the others with their own pair.
  autoReads = new AutoReadScheduler(
      [this](CChildFrame& document) -> model::SettingsPair {
        view::CDataView* view = document.View();
        if (view == activeView) return settingPanel->BuildSettings();
        return {view->Source(), view->Data()};
      },
      this);
  connect(settingPanel, &panel::CSettingDialog::autoToggled, this, [this](bool ticked) {
    CChildFrame* child = CurrentDocument();
    if (child && child->View() == activeView)
      autoReads->SetAuto(child, ticked);
    else
      settingPanel->ShowAuto(false);
    ShowReadRate();
  });
  // The interval beside the box is the active document's as well.
  settingPanel->SetAutoIntervalChoices(AutoIntervalChoices());
  connect(settingPanel, &panel::CSettingDialog::autoIntervalChosen, this, [this](int ms) {
    CChildFrame* child = CurrentDocument();
    if (child && child->View() == activeView) {
      autoReads->SetInterval(child, std::chrono::milliseconds(ms));
      ShowReadRate();
    }
  });
  connect(autoReads, &AutoReadScheduler::rateChanged, this, [this](CChildFrame* child) {
    if (child->View() == activeView) ShowReadRate();
  });
  settingPanel->ShowAuto(false);
  settingPanel->SetAutoEnabled(false);
  mnemonicRouter = new MnemonicRouter(menuBar(), settingPanel, this);
  qApp->installEventFilter(mnemonicRouter);
}

CMainFrame::~CMainFrame() {
  // The widget tree outlives this body: keep the document windows and the document area from
  // calling back into a frame that is already half gone.
  delete mnemonicRouter;
  disconnect(mdiArea, nullptr, this, nullptr);
  for (CChildFrame* child : findChildren<CChildFrame*>()) {
    disconnect(child, nullptr, this, nullptr);
    disconnect(child->View(), nullptr, this, nullptr);
  }
  activeView = nullptr;
  settingPanel->SetReadHandler({});
  settingPanel->SetProcessHandler({});
}

void CMainFrame::CreateCommands() {
  for (const CommandInfo& info : CommandTable()) {
    auto* action = new QAction(this);
    action->setObjectName(QStringLiteral("command%1").arg(info.id));
    action->setData(info.id);
    if (info.menuText) action->setText(QString::fromUtf8(info.menuText));
    if (info.icon) action->setIcon(ToolbarIcon(info.icon));
    if (info.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(info.shortcut)));
    action->setStatusTip(CommandStatusTip(info));
    const QString tip = CommandToolTip(info);
    if (!tip.isEmpty()) action->setToolTip(tip);
    connect(action, &QAction::triggered, this, [this, id = info.id] { OnCommand(id); });
    // Added to the frame itself so that its shortcut works whichever menu is shown.
    addAction(action);
    actions[info.id] = action;
  }

  UpdateCommandStates();
  actions[Command::Toolbar]->setCheckable(true);
  actions[Command::Toolbar]->setChecked(true);
  actions[Command::StatusBar]->setCheckable(true);
  actions[Command::StatusBar]->setChecked(true);

  actions[Command::ShowChanges]->setCheckable(true);

  dragModeGroup = new QActionGroup(this);
  dragModeGroup->setExclusive(true);
  for (int id : {Command::Pan, Command::ZoomRectangle}) {
    actions[id]->setCheckable(true);
    dragModeGroup->addAction(actions[id]);
  }

  // The multiple-document system keys (Close carries Ctrl+F4).
  auto* next = new QAction(this);
  next->setObjectName(QStringLiteral("mdiNext"));
  next->setShortcuts({QKeySequence(QStringLiteral("Ctrl+F6")), QKeySequence(QStringLiteral("Ctrl+Tab"))});
  connect(next, &QAction::triggered, this, [this] { ActivateNeighbour(true); });
  addAction(next);

  auto* previous = new QAction(this);
  previous->setObjectName(QStringLiteral("mdiPrevious"));
  previous->setShortcuts(
      {QKeySequence(QStringLiteral("Ctrl+Shift+F6")), QKeySequence(QStringLiteral("Ctrl+Shift+Tab"))});
  connect(previous, &QAction::triggered, this, [this] { ActivateNeighbour(false); });
  addAction(previous);

  // Alt+1 to Alt+9 activate the documents of the Window menu's list, whichever menu is shown.
  for (int i = 0; i < kNumberedDocuments; ++i) {
    auto* number = new QAction(this);
    number->setObjectName(QStringLiteral("windowDocument%1").arg(i + 1));
    number->setCheckable(true);
    number->setShortcut(QKeySequence(QStringLiteral("Alt+%1").arg(i + 1)));
    connect(number, &QAction::triggered, this, [this, i] { ActivateDocument(i); });
    addAction(number);
    numberedDocuments.append(number);
  }
}

void CMainFrame::CreateMenus() {
  const auto build = [this](const auto& layout, QList<QMenu*>& menus) {
    for (const MenuLayout& entry : layout) {
      auto* menu = new QMenu(QString::fromUtf8(entry.title), menuBar());
      AddCommands(menu, entry.items, actions);
      menus.append(menu);
    }
  };
  build(kFrameMenuLayout, frameMenus);
  build(kDocumentMenuLayout, documentMenus);
  windowMenu = documentMenus.last();
  windowMenu->setObjectName(QStringLiteral("windowMenu"));
  connect(windowMenu, &QMenu::aboutToShow, this, &CMainFrame::RefreshWindowList);
  // The hex grid's address and characters columns: two checks after "show changes" in the
  // documents' View menu, on from the start, for every document at once.
  {
    view::SetCurrentTextColumns({true, true});
    QMenu* viewMenu = documentMenus.at(2);
    const QList<QAction*> items = viewMenu->actions();
    const qsizetype at = items.indexOf(actions.at(Command::ShowChanges)) + 1;
    QAction* before = at > 0 && at < items.size() ? items.at(at) : nullptr;
    const auto addColumn = [&](const char* name, const QString& text, bool view::TextColumns::*shown) {
      auto* item = new QAction(text, viewMenu);
      item->setObjectName(QString::fromLatin1(name));
      item->setCheckable(true);
      item->setChecked(true);
      viewMenu->insertAction(before, item);
      connect(item, &QAction::toggled, this, [this, shown](bool on) {
        view::TextColumns columns = view::CurrentTextColumns();
        columns.*shown = on;
        view::SetCurrentTextColumns(columns);
        for (CChildFrame* child : OpenDocuments()) child->View()->TextColumnsChanged();
      });
    };
    addColumn("addressColumn", QStringLiteral("&Address Column"), &view::TextColumns::address);
    addColumn("charactersColumn", QStringLiteral("C&haracters Column"), &view::TextColumns::characters);
  }
  // The filter is owned by the frame, its Qt parent, which the analyser cannot see.
  // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
  auto* help = new DisabledItemHelp(statusBar(), this);
  for (QMenu* menu : frameMenus + documentMenus) menu->installEventFilter(help);
}
// NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

void CMainFrame::ShowMenu(int menu) {
  if (menu == currentMenu) return;
  currentMenu = menu;
  QMenuBar* bar = menuBar();
  bar->clear();
  for (QMenu* popup : menu == kDocumentMenu ? documentMenus : frameMenus) bar->addMenu(popup);
}

void CMainFrame::CreateToolBar() {
  toolBar = new QToolBar(this);
  toolBar->setObjectName(QStringLiteral("toolBar"));
  toolBar->setIconSize(QSize(32, 32));
  // Fixed on its own row below the menu bar, so that showing it again puts it back there.
  toolBar->setMovable(false);
  toolBar->setFloatable(false);
  AddCommands(toolBar, kToolBarLayout, actions);
  addToolBar(Qt::TopToolBarArea, toolBar);
}

void CMainFrame::CreateStatusBar() {
  // A plain widget rather than a message: the bar hides it while a status tip is shown and
  // brings it back afterwards.
  readyLabel = new QLabel(QStringLiteral("Ready"), statusBar());
  readyLabel->setObjectName(QStringLiteral("readyLabel"));
  statusBar()->addWidget(readyLabel, 0);
  // A command's message takes the place of "Ready" and shares the room with the read outcome,
  // so that neither hides the other.
  message = new StatusField("message", statusBar());
  statusBar()->addWidget(message, 1);
  message->hide();
  messageTimer = new QTimer(this);
  messageTimer->setSingleShot(true);
  messageTimer->setInterval(30000);
  connect(messageTimer, &QTimer::timeout, this, [this] {
    message->SetText({});
    ShowMessageOrReady();
  });
  // The bar shows its fields again when a menu's help goes; then the one that fits now.
  connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& help) {
    if (help.isEmpty()) ShowMessageOrReady();
  });
  // The outcome of the active view's last read takes the room up to the readout; like "Ready",
  // it gives way to a menu item's help while that is shown. A long one is cut in the middle, so
  // that both the start of a failure's reason and the times at its end stay visible.
  readOutcome = new StatusField("readOutcome", statusBar());
  readOutcome->SetElideMode(Qt::ElideMiddle);
  statusBar()->addWidget(readOutcome, 1);
  // What the active document's last read changed, while it shows changes.
  changesField = new StatusField("changes", statusBar());
  changesField->SetWidthFor(QStringLiteral("16777216 changed pixels in 16383, 16383 - 16383, 16383"));
  statusBar()->addWidget(changesField, 0);
  changesField->SetHiddenWhenEmpty(true);
  // What lies under the cursor, at the right, whatever else the bar shows; no room while the
  // cursor is over no picture, which leaves it to the outcome.
  readout = new StatusField("readout", statusBar());
  readout->SetWidthFor(
      QStringLiteral("4095, 4095 \u00B7 64 32 56 FF \u00B7 B 100 G 50 R 86 A 255 \u00B7 0x7FFD1234ABCD"));
  statusBar()->addPermanentWidget(readout, 0);
  // What the active document's "auto" achieves, beside its outcome.
  readRate = new StatusField("readRate", statusBar());
  readRate->SetWidthFor(QStringLiteral("auto as fast as possible: 999.9 reads/s, 999 ms a read"));
  statusBar()->addWidget(readRate, 0);
  readRate->SetHiddenWhenEmpty(true);
}

void CMainFrame::CreateClientArea() {
  auto* settingSplitter = new CSettingSplitter(this);
  splitter = settingSplitter;
  splitter->setObjectName(QStringLiteral("splitter"));

  auto* pane = new QFrame(splitter);
  pane->setObjectName(QStringLiteral("settingPane"));
  pane->setFrameShape(QFrame::StyledPanel);
  auto* paneLayout = new QVBoxLayout(pane);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  paneLayout->setSpacing(0);
  auto* title = new QLabel(QStringLiteral("setting"), pane);
  title->setObjectName(QStringLiteral("settingTitle"));
  title->setFrameShape(QFrame::StyledPanel);
  title->setMargin(3);
  paneLayout->addWidget(title);

  settingPanel = new panel::CSettingDialog(pane);
  settingPanel->SetReadHandler([this](model::SourceSettingPtr source, model::DataSettingPtr data) {
    if (activeView) activeView->ReadAndShow(std::move(source), std::move(data));
  });
  settingPanel->SetProcessHandler([this](model::SourceSettingPtr source, model::DataSettingPtr data) {
    if (activeView) activeView->Reprocess(std::move(source), std::move(data));
  });
  settingPanel->SetVariableFiller(cli::FillSettingsFromVariable);
  connect(settingPanel, &panel::CSettingDialog::variableMessage, this, &CMainFrame::ShowMessage);
  paneLayout->addWidget(settingPanel);
  paneLayout->addStretch(1);
  settingPane = pane;

  mdiArea = new QMdiArea(splitter);
  mdiArea->setObjectName(QStringLiteral("mdiArea"));
  mdiArea->setViewMode(QMdiArea::SubWindowView);
  // A document moved or left beyond the area's edge (a smaller frame) stays reachable.
  mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Closing the active document activates the one used most recently before it.
  mdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
  connect(mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
  documentLayout = std::make_unique<DocumentLayout>(mdiArea);

  splitter->addWidget(pane);
  splitter->addWidget(mdiArea);
  // The left pane keeps its width when the frame is resized; the document area takes the change.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setCollapsible(0, false);
  settingSplitter->SetLeftWidth(pane->sizeHint().width());

  setCentralWidget(splitter);
}

void CMainFrame::SizeForWorkArea() {
  // The size only: the window manager places a new frame, so that a second program does not
  // open exactly over the first.
  resize(1024, 768);
}

QMenu* CMainFrame::createPopupMenu() {
  return nullptr;
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shownBefore) return;
  shownBefore = true;
  if (!mdiArea->currentSubWindow()) mdiArea->setFocus(Qt::ActiveWindowFocusReason);
}

QAction* CMainFrame::CommandAction(int id) const {
  const auto found = actions.find(id);
  return found == actions.end() ? nullptr : found->second;
}

const CMainFrame::CommandRow* CMainFrame::FindCommandRow(int id) {
  // Commands that act on the active view are enabled only while there is one; Copy and Paste
  // are never enabled. Print and the pane keys have no row: nothing handles them.
  static const CommandRow kRows[] = {
      {Command::New,
       [](CMainFrame& frame) {
         if (!frame.OpenDocumentWindow())
           frame.ShowMessage(
               QStringLiteral("No new document: %1 documents are open, the most the program holds")
                   .arg(kMostDocuments));
       },
       nullptr},
      {Command::Close,
       [](CMainFrame& frame) {
         if (CChildFrame* child = frame.CurrentDocument()) child->close();
       },
       HasActiveView},
      {Command::Exit, [](CMainFrame& frame) { frame.close(); }, nullptr},
      {Command::Copy, nullptr, Never},
      {Command::Paste, nullptr, Never},
      {Command::CopyImage, [](CMainFrame& frame) { frame.activeView->CopyImageToClipboard(); },
       HasActiveView},
      {Command::CopySettings, [](CMainFrame& frame) { frame.sessionCommands.CopySettingsAsCommandLine(); },
       HasActiveView},
      {Command::OpenSession,
       [](CMainFrame& frame) { frame.sessionCommands.RunFileCommand(Command::OpenSession); }, nullptr},
      {Command::SaveSession,
       [](CMainFrame& frame) { frame.sessionCommands.RunFileCommand(Command::SaveSession); }, HasActiveView},
      {Command::SaveImageAs,
       [](CMainFrame& frame) { frame.sessionCommands.RunFileCommand(Command::SaveImageAs); }, HasActiveView},
      {Command::SaveBytesAs,
       [](CMainFrame& frame) { frame.sessionCommands.RunFileCommand(Command::SaveBytesAs); }, HasActiveView},
      {Command::ZoomIn, [](CMainFrame& frame) { frame.activeView->ZoomIn(); }, HasActiveView},
      {Command::ZoomOut, [](CMainFrame& frame) { frame.activeView->ZoomOut(); }, HasActiveView},
      {Command::ZoomReset, [](CMainFrame& frame) { frame.activeView->ZoomReset(); }, HasActiveView},
      {Command::ShowChanges,
       [](CMainFrame& frame) {
         frame.activeView->SetShowChanges(!frame.activeView->ShowsChanges());
         frame.ShowChangesState();
       },
       HasActiveView},
      {Command::Toolbar, [](CMainFrame& frame) { frame.ToggleToolBar(); }, nullptr},
      {Command::StatusBar, [](CMainFrame& frame) { frame.ToggleStatusBar(); }, nullptr},
      {Command::Cascade, [](CMainFrame& frame) { frame.documentLayout->Cascade(); }, nullptr},
      {Command::Tile, [](CMainFrame& frame) { frame.documentLayout->TileOneAboveTheOther(); }, nullptr},
      {Command::About, [](CMainFrame& frame) { frame.ShowAbout(); }, nullptr},
      {Command::Pan,
       [](CMainFrame& frame) {
         view::SetCurrentDragMode(view::DragMode::Pan);
         frame.UpdateDragModeChecks();
       },
       nullptr},
      {Command::ZoomRectangle,
       [](CMainFrame& frame) {
         view::SetCurrentDragMode(view::DragMode::ZoomRectangle);
         frame.UpdateDragModeChecks();
       },
       nullptr},
  };
  for (const CommandRow& row : kRows)
    if (row.id == id) return &row;
  return nullptr;
}

void CMainFrame::UpdateCommandStates() {
  for (const auto& [id, action] : actions)
    if (const CommandRow* row = FindCommandRow(id); row && row->enabledWhen)
      action->setEnabled(row->enabledWhen(*this));
}

void CMainFrame::OnCommand(int id) {
  // Document windows handle no commands of their own, so a number without a row ends here.
  const CommandRow* row = FindCommandRow(id);
  if (!row || !row->run || (row->enabledWhen && !row->enabledWhen(*this))) return;
  row->run(*this);
}

void CMainFrame::UpdateDragModeChecks() {
  const bool zoomRectangle = view::CurrentDragMode() == view::DragMode::ZoomRectangle;
  actions[Command::Pan]->setChecked(!zoomRectangle);
  actions[Command::ZoomRectangle]->setChecked(zoomRectangle);
}

void CMainFrame::ToggleToolBar() {
  toolBarShown = !toolBarShown;
  toolBar->setVisible(toolBarShown);
  actions[Command::Toolbar]->setChecked(toolBarShown);
}

void CMainFrame::ToggleStatusBar() {
  // The opposite of what the bar shows now; "hidden" rather than "visible" so that the toggle
  // also works while the frame itself is not on screen.
  const bool show = statusBar()->isHidden();
  statusBar()->setVisible(show);
  actions[Command::StatusBar]->setChecked(show);
}

void CMainFrame::ShowAbout() {
  QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : this;
  CAboutDlg dialog(owner);
  dialog.exec();
}

QList<CChildFrame*> CMainFrame::OpenDocuments() const {
  QList<CChildFrame*> open;
  for (QMdiSubWindow* window : mdiArea->subWindowList())
    if (auto* child = qobject_cast<CChildFrame*>(window); child && !child->IsClosing()) open.append(child);
  return open;
}

CChildFrame* CMainFrame::CurrentDocument() const {
  auto* child = qobject_cast<CChildFrame*>(mdiArea->currentSubWindow());
  return child && !child->IsClosing() ? child : nullptr;
}

CChildFrame* CMainFrame::OpenDocumentWindow() {
  if (OpenDocuments().size() >= kMostDocuments) return nullptr;
  QMdiSubWindow* current = mdiArea->currentSubWindow();
  const bool maximised = current && current->isMaximized();
  auto* child = new CChildFrame;
  // The view pointer is only compared once the window is gone.
  connect(child, &QObject::destroyed, this, [this, view = child->View()] { DocumentGone(view); });
  view::CDataView* view = child->View();
  connect(view, &view::CDataView::readFinished, this,
          [this, view, child](const model::ReadOutcome& outcome) { OnReadFinished(child, view, outcome); });
  connect(view, &view::CDataView::frameShown, child, [child] { DescribeDocument(*child); });
  // The readout of whichever document the mouse is over, active or not.
  connect(view, &view::CDataView::readoutChanged, this,
          [this](const QString& text) { readout->SetText(text); });
  connect(view, &view::CDataView::readInProgress, this, [this, view](double seconds) {
    if (view == activeView) readOutcome->SetText(ReadInProgressText(seconds));
  });
  mdiArea->addSubWindow(child);
  connect(child, &QMdiSubWindow::windowStateChanged, this, [this] { UpdateCoveredDocuments(); });
  if (maximised) {
    child->showMaximized();
  } else {
    child->setGeometry(documentLayout->NewDocumentPlace(child));
    child->show();
  }
  mdiArea->setActiveSubWindow(child);
  if (!child->widget()->hasFocus()) child->widget()->setFocus();
  return child;
}

void CMainFrame::ActivateNeighbour(bool next) {
  // One fixed order, the order of opening, round in both directions. The area's own next and
  // previous follow its activation history, in which previous only ever goes back and forth
  // between the last two.
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
    auto* child = qobject_cast<CChildFrame*>(window);
    if (child && !child->IsClosing() && !child->isHidden()) windows.append(window);
  }
  const auto count = windows.size();
  if (count < 2) return;
  const auto at = windows.indexOf(mdiArea->currentSubWindow());
  const auto to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
  mdiArea->setActiveSubWindow(windows[to]);
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window) {
  UpdateCoveredDocuments();
  if (auto* child = qobject_cast<CChildFrame*>(window)) {
    // A window that is closing hands the activation on; the next one's activation does the rest.
    if (!child->IsClosing()) DocumentActivated(child);
    return;
  }
  // No window gains activation. That is either the last document window going away, or only the
  // whole program losing the focus to another one, which must not forget the active view.
  if (OpenDocuments().isEmpty()) {
    activeView = nullptr;
    ShowMenu(kFrameMenu);
    UpdateCommandStates();
    readOutcome->SetText({});
    readout->SetText({});
    readRate->SetText({});
    ShowChangesState();
    settingPanel->ShowAuto(false);
    settingPanel->SetAutoEnabled(false);
  }
}

void CMainFrame::DocumentActivated(CChildFrame* child) {
  ShowMenu(kDocumentMenu);
  const bool another = child->View() != activeView;
  if (another && activeView != nullptr) ApplyUnsentEdit(*activeView);
  activeView = child->View();
  UpdateCommandStates();
  // Only another document brings its settings. The same one coming back (the program got the
  // focus back from another one) keeps what the panel shows, typed but unsent texts included.
  settingPanel->SetAutoEnabled(true);
  settingPanel->ShowAuto(autoReads->IsAuto(child));
  settingPanel->ShowAutoInterval(static_cast<int>(AutoReadScheduler::Interval(child).count()));
  ShowReadRate();
  ShowChangesState();
  if (another) {
    settingPanel->LoadSettings(activeView->Source(), activeView->Data());
    ShowReadReport();
    ShowUsedRange();
    readout->SetText({});
  }
}

void CMainFrame::ApplyUnsentEdit(view::CDataView& view) {
  // What the panel shows against what the document holds, as the command line would write each:
  // only the fields the pair's kinds use count.
  const model::SettingsPair shown = settingPanel->BuildSettings();
  if (!shown.source || !shown.data || !view.Source() || !view.Data()) return;
  if (cli::DocumentArguments(cli::OptionsFromSettings(*shown.source, *shown.data)) ==
      cli::DocumentArguments(cli::OptionsFromSettings(*view.Source(), *view.Data())))
    return;
  const auto* child = qobject_cast<const CChildFrame*>(view.parentWidget());
  const QString name = child ? panel::OneLine(child->windowTitle(), kWindowListNameLength) : QString();
  view.ReadAndShow(shown.source, shown.data);
  ShowMessage(
      QStringLiteral("The settings typed for \u201C%1\u201D were applied to it before switching").arg(name));
}

void CMainFrame::OnReadFinished(CChildFrame* child, view::CDataView* view,
                                const model::ReadOutcome& outcome) {
  const QTime now = QTime::currentTime();
  view::ReadReport& report = readReports[view];
  report.Add(view->LastReadWords(), outcome, now, view->DrawFailure());
  // Every document shows in its own window whether its last read failed, whatever its source.
  child->SetStale(report.Failed() ? now : QTime(), report.Text());
  DescribeDocument(*child);
  if (view == activeView) {
    ShowReadReport();
    ShowChangesState();
    ShowUsedRange();
  }
}

void CMainFrame::ShowChangesState() {
  const bool on = activeView != nullptr && activeView->ShowsChanges();
  actions[Command::ShowChanges]->setChecked(on);
  changesField->SetText(on ? activeView->ChangesText() : QString());
}

void CMainFrame::ShowReadReport() {
  const auto found = activeView != nullptr ? readReports.find(activeView) : readReports.end();
  const std::optional<double> running = activeView ? activeView->ReadRunningSeconds() : std::nullopt;
  if (running && *running >= 0.5)
    readOutcome->SetText(ReadInProgressText(*running));
  else if (found == readReports.end())
    readOutcome->SetText({});
  else
    readOutcome->SetText(found->second.Text() + UsedRangeText(), found->second.Failed());
}

QString CMainFrame::UsedRangeText() const {
  const QString words = activeView != nullptr ? activeView->UsedRangeWords() : QString();
  return words.isEmpty() ? words : QStringLiteral(" · ") + words;
}

void CMainFrame::ShowUsedRange() {
  panel::CSettingDialog_2D* page = settingPanel->Page2D();
  if (page == nullptr) return;
  const std::optional<std::pair<double, double>> range =
      activeView != nullptr ? activeView->UsedRangeBounds() : std::nullopt;
  if (range)
    page->ShowUsedRange(range->first, range->second);
  else
    page->ClearUsedRange();
}

void CMainFrame::ShowReadRate() {
  CChildFrame* child = CurrentDocument();
  const std::optional<AutoReadScheduler::Rate> rate =
      child && child->View() == activeView ? autoReads->AchievedRate(child) : std::nullopt;
  if (rate)
    readRate->SetText(AutoReadScheduler::RateText(*rate), !rate->keepsUp);
  else
    readRate->SetText({});
}

void CMainFrame::UpdateCoveredDocuments() {
  for (CChildFrame* child : OpenDocuments()) child->UpdateCovered();
}

void CMainFrame::DocumentGone(const view::CDataView* view) {
  readReports.erase(view);
  if (activeView == view) activeView = nullptr;
  if (OpenDocuments().isEmpty()) {
    activeView = nullptr;
    ShowMenu(kFrameMenu);
  }
  UpdateCommandStates();
  UpdateCoveredDocuments();
  if (activeView == nullptr) {
    readOutcome->SetText({});
    readout->SetText({});
    readRate->SetText({});
    ShowChangesState();
    settingPanel->ShowAuto(false);
    settingPanel->SetAutoEnabled(false);
  }
}

QString CMainFrame::ReadInProgressText(double seconds) {
  return QStringLiteral("reading\u2026 %1 s so far").arg(seconds, 0, 'f', 1);
}

CChildFrame* CMainFrame::OpenDocumentFrom(const cli::DocumentOptions& document) {
  CChildFrame* child = OpenDocumentWindow();
  if (child == nullptr) return nullptr;
  view::CDataView* view = child->View();
  const std::shared_ptr<model::IDataSetting> data = cli::MakeDataSetting(document);
  if (data) view->ReadAndShow(cli::MakeSourceSetting(document), data);
  if (document.zoom != 1.0) view->ZoomToRect(0, 0, document.zoom);  // from the image's top left
  // The panel was loaded with the new window's default pair on its activation.
  if (view == activeView) settingPanel->LoadSettings(view->Source(), view->Data());
  autoReads->SetInterval(child, std::chrono::milliseconds(document.autoIntervalMs));
  if (view == activeView) settingPanel->ShowAutoInterval(document.autoIntervalMs);
  if (document.autoRead) {
    autoReads->SetAuto(child, true);
    if (view == activeView) settingPanel->ShowAuto(true);
  }
  DescribeDocument(*child);
  return child;
}

std::size_t CMainFrame::OpenDocumentsFrom(const std::vector<cli::DocumentOptions>& documents) {
  const bool alone = OpenDocuments().isEmpty();
  const std::size_t room =
      static_cast<std::size_t>(std::max<qsizetype>(0, kMostDocuments - OpenDocuments().size()));
  const std::size_t opening = std::min(room, documents.size());
  CChildFrame* first = nullptr;
  for (std::size_t i = 0; i < opening; ++i) {
    CChildFrame* child = OpenDocumentFrom(documents[i]);
    if (!first) first = child;
  }
  // One document alone fills the document area; several are tiled.
  if (opening > 1)
    TileAsGrid();
  else if (first && alone)
    first->showMaximized();
  if (first) mdiArea->setActiveSubWindow(first);
  return documents.size() - opening;
}

void CMainFrame::DescribeDocument(CChildFrame& child) {
  // The records' texts and the name the reader gave the source: nothing is evaluated here.
  const view::CDataView* view = child.View();
  if (!view->Source() || !view->Data()) return;
  child.SetDescription(panel::DescribePair(*view->Source(), *view->Data(),
                                           QString::fromStdString(view->LastReadWords().sourceName)));
}

void CMainFrame::SetSessionName(const QString& path) {
  sessionName = path;
  UpdateFrameTitle();
}

void CMainFrame::UpdateFrameTitle() {
  QString title = QStringLiteral("Quorvel");
  if (!sessionName.isEmpty()) {
    const qsizetype slash = sessionName.lastIndexOf(QLatin1Char('/'));
    title += QStringLiteral(" \u2014 ") + panel::OneLine(sessionName.mid(slash + 1), kFrameTitleNameLength);
  }
  setWindowTitle(title);
}

void CMainFrame::ActivateDocument(int index) {
  const QList<CChildFrame*> documents = OpenDocuments();
  if (index >= 0 && index < documents.size()) {
    CChildFrame* child = documents[index];
    if (child->isMinimized()) child->showNormal();
    mdiArea->setActiveSubWindow(child);
  }
}

void CMainFrame::RefreshWindowList() {
  // Cascade and Tile stay; the list below them is made anew, in the order of opening, each
  // document named by its title ("&&" keeps an ampersand of a title from becoming a mnemonic).
  windowMenu->clear();
  AddCommands(windowMenu, kDocumentMenuLayout[std::size(kDocumentMenuLayout) - 1].items, actions);
  const QList<CChildFrame*> documents = OpenDocuments();
  if (!documents.isEmpty()) windowMenu->addSeparator();
  const CChildFrame* current = CurrentDocument();
  for (int i = 0; i < documents.size(); ++i) {
    CChildFrame* child = documents[i];
    const QString name = panel::OneLine(child->windowTitle(), kWindowListNameLength)
                             .replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* item = nullptr;
    if (i < kNumberedDocuments) {
      item = numberedDocuments[i];
      item->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
    } else {
      // Owned by the menu, which deletes it with the next list.
      item = new QAction(name, windowMenu);
      item->setCheckable(true);
      connect(item, &QAction::triggered, this, [this, i] { ActivateDocument(i); });
    }
    item->setToolTip(child->toolTip());
    item->setChecked(child == current);
    windowMenu->addAction(item);
  }
}

void CMainFrame::TileAsGrid() {
  // In the order the documents were opened, row by row, so that the first one is at the top left.
  QList<QMdiSubWindow*> documents;
  for (CChildFrame* child : OpenDocuments()) documents.append(child);
  documentLayout->ArrangeAsGrid(documents);
}

bool CMainFrame::ReadsAuto(const CChildFrame& child) const {
  return autoReads->IsAuto(&child);
}

void CMainFrame::ShowMessage(const QString& text) {
  message->SetText(text);
  if (text.isEmpty())
    messageTimer->stop();
  else
    messageTimer->start();
  ShowMessageOrReady();
}

void CMainFrame::ShowMessageOrReady() {
  if (!statusBar()->currentMessage().isEmpty()) return;
  const bool any = !message->FullText().isEmpty();
  readyLabel->setVisible(!any);
  message->setVisible(any);
}

SessionCommands::Frame CMainFrame::SessionFrame() {
  return {
      .documents = [this] { return OpenDocuments(); },
      .activeView = [this] { return activeView; },
      .readsAuto = [this](const CChildFrame& child) { return ReadsAuto(child); },
      .openDocuments =
          [this](const std::vector<cli::DocumentOptions>& documents) { return OpenDocumentsFrom(documents); },
      .sessionNamed = [this](const QString& path) { SetSessionName(path); },
      .showMessage = [this](const QString& text) { ShowMessage(text); },
  };
}

void CMainFrame::SetFileChooser(FileChooser chooser) {
  sessionCommands.SetFileChooser(std::move(chooser));
}

bool CMainFrame::OpenSession(const QString& path, QString& message) {
  return sessionCommands.OpenSession(path, message);
}

bool CMainFrame::SaveSession(const QString& path, QString& message) {
  return sessionCommands.SaveSession(path, message);
}

bool CMainFrame::SaveImage(const QString& path, QString& message) {
  return sessionCommands.SaveImage(path, message);
}

bool CMainFrame::SaveBytes(const QString& path, QString& message) {
  return sessionCommands.SaveBytes(path, message);
}

QString CMainFrame::SettingsCommandLine() const {
  return sessionCommands.SettingsCommandLine();
}

}  // namespace shell
