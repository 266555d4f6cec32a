// The values the commands' options take, read from their text (numbers, lists of numbers,
// points, words) and checked (counts, seconds, the step, the lengths, the number of positions),
// each refused in one line that names the option; and a command's --help written. The Python
// module makes the same checks with these, so that it refuses in the commands' words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"

namespace torvek::options {

// A value an option cannot take (the commands' usage errors, status 64).
struct OptionError {
  std::string message;  // one line naming the option
};

// "OPTION wants WHAT, not GIVEN": the refusal of a value that is not what the option takes,
// `given` quoted as it stands.
OptionError wantsRefusal(const std::string& option, const std::string& what,
                         const std::string& given);

// A finite number written whole ("1e3", "-0.5"; no space before or after it).
double parseNumber(const std::string& option, const std::string& text);

// The text between commas ("" for an empty text's one field).
std::vector<std::string> commaFields(const std::string& text);

// From `least` to `most` numbers between commas; `form` says what is wanted ("X,Y,DEG").
std::vector<double> parseNumbers(const std::string& option, const std::string& text,
                                 std::size_t least, std::size_t most, const char* form);

// Two numbers X,Y.
analysis::Point parsePoint(const std::string& option, const std::string& text);

// The checks on a number already read (by the command from its text, by the Python module from
// its argument); `text` is the value as it was given, quoted in the refusal.
// A whole number from `least` to `most`.
int countValue(const std::string& option, double value, const std::string& text, int least,
               int most);
// Seconds, more than 0 and at most a day (--time).
double secondsValue(const std::string& option, double value, const std::string& text);

// A step of the driver: not zero.
double stepValue(const std::string& option, double value);
// Four lengths GROUND,CRANK,COUPLER,ROCKER, each greater than zero.
analysis::LinkLengths lengthsValue(const std::string& option, const std::vector<double>& values,
                                   const std::string& text);

// The words --driver and --assembly take (coupler, crank, rocker; open, crossed).
analysis::Driver parseDriver(const std::string& option, const std::string& text);
analysis::Assembly parseAssembly(const std::string& option, const std::string& text);
// Those words, in the order their refusals list them.
std::vector<std::string> driverWords();
std::vector<std::string> assemblyWords();

// A length that must be greater than zero (--ground-length).
double positiveValue(const std::string& option, double value);

// Options given together that do not go together, in the commands' words.
inline constexpr const char kTwoCouplerPoints[] =
    "--p1 and --coupler-point are two coupler points: give one";
inline constexpr const char kPairsOrFunction[] =
    "give the precision pairs (--pair) or a function (--function), not both";
inline constexpr const char kOnlyWithFunction[] =
    "--points, --input-start and --output-start go with --function";
// A function task given without one of --function, --x, --input-range, --output-range.
std::string functionNeeds(const std::string& option);

// Why a motion of `count` positions at this step is refused: more than analysis::kMaxPositions.
// Nothing when it is not.
std::optional<std::string> positionCountProblem(double stepDegrees, std::int64_t count);

// Writes a command's --help text to standard output; when it cannot be written, the problem in
// one line (the command's status 1, as the program's own --help).
std::optional<std::string> writeHelpText(const std::string& text);

}  // namespace torvek::options
