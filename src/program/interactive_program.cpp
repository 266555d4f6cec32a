// The interactive program's entry: options, the outputs, the surface, the run, the restore and
// the exit status.
#include "program/interactive_program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/message_text.h"
#include "control/driver.h"
#include "control/options.h"
#include "output/session_outputs.h"
#include "output/tables_so_far.h"
#include "platform/key_script.h"
#include "platform/output_files.h"
#include "platform/stop_signals.h"
#include "platform/surface.h"
#include "platform/surfaces.h"
#include "platform/typed_ahead_surface.h"
#include "program/linkage_keys.h"
#include "reports/linkage_input.h"

namespace torvek::program {

using reports::LinkageInputError;
using reports::readLinkageFile;

namespace {

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "torvek: %s\n", messageLine(message).c_str());
  return status;
}

SurfaceRequest surfaceRequest(const Options& options, std::vector<Key> keys,
                              const Outputs& outputs) {
  SurfaceRequest request;
  request.scale = options.scale;
  request.fullscreen = options.fullscreen;
  request.keys = std::move(keys);
  request.snapshots = outputs.folder("--snapshots");
  request.transcript = outputs.file("--transcript");
  request.printScreenFolder = options.picturesDirectory;
  return request;
}

// The help text or the version, written and checked as the standard tools do.
int printInfo(const std::string& text, bool outputClosed) {
  if (outputClosed)
    return fail(exitstatus::kFatal, "cannot write to standard output: it is closed");
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return fail(exitstatus::kFatal,
                std::string("cannot write to standard output: ") + std::strerror(errno));
  }
  return 0;
}

// Memory ran out where the fatal stop cannot be shown: the same stop, told on stderr in a line
// that needs no memory of its own.
int outOfMemory() {
  std::fputs("torvek: Out of memory\n", stderr);
  return exitstatus::kFatal;
}

int runInteractive(int argc, char** argv, const ClosedStreams& closed) {
  Options options;
  try {
    options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const OptionsError& e) {
    return fail(exitstatus::kUsage, e.message);
  }
  if (options.help) return printInfo(usageText(), closed.output);
  if (options.version) return printInfo(versionText(), closed.output);

  // The key script is read before any output is touched, so a wrong one leaves none behind.
  std::vector<Key> keys;
  if (!options.keysPath.empty()) {
    try {
      keys = parseKeyScript(readKeyScript(options.keysPath));
    } catch (const KeyScriptError& e) {
      // A stop signal while the script's open or read waits (a FIFO no program writes yet)
      // ends the program as the signal, as it does everywhere else.
      if (const int signal = pendingStopSignal(); signal != 0) endByStopSignal(signal);
      return fail(e.status, e.message);
    }
  }
  // A linkage file's answers come first, then the script's keys; refused before anything is
  // shown or written. Its notice of rounded numbers is told once the outputs are checked.
  std::string linkageNotice;
  if (!options.linkagePath.empty()) {
    try {
      DialogueAnswers answers =
          dialogueAnswers(readLinkageFile(options.linkagePath), options.linkagePath);
      linkageNotice = std::move(answers.notice);
      std::vector<Key> typed = parseKeyScript(answers.keys);
      typed.insert(typed.end(), keys.begin(), keys.end());
      keys = std::move(typed);
    } catch (const LinkageInputError& e) {
      return fail(exitstatus::kUsage, e.message);
    } catch (const LinkageKeysError& e) {
      return fail(e.status, e.message);
    }
  }
  Outputs outputs;
  try {
    outputs = Outputs::open(outputPlan(options));
  } catch (const OutputError& e) {
    return fail(e.status, e.message);
  }
  if (!linkageNotice.empty()) {
    std::fprintf(stderr, "torvek: %s\n", messageLine(linkageNotice).c_str());
  }

  // A window or a terminal types the key script first and then reads its keyboard.
  const bool typedAhead = !keys.empty() && options.surface != kHeadlessSurface;
  std::vector<Key> headlessKeys = typedAhead ? std::vector<Key>{} : std::move(keys);
  // The tables so far, for the window's PrintScreen to save beside its picture.
  TablesSoFar tables;
  const bool keepTables = options.surface != kHeadlessSurface;
  SurfaceFailure failure;
  std::unique_ptr<Surface> surface;
  try {
    SurfaceRequest request = surfaceRequest(options, std::move(headlessKeys), outputs);
    if (keepTables) request.printScreenTables = [&tables] { return tables.csv(); };
    surface = openChosenSurface(options.surface, request, failure);
  } catch (const std::bad_alloc&) {
    // Nothing has run: what the plan created is removed again.
    outputs.discard();
    return outOfMemory();
  }
  if (!surface) {
    outputs.discard();
    return fail(failure.status, failure.message);
  }
  std::unique_ptr<SessionOutputs> writers;
  int status = 0;
  try {
    if (typedAhead) {
      surface = std::make_unique<TypedAheadSurface>(std::move(surface), std::move(keys));
    }
    writers = std::make_unique<SessionOutputs>(outputs);
    std::vector<SessionObserver*> observers = writers->observers();
    if (keepTables) observers.push_back(&tables);
    status = runProgram(*surface, observers);
  } catch (const OutputError& e) {
    // An output that stopped being writable during the run: the others keep what they have.
    surface->restore();
    outputs.flushWholeLines();
    return fail(e.status, e.message);
  } catch (const std::bad_alloc&) {
    // Memory ran out even for the fatal stop's message: the same stop, told on stderr.
    surface->restore();
    outputs.flushWholeLines();
    return outOfMemory();
  }
  surface->restore();
  try {
    outputs.close();
  } catch (const OutputError& e) {
    return fail(e.status, e.message);
  }
  // Stopped by a signal, with every output written out and the surface given back.
  if (const int signal = pendingStopSignal();
      signal != 0 && status == 128 + signal && surface->endsByStopSignal()) {
    endByStopSignal(signal);
  }
  return status;
}

}  // namespace

int runInteractiveProgram(int argc, char** argv, const ClosedStreams& closed) {
  // SIGINT, SIGTERM and SIGHUP end the run at the next key read, with the surface restored.
  // (This also undoes the ignored SIGINT of a program started in the background.)
  installStopSignals();
  try {
    return runInteractive(argc, argv, closed);
  } catch (const std::bad_alloc&) {
    // Before the surface is open (the options, the key script, the output plan) or after it was
    // given back: nothing is on a screen to tell it.
    return outOfMemory();
  }
}

}  // namespace torvek::program
