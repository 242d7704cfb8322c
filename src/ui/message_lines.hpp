#pragma once
// A message box that breaks no line of its text in the middle, a path's above all.
#include <windows.h>

namespace mv::ui {

// While this lives, each message box that this thread opens is made wide enough for its longest
// line, as far as its screen allows.
class WholeMessageLines {
 public:
  WholeMessageLines();
  WholeMessageLines(const WholeMessageLines&) = delete;
  WholeMessageLines& operator=(const WholeMessageLines&) = delete;
  ~WholeMessageLines();

 private:
  HHOOK hook_;
  HHOOK previous_;
};

}  // namespace mv::ui
