#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The logo shown in Image1. On failure `error` holds the message the error
// box shows ("Cannot open file …", "JPEG error #N") and `image` is null.
struct LogoResult {
    QImage image;
    QString error;
};

// Reads the JPEG at `path`, decoded at the smallest of libjpeg's scales that
// still covers `displaySize`, so a large photo costs little.
LogoResult LoadLogo(const QString& path, QSize displaySize);
