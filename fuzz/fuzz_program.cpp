// Fuzzes the whole program, headless: every input is a run, its bytes typed as keys. A byte
// is the key of that character code, a line feed is ENTER (so that seeds read as text), and
// a 0 byte makes the next byte the scan code of an extended key. Every run must end by
// itself with the status of a quit, a fatal stop, a break or keys that ran out.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "control/driver.h"
#include "fuzz_check.h"
#include "platform/headless_surface.h"
#include "platform/key.h"

namespace {

std::vector<torvek::Key> keysOf(const std::uint8_t* data, std::size_t size) {
  std::vector<torvek::Key> keys;
  keys.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && i + 1 < size) {
      keys.push_back(torvek::extendedKey(data[++i]));
    } else if (data[i] == '\n') {
      keys.push_back(torvek::characterKey(torvek::keycode::kEnter));
    } else {
      keys.push_back(torvek::characterKey(data[i]));
    }
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace status = torvek::exitstatus;
  torvek::HeadlessOptions options;
  options.keys = keysOf(data, size);
  torvek::HeadlessSurface surface(std::move(options));
  const int exit = torvek::runProgram(surface);
  surface.restore();
  torvek::fuzz::check(exit == status::kNormal || exit == status::kFatal || exit == status::kBreak ||
                          exit == status::kScriptEnded,
                      "a run ends with status 0, 1, 2 or 3");
  return 0;
}
