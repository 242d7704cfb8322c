#pragma once
// The file name of the decoy picture, chosen by the display resolution.
#include <string>

namespace mv::styles {

// Width piece, "X", height piece, ".BMP". Each piece is the size itself when it is one of the
// known sizes (widths 1280, 1024, 800, 640; heights 1024, 768, 600, 480), else empty; the two are
// chosen independently (1366 x 768 gives "X768.BMP", 1920 x 1080 gives "X.BMP").
std::string BuildDecoyPictureName(int width, int height);

}  // namespace mv::styles
