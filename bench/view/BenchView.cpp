// Speed of the data view: the paint of a 1920 x 1080 2D view at several zooms (a full repaint
// beside QPainter drawing the same picture into an image, and a strip repaint beside the full
// one, which shows that a paint copies only its repaint rectangle), and the whole auto-read
// cycle of a 4096 x 4096 "B8G8R8A8" image (read from a real file, or from a live child process,
// then decode and paint) beside memcpy of the same 64 MiB. Both cycles also count the heap
// allocations of each cycle (every malloc-family call of the process, Qt's included), and the
// process cycle of one more cycle whose they are: ours or Qt's (with the libraries Qt calls). A
// graph of 16,000,000 samples read from a file and painted, beside memcpy of its 16 MB.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Settings.h"
#include "model/Vocabulary.h"
#include "render/ReadCycle.h"
#include "view/CDataView.h"

using namespace model;
using namespace view;

namespace {
std::atomic<long> gAllocations{0};

// Telling whose an allocation is: the innermost function on its stack outside the C and C++
// run-time libraries is either in this program (ours: the kit is linked in statically) or in a
// shared library (Qt's, or one Qt calls). Only while gClassify is set: a stack walk per call.
std::atomic<bool> gClassify{false};
std::atomic<long> gOurs{0};
std::atomic<long> gTheirs{0};
thread_local bool tWalking = false;

enum class Owner : uint8_t { Program, Runtime, Library };
struct Range {
  uintptr_t begin, end;
  Owner owner;
};
std::array<Range, 512> gRanges{};
std::size_t gRangeCount = 0;

void FindRanges() {
  gRangeCount = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        Owner owner = Owner::Library;
        if (name.empty())
          owner = Owner::Program;
        else if (name.find("/libc.so") != name.npos || name.find("/libstdc++") != name.npos ||
                 name.find("/libgcc_s") != name.npos || name.find("/ld-linux") != name.npos)
          owner = Owner::Runtime;
        for (int i = 0; i < info->dlpi_phnum && gRangeCount < gRanges.size(); ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD || (ph.p_flags & PF_X) == 0) continue;
          const uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
          gRanges[gRangeCount++] = {begin, begin + ph.p_memsz, owner};
        }
        return 0;
      },
      nullptr);
  void* warm[4];
  backtrace(warm, 4);  // its first call loads the unwinder
}

Owner OwnerOf(const void* address) {
  const auto a = reinterpret_cast<uintptr_t>(address);
  for (std::size_t i = 0; i < gRangeCount; ++i)
    if (a >= gRanges[i].begin && a < gRanges[i].end) return gRanges[i].owner;
  return Owner::Library;
}

[[gnu::noinline]] void Count() {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (!gClassify.load(std::memory_order_relaxed) || tWalking) return;
  tWalking = true;
  std::array<void*, 48> frames;
  const int n = backtrace(frames.data(), static_cast<int>(frames.size()));
  // frames[0] is here, frames[1] the allocation function that called this.
  Owner owner = Owner::Library;
  for (int i = 2; i < n; ++i) {
    owner = OwnerOf(frames[std::size_t(i)]);
    if (owner != Owner::Runtime) break;
  }
  (owner == Owner::Program ? gOurs : gTheirs).fetch_add(1, std::memory_order_relaxed);
  tWalking = false;
}

}  // namespace

// Every allocation of the process goes through these (operator new calls malloc): counted, then
// handed to the C library's own functions.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* malloc(size_t n) {
  Count();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  Count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  Count();
  return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
  Count();
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  return memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  void* p = memalign(alignment, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_view";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

std::u16string U16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}

std::vector<uint8_t> Pattern(int w, int h) {
  std::vector<uint8_t> bytes(std::size_t(w) * std::size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &bytes[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = uint8_t(x ^ y);
      p[3] = 255;
    }
  return bytes;
}

// Writes bytes to a real file at path and returns the settings that read it from position 0.
SourceSettingPtr WriteFileSource(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly))
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  auto s = std::make_shared<FileSetting>();
  s->path.Assign(U16(path));
  s->addressBase.Assign(u"0");
  return s;
}

// A real file holding a w x h "B8G8R8A8" picture, and the settings that read it.
struct PictureFile {
  PictureFile(int w, int h) : path(dir.filePath(QStringLiteral("picture.bin"))) {
    const std::vector<uint8_t> bytes = Pattern(w, h);
    source = WriteFileSource(path, bytes);
    auto d = std::make_shared<DataSetting2D>();
    d->width.Assign(U16(QString::number(w)));
    d->height.Assign(U16(QString::number(h)));
    d->colorFormat = static_cast<int32_t>(ColorFormat::B8G8R8A8);
    data = d;
  }
  QTemporaryDir dir;
  QString path;
  SourceSettingPtr source;
  DataSettingPtr data;
};

// A shown 1920 x 1080 view (no frame, no scroll bars) that has read nothing yet.
std::unique_ptr<CDataView> BareView() {
  App();
  auto view = std::make_unique<CDataView>();
  view->setFrameShape(QFrame::NoFrame);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->resize(1920, 1080);
  view->show();
  (void)QTest::qWaitForWindowExposed(view.get());
  return view;
}

// The same view holding a decoded picture of the file.
std::unique_ptr<CDataView> ShownView(const PictureFile& file) {
  auto view = BareView();
  view->ReadAndShow(file.source, file.data);
  view->WaitForFrames();
  QCoreApplication::processEvents();
  return view;
}

PictureFile& Picture1080() {
  static PictureFile file(1920, 1080);
  return file;
}

void FullRepaint(benchmark::State& state, double zoom) {
  auto view = ShownView(Picture1080());
  view->SetZoom(zoom);
  QCoreApplication::processEvents();
  if (view->viewport()->size() != QSize(1920, 1080)) state.SkipWithError("viewport is not 1920 x 1080");
  view->viewport()->repaint();  // the first paint at a zoom lays out what it draws
  const long before = gAllocations.load();
  for (auto _ : state) view->viewport()->repaint();
  state.counters["allocations"] =
      benchmark::Counter(double(gAllocations.load() - before) / double(state.iterations()));
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}

// The same picture drawn by QPainter straight from the image into a 1920 x 1080 image.
void QtDrawImage(benchmark::State& state, double zoom) {
  App();
  const std::vector<uint8_t> bytes = Pattern(1920, 1080);
  const QImage source(bytes.data(), 1920, 1080, 1920 * 4, QImage::Format_RGB32);
  QImage target(1920, 1080, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&target);
    painter.drawImage(QRectF(0, 0, 1920, 1080), source, QRectF(0, 0, 1920 / zoom, 1080 / zoom));
  }
  benchmark::DoNotOptimize(target.constBits());
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}

// A 40-pixel strip, as scrolling by one wheel notch exposes it.
void StripRepaint(benchmark::State& state, double zoom) {
  auto view = ShownView(Picture1080());
  view->SetZoom(zoom);
  QCoreApplication::processEvents();
  for (auto _ : state) view->viewport()->repaint(QRect(0, 1040, 1920, 40));
}

// Full repaints beside QPainter at each zoom; strip repaints ("ours") beside the full repaint of
// the same view, where the ratio is the saving.
const bool kPaintsRegistered = [] {
  for (const double zoom : {1.0, 3.0, 16.0, 32.0, 128.0}) {
    const std::string group = "paint2D_zoom" + std::to_string(static_cast<int>(zoom));
    benchmark::RegisterBenchmark((group + "/ours").c_str(), FullRepaint, zoom)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((group + "/qt_drawImage").c_str(), QtDrawImage, zoom)
        ->Unit(benchmark::kMillisecond);
  }
  for (const double zoom : {1.0, 3.0}) {
    const std::string group = "strip40_zoom" + std::to_string(static_cast<int>(zoom));
    benchmark::RegisterBenchmark((group + "/ours").c_str(), StripRepaint, zoom)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((group + "/full_repaint").c_str(), FullRepaint, zoom)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// ---- the auto-read cycle of a 4096 x 4096 picture ----

constexpr int kSide = 4096;
constexpr std::size_t kBytes = std::size_t(kSide) * kSide * 4;  // 64 MiB

PictureFile& Picture4096() {
  static PictureFile file(kSide, kSide);
  return file;
}

void AutoRead(benchmark::State& state) {
  auto view = ShownView(Picture4096());  // the first read sizes the byte list and the image ...
  for (int i = 0; i < 2; ++i) {          // ... and two more the second of each the reader keeps
    view->ReadAndShow(Picture4096().source, Picture4096().data);
    view->WaitForFrames();
  }
  if (view->DecodedImage() == nullptr || view->DecodedImage()->imageWidth != uint32_t(kSide))
    state.SkipWithError("the picture was not decoded");
  const long before = gAllocations.load();
  for (auto _ : state) {
    view->ReadAndShow(Picture4096().source, Picture4096().data);
    view->WaitForFrames();
  }
  state.counters["allocations"] =
      benchmark::Counter(double(gAllocations.load() - before) / double(state.iterations()));
  state.SetBytesProcessed(state.iterations() * int64_t(kBytes));
}

void Memcpy64(benchmark::State& state) {
  std::vector<uint8_t> from(kBytes, 1);
  std::vector<uint8_t> to(kBytes, 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kBytes));
}

// For information: the file read alone, as the page cache gives it.
void Pread64(benchmark::State& state) {
  const QByteArray path = QFile::encodeName(Picture4096().path);
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  std::vector<uint8_t> to(kBytes, 0);
  for (auto _ : state) {
    std::size_t done = 0;
    while (fd >= 0 && done < kBytes) {
      const ssize_t n = ::pread(fd, to.data() + done, kBytes - done, off_t(done));
      if (n <= 0) break;
      done += std::size_t(n);
    }
    benchmark::DoNotOptimize(to.data());
  }
  if (fd >= 0) ::close(fd);
  state.SetBytesProcessed(state.iterations() * int64_t(kBytes));
}

// A live target like quorvel-demo: a child process holding a 4096 x 4096 "B8G8R8A8" picture in
// 64 MiB of its own memory (written after the fork, so not shared with us), rewriting its first
// row about 30 times a second until this object ends.
class LivePicture {
 public:
  LivePicture() {
    void* p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    address_ = reinterpret_cast<uintptr_t>(p);
    int ready[2];
    if (pipe(ready) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const std::vector<uint8_t> picture = Pattern(kSide, kSide);
      auto* bytes = static_cast<uint8_t*>(p);
      std::memcpy(bytes, picture.data(), kBytes);
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(1);
      for (uint8_t frame = 0;; ++frame) {
        std::memset(bytes, frame, std::size_t(kSide) * 4);
        usleep(33000);
        if (getppid() == 1) _exit(0);
      }
    }
    close(ready[1]);
    char c = 0;
    if (read(ready[0], &c, 1) != 1) std::abort();
    close(ready[0]);
    munmap(p, kBytes);
    auto s = std::make_shared<ProcessSetting>();
    s->targetKind = 1;
    s->processId = static_cast<uint32_t>(pid_);
    char base[32];
    std::snprintf(base, sizeof base, "%llx", static_cast<unsigned long long>(address_));
    s->addressBase.Assign(std::u16string(base, base + std::strlen(base)));
    source = s;
    auto d = std::make_shared<DataSetting2D>();
    d->width.Assign(u"4096");
    d->height.Assign(u"4096");
    d->colorFormat = static_cast<int32_t>(ColorFormat::B8G8R8A8);
    data = d;
  }
  ~LivePicture() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  LivePicture(const LivePicture&) = delete;
  LivePicture& operator=(const LivePicture&) = delete;

  SourceSettingPtr source;
  DataSettingPtr data;

 private:
  pid_t pid_ = -1;
  uintptr_t address_ = 0;
};

// One live target for both process benchmarks.
LivePicture& Live() {
  static LivePicture live;
  return live;
}

void AutoReadProcess(benchmark::State& state) {
  LivePicture& live = Live();
  auto view = BareView();
  for (int i = 0; i < 3; ++i) {  // sizes the byte lists and the images
    view->ReadAndShow(live.source, live.data);
    view->WaitForFrames();
  }
  QCoreApplication::processEvents();
  if (view->DecodedImage() == nullptr || view->DecodedImage()->imageWidth != uint32_t(kSide))
    state.SkipWithError("the picture was not read");
  const long before = gAllocations.load();
  // Each cycle as "auto" runs it: handed to the view's reader, read and decoded on its thread,
  // taken and painted here.
  for (auto _ : state) {
    view->AutoRead(live.source, live.data);
    view->WaitForFrames();
  }
  state.counters["allocations"] =
      benchmark::Counter(double(gAllocations.load() - before) / double(state.iterations()));
  FindRanges();
  gOurs = 0;
  gTheirs = 0;
  gClassify = true;
  view->ReadAndShow(live.source, live.data);
  view->WaitForFrames();
  gClassify = false;
  state.counters["allocations_ours"] = benchmark::Counter(double(gOurs.load()));
  state.counters["allocations_qt"] = benchmark::Counter(double(gTheirs.load()));
  state.SetBytesProcessed(state.iterations() * int64_t(kBytes));
}

// The same cycle without the reader's thread: read, decoded and shown on this one, as every read
// was before reads left the window's thread. What the hand-over costs is the difference.
void AutoReadProcessDirect(benchmark::State& state) {
  LivePicture& live = Live();
  auto view = BareView();
  render::ReadCycle cycle;
  const render::ReadRequest request{render::ReadRequest::Kind::Read, {live.source, live.data}, true};
  // The view hands back what it replaces, as it does to its reader.
  const CDataView::GiveBack giveBack = [&](std::unique_ptr<render::IRendition> r, render::SharedBytes b) {
    cycle.Recycle(std::move(r), std::move(b));
  };
  const auto once = [&] { view->ShowFrame(cycle.Run(request), giveBack); };
  for (int i = 0; i < 3; ++i) once();
  if (view->DecodedImage() == nullptr || view->DecodedImage()->imageWidth != uint32_t(kSide))
    state.SkipWithError("the picture was not read");
  for (auto _ : state) once();
  state.SetBytesProcessed(state.iterations() * int64_t(kBytes));
}

// From a frame's arrival (ready in the reader's slot) to its paint: the wake, the event loop, the
// frame taken and a 1920 x 1080 picture painted. Against the paint alone.
void FrameToPaint(benchmark::State& state) {
  auto view = ShownView(Picture1080());
  if (view->DecodedImage() == nullptr) state.SkipWithError("the picture was not decoded");
  for (auto _ : state) {
    view->Reprocess(Picture1080().source, Picture1080().data);
    if (!view->WaitForFrameReady(5000)) state.SkipWithError("no frame");
    const auto start = std::chrono::steady_clock::now();
    while (view->ReadPending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void PaintAlone1080(benchmark::State& state) {
  auto view = ShownView(Picture1080());
  for (auto _ : state) view->viewport()->repaint();
}

// ---- a graph of 16,000,000 "char" samples: read, convert, draw and paint in the desktop ----

constexpr int kGraphSamples = 16000000;

// A real 16 MB file of a noisy sawtooth, and the 1D settings that read all of it.
struct GraphFile {
  GraphFile() : path(dir.filePath(QStringLiteral("samples.bin"))) {
    std::vector<uint8_t> bytes(kGraphSamples);
    uint32_t noise = 1;
    for (int i = 0; i < kGraphSamples; ++i) {
      noise = noise * 1664525u + 1013904223u;
      bytes[std::size_t(i)] = uint8_t(((i >> 12) & 127) + (noise >> 29));
    }
    source = WriteFileSource(path, bytes);
    auto d = std::make_shared<DataSetting1D>();
    d->elementType = static_cast<int32_t>(ElementType::Char);
    d->count.Assign(U16(QString::number(kGraphSamples)));
    data = d;
  }
  QTemporaryDir dir;
  QString path;
  SourceSettingPtr source;
  DataSettingPtr data;
};

void ReadPaintGraph16M(benchmark::State& state) {
  static GraphFile file;
  App();
  auto view = std::make_unique<CDataView>();
  view->setFrameShape(QFrame::NoFrame);
  view->resize(1920, 1080);
  view->show();
  (void)QTest::qWaitForWindowExposed(view.get());
  for (int i = 0; i < 3; ++i) {  // sizes the byte lists and the value lists (the reader keeps two)
    view->ReadAndShow(file.source, file.data);
    view->WaitForFrames();
  }
  QCoreApplication::processEvents();
  if (view->Values().size() != std::size_t(kGraphSamples)) state.SkipWithError("the samples were not read");
  for (auto _ : state) {
    view->ReadAndShow(file.source, file.data);
    view->WaitForFrames();  // the frame is shown and repainted at once
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kGraphSamples));
}

void Memcpy16M(benchmark::State& state) {
  std::vector<uint8_t> from(kGraphSamples, 1);
  std::vector<uint8_t> to(kGraphSamples, 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(ReadPaintGraph16M)->Name("graph16M_read_paint/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy16M)->Name("graph16M_read_paint/memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(AutoRead)->Name("autoRead4096_B8G8R8A8/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(AutoReadProcess)->Name("autoRead4096_process_B8G8R8A8/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(AutoReadProcessDirect)->Name("autoRead4096_process_B8G8R8A8/direct")->Unit(benchmark::kMillisecond);
BENCHMARK(FrameToPaint)->Name("frameToPaint1080/ours")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PaintAlone1080)->Name("frameToPaint1080/paint")->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy64)->Name("autoRead4096_process_B8G8R8A8/memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy64)->Name("autoRead4096_B8G8R8A8/memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(Pread64)->Name("autoRead4096_B8G8R8A8/pread")->Unit(benchmark::kMillisecond);

}  // namespace
