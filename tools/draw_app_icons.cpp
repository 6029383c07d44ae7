// Draws the application icon at every size of the icon theme from the
// program's 32 x 32 icon, as PNG files laid out the way the hicolor theme
// keeps them: OUTPUT_DIR/<size>x<size>/apps/NAME.png.
//
// Usage: draw_app_icons ICON.bmp OUTPUT_DIR NAME

#include <QDir>
#include <QImage>
#include <QString>
#include <exception>
#include <iostream>

#include "AppIcon.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: draw_app_icons ICON.bmp OUTPUT_DIR NAME\n";
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull()) {
        std::cerr << "draw_app_icons: cannot read " << argv[1] << "\n";
        return 1;
    }
    try {
        for (const int size : appicon::Sizes) {
            const QString folder =
                QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
            const QString path = folder + "/" + QString::fromLocal8Bit(argv[3]) + ".png";
            if (!QDir().mkpath(folder) || !appicon::Render(icon, size).save(path, "PNG")) {
                std::cerr << "draw_app_icons: cannot write " << path.toStdString() << "\n";
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::cerr << "draw_app_icons: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
