// A failure the program cannot continue from: raised as an exception, shown by the fatal stop.
#pragma once

#include <cstdint>
#include <string>

namespace torvek {

namespace fatalmessage {
inline constexpr const char* kOverflow = "Overflow";
inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kOutOfMemory = "Out of memory";
}  // namespace fatalmessage

struct FatalError {
  std::string message;
  // Shown after " at address " as XXXX:XXXX: the segment and offset of the failing operation.
  std::uint16_t segment = 0x1A4C;
  std::uint16_t offset = 0x0000;
};

}  // namespace torvek
