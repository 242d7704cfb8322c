/*
 * Builds child controls from twip rectangles, giving each the one font that ControlFont makes on
 * its first call, and works out the outer size a window needs around a given inner area.
 */
#include "ui/controls.hpp"

namespace mv::ui {

HFONT ControlFont() {
  static const HFONT font = [] {
    HDC screen = GetDC(nullptr);
    // 825 is in hundredths of a point, 7200 to the inch: at 96 dpi, 825 * 96 / 7200 gives 11, so
    // -11. Negative asks for character height, not cell height.
    const int height = -MulDiv(825, GetDeviceCaps(screen, LOGPIXELSY), 7200);
    ReleaseDC(nullptr, screen);
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
  }();
  return font;
}

HWND CreateControl(HWND parent, const char* className, const std::string& text, DWORD style,
                   TwipRect twips, int id, DWORD exStyle) {
  HWND control = CreateWindowExA(exStyle, className, text.c_str(), WS_CHILD | style,
                                 PixelsX(twips.left), PixelsY(twips.top), PixelsX(twips.width),
                                 PixelsY(twips.height), parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleA(nullptr), nullptr);
  if (control) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont()), FALSE);
  return control;
}

SIZE OuterSizeForClient(int widthTwips, int heightTwips, DWORD style, DWORD exStyle) {
  RECT r{0, 0, PixelsX(widthTwips), PixelsY(heightTwips)};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  // The frame grows outward from 0,0, so left and top can be negative.
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace mv::ui
