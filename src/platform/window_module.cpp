// Loading the window module: where it is looked for, and the one call into it.
#include "platform/window_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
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

}  // namespace

std::unique_ptr<Surface> openWindowFromModule(const WindowOptions& options,
                                              SurfaceFailure& failure) {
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
    call.host.stopIfSignalled = stopIfSignalled;
    call.host.printScreen = printScreenTellingFailures;
    entry(call);
    if (!call.surface) failure = call.failure;
    return std::move(call.surface);
  }
  failure.message = "the window surface is not installed (no " +
                    std::filesystem::path(places.back()).lexically_normal().string() + ")";
  return nullptr;
}

}  // namespace torvek
