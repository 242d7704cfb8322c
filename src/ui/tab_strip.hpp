#pragma once
// A strip of tabs that lies beneath the controls of its pages; the pages themselves are plain
// controls of the same container, which the click handler shows and hides.
#include <functional>
#include <vector>

#include "base/gdi_win.hpp"
#include "ui/control.hpp"

namespace mv::ui {

class TabStrip : public Control {
 public:
  // The first tab is selected.
  void Create(HWND container, TwipRect twips, int id, const std::vector<std::string>& captions);

  std::string SelectedCaption() const;
  // Runs when the user selects another tab.
  std::function<void()> onClick_;

  // The colour the strip paints its pages in (a theme may make it differ from the dialog's),
  // and a brush of it, for the controls that lie on the pages.
  COLORREF PageColour() const;
  HBRUSH PageBrush() const;

 protected:
  std::optional<LRESULT> OnNotification(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Whatever the strip paints is handed back to the controls below it.
  std::optional<LRESULT> Intercept(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  mutable std::optional<COLORREF> pageColour_;
  mutable bool measuring_ = false;  // while the strip paints itself to tell its page's colour
  mutable base::GdiObject<HBRUSH> pageBrush_;
  mutable COLORREF brushColour_ = CLR_INVALID;
};

}  // namespace mv::ui
