// A target for the variable tests, in C++: namespaces, a class's static members defined outside
// it, the standard containers that var() sees through (and one it does not), and a variable of
// the shared object it links. Prints "ready PID", then waits until its standard input closes.
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <vector>

extern "C" int lib_touch();

namespace app {
namespace detail {
int depth = 3;
}  // namespace detail

struct Image {
  int w;
  int h;
  std::vector<uint16_t> pixels;
};

class Registry {
 public:
  static Image image;
  static const int kLimit;
  int instance = 0;
};

Image Registry::image{8, 2, {}};
const int Registry::kLimit = 42;
}  // namespace app

std::vector<float> wave;
std::array<int32_t, 6> fixed = {1, 2, 3, 4, 5, 6};
std::unique_ptr<double[]> owned;
std::span<float> view;
std::span<int32_t, 6> fixedView{fixed};
std::map<int, int> table;
app::Registry registry;

int main() {
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  wave.resize(10);
  for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<float>(i) * 0.5f;
  owned = std::make_unique<double[]>(5);
  view = std::span<float>(wave.data() + 2, 4);
  app::Registry::image.pixels.assign(16, 7);
  table[1] = 2;
  // Where the elements lie, as this program sees them: what var() and len() must find.
  std::printf(
      "ready %d %d wave=%p wave3=%p waveN=%zu fixed5=%p owned=%p owned2=%p view=%p viewN=%zu "
      "fixedView2=%p pixels3=%p pixelsN=%zu\n",
      static_cast<int>(getpid()), lib_touch() + app::Registry::kLimit + app::detail::depth,
      static_cast<void*>(wave.data()), static_cast<void*>(&wave[3]), wave.size(),
      static_cast<void*>(&fixed[5]), static_cast<void*>(owned.get()), static_cast<void*>(&owned[2]),
      static_cast<void*>(view.data()), view.size(), static_cast<void*>(&fixedView[2]),
      static_cast<void*>(&app::Registry::image.pixels[3]), app::Registry::image.pixels.size());
  std::fflush(stdout);
  char c = 0;
  while (read(0, &c, 1) > 0) {
  }
  return 0;
}
