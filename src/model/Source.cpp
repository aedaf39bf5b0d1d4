/*
 * Turns a settings record into the object that reads its bytes, and failures into statuses and
 * words. OpenSource (heap) and LocalSource (in place) both take the table row found by the
 * record's Kind(), so they agree on the class made and on null for a kind without a row. The row's
 * functions cast the record to its concrete type unchecked, so Kind() must name the true dynamic
 * type.
 */
#include "model/Source.h"

#include <iterator>

#include "model/FileSource.h"
#include "model/GdbSource.h"
#include "model/ProcessSource.h"

namespace model {

namespace {

// How the object of one kind of source is made: on the heap, or in place in a LocalSource.
struct SourceRow {
  SourceKind kind;
  std::unique_ptr<ISource> (*open)(const SourceSetting& setting);
  ISource* (*place)(void* storage, const SourceSetting& setting);
};

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr. One row's kind and record type must belong together, because the casts rely on it.
template <SourceKind kKind, class Setting, class Object>
constexpr SourceRow Row() {
  // Checked for each object type: a source of 264 bytes would stop the build here instead of
  // running past the 256 bytes of storage_ in the placement new.
  static_assert(sizeof(Object) <= LocalSource::kBytes, "LocalSource::kBytes must hold every source object");
  // storage_ is aligned for max_align_t and no further, so a stricter type could land on a
  // misaligned address.
  static_assert(alignof(Object) <= alignof(std::max_align_t));
  return {kKind,
          [](const SourceSetting& s) -> std::unique_ptr<ISource> {
            return std::make_unique<Object>(static_cast<const Setting&>(s));
          },
          [](void* storage, const SourceSetting& s) -> ISource* {
            return new (storage) Object(static_cast<const Setting&>(s));
          }};
}

// One row per kind of source, in the order of SourceKind: a new kind adds its row here and its
// own files.
constexpr SourceRow kSources[] = {
    Row<SourceKind::Process, ProcessSetting, ProcessSource>(),
    Row<SourceKind::File, FileSetting, FileSource>(),
    Row<SourceKind::Gdb, GdbSetting, GdbSource>(),
};

constexpr bool RowsInKindOrder() {
  for (std::size_t i = 0; i < std::size(kSources); ++i)
    if (static_cast<std::size_t>(kSources[i].kind) != i) return false;
  return true;
}
static_assert(RowsInKindOrder(), "the rows of kSources follow the order of SourceKind");

// The index stands for the kind because of the order check above; the bound turns a value past the
// table into null, which both callers pass on.
const SourceRow* RowOf(SourceKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < std::size(kSources) ? &kSources[index] : nullptr;
}

}  // namespace

// The views point at string literals, so a caller may keep them without copying.
std::string_view ReadStatusText(ReadStatus status) {
  switch (status) {
    case ReadStatus::Ok:
      return "read";
    case ReadStatus::NothingToRead:
      return "nothing to read: the size is 0 or less";
    case ReadStatus::OutOfMemory:
      return "not enough memory for the requested size";
    case ReadStatus::BadAddress:
      return "the address offset gives no usable address";
    case ReadStatus::ProcessNotFound:
      return "no such process";
    case ReadStatus::EmptyProcessName:
      return "no process name given";
    case ReadStatus::BadTargetKind:
      return "the process is named neither by name nor by id";
    case ReadStatus::PermissionDenied:
#ifdef _WIN32
      return "permission denied: reading another process needs the same user, or an administrator; "
             "protected processes cannot be read";
#else
      return "permission denied: reading another process needs the same user with ptrace_scope 0, "
             "CAP_SYS_PTRACE, or root";
#endif
    case ReadStatus::Unreadable:
      return "the address range is not readable in the process";
    case ReadStatus::FileMissing:
      return "no such file";
    case ReadStatus::FileUnreadable:
      return "the file cannot be read";
    case ReadStatus::ShortRead:
      return "the file ended before the requested size";
    case ReadStatus::StubUnavailable:
      return "the GDB stub cannot be reached";
  }
  return "unknown";
}

// An error value without a case becomes Unreadable, not Ok, so that an unknown failure never
// passes for a complete read.
ReadStatus ReadStatusOf(os::Error error) {
  switch (error) {
    case os::Error::None:
      return ReadStatus::Ok;
    case os::Error::NotFound:
      return ReadStatus::ProcessNotFound;
    case os::Error::PermissionDenied:
      return ReadStatus::PermissionDenied;
    case os::Error::Unreadable:
      return ReadStatus::Unreadable;
    case os::Error::FileMissing:
      return ReadStatus::FileMissing;
    case os::Error::FileUnreadable:
      return ReadStatus::FileUnreadable;
    case os::Error::EndOfData:
      return ReadStatus::ShortRead;
  }
  return ReadStatus::Unreadable;
}

std::unique_ptr<ISource> OpenSource(const SourceSetting& setting) {
  const SourceRow* row = RowOf(setting.Kind());
  return row ? row->open(setting) : nullptr;
}

// Without a row source_ stays null, and Get() reports that. The setting must outlive this object,
// which refers to it.
LocalSource::LocalSource(const SourceSetting& setting) {
  if (const SourceRow* row = RowOf(setting.Kind())) source_ = row->place(storage_, setting);
}

// Runs the destructor alone, through ISource's virtual one: the memory is part of this object, and
// delete would try to free it.
LocalSource::~LocalSource() {
  if (source_) source_->~ISource();
}

}  // namespace model
