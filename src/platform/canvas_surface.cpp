// The canvas surface: the program runs as a plain loop that blocks in nextKey; built with
// Asyncify, that wait suspends the program until the page's next keydown resolves a Promise,
// so the page is idle while it waits. The page's script (web/torvek-page.js) owns the canvas,
// the key queue and the sound; this side hands it pictures and takes its keys.
#include "platform/canvas_surface.h"

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas_picture.h"
#include "platform/frame_files.h"

// clang-format off
EM_JS(void, torvekPageShow, (const std::uint8_t* rgba, int width, int height, int changed,
                             int presented), {
  Module["torvekPage"].show(changed ? HEAPU8.subarray(rgba, rgba + width * height * 4) : null,
                            width, height, presented);
});
EM_ASYNC_JS(int, torvekPageNextKey, (), {
  return await Module["torvekPage"].nextKey();
});
EM_JS(int, torvekPagePollKey, (), {
  return Module["torvekPage"].pollKey();
});
EM_ASYNC_JS(void, torvekPageYield, (), {
  await Module["torvekPage"].yieldToPage();
});
EM_JS(int, torvekPageShouldYield, (), {
  return Module["torvekPage"].shouldYield() ? 1 : 0;
});
EM_ASYNC_JS(void, torvekPagePause, (int milliseconds), {
  await new Promise(resolve => setTimeout(resolve, milliseconds));
});
EM_JS(void, torvekPageDiscardKeys, (), {
  Module["torvekPage"].discardKeys();
});
EM_JS(void, torvekPageBeep, (), {
  Module["torvekPage"].beep();
});
EM_JS(void, torvekPageSaveScreen, (const char* png, int size), {
  Module["torvekPage"].saveScreen(HEAPU8.slice(png, png + size));
});
// clang-format on

namespace torvek {

namespace {

constexpr int kShortPauseMilliseconds = 300;

class CanvasSurface : public Surface {
 public:
  void present(const Frame& frame) override { show(frame, true); }

  std::optional<Key> nextKey(bool wait) override;

  void discardTypeAhead() override { torvekPageDiscardKeys(); }
  void beep() override { torvekPageBeep(); }

  // Shown as the window shows it, though it is no wait: the page does not count it.
  void shortPause(const Frame& frame) override {
    show(frame, false);
    torvekPagePause(kShortPauseMilliseconds);
  }

  void restore() override {}

 private:
  void show(const Frame& frame, bool presented) {
    canvasPicture(frame, next_);
    // An unchanged frame presented again costs a comparison, not a repaint.
    const bool changed = next_ != shown_;
    if (changed) {
      shown_.swap(next_);
      frame_ = frame;
    }
    torvekPageShow(shown_.data(), kCanvasWidth, kCanvasHeight, changed ? 1 : 0, presented ? 1 : 0);
  }

 private:
  // PrintScreen: the frame shown, at its own size and without the cursor, as the window's
  // PrintScreen saves it; the page offers it as a download.
  void saveScreen() {
    if (frame_.pixels.empty()) return;
    const std::string png = encodeFramePng(frame_);
    torvekPageSaveScreen(png.data(), static_cast<int>(png.size()));
  }

  Frame frame_;
  std::vector<std::uint8_t> shown_;
  std::vector<std::uint8_t> next_;
};

std::optional<Key> CanvasSurface::nextKey(bool wait) {
  for (;;) {
    int value = -1;
    if (wait) {
      value = torvekPageNextKey();
    } else {
      // A long computation polls for keys: now and then it lets the page paint and take
      // the keys typed meanwhile, which a browser delivers only between tasks.
      if (torvekPageShouldYield() != 0) torvekPageYield();
      value = torvekPagePollKey();
      if (value < 0) return std::nullopt;
    }
    const PageKey key = pageKey(value);
    if (key.printScreen) saveScreen();
    if (key.valid) return Key{key.code, key.scan};
  }
}

}  // namespace

std::unique_ptr<Surface> openCanvasSurface() {
  return std::make_unique<CanvasSurface>();
}

}  // namespace torvek
