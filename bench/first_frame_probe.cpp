// Times the window's first frame: starts the program on the X display, waits for its window
// and for the first lit pixel of the banner in it, and prints the milliseconds between the
// start of the process and that moment.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPatience = 10s;
constexpr auto kEndPatience = 3s;
constexpr auto kPollInterval = 500us;
constexpr char kTitle[] = "TORVEK";
// The banner's first row lies in the top left corner of the picture.
constexpr unsigned kProbeWidth = 400;
constexpr unsigned kProbeHeight = 48;

// A window that goes away while it is looked at is no failure of the probe.
int ignoreErrors(Display*, XErrorEvent*) {
  return 0;
}

// The viewable top-level windows of that title: the program's own, and any helper window that
// its toolkit maps for a moment on the way.
std::vector<Window> viewableWindows(Display* display, const char* title) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> found;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return found;
  }
  for (unsigned i = 0; i < count; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      XWindowAttributes attributes;
      if (std::strcmp(name, title) == 0 &&
          XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found.push_back(children[i]);
      }
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool anyLitPixel(Display* display, Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  const unsigned width = std::min<unsigned>(kProbeWidth, attributes.width);
  const unsigned height = std::min<unsigned>(kProbeHeight, attributes.height);
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool lit = false;
  for (unsigned y = 0; y < height && !lit; ++y) {
    for (unsigned x = 0; x < width && !lit; ++x) lit = XGetPixel(image, x, y) != 0;
  }
  XDestroyImage(image);
  return lit;
}

// SIGTERM ends the program at its key wait; should it not, SIGKILL after a while.
void endChild(pid_t child) {
  ::kill(child, SIGTERM);
  const Clock::time_point deadline = Clock::now() + kEndPatience;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      std::fprintf(stderr, "the program did not end on SIGTERM; killed\n");
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
    return 64;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the X display\n");
    return 1;
  }
  XSetErrorHandler(ignoreErrors);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t child = 0;
  const Clock::time_point start = Clock::now();
  if (posix_spawn(&child, argv[1], &actions, nullptr, argv + 1, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[1]);
    return 1;
  }
  posix_spawn_file_actions_destroy(&actions);

  bool shown = false;
  while (!shown && Clock::now() - start < kPatience) {
    for (Window window : viewableWindows(display, kTitle))
      shown = shown || anyLitPixel(display, window);
    if (!shown) std::this_thread::sleep_for(kPollInterval);
  }
  const Clock::time_point end = Clock::now();

  endChild(child);
  XCloseDisplay(display);
  if (!shown) {
    std::fprintf(stderr, "no frame within %lld s\n",
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::seconds>(kPatience).count()));
    return 1;
  }
  std::printf("%.1f\n", std::chrono::duration<double, std::milli>(end - start).count());
  return 0;
}
