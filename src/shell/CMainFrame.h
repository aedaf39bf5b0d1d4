#pragma once
// The application's top-level window: a menu bar that shows the frame menu or the document
// menu, the toolbar on its own row, the status bar, and a splitter with the titled "setting"
// pane (the one setting panel) on the left and the document area on the right. It keeps the
// active view, routes the panel's requests and the view commands to it, and owns the commands.
// The file and session commands are carried out by SessionCommands, the placing of the document
// windows by DocumentLayout.

#include <QList>
#include <QMainWindow>
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "shell/SessionCommands.h"
#include "view/ReadReport.h"

namespace cli {
struct DocumentOptions;
}

class QCheckBox;
class QTimer;
class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QToolBar;

namespace view {
class CDataView;
}  // namespace view

namespace panel {
class CSettingDialog;
}  // namespace panel

namespace shell {

class AutoReadScheduler;
class CChildFrame;
class DocumentLayout;
class StatusField;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // Menu resource numbers: the frame menu while no document window is active, else the
  // document menu.
  static constexpr int kFrameMenu = 128;
  static constexpr int kDocumentMenu = 129;

  explicit CMainFrame(QWidget* parent = nullptr);
  // Detaches the document windows and clears the panel's handlers first, so that nothing calls
  // back into the frame while its widget tree is taken down.
  ~CMainFrame() override;

  // Opens a new document window with a fresh view and makes it the active one. Opens it
  // maximised when the active document window is maximised. nullptr when kMostDocuments are
  // open already.
  CChildFrame* OpenDocumentWindow();

  // Opens one document window per entry with its settings loaded into the view and read once,
  // "auto" ticked and the zoom set as given, as many as there is room for below kMostDocuments;
  // returns how many were left out. Several are tiled, one alone is maximised; the first becomes
  // the active one.
  std::size_t OpenDocumentsFrom(const std::vector<cli::DocumentOptions>& documents);
  CChildFrame* OpenDocumentFrom(const cli::DocumentOptions& document);

  // The session file open (read or saved last), named by the frame's title after "Quorvel".
  void SetSessionName(const QString& path);
  // The Window menu: Cascade, Tile and the list of the open documents.
  QMenu* WindowMenu() const { return windowMenu; }

  // The file commands without their dialogs, as SessionCommands carries them out. Each returns
  // false with the reason in message, in plain words; on success message says what was done.
  // Nothing is written on failure.
  bool OpenSession(const QString& path, QString& message);
  bool SaveSession(const QString& path, QString& message);
  bool SaveImage(const QString& path, QString& message);
  bool SaveBytes(const QString& path, QString& message);
  QString SettingsCommandLine() const;
  // A command's outcome in the status bar for half a minute, until the next one, in the place of
  // "Ready" beside the read outcome; a menu's help covers both while it is shown.
  void ShowMessage(const QString& text);

  // Asks for the file of a command (OpenSession, SaveSession, SaveImageAs, SaveBytesAs); an
  // empty name cancels. The default is a file dialog; tests install their own.
  using FileChooser = SessionCommands::FileChooser;
  void SetFileChooser(FileChooser chooser);

  // Runs a command by its number when its row of the command table is enabled. Numbers the frame
  // does not handle go to the active document window, which handles none either.
  void OnCommand(int id);

  // The action made for a command number (the same object in menus, toolbar and shortcuts);
  // nullptr for unknown numbers.
  QAction* CommandAction(int id) const;

  view::CDataView* ActiveView() const { return activeView; }
  // The owner of every document's "auto" timing.
  AutoReadScheduler* AutoReads() const { return autoReads; }
  panel::CSettingDialog* SettingPanel() const { return settingPanel; }
  QWidget* SettingPane() const { return settingPane; }
  QSplitter* Splitter() const { return splitter; }
  QMdiArea* MdiArea() const { return mdiArea; }
  QToolBar* ToolBar() const { return toolBar; }
  // The status bar's field with the outcome of the active view's last read, and the permanent
  // field at its right with the readout under the cursor.
  StatusField* ReadOutcomeField() const { return readOutcome; }
  StatusField* ChangesField() const { return changesField; }
  // The field of ShowMessage's text; hidden while it has none.
  StatusField* MessageField() const { return message; }
  StatusField* ReadoutField() const { return readout; }
  // The field with the rate the active document's "auto" achieves; empty while it is off.
  StatusField* ReadRateField() const { return readRate; }
  // kFrameMenu or kDocumentMenu, whichever the menu bar shows.
  int CurrentMenu() const { return currentMenu; }

 protected:
  // No context menu of toolbar toggles: the toolbar's visibility belongs to the Toolbar
  // command alone, so its check mark never goes out of step. Returns nullptr.
  QMenu* createPopupMenu() override;
  // On the first show the document area takes the keyboard focus, as the frame's client does
  // when a frame is activated, so that Alt+letter opens the menus until the user goes to the
  // panel.
  void showEvent(QShowEvent* event) override;

 private:
  // One row of the command table: what a command does and when it may run. A null handler does
  // nothing; a null condition means always. The conditions are evaluated again whenever the
  // active document changes.
  struct CommandRow {
    int id;
    void (*run)(CMainFrame& frame);
    bool (*enabledWhen)(const CMainFrame& frame);
  };
  static const CommandRow* FindCommandRow(int id);
  static bool HasActiveView(const CMainFrame& frame) { return frame.activeView != nullptr; }
  static bool Never(const CMainFrame& /*frame*/) { return false; }
  void UpdateCommandStates();

  void CreateCommands();
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  // Shows the message field or "Ready", whichever has a text, unless a menu's help covers them.
  void ShowMessageOrReady();
  void CreateClientArea();
  void SizeForWorkArea();
  void UpdateFrameTitle();
  // The open documents below the Window menu's commands, the active one checked.
  void RefreshWindowList();
  // Makes the index-th open document (in the order of opening) the active one.
  void ActivateDocument(int index);
  // A document window's title from its view's pair and the name its last read gave the source.
  static void DescribeDocument(CChildFrame& child);
  SessionCommands::Frame SessionFrame();

  void ShowMenu(int menu);
  void OnSubWindowActivated(QMdiSubWindow* window);
  // A document window became the active one: its view becomes activeView, the document menu is
  // shown and, when it is another view than before, the view's pair is loaded into the panel.
  void DocumentActivated(CChildFrame* child);
  // The panel's pair differs from the one view holds (an edit not yet read or processed): the
  // view reads with the panel's pair, and the status bar says so. Called as another document is
  // activated, before the panel shows that one's pair.
  void ApplyUnsentEdit(view::CDataView& view);
  // A document window is gone, with the view it held; activeView never points at that view.
  void DocumentGone(const view::CDataView* view);
  // A view finished a read: its report takes the outcome; the active view's is shown.
  // Its document window is marked while its last read failed.
  void OnReadFinished(CChildFrame* child, view::CDataView* view, const model::ReadOutcome& outcome);
  // The "show changes" check and status text of the active document.
  void ShowChangesState();
  void ShowReadReport();
  void ShowReadRate();
  // Each document's view paints only while something of the document shows.
  void UpdateCoveredDocuments();
  // The grey range the active view's image took from its data, in the 2D page's fields, and its
  // words ("constant image at 2", "3 NaN or infinite values ignored") for the read outcome field.
  void ShowUsedRange();
  QString UsedRangeText() const;
  // The read outcome field's text while a read has been under way for a while.
  static QString ReadInProgressText(double seconds);
  QList<CChildFrame*> OpenDocuments() const;
  CChildFrame* CurrentDocument() const;

  // Documents opened together: a grid, about as many columns as rows, in opening order.
  void TileAsGrid();
  // Whether a document is saved with "auto": its own tick, or the panel's for the active one.
  bool ReadsAuto(const CChildFrame& child) const;

  void ToggleToolBar();
  void ToggleStatusBar();
  void ShowAbout();
  void UpdateDragModeChecks();
  void ActivateNeighbour(bool next);

  QSplitter* splitter = nullptr;
  QWidget* settingPane = nullptr;
  panel::CSettingDialog* settingPanel = nullptr;  // owned by settingPane
  QMdiArea* mdiArea = nullptr;
  QToolBar* toolBar = nullptr;
  QLabel* readyLabel = nullptr;
  StatusField* message = nullptr;
  QTimer* messageTimer = nullptr;  // takes the message away
  StatusField* readOutcome = nullptr;
  StatusField* readout = nullptr;
  StatusField* readRate = nullptr;
  StatusField* changesField = nullptr;
  std::map<const view::CDataView*, view::ReadReport> readReports;  // one per open document that has read
  QObject* mnemonicRouter = nullptr;
  view::CDataView* activeView = nullptr;   // not owning; cleared before the view goes
  AutoReadScheduler* autoReads = nullptr;  // every document's "auto" timing
  SessionCommands sessionCommands;
  std::unique_ptr<DocumentLayout> documentLayout;  // made with the document area

  std::map<int, QAction*> actions;
  QActionGroup* dragModeGroup = nullptr;
  QList<QMenu*> frameMenus;
  QList<QMenu*> documentMenus;
  QMenu* windowMenu = nullptr;        // owned by the menu bar
  QList<QAction*> numberedDocuments;  // Alt+1 ... Alt+9, the list's first items
  static constexpr int kNumberedDocuments = 9;
  static constexpr int kWindowListNameLength = 100;  // characters of a title in the list
  static constexpr int kFrameTitleNameLength = 60;   // characters of the session's name in the title
  QString sessionName;
  int currentMenu = 0;
  bool toolBarShown = true;
  bool shownBefore = false;
};

}  // namespace shell
