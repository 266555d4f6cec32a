// The analysis mode's command line and core on arbitrary arguments: a line of the input is one
// argument. A refusal is one line; an accepted linkage is analysed (short motions only) and its
// positions come in order, as many as the summary says, never more than the motion announced.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "app/analyse_command.h"
#include "fuzz_check.h"

namespace {

using torvek::fuzz::check;
namespace analysis = torvek::analysis;

// Motions longer than this are parsed but not run, so that one input stays quick.
constexpr std::int64_t kLongestRun = 4000;

std::vector<std::string> argumentsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  torvek::options::AnalyseOptions options;
  try {
    options = torvek::options::parseAnalyseOptions(argumentsOf(data, size));
  } catch (const torvek::options::AnalyseError& error) {
    check(!error.message.empty(), "a refusal says why");
    check(error.message.find('\n') == std::string::npos, "a refusal is one line");
    return 0;
  }
  if (options.help) return 0;
  if (analysis::assemblyProblem(options.linkage, options.motion.driver)) return 0;
  const analysis::Facts facts = analysis::linkageFacts(options.linkage, options.motion.driver);
  const std::int64_t announced = analysis::positionCount(facts, options.motion);
  check(announced >= 1, "a motion has its first position");
  if (announced > kLongestRun) return 0;

  std::int64_t seen = 0;
  std::int64_t lastStep = -1;
  const analysis::Summary summary = analysis::analyseMotion(
      options.linkage, facts, options.motion, [&](const analysis::Position& position) {
        check(position.step > lastStep, "positions come in order");
        lastStep = position.step;
        ++seen;
      });
  check(summary.positions == seen, "the summary counts the positions handed over");
  check(seen <= announced, "no more positions than announced");
  return 0;
}
