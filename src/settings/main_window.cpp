#include "settings/main_window.hpp"

#include "store/decisions.hpp"
#include "ui/controls.hpp"

namespace mv::settings {
namespace {

constexpr int kInnerWidth = 4935, kInnerHeight = 5040;  // twips
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr int kIconId = 1;

}  // namespace

ui::WindowParams MainWindow::Params() const {
  const SIZE outer = ui::OuterSizeForClient(kInnerWidth, kInnerHeight, kStyle, 0);
  ui::WindowParams p;
  p.className = "MurkveilSettings";
  p.caption = "Murkveil";
  p.style = kStyle;
  p.width = outer.cx;
  p.height = outer.cy;
  p.background = GetSysColorBrush(COLOR_BTNFACE);
  p.icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kIconId));
  return p;
}

void MainWindow::OnOpen() {
  ui::CreateControl(Handle(), "BUTTON", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                    {1320, 4560, 1095, 375}, IDOK);
  ui::CreateControl(Handle(), "BUTTON", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                    {2520, 4560, 1095, 375}, IDCANCEL);
  StartDecision();
}

void MainWindow::StartDecision() {
  cmdGet_Value("Setup");
  if (store::StartFromSetting(IniValue) == store::StartAction::ShowLockScreen) {
    Hide();
    flow_.ShowLockScreen();
  } else {
    Show();
  }
}

void MainWindow::cmdOK_Click() {
  Close();
  flow_.ShowLockScreen();
}

void MainWindow::cmdCancel_Click() { Close(); }

void MainWindow::OnCloseRequest() {
  if (!flow_.LockScreenOpen()) Close();
}

bool MainWindow::OnClosing() {
  Close();  // already closing: nothing
  flow_.CloseLockWindows();
  return true;
}

std::optional<LRESULT> MainWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return std::nullopt;
  switch (LOWORD(wParam)) {
    case IDOK:
      cmdOK_Click();
      return 0;
    case IDCANCEL:
      cmdCancel_Click();
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace mv::settings
