// Asking X11 directly, through the connection SDL opened, what SDL does not track itself.
#include "platform/sdl_window_system.h"

#include <SDL_syswm.h>

// Last: Xlib's macros (Bool, Status, None) would trip the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace torvek {

namespace {

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

std::optional<X11Window> x11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return X11Window{info.info.x11.display, info.info.x11.window};
}

// The values of a property of the root window, as 32-bit items (atoms or windows).
std::vector<unsigned long> rootProperty(Display* display, const char* name, Atom type) {
  std::vector<unsigned long> values;
  const Atom property = XInternAtom(display, name, True);
  if (property == None) return values;  // nobody ever named it on this display
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 4096, False, type,
                         &actualType, &format, &count, &remaining, &data) == Success &&
      actualType == type && format == 32 && data != nullptr) {
    // Xlib hands 32-bit items back as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    values.assign(items, items + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

}  // namespace

std::optional<WindowSize> windowSystemSize(SDL_Window* window) {
  const std::optional<X11Window> x11 = x11Window(window);
  if (!x11) return std::nullopt;
  Window root = 0;
  int x = 0;
  int y = 0;
  unsigned int width = 0;
  unsigned int height = 0;
  unsigned int border = 0;
  unsigned int depth = 0;
  if (XGetGeometry(x11->display, x11->window, &root, &x, &y, &width, &height, &border, &depth) ==
      0) {
    return std::nullopt;
  }
  return WindowSize{static_cast<int>(width), static_cast<int>(height)};
}

bool windowManagerDoesFullScreen(SDL_Window* window) {
  const std::optional<X11Window> x11 = x11Window(window);
  if (!x11) return true;
  // A window manager that follows the desktop conventions names its check window on the root
  // window and lists the states it supports.
  if (rootProperty(x11->display, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) return false;
  const Atom fullScreen = XInternAtom(x11->display, "_NET_WM_STATE_FULLSCREEN", True);
  if (fullScreen == None) return false;
  for (unsigned long atom : rootProperty(x11->display, "_NET_SUPPORTED", XA_ATOM)) {
    if (atom == fullScreen) return true;
  }
  return false;
}

}  // namespace torvek
