// What SDL does not say about the window system under the window: the window's real size on the
// screen, and whether a window manager is there to make it full screen. Only X11 is asked; on
// any other system SDL's own view is taken as right.
#pragma once

#include <SDL_video.h>

#include <optional>

namespace torvek {

struct WindowSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The size the window system gives the window, or nothing where it cannot be asked.
std::optional<WindowSize> windowSystemSize(SDL_Window* window);

// Whether a window manager runs that says it makes windows full screen. False on an X display
// without one: SDL would then take the window for full screen while it keeps its size.
bool windowManagerDoesFullScreen(SDL_Window* window);

}  // namespace torvek
