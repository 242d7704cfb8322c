#pragma once
// The lock screen's styles, each one thing: what it draws on the lock, what it draws in a preview,
// what the settings dialog shows of it, and what it holds meanwhile. The windows ask their set of
// styles; none of them switches over the styles. A new style is a class here and an entry in
// StyleSet::Styles.
#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "styles/styles.hpp"
#include "styles/vortex_math.hpp"
#include "ui/picture.hpp"
#include "ui/surface.hpp"
#include "ui/units.hpp"

namespace mv::styles {

// What a style draws onto, and from.
struct Canvas {
  HWND window;
  ui::Surface& surface;
  ui::TwipScale scale;
  // The decoy picture's file name, as the window worked it out when it opened (DecoyFileFor).
  const std::string& decoyPicture;
};

// What the settings dialog shows of a style beside its slider: the copy of the screen, or its
// picture box with this file in it (none: the box empty). For a picture the user provides, what
// it is and the file's name as the user must give it; with `lookedFor`, the dialog adds where it
// looked for that file and whether it was there.
struct SettingsPreview {
  bool screenCopy = false;
  std::optional<std::string> picture;
  std::string about;
  bool lookedFor = false;
};

class Style {
 public:
  Style() = default;
  Style(const Style&) = delete;
  Style& operator=(const Style&) = delete;
  virtual ~Style() = default;

  // As the settings dialog's frame names it: "Screen (<name>)".
  virtual const char* Name() const = 0;
  virtual SettingsPreview InSettings(const DecoyFile& decoy) const = 0;

  // While the lock screen is about to appear with this style, and once it has appeared, before it
  // has drawn anything: the two moments the screen can be copied without the lock on it.
  virtual void BeforeShowing(const Canvas&) {}
  virtual void AfterShowing(const Canvas&) {}
  // At each activation of the lock screen and after a display change. A style that cannot be
  // drawn leaves the window as it was: locked, black or showing what it had.
  virtual void DrawOnLock(const Canvas&) = 0;
  // Another style takes the lock screen: what this one left under the surface goes.
  virtual void LeaveLock(const Canvas&) {}
  // At the preview's size; what cannot be drawn leaves it black.
  virtual void DrawInPreview(const Canvas&) = 0;
  // A style that moves: its window runs its frame timer once the style is drawn.
  virtual bool Moves() const { return false; }
};

// Style 1: the picture named by the display's size, under whatever is drawn later.
class DecoyStyle final : public Style {
 public:
  const char* Name() const override { return "Decoy Picture"; }
  SettingsPreview InSettings(const DecoyFile& decoy) const override;
  void DrawOnLock(const Canvas& canvas) override;
  void LeaveLock(const Canvas& canvas) override;
  void DrawInPreview(const Canvas& canvas) override;

 private:
  // Alive for as long as the surface shows it.
  ui::Picture picture_;
};

// Style 2: black.
class BlankStyle final : public Style {
 public:
  const char* Name() const override { return "Blank Screen"; }
  SettingsPreview InSettings(const DecoyFile&) const override { return {}; }
  void DrawOnLock(const Canvas&) override {}
  void DrawInPreview(const Canvas&) override {}
};

// Style 3: the desktop as it was when the lock came up.
class CaptureStyle final : public Style {
 public:
  const char* Name() const override { return "Screen Capture"; }
  SettingsPreview InSettings(const DecoyFile&) const override {
    return {true, std::nullopt, "", false};
  }
  void BeforeShowing(const Canvas& canvas) override;
  void AfterShowing(const Canvas& canvas) override;
  void DrawOnLock(const Canvas& canvas) override;
  void DrawInPreview(const Canvas& canvas) override;

 private:
  bool TakeDesktopCopy(const Canvas& canvas);

  // The screen as it was when the lock screen first appeared.
  ui::Surface desktopCopy_;
  bool haveDesktopCopy_ = false;
};

// Style 4: the picture named by "Tile", tiled over the screen.
class TileStyle final : public Style {
 public:
  const char* Name() const override { return "Tiled Picture"; }
  SettingsPreview InSettings(const DecoyFile&) const override;
  void DrawOnLock(const Canvas& canvas) override;
  void DrawInPreview(const Canvas& canvas) override;

  // The hidden image holder, at the picture's natural size.
  const ui::Picture& Picture() const { return picture_; }

 private:
  ui::Picture picture_;
};

// Style 5: green lines streaming away from the pointer.
class VortexStyle final : public Style {
 public:
  VortexStyle() : vortex_(UnitRandom(VortexSeed())) {}

  const char* Name() const override { return "Vortex!"; }
  SettingsPreview InSettings(const DecoyFile&) const override { return {}; }
  void DrawOnLock(const Canvas& canvas) override;
  void DrawInPreview(const Canvas& canvas) override;
  bool Moves() const override { return true; }

  // Sizes the vortex to the window.
  void Fit(const Canvas& canvas);
  // The pointer at (x, y), in twips: the vortex streams from there.
  void Steer(std::int32_t x, std::int32_t y);
  // One frame, drawn onto the surface; only what it drew is repainted.
  void Frame(const Canvas& canvas);

  styles::Vortex& Vortex() { return vortex_; }

 private:
  styles::Vortex vortex_;
  VortexGeometry geometry_{};
  // Made at the first frame: a window that never runs the vortex makes none of its pens.
  std::unique_ptr<VortexPainter> painter_;
};

// One window's styles, numbered 1 to kCount as "Style" and the settings dialog's slider number
// them.
class StyleSet {
 public:
  using Styles = std::tuple<DecoyStyle, BlankStyle, CaptureStyle, TileStyle, VortexStyle>;
  static constexpr int kCount = std::tuple_size_v<Styles>;

  StyleSet() = default;
  StyleSet(const StyleSet&) = delete;
  StyleSet& operator=(const StyleSet&) = delete;

  // Style `number`, or null when there is none of that number.
  Style* At(int number);
  // The style the settings file's "Style" names now, or null when it names none.
  Style* Chosen();
  // Every style but `chosen` drops what it left on the lock screen.
  void LeaveAllBut(const Style* chosen, const Canvas& canvas);

  TileStyle& Tiles() { return std::get<TileStyle>(styles_); }
  VortexStyle& Vortex() { return std::get<VortexStyle>(styles_); }

 private:
  Styles styles_;
  std::array<Style*, kCount> order_ =
      std::apply([](auto&... style) { return std::array<Style*, kCount>{&style...}; }, styles_);
};

}  // namespace mv::styles
