// The program's entry: options, the surface, the run, the restore and the exit status.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/driver.h"
#include "control/options.h"
#include "platform/stop_signals.h"
#include "platform/surface.h"
#include "platform/surfaces.h"

namespace {

using namespace torvek;

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "torvek: %s\n", message.c_str());
  return status;
}

SurfaceRequest surfaceRequest(const Options& options) {
  SurfaceRequest request;
  request.scale = options.scale;
  request.fullscreen = options.fullscreen;
  request.keysPath = options.keysPath;
  request.snapshotDirectory = options.snapshotDirectory;
  request.transcriptPath = options.transcriptPath;
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  // SIGINT, SIGTERM and SIGHUP end the run at the next key read, with the surface restored.
  // (This also undoes the ignored SIGINT of a program started in the background.)
  installStopSignals();

  Options options;
  try {
    options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const OptionsError& e) {
    return fail(exitstatus::kUsage, e.message);
  }
  if (options.help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("torvek %s\n", TORVEK_VERSION);
    return 0;
  }

  SurfaceFailure failure;
  std::unique_ptr<Surface> surface =
      openChosenSurface(options.surface, surfaceRequest(options), failure);
  if (!surface) return fail(failure.status, failure.message);
  int status = 0;
  try {
    status = runProgram(*surface);
  } catch (const std::runtime_error& e) {
    // A snapshot or transcript that stopped being writable during the run.
    surface->restore();
    return fail(exitstatus::kCannotCreate, e.what());
  }
  surface->restore();
  return status;
}
