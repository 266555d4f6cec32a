// Stop signals are recorded, wake a poll, and end the run with 128 + the signal.
#include "platform/stop_signals.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

#include "platform/headless_surface.h"

namespace torvek {
namespace {

TEST(StopSignals, SigtermIsRecordedAndEndsTheRunAtTheNextKeyRead) {
  installStopSignals();
  HeadlessSurface surface({{characterKey('a'), characterKey('b')}, nullptr, nullptr});
  EXPECT_EQ(surface.nextKey(true), characterKey('a'));
  EXPECT_EQ(pendingStopSignal(), 0);

  std::raise(SIGTERM);  // handled: the test process goes on
  EXPECT_EQ(pendingStopSignal(), SIGTERM);
  pollfd wake{stopSignalFd(), POLLIN, 0};
  EXPECT_EQ(::poll(&wake, 1, 0), 1);
  try {
    surface.nextKey(true);
    FAIL() << "the key was delivered after the stop signal";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 143);
  }
}

}  // namespace
}  // namespace torvek
