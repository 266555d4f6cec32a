// The browser build's entry, the page's and node's: the interactive program alone, then exit
// with its status. Under Asyncify a main that returns after a resumed key wait returns into the
// browser's event loop, where its status would be lost; exit() hands it to the page
// (Module.onExit) and ends the runtime.
#include <cstdlib>

#include "platform/standard_streams.h"
#include "program/interactive_program.h"

int main(int argc, char** argv) {
  const torvek::ClosedStreams closed = torvek::openClosedStandardStreams();
  std::exit(torvek::program::runInteractiveProgram(argc, argv, closed));
}
