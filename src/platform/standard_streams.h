// Standard input, output and error as the program found them at its start.
#pragma once

namespace torvek {

struct ClosedStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, before anything else opens
// a file: otherwise the next file opened would become standard input (or output) unasked.
// Says which were closed.
ClosedStreams openClosedStandardStreams();

// What openClosedStandardStreams() found (all open when it was not called).
ClosedStreams closedStandardStreams();

}  // namespace torvek
