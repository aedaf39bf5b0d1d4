/*
 * Builds two constexpr tables that pair each kind of settings record with the page widget that
 * edits it, and hands them out as spans. The rows hold plain function pointers, instantiated from
 * templates over the page and record types, so a caller deals with QWidget and the record base
 * types while the functions cast back to the concrete ones. Static assertions tie each row's index
 * to the value of its kind.
 */
#include "panel/PanelPages.h"

#include <array>

#include "panel/CSettingDialog_1D.h"
#include "panel/CSettingDialog_2D.h"
#include "panel/CSettingDialog_File.h"
#include "panel/CSettingDialog_Gdb.h"
#include "panel/CSettingDialog_Process.h"
#include "panel/CSettingDialog_TEXT.h"

namespace panel {
namespace {

template <typename Page>
QWidget* Create(QWidget* parent) {
  return new Page(parent);
}

// A source page that loads and stores a record of type Record.
template <typename Page, typename Record>
void LoadSource(QWidget& page, const model::SourceSetting& record) {
  // Neither cast is checked at run time: the page must come from the same row's create function
  // and the record must be of that row's kind, or the behaviour is undefined.
  static_cast<Page&>(page).LoadSetting(static_cast<const Record&>(record));
}
template <typename Page, typename Record>
std::shared_ptr<model::SourceSetting> MakeSource(const QWidget& page) {
  auto record = std::make_shared<Record>();
  static_cast<const Page&>(page).StoreSetting(*record);
  return record;
}

// An interpretation page that loads a record of type Record and makes one.
template <typename Page, typename Record>
void LoadData(QWidget& page, const model::IDataSetting& record) {
  static_cast<Page&>(page).LoadSetting(static_cast<const Record&>(record));
}
template <typename Page>
model::DataSettingPtr MakeData(const QWidget& page) {
  return static_cast<const Page&>(page).MakeSetting();
}

// Adapts a call on the page object to the plain function pointer that a row can hold.
void ProcessKeys(QWidget& page, const QKeyEvent& event) {
  static_cast<CSettingDialog_Process&>(page).KeyFilter(event);
}

template <typename Page, typename Record>
constexpr SourcePageRow SourceRow(model::SourceKind kind, const char* label, const char* objectName,
                                  void (*keyFilter)(QWidget&, const QKeyEvent&) = nullptr) {
  // Taking all the functions from one Page and Record pair keeps the casts in a row in step with
  // the widget it creates.
  return {kind,     label, objectName, Create<Page>, LoadSource<Page, Record>, MakeSource<Page, Record>,
          keyFilter};
}

template <typename Page, typename Record>
constexpr DataPageRow DataRow(model::DataKind kind, const char* label, const char* objectName) {
  return {kind, label, objectName, Create<Page>, LoadData<Page, Record>, MakeData<Page>};
}

constexpr std::array kSourcePages = {
    SourceRow<CSettingDialog_Process, model::ProcessSetting>(model::SourceKind::Process, "Process",
                                                             "processPage", ProcessKeys),
    SourceRow<CSettingDialog_File, model::FileSetting>(model::SourceKind::File, "File", "filePage"),
    SourceRow<CSettingDialog_Gdb, model::GdbSetting>(model::SourceKind::Gdb, "GDB", "gdbPage"),
};

constexpr std::array kDataPages = {
    DataRow<CSettingDialog_1D, model::DataSetting1D>(model::DataKind::OneD, "1D", "page1D"),
    DataRow<CSettingDialog_2D, model::DataSetting2D>(model::DataKind::TwoD, "2D", "page2D"),
    DataRow<CSettingDialog_TEXT, model::DataSettingTEXT>(model::DataKind::Text, "TEXT", "pageTEXT"),
};

template <typename Rows>
constexpr bool InKindOrder(const Rows& rows) {
  // Row i must carry the kind with value i, so exchanging the File and GDB rows, for instance,
  // stops the build.
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (static_cast<std::size_t>(rows[i].kind) != i) return false;
  return true;
}
// The size test is needed as well: dropping the last row leaves the others in order and would pass
// InKindOrder.
static_assert(kSourcePages.size() == model::kSourceKindCount && InKindOrder(kSourcePages),
              "one page per source kind, in the enumerators' order");
static_assert(kDataPages.size() == model::kDataKindCount && InKindOrder(kDataPages),
              "one page per interpretation kind, in the enumerators' order");

}  // namespace

std::span<const SourcePageRow> SourcePages() {
  // The table has static storage duration, so the span stays valid as long as the program runs.
  return kSourcePages;
}
std::span<const DataPageRow> DataPages() {
  return kDataPages;
}

}  // namespace panel
