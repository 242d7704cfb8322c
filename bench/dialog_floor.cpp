// The floor for a start to the settings dialog: the least a program can do to show a window with
// the dialog's start controls. A window of the dialog's size with the same controls, in the same
// classes and styles, made in their final state (the "Security" page's box hidden, one preview
// box of two shown), after the common controls v6 are loaded as the program loads them; nothing
// else: no files, no screen copy, no properties, no subclasses. bench/start.sh measures the start
// to the settings dialog against it.
#include <windows.h>

#include <commctrl.h>

#include <initializer_list>

namespace {

LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, msg, wParam, lParam);
}

int g_dpi = 96;
int Pixels(int twips) { return MulDiv(twips, g_dpi, 1440); }

struct Made {
  const wchar_t* className;
  const wchar_t* text;
  DWORD style;
  DWORD exStyle;
  int left, top, width, height;  // twips
  int parent;                    // index of an earlier one; -1 for the window
};

constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_3STATE;
constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kGroup = WS_CLIPCHILDREN | BS_GROUPBOX;
constexpr DWORD kPictureBox = WS_TABSTOP | WS_CLIPCHILDREN;

// The dialog's controls in its order of making.
const Made kControls[] = {
    {WC_BUTTONW, L"Display cursor", kCheck, 0, 2760, 600, 1695, 255, -1},
    {WC_BUTTONW, L"Allow login cancel", kCheck, 0, 2760, 960, 1935, 255, -1},
    {TRACKBAR_CLASSW, L"", WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS, 0, 240,
     2760, 2055, 495, -1},
    {WC_BUTTONW, L"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 1320, 4560, 1095, 375, -1},
    {WC_BUTTONW, L"Cancel", kPush, 0, 2520, 4560, 1095, 375, -1},
    {WC_BUTTONW, L"Apply", kPush | WS_DISABLED, 0, 3720, 4560, 1095, 375, -1},
    {WC_TABCONTROLW, L"", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0, 0, 0, 4935, 4455, -1},
    {WC_BUTTONW, L"Screen (Blank Screen)", WS_VISIBLE | kGroup, WS_EX_CONTROLPARENT, 120, 480, 2415,
     2175, -1},
    {L"FloorPictureBox", L"", WS_VISIBLE | kPictureBox, 0, 120, 240, 2175, 1815, 7},
    {L"FloorPictureBox", L"", kPictureBox, 0, 120, 240, 2175, 1815, 7},
    {WC_BUTTONW, L"General", kGroup, WS_EX_CONTROLPARENT, 120, 480, 3975, 2175, -1},
    {WC_EDITW, L"", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, WS_EX_CLIENTEDGE, 1200,
     1200, 2415, 285, 10},
    {WC_STATICW, L"Password:", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 240, 1200, 975, 255, 10},
    {WC_BUTTONW, L"Lock system", kCheck, 0, 240, 360, 1455, 255, 10},
    {WC_BUTTONW, L"Track system tasks", kCheck, 0, 240, 720, 1695, 255, 10},
    {WC_BUTTONW, L"Tell me about failed attempts after unlocking", kCheck, 0, 240, 1680, 3615, 255,
     10},
    {WC_BUTTONW, L"Start setup on startup", kCheck, 0, 2760, 1320, 1935, 255, -1},
};
constexpr int kSlider = 2, kTabs = 6;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // As the program does: the library by name, its classes once the window is there.
  HMODULE library = LoadLibraryW(L"comctl32.dll");
  using InitClasses = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const auto init = reinterpret_cast<InitClasses>(
      reinterpret_cast<void*>(GetProcAddress(library, "InitCommonControlsEx")));

  const HDC screen = GetDC(nullptr);
  g_dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.lpszClassName = L"DialogFloor";
  RegisterClassExW(&wc);
  wc.lpszClassName = L"FloorPictureBox";
  wc.hbrBackground = nullptr;
  wc.hIcon = nullptr;
  RegisterClassExW(&wc);

  constexpr DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  RECT outer{0, 0, Pixels(4935), Pixels(5040)};
  AdjustWindowRectEx(&outer, style, FALSE, 0);
  HWND window = CreateWindowExW(0, L"DialogFloor", L"Murkveil", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                nullptr, instance, nullptr);
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES | ICC_TAB_CLASSES};
  if (init) init(&classes);
  const HFONT font = CreateFontW(-MulDiv(825, g_dpi, 7200), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
  HWND made[sizeof kControls / sizeof kControls[0]] = {};
  int index = 0;
  for (const Made& c : kControls) {
    HWND control = CreateWindowExW(
        c.exStyle, c.className, c.text, WS_CHILD | c.style, Pixels(c.left), Pixels(c.top),
        Pixels(c.width), Pixels(c.height), c.parent < 0 ? window : made[c.parent],
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(101 + index)), instance, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    made[index++] = control;
  }
  SendMessageW(made[kSlider], TBM_SETRANGE, FALSE, MAKELPARAM(1, 5));
  SendMessageW(made[kSlider], TBM_SETTICFREQ, 1, 0);
  SendMessageW(made[kSlider], TBM_SETPOS, TRUE, 2);
  for (const wchar_t* caption : {L"Display", L"Security"}) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(caption);
    SendMessageW(made[kTabs], TCM_INSERTITEMW, SendMessageW(made[kTabs], TCM_GETITEMCOUNT, 0, 0),
                 reinterpret_cast<LPARAM>(&item));
  }
  ShowWindow(window, SW_SHOW);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
