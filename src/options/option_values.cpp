/*
 * Turns option text into numbers, lists and words, and holds the range checks that apply to
 * numbers already read. The parse functions start from text; the functions ending in Value take a
 * double, so a number from either source meets the same refusal. Lists are cut by commaFields and
 * each field goes through parseNumber. Bad values throw OptionError, whereas positionCountProblem
 * and writeHelpText return a message, or nothing when all is well.
 */
#include "options/option_values.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/message_text.h"
#include "base/shortest_text.h"

namespace torvek::options {

OptionError wantsRefusal(const std::string& option, const std::string& what,
                         const std::string& given) {
  return OptionError{option + " wants " + what + ", not " + given};
}

double parseNumber(const std::string& option, const std::string& text) {
  // strtod sets errno on a range error but does not clear it, so an old ERANGE could otherwise
  // refuse a good number such as 5.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be used up, so "12mm" and "12 " are refused. Leading space needs its own
  // test because strtod skips it, and so does empty text, where `end` equals the end of the text.
  if (text.empty() || end != text.c_str() + text.size() ||
      std::isspace(static_cast<unsigned char>(text[0]))) {
    throw OptionError{option + " wants a number, not \"" + shortQuote(text) + "\""};
  }
  // Catches "inf" and "nan", which strtod accepts, and overflow such as "1e400". Underflow such as
  // "1e-400" also sets ERANGE, but its tiny or zero result is taken.
  if (!std::isfinite(value) || (errno == ERANGE && std::fabs(value) > 1)) {
    throw OptionError{option + " \"" + shortQuote(text) + "\" is not a finite number"};
  }
  return value;
}

// Keeps empty fields: "1,,2" gives three, "1," gives two and empty text gives one. The result is
// therefore never empty, and parseNumber refuses the blanks.
std::vector<std::string> commaFields(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    out.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return out;
}

std::vector<double> parseNumbers(const std::string& option, const std::string& text,
                                 std::size_t least, std::size_t most, const char* form) {
  const std::vector<std::string> parts = commaFields(text);
  // The count is checked before any field is read, so a list of the wrong length is refused for
  // its length even if a field is not a number.
  if (parts.size() < least || parts.size() > most) {
    throw wantsRefusal(option, form, "\"" + shortQuote(text) + "\"");
  }
  std::vector<double> values;
  for (const std::string& p : parts) values.push_back(parseNumber(option, p));
  return values;
}

analysis::Point parsePoint(const std::string& option, const std::string& text) {
  const std::vector<double> v = parseNumbers(option, text, 2, 2, "two numbers X,Y");
  return {v[0], v[1]};
}

int countValue(const std::string& option, double value, const std::string& text, int least,
               int most) {
  // NaN fails the first test because it is unequal to itself, and the infinities fail the range.
  // The cast below depends on this, since converting a double outside int's range is undefined.
  if (value != std::floor(value) || value < least || value > most) {
    throw OptionError{option + " wants a whole number from " + std::to_string(least) + " to " +
                      std::to_string(most) + ", not \"" + text + "\""};
  }
  return static_cast<int>(value);
}

double secondsValue(const std::string& option, double value, const std::string& text) {
  // Exactly 86400 is accepted. The negated comparison refuses NaN as well.
  if (!(value > 0) || value > 86400) {
    throw OptionError{option + " wants seconds, more than 0 and at most a day, not \"" + text +
                      "\""};
  }
  return value;
}

double stepValue(const std::string& option, double value) {
  // Only zero is refused, negative zero included; a negative step passes with its sign.
  if (value == 0) throw OptionError{option + " must not be zero"};
  return value;
}

analysis::LinkLengths lengthsValue(const std::string& option, const std::vector<double>& values,
                                   const std::string& text) {
  if (values.size() != 4) {
    throw OptionError{option + " wants four lengths GROUND,CRANK,COUPLER,ROCKER, not \"" + text +
                      "\""};
  }
  // Looks at each length alone; whether four such links can be assembled is not tested here. The
  // count above must come first, since the return reads four elements.
  for (const double v : values) {
    if (!(v > 0)) {
      throw OptionError{option + " wants lengths greater than zero, not \"" + text + "\""};
    }
  }
  return {values[0], values[1], values[2], values[3]};
}

double positiveValue(const std::string& option, double value) {
  if (!(value > 0)) throw OptionError{option + " must be positive"};
  return value;
}

std::string functionNeeds(const std::string& option) {
  return "a function needs " + option + " too";
}

namespace {

// The match is exact, capitals included. The table's size is deduced as N, so adding a word to a
// table needs no change here.
template <typename T, std::size_t N>
T parseWord(const std::string& option, const std::string& text,
            const std::pair<const char*, T> (&words)[N]) {
  std::string list;
  for (std::size_t n = 0; n < N; ++n) {
    if (text == words[n].first) return words[n].second;
    list += (n == 0 ? "" : n + 1 == N ? " or " : ", ") + std::string(words[n].first);
  }
  throw OptionError{option + " wants " + list + ", not \"" + text + "\""};
}

// This order is the order of the refusal, "coupler, crank or rocker", and of driverWords.
constexpr std::pair<const char*, analysis::Driver> kDriverWords[] = {
    {"coupler", analysis::Driver::Coupler},
    {"crank", analysis::Driver::Crank},
    {"rocker", analysis::Driver::Rocker}};
constexpr std::pair<const char*, analysis::Assembly> kAssemblyWords[] = {
    {"open", analysis::Assembly::Open}, {"crossed", analysis::Assembly::Crossed}};

}  // namespace

analysis::Driver parseDriver(const std::string& option, const std::string& text) {
  return parseWord(option, text, kDriverWords);
}

analysis::Assembly parseAssembly(const std::string& option, const std::string& text) {
  return parseWord(option, text, kAssemblyWords);
}

namespace {

template <typename T, std::size_t N>
std::vector<std::string> wordsOf(const std::pair<const char*, T> (&words)[N]) {
  std::vector<std::string> out;
  for (const auto& w : words) out.emplace_back(w.first);
  return out;
}

}  // namespace

std::vector<std::string> driverWords() {
  return wordsOf(kDriverWords);
}

std::vector<std::string> assemblyWords() {
  return wordsOf(kAssemblyWords);
}

std::optional<std::string> positionCountProblem(double stepDegrees, std::int64_t count) {
  using analysis::kMaxPositions;
  // A count equal to the limit is still allowed.
  if (count <= kMaxPositions) return std::nullopt;
  return "--step " + shortestText(stepDegrees) + " over the range makes " +
         (count >= kMaxPositions * 1000 ? std::string("billions of") : std::to_string(count)) +
         " positions, more than " + std::to_string(kMaxPositions);
}

std::optional<std::string> writeHelpText(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  // Output is buffered, so a failed write may show only at the flush. ferror catches a failure
  // during fputs that a later flush need not report again.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return std::string("cannot write to standard output: ") + std::strerror(errno);
  }
  return std::nullopt;
}

}  // namespace torvek::options
