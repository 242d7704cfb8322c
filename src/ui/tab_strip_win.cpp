#include "ui/tab_strip.hpp"

#include <commctrl.h>

#include <iterator>

#include "base/gdi_win.hpp"
#include "base/scoped_override.hpp"
#include "base/utf8.hpp"

namespace mv::ui {
namespace {

// The strip's place in the z-order is its place in the tab order, so the controls of the pages
// after it in that order lie below it. Whatever the strip paints is handed back to them, so they
// always show on top of it; the ones before it clip it.
void RepaintSiblingsBelow(HWND strip, RECT dirty) {
  HWND container = GetParent(strip);
  // A RECT is mapped as its two corner points. Both rectangles end up in the container's client
  // coordinates, so they can be intersected.
  MapWindowPoints(strip, container, reinterpret_cast<POINT*>(&dirty), 2);
  for (HWND sibling = GetWindow(strip, GW_HWNDNEXT); sibling;
       sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    if (!IsWindowVisible(sibling)) continue;
    RECT area{}, overlap{};
    GetWindowRect(sibling, &area);
    MapWindowPoints(HWND_DESKTOP, container, reinterpret_cast<POINT*>(&area), 2);
    if (IntersectRect(&overlap, &area, &dirty)) {
      // This only invalidates: the siblings repaint with their own later WM_PAINT, after the
      // strip's has finished.
      RedrawWindow(sibling, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
  }
}

}  // namespace

void TabStrip::Create(HWND container, TwipRect twips, int id,
                      const std::vector<std::string>& captions) {
  HWND hwnd =
      CreateIn(container, WC_TABCONTROL, "", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, twips, id);
  if (!hwnd) return;
  int index = 0;
  for (const std::string& caption : captions) {
    std::wstring text = base::Wide(caption);
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessage(hwnd, TCM_INSERTITEM, index++, reinterpret_cast<LPARAM>(&item));
  }
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so onClick_ does not run here.
  SendMessage(hwnd, TCM_SETCURSEL, 0, 0);
  pageColour_.reset();
}

std::optional<LRESULT> TabStrip::Intercept(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return std::nullopt;
  RECT dirty{};
  // Read before the class paints: painting validates the window, and the update rectangle would
  // then be empty.
  const bool any = GetUpdateRect(Handle(), &dirty, FALSE) != 0;
  const LRESULT result = CallClass(msg, wParam, lParam);
  if (any) RepaintSiblingsBelow(Handle(), dirty);
  return result;
}

std::string TabStrip::SelectedCaption() const {
  HWND hwnd = Handle();
  if (!hwnd) return {};
  const auto selected = SendMessage(hwnd, TCM_GETCURSEL, 0, 0);
  if (selected < 0) return {};
  wchar_t text[256] = {};
  TCITEM item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = static_cast<int>(std::size(text));
  if (!SendMessage(hwnd, TCM_GETITEM, static_cast<WPARAM>(selected),
                   reinterpret_cast<LPARAM>(&item))) {
    return {};
  }
  // The control may point pszText at its own text instead of filling the buffer, so the result is
  // read through the item.
  return item.pszText ? base::Narrow(item.pszText) : std::string();
}

COLORREF TabStrip::PageColour() const {
  if (pageColour_) return *pageColour_;
  HWND hwnd = Handle();
  RECT client{};
  // A themed strip has its container paint what lies behind it, and the container may ask for
  // the page's colour then: the strip's own page covers whatever it is given.
  if (!hwnd || measuring_ || !GetClientRect(hwnd, &client) || client.right < 8 ||
      client.bottom < 8) {
    return GetSysColor(COLOR_BTNFACE);
  }
  const base::ScopedOverride<bool> measuring(measuring_, true);
  // The strip paints itself into a bitmap, where the middle of its page tells the colour.
  const base::ScreenDc screen;
  base::MemoryDc dc(screen.Get());
  base::GdiObject<HBITMAP> bitmap(
      CreateCompatibleBitmap(screen.Get(), client.right, client.bottom));
  COLORREF colour = CLR_INVALID;
  if (dc.Get() && bitmap) {
    base::Selection selected(dc.Get(), bitmap.Get());
    SendMessage(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()),
                PRF_CLIENT | PRF_ERASEBKGND);
    colour = GetPixel(dc.Get(), client.right / 2, client.bottom / 2);
  }
  if (colour == CLR_INVALID) return GetSysColor(COLOR_BTNFACE);
  pageColour_ = colour;
  return colour;
}

HBRUSH TabStrip::PageBrush() const {
  const COLORREF colour = PageColour();
  if (!pageBrush_ || brushColour_ != colour) {
    // The strip keeps ownership of the brush; callers must not delete it.
    pageBrush_.Reset(CreateSolidBrush(colour));
    brushColour_ = colour;
  }
  return pageBrush_.Get();
}

std::optional<LRESULT> TabStrip::OnNotification(UINT msg, WPARAM, LPARAM lParam) {
  // The message is tested first because lParam points to an NMHDR only for WM_NOTIFY.
  if (msg != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != TCN_SELCHANGE) {
    return std::nullopt;
  }
  if (onClick_) onClick_();
  return 0;
}

}  // namespace mv::ui
