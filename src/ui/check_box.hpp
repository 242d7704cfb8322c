#pragma once
// A check box holding 0 (unchecked), 1 (checked) or 2 (grayed). Its change handler runs whenever
// the value changes, by the user or from code.
#include <functional>

#include "ui/control.hpp"

namespace mv::ui {

class CheckBox : public Control {
 public:
  void Create(HWND container, const std::string& caption, TwipRect twips, int id);

  int Value() const;
  // A value other than 0, 1 or 2 is refused. Runs the change handler when the value changes.
  void SetValue(int value);
  std::function<void()> onChange_;

 protected:
  // A click toggles between unchecked and checked; a grayed box becomes checked. Grayed only
  // ever comes from code.
  std::optional<LRESULT> OnNotification(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace mv::ui
