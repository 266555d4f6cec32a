// Fuzz target for the linkage file: any text is read or refused with a line that is in the text
// and a one-line message; what is read (a four-bar or a mechanism), written again, reads back as
// the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "reports/linkage_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvek;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  reports::LinkageDocument document;
  try {
    document = reports::parseLinkageDocument(text, reports::MechanismFiles::Read);
  } catch (const reports::LinkageFileError& e) {
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    fuzz::check(e.line >= 0 && static_cast<std::size_t>(e.line) <= lines,
                "the line is in the text");
    fuzz::check(!e.message.empty() && e.message.find('\n') == std::string::npos,
                "the message is one line");
    return 0;
  }
  const std::string written = reports::writeLinkageDocument(document);
  const std::string again = reports::writeLinkageDocument(
      reports::parseLinkageDocument(written, reports::MechanismFiles::Read));
  fuzz::check(again == written, "a written file reads back as itself");
  return 0;
}
