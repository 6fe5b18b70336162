#pragma once

#include "Picture.h"

#include <string>

// The logo shown in Image1. On failure `error` holds the message the error
// box shows ("Cannot open file …", "JPEG error #N") and the picture is empty.
struct LogoResult {
    Picture picture;
    std::string error;
};

// Reads the JPEG at `path`, decoded at the smallest of libjpeg's scales that
// still covers boxWidth × boxHeight, so a large photo costs little.
LogoResult LoadLogo(const std::string& path, int boxWidth, int boxHeight);
