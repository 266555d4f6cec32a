// The command line: `torvek analyse`, `torvek synthesise` and `torvek studio` are commands of
// their own; anything else is the interactive program's.
#include <string>

#include "app/analyse_command.h"
#include "app/studio_command.h"
#include "app/synthesise_command.h"
#include "platform/standard_streams.h"
#include "program/interactive_program.h"

int main(int argc, char** argv) {
  using namespace torvek;
  const ClosedStreams closed = openClosedStandardStreams();
  // The analysis mode is a command of its own, beside the interactive program.
  if (argc > 1 && (std::string(argv[1]) == "analyse" || std::string(argv[1]) == "analyze")) {
    return app::runAnalyseCommand(argc - 2, argv + 2);
  }
  if (argc > 1 && (std::string(argv[1]) == "synthesise" || std::string(argv[1]) == "synthesize")) {
    return app::runSynthesiseCommand(argc - 2, argv + 2);
  }
  if (argc > 1 && std::string(argv[1]) == "studio")
    return app::runStudioCommand(argc - 2, argv + 2);
  return program::runInteractiveProgram(argc, argv, closed);
}
