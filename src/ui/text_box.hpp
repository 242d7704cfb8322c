#pragma once
// A one-line text box. Its change handler runs whenever the text changes, by the user's typing or
// from code.
#include <functional>

#include "ui/control.hpp"

namespace mv::ui {

class TextBox : public Control {
 public:
  // With a password character, every character shows as that character, and the box serves only
  // this program's thread: from another thread, every message that reads, copies, cuts, pastes,
  // clears, selects, measures or types the text, undoes, or changes its limit, read-only state,
  // styles or password character gets nothing and changes nothing. The system's painting,
  // focus, placing and accessibility still work.
  void Create(HWND container, TwipRect twips, int id, wchar_t passwordChar = L'\0');
  // Whether its styles, limit or password character are no longer those it was made with.
  bool Tampered() const;
  // Puts them back.
  void Mend();

  std::string Text() const override;

  // Runs the change handler once when the text changes; nothing when it is the same.
  void SetText(const std::string& text) override;
  // Grey text that the box shows while it is empty, with the focus too (the common controls of
  // version 6 draw it; earlier ones show nothing).
  void SetCue(const std::string& text);
  // Overwrites the box's text where the control keeps it, then empties it; no handler runs.
  void Wipe();
  std::function<void()> onChange_;

 protected:
  std::optional<LRESULT> OnNotification(UINT msg, WPARAM wParam, LPARAM lParam) override;
  std::optional<LRESULT> Intercept(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  bool settingFromCode_ = false;
  bool secret_ = false;  // made with a password character
  wchar_t passwordChar_ = L'\0';
  DWORD style_ = 0;
  LRESULT limit_ = 0;
};

}  // namespace mv::ui
