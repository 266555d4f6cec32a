// Fuzzes the reading of key scripts: any text gives keys or a KeyScriptError, nothing else;
// and every key read, written again as key-script text (as --record writes it), reads back
// as itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/key_script.h"

using torvek::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const std::vector<torvek::Key> keys = torvek::parseKeyScript(text);
    check(keys.size() <= size, "every key takes at least one byte of the script");
    for (const torvek::Key& key : keys) {
      check(!key.extended() || key.scan != 0, "an extended key has a scan code");
    }
    std::string again;
    bool atLineStart = true;
    for (const torvek::Key& key : keys) {
      const std::string text = torvek::keyScriptText(key, atLineStart);
      again += text;
      atLineStart = text == "\n";
    }
    check(torvek::parseKeyScript(again) == keys, "a written key script reads back as its keys");
  } catch (const torvek::KeyScriptError& error) {
    check(error.message.rfind("key script line ", 0) == 0, "an error names its line");
  }
  return 0;
}
