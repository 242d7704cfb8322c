#pragma once
// A horizontal slider over a range of whole numbers, with a tick at every value below the track.
// Its handler runs for every move by the user (dragging, clicking the track, the keys); a value
// set from code runs nothing.
#include <functional>

#include "ui/control.hpp"

namespace mv::ui {

class Slider : public Control {
 public:
  // The arrow keys move it by one, the page keys by pageSize.
  void Create(HWND container, TwipRect twips, int id, int minimum, int maximum, int pageSize);

  int Value() const;
  // Clamped to the range by the control itself.
  void SetValue(int value);
  std::function<void()> onScroll_;

 protected:
  std::optional<LRESULT> OnNotification(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace mv::ui
