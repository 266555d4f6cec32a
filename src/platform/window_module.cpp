// Loading the window module: where it is looked for, and the one call into it.
#include "platform/window_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/picture_files.h"
#include "platform/stop_signals.h"

#ifndef TORVEK_WINDOW_MODULE_FROM_BIN
// The installed module, relative to the folder of the installed executable.
#define TORVEK_WINDOW_MODULE_FROM_BIN "../lib/torvek"
#endif

namespace torvek {

namespace {

std::string executableFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string file(path, static_cast<std::size_t>(length));
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

// Throws on the program's side what the module could not throw across.
void rethrow(WindowEscape& escape) {
  switch (escape.kind) {
    case WindowEscape::Kind::None:
      return;
    case WindowEscape::Kind::Exit:
      throw ProgramExit{escape.status};
    case WindowEscape::Kind::OutOfMemory:
      throw std::bad_alloc();
    case WindowEscape::Kind::Error:
      throw std::runtime_error(escape.message);
  }
}

// What PrintScreen saves beside the screen: the program's, lent to the module as a context.
struct PrintScreenContext {
  std::function<std::string()> tables;
};

// The window as the program sees it: a Surface whose calls go into the module.
class ModuleSurface final : public Surface {
 public:
  ModuleSurface(std::unique_ptr<WindowCalls> window, std::unique_ptr<PrintScreenContext> context)
      : window_(std::move(window)), context_(std::move(context)) {}

  void present(const Frame& frame) override {
    call([&](WindowEscape& e) { window_->present(frame, e); });
  }
  std::optional<Key> nextKey(bool wait) override {
    WindowEscape escape;
    const std::optional<Key> key = window_->nextKey(wait, escape);
    rethrow(escape);
    return key;
  }
  void discardTypeAhead() override {
    call([&](WindowEscape& e) { window_->discardTypeAhead(e); });
  }
  void beep() override {
    call([&](WindowEscape& e) { window_->beep(e); });
  }
  void shortPause(const Frame& frame) override {
    call([&](WindowEscape& e) { window_->shortPause(frame, e); });
  }
  void restore() override {
    call([&](WindowEscape& e) { window_->restore(e); });
  }

 private:
  template <typename Call>
  void call(const Call& into) {
    WindowEscape escape;
    into(escape);
    rethrow(escape);
  }

  std::unique_ptr<WindowCalls> window_;
  std::unique_ptr<PrintScreenContext> context_;  // the window's PrintScreen uses it
};

int pendingStopSignalOfProgram() {
  return pendingStopSignal();
}

void printScreenQuietly(void* context, const std::string& folder, const Frame& frame) {
  try {
    const auto& tables = static_cast<PrintScreenContext*>(context)->tables;
    printScreenTellingFailures(folder, frame, tables ? tables() : std::string());
  } catch (...) {
    // Nothing may cross into the module; a screen that could not be saved was already told.
  }
}

}  // namespace

std::unique_ptr<Surface> openWindowFromModule(const WindowOptions& options, SurfaceFailure& failure,
                                              std::function<std::string()> tables) {
  failure.status = exitstatus::kUnavailable;
  const std::string folder = executableFolder();
  // The build tree keeps the module beside the executable; an installation in its own folder.
  const std::vector<std::string> places = {
      folder + "/" + kWindowModuleFile,
      folder + "/" TORVEK_WINDOW_MODULE_FROM_BIN "/" + kWindowModuleFile};
  for (const std::string& place : places) {
    if (::access(place.c_str(), F_OK) != 0) continue;
    // Never closed: the surface's code must stay for as long as the surface does.
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = ::dlerror();
      failure.message = "cannot load the window surface: " + std::string(why ? why : place);
      return nullptr;
    }
    using Entry = void(WindowModuleCall&);
    auto* entry = reinterpret_cast<Entry*>(::dlsym(module, kWindowModuleEntry));
    if (entry == nullptr) {
      failure.message =
          "cannot load the window surface: " + place + " has no entry " + kWindowModuleEntry;
      return nullptr;
    }
    WindowModuleCall call;
    call.options = options;
    call.host.stopSignalFd = stopSignalFd();
    call.host.pendingStopSignal = pendingStopSignalOfProgram;
    auto context = std::make_unique<PrintScreenContext>(PrintScreenContext{std::move(tables)});
    call.host.printScreen = printScreenQuietly;
    call.host.printScreenContext = context.get();
    entry(call);
    if (!call.window) {
      failure = call.failure;
      return nullptr;
    }
    return std::make_unique<ModuleSurface>(std::move(call.window), std::move(context));
  }
  failure.message = "the window surface is not installed (no " +
                    std::filesystem::path(places.back()).lexically_normal().string() + ")";
  return nullptr;
}

}  // namespace torvek
