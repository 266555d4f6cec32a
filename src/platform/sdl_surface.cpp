// The window surface on SDL2: each presented frame becomes a 4:3 picture, scaled with the
// nearest pixel and letterboxed in a resizable window; SDL's key and text events become PC keys.
#include "platform/sdl_surface.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/sdl_keys.h"
#include "platform/sdl_window_system.h"
#include "platform/window_picture.h"

namespace torvek {

namespace {

constexpr char kTitle[] = "TORVEK";
constexpr int kMinimumWindowWidth = 320;
constexpr int kMinimumWindowHeight = 240;
// The largest window whatever the displays: beyond it the renderer's buffers overflow.
constexpr int kLargestWindowSide = 16384;
// How long the window system may take to answer Alt+Enter before the size the window then has
// is taken as its answer.
constexpr Uint32 kFullScreenAnswerMilliseconds = 1000;

// The beep: 100 ms of an 800 Hz square wave.
constexpr int kBeepSampleRate = 44100;
constexpr int kBeepFrequency = 800;
constexpr int kBeepMilliseconds = 100;
constexpr Sint16 kBeepAmplitude = 4000;  // of 32767: clearly heard, not harsh
// Beeps already queued beyond this are dropped, so that a held key does not leave a long tail
// of tones behind it.
constexpr int kBeepBacklog = 2;

constexpr Uint32 kShortPauseMilliseconds = 300;

std::vector<Sint16> squareWave() {
  std::vector<Sint16> samples(kBeepSampleRate * kBeepMilliseconds / 1000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Half periods counted in whole samples: which half of the wave sample i falls in.
    const bool high = (i * 2 * kBeepFrequency / kBeepSampleRate) % 2 == 0;
    samples[i] = high ? kBeepAmplitude : static_cast<Sint16>(-kBeepAmplitude);
  }
  return samples;
}

// SDL's event wait does not return for a signal, so a watcher thread turns the stop-signal
// pipe into an SDL event that wakes it. The thread sleeps in poll() until then.
class StopSignalWatcher {
 public:
  explicit StopSignalWatcher(int signalFd) {
    if (signalFd < 0 || ::pipe2(quit_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([signalFd, quitFd = quit_[0]] {
      pollfd watched[2] = {{signalFd, POLLIN, 0}, {quitFd, POLLIN, 0}};
      while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
      }
      if ((watched[0].revents & POLLIN) != 0) {
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        SDL_PushEvent(&wake);
      }
    });
  }
  StopSignalWatcher(const StopSignalWatcher&) = delete;
  StopSignalWatcher& operator=(const StopSignalWatcher&) = delete;
  ~StopSignalWatcher() { stop(); }

  void stop() {
    if (thread_.joinable()) {
      const char byte = 1;
      [[maybe_unused]] const ssize_t ignored = ::write(quit_[1], &byte, 1);
      thread_.join();
    }
    for (int& fd : quit_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }

 private:
  int quit_[2] = {-1, -1};
  std::thread thread_;
};

class SdlSurface : public Surface {
 public:
  SdlSurface(SDL_Window* window, SDL_Renderer* renderer, const WindowHost& host)
      : window_(window), renderer_(renderer), host_(host), stopWatcher_(host.stopSignalFd) {
    render();
  }
  ~SdlSurface() override { restore(); }

  void present(const Frame& frame) override;
  std::optional<Key> nextKey(bool wait) override;
  void discardTypeAhead() override;
  void beep() override;
  void shortPause(const Frame& frame) override;
  void restore() override;
  void setPrintScreenFolder(std::string folder) { printScreenFolder_ = std::move(folder); }

 private:
  void upload();
  void render();
  void handle(const SDL_Event& event);
  void toggleFullScreen();
  bool sizeWithinLimit();
  void followRealSize(bool answerDue);
  int millisecondsToSizeCheck() const;
  void printScreen();
  bool audioReady();

  void stopIfSignalled() const {
    if (const int signal = host_.pendingStopSignal()) throw ProgramExit{128 + signal};
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  WindowHost host_;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  std::vector<std::uint32_t> picture_;  // the last presented frame, 0xRRGGBB
  std::vector<std::uint32_t> next_;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  std::deque<Key> keys_;
  StopSignalWatcher stopWatcher_;
  std::string printScreenFolder_;
  Frame shown_;  // the last presented frame, for PrintScreen

  // Full screen made by the program itself, where no window manager does it: the window's
  // place before, to go back to.
  bool selfMadeFullScreen_ = false;
  SDL_Rect windowedPlace_{};
  // After Alt+Enter: when to check the size the window was given (0: no check pending).
  Uint32 sizeCheckAt_ = 0;

  enum class Audio { NotOpened, Open, Unavailable };
  Audio audio_ = Audio::NotOpened;
  SDL_AudioDeviceID audioDevice_ = 0;
  std::vector<Sint16> tone_;

  bool restored_ = false;
};

void SdlSurface::present(const Frame& frame) {
  shown_ = frame;
  framePicture(frame, next_);
  // A caller that presents an unchanged frame again costs a comparison, not a repaint.
  if (texture_ != nullptr && frame.width == pictureWidth_ && frame.height == pictureHeight_ &&
      next_ == picture_) {
    return;
  }
  picture_.swap(next_);
  pictureWidth_ = frame.width;
  pictureHeight_ = frame.height;
  upload();
  render();
}

void SdlSurface::upload() {
  if (picture_.empty()) return;
  if (texture_ == nullptr || textureWidth_ != pictureWidth_ || textureHeight_ != pictureHeight_) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 pictureWidth_, pictureHeight_);
    if (texture_ == nullptr) {
      throw std::runtime_error(std::string("cannot create the window's picture: ") +
                               SDL_GetError());
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    textureWidth_ = pictureWidth_;
    textureHeight_ = pictureHeight_;
  }
  SDL_UpdateTexture(texture_, nullptr, picture_.data(),
                    pictureWidth_ * static_cast<int>(sizeof(std::uint32_t)));
}

// Without a window manager nothing limits the size another program may give the window; one
// larger than any display is taken back to the largest the displays allow before it is drawn.
// The window system is asked too: the graphics library takes the size from it when it shows
// the picture, even before SDL has heard of the change.
bool SdlSurface::sizeWithinLimit() {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (const std::optional<WindowSize> real = windowSystemSize(window_)) {
    width = std::max(width, real->width);
    height = std::max(height, real->height);
  }
  int maxWidth = 0;
  int maxHeight = 0;
  SDL_GetWindowMaximumSize(window_, &maxWidth, &maxHeight);
  if (width <= maxWidth && height <= maxHeight) return true;
  SDL_SetWindowSize(window_, std::min(width, maxWidth), std::min(height, maxHeight));
  return false;
}

// SDL takes a window for full screen, at the size of its display, as soon as it asks for it,
// and may take a size it asked for as given; where the request was not followed (a window
// manager that ignores it or refuses the size) that size is wrong and the picture would be laid
// out for a screen the window does not fill. The window system's own size is the one that
// counts: the full screen that did not come is given up. This is done when the answer to
// Alt+Enter is due, and whenever the size changes while SDL takes the window for full screen;
// at any other time SDL's size is the one the window system reported.
void SdlSurface::followRealSize(bool answerDue) {
  if (answerDue) sizeCheckAt_ = 0;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (!answerDue && !full) return;
  const std::optional<WindowSize> real = windowSystemSize(window_);
  if (!real) return;
  WindowSize believed;
  SDL_GetWindowSize(window_, &believed.width, &believed.height);
  if (*real == believed) return;
  if (full) SDL_SetWindowFullscreen(window_, 0);
  selfMadeFullScreen_ = false;
  SDL_SetWindowSize(window_, real->width, real->height);
}

int SdlSurface::millisecondsToSizeCheck() const {
  if (sizeCheckAt_ == 0) return -1;
  const Sint32 left = static_cast<Sint32>(sizeCheckAt_ - SDL_GetTicks());
  return left > 0 ? left : 0;
}

void SdlSurface::render() {
  if (!sizeWithinLimit()) return;  // drawn again at the size it is given back
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_ != nullptr) {
    const PictureRect rect = letterbox(width, height);
    const SDL_Rect target{rect.x, rect.y, rect.width, rect.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  }
  SDL_RenderPresent(renderer_);
}

void SdlSurface::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      throw ProgramExit{exitstatus::kNormal};
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // While a window manager is still answering a request for full screen, the size it
          // reports is checked when the answer is due.
          if (sizeCheckAt_ == 0) followRealSize(false);
          render();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          render();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      // The textures are gone with the device: build the picture again.
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = nullptr;
      upload();
      render();
      break;
    case SDL_RENDER_TARGETS_RESET:
      upload();
      render();
      break;
    case SDL_KEYDOWN:
      if (event.key.keysym.sym == SDLK_PRINTSCREEN) {
        // As on the PC, the key saves the screen and never reaches the program.
        if (event.key.repeat == 0) printScreen();
      } else if (togglesFullScreen(event.key.keysym.sym, event.key.keysym.mod)) {
        if (event.key.repeat == 0) toggleFullScreen();
      } else if (const std::optional<Key> key =
                     keyFromSdl(event.key.keysym.sym, event.key.keysym.mod)) {
        keys_.push_back(*key);
      }
      break;
    case SDL_TEXTINPUT:
      for (const Key& key : keysFromText(event.text.text)) keys_.push_back(key);
      break;
    default:
      break;
  }
}

void SdlSurface::printScreen() {
  if (!shown_.pixels.empty() && host_.printScreen != nullptr) {
    host_.printScreen(host_.printScreenContext, printScreenFolder_, shown_);
  }
}

void SdlSurface::toggleFullScreen() {
  if (selfMadeFullScreen_) {
    selfMadeFullScreen_ = false;
    SDL_SetWindowPosition(window_, windowedPlace_.x, windowedPlace_.y);
    SDL_SetWindowSize(window_, windowedPlace_.w, windowedPlace_.h);
  } else if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(window_, 0);
  } else if (windowManagerDoesFullScreen(window_)) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    // With no window manager the window system does what it is told: the window covers its
    // display, as full screen would.
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) == 0) {
      SDL_GetWindowPosition(window_, &windowedPlace_.x, &windowedPlace_.y);
      SDL_GetWindowSize(window_, &windowedPlace_.w, &windowedPlace_.h);
      selfMadeFullScreen_ = true;
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
    }
  }
  // Never 0, which means no check.
  sizeCheckAt_ = (SDL_GetTicks() + kFullScreenAnswerMilliseconds) | 1;
  render();
}

std::optional<Key> SdlSurface::nextKey(bool wait) {
  stopIfSignalled();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handle(event);
  // The events just handled may include the stop watcher's wake-up, for a signal that came
  // after the check above: the wait below would then sleep through it.
  stopIfSignalled();
  while (keys_.empty()) {
    if (sizeCheckAt_ != 0 && millisecondsToSizeCheck() == 0) {
      followRealSize(true);
      render();
    }
    if (!wait) return std::nullopt;
    const int timeout = millisecondsToSizeCheck();
    if (timeout >= 0) {
      if (SDL_WaitEventTimeout(&event, timeout) == 0) continue;  // time for the size check
    } else if (SDL_WaitEvent(&event) == 0) {
      throw std::runtime_error(std::string("waiting for a key: ") + SDL_GetError());
    }
    handle(event);
    stopIfSignalled();
  }
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void SdlSurface::discardTypeAhead() {
  SDL_PumpEvents();
  // Key presses, releases and text; window and quit events stay queued.
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  keys_.clear();
}

void SdlSurface::shortPause(const Frame& frame) {
  present(frame);
  const Uint32 start = SDL_GetTicks();
  for (;;) {
    const Uint32 elapsed = SDL_GetTicks() - start;
    if (elapsed >= kShortPauseMilliseconds) return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(kShortPauseMilliseconds - elapsed)) != 0) {
      handle(event);
    }
    stopIfSignalled();
  }
}

// The sound libraries speak for themselves on standard error when they find no device (ALSA
// names every card it looked for); a beep that cannot sound is not worth a word, so the search
// for a device is made with standard error pointed at /dev/null. Only this thread writes there
// meanwhile.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;
  ~QuietStandardError() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

bool SdlSurface::audioReady() {
  // Opened at the first beep, so that a run without beeps never touches the sound system.
  if (audio_ == Audio::NotOpened) {
    audio_ = Audio::Unavailable;
    const QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = kBeepSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    SDL_AudioSpec obtained{};
    audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (audioDevice_ == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    tone_ = squareWave();
    SDL_PauseAudioDevice(audioDevice_, 0);
    audio_ = Audio::Open;
  }
  return audio_ == Audio::Open;
}

void SdlSurface::beep() {
  if (!audioReady()) return;
  const Uint32 toneBytes = static_cast<Uint32>(tone_.size() * sizeof(Sint16));
  if (SDL_GetQueuedAudioSize(audioDevice_) >= kBeepBacklog * toneBytes) return;
  SDL_QueueAudio(audioDevice_, tone_.data(), toneBytes);
}

void SdlSurface::restore() {
  if (restored_) return;
  restored_ = true;
  stopWatcher_.stop();
  if (audioDevice_ != 0) SDL_CloseAudioDevice(audioDevice_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

// SDL left to itself tries every video driver it has: the Wayland library complains on
// standard error on the way, and where no display answers SDL settles for a driver that shows
// nothing, whose window would wait for keys nobody can type. So the display the environment
// names is asked for with its own driver, and a failure names its cause. A driver named in
// SDL_VIDEODRIVER is the user's choice and is taken as it is, even one that shows nothing.
bool startVideo(std::string& cause) {
  const QuietStandardError quiet;
  if (const char* asked = SDL_getenv("SDL_VIDEODRIVER"); asked != nullptr && *asked != 0) {
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    cause = std::string("SDL's video driver '") + asked + "' does not start: " + SDL_GetError();
    SDL_Quit();
    return false;
  }
  struct Display {
    const char* variable;
    const char* driver;
    const char* called;
  };
  constexpr Display kDisplays[] = {{"DISPLAY", "x11", "display "},
                                   {"WAYLAND_DISPLAY", "wayland", "the Wayland display "}};
  for (const Display& display : kDisplays) {
    const char* name = SDL_getenv(display.variable);
    if (name == nullptr || *name == 0) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, display.driver);
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    SDL_Quit();
    if (cause.empty()) cause = std::string("cannot connect to ") + display.called + name;
  }
  if (cause.empty()) cause = "no display is named (DISPLAY and WAYLAND_DISPLAY are not set)";
  return false;
}

}  // namespace

std::unique_ptr<Surface> openWindowSurface(const WindowOptions& options, const WindowHost& host,
                                           SurfaceFailure& failure) {
  std::string& reason = failure.message;
  // Ctrl+C is a key of the program, and the program keeps its own signal handling.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The program waits for keys for long stretches; the screen saver may run meanwhile.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (std::string cause; !startVideo(cause)) {
    reason = "cannot open a window: " + cause;
    return nullptr;
  }
  const PictureRect size = windowSizeAtScale(options.scale < 1 ? 1 : options.scale);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        size.width, size.height, flags);
  if (window == nullptr) {
    reason = std::string("cannot open a window: ") + SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, kMinimumWindowWidth, kMinimumWindowHeight);
  // No larger than the displays together; a window manager keeps to it, and the surface
  // itself where there is none.
  int largestWidth = size.width;
  int largestHeight = size.height;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    largestWidth = std::max(largestWidth, bounds.x + bounds.w);
    largestHeight = std::max(largestHeight, bounds.y + bounds.h);
  }
  SDL_SetWindowMaximumSize(window, std::min(largestWidth, kLargestWindowSide),
                           std::min(largestHeight, kLargestWindowSide));
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    reason = std::string("cannot draw in the window: ") + SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
  SDL_StartTextInput();
  auto surface = std::make_unique<SdlSurface>(window, renderer, host);
  surface->setPrintScreenFolder(options.printScreenFolder);
  return surface;
}

}  // namespace torvek

namespace torvek {
namespace {

// The window's calls with every exception caught on this side of the boundary and handed back
// as an escape (window_module.h).
class EscapingWindow final : public WindowCalls {
 public:
  explicit EscapingWindow(std::unique_ptr<Surface> surface) : surface_(std::move(surface)) {}

  void present(const Frame& frame, WindowEscape& escape) noexcept override {
    guard(escape, [&] { surface_->present(frame); });
  }
  std::optional<Key> nextKey(bool wait, WindowEscape& escape) noexcept override {
    std::optional<Key> key;
    guard(escape, [&] { key = surface_->nextKey(wait); });
    return key;
  }
  void discardTypeAhead(WindowEscape& escape) noexcept override {
    guard(escape, [&] { surface_->discardTypeAhead(); });
  }
  void beep(WindowEscape& escape) noexcept override {
    guard(escape, [&] { surface_->beep(); });
  }
  void shortPause(const Frame& frame, WindowEscape& escape) noexcept override {
    guard(escape, [&] { surface_->shortPause(frame); });
  }
  void restore(WindowEscape& escape) noexcept override {
    guard(escape, [&] { surface_->restore(); });
  }

 private:
  template <typename Call>
  static void guard(WindowEscape& escape, const Call& call) noexcept {
    try {
      call();
    } catch (const ProgramExit& exit) {
      escape.kind = WindowEscape::Kind::Exit;
      escape.status = exit.status;
    } catch (const std::bad_alloc&) {
      escape.kind = WindowEscape::Kind::OutOfMemory;
    } catch (const std::exception& error) {
      escape.kind = WindowEscape::Kind::Error;
      escape.message = error.what();
    }
  }

  std::unique_ptr<Surface> surface_;
};

}  // namespace
}  // namespace torvek

// The module's entry (the only symbol it exports), looked up by window_module.cpp. Nothing is
// thrown out of it either.
extern "C" __attribute__((visibility("default"))) void torvekOpenWindow(
    torvek::WindowModuleCall& call) noexcept {
  try {
    if (auto surface = torvek::openWindowSurface(call.options, call.host, call.failure)) {
      call.window = std::make_unique<torvek::EscapingWindow>(std::move(surface));
    }
  } catch (const std::exception& error) {
    call.window.reset();
    call.failure.status = torvek::exitstatus::kUnavailable;
    call.failure.message = std::string("cannot open a window: ") + error.what();
  }
}
