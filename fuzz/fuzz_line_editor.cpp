// Fuzzes the line editor with key sequences: a byte is a character key, and a 0 byte makes
// the next byte the scan code of an extended key.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "platform/key.h"
#include "screen/line_input.h"

using torvek::EditOutcome;
using torvek::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  torvek::InputLine line;
  for (std::size_t i = 0; i < size; ++i) {
    torvek::Key key = torvek::characterKey(data[i]);
    if (data[i] == 0 && i + 1 < size) key = torvek::extendedKey(data[++i]);

    const torvek::InputLine before = line;
    const torvek::EditResult result = torvek::applyKey(line, key);

    check(line.text.size() <= torvek::kMaxLineLength, "the line holds at most 255 characters");
    check(line.position <= line.text.size(), "the edit position lies within the line");
    // Tab is left out: it types blanks up to the tab stop and may beep only at the last one.
    const bool tab = key == torvek::characterKey(torvek::keycode::kTab);
    if (!tab && (result.outcome != EditOutcome::Continue || result.beep ||
                 (key.extended() && torvek::isFunctionKey(key.scan)))) {
      check(line.text == before.text && line.position == before.position &&
                line.insert == before.insert,
            "ENTER, Ctrl+C, a refused key and a function key leave the line as it was");
    }
    check(result.outcome != EditOutcome::Accept ||
              key == torvek::characterKey(torvek::keycode::kEnter),
          "only ENTER accepts the line");
  }
  return 0;
}
