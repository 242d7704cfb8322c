#include <windows.h>

#include "app/flow.hpp"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return mv::app::Run(); }
