// Draws the application icon at every size of the icon theme from the
// program's 32 x 32 icon, as PNG files laid out the way the hicolor theme
// keeps them: OUTPUT_DIR/<size>x<size>/apps/NAME.png.
//
// With --icns, writes the macOS icon file that holds the same pictures.
//
// Usage: draw_app_icons ICON.bmp OUTPUT_DIR NAME
//        draw_app_icons --icns ICON.bmp OUTPUT.icns

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <exception>
#include <iostream>
#include <string_view>

#include "AppIcon.h"

namespace {

bool WriteThemeIcons(const QImage& icon, const QString& outputDir, const QString& name) {
    for (const int size : appicon::Sizes) {
        const QString folder = QString("%1/%2x%2/apps").arg(outputDir).arg(size);
        const QString path = folder + "/" + name + ".png";
        if (!QDir().mkpath(folder) || !appicon::Render(icon, size).save(path, "PNG")) {
            std::cerr << "draw_app_icons: cannot write " << path.toStdString() << "\n";
            return false;
        }
    }
    return true;
}

bool WriteIcns(const QImage& icon, const QString& path) {
    QFile file(path);
    const QByteArray bytes = appicon::Icns(icon);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        std::cerr << "draw_app_icons: cannot write " << path.toStdString() << "\n";
        return false;
    }
    return true;
}

QImage ReadIcon(const char* path) {
    const QImage icon(QString::fromLocal8Bit(path));
    if (icon.isNull()) {
        std::cerr << "draw_app_icons: cannot read " << path << "\n";
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    const bool icns = argc == 4 && std::string_view(argv[1]) == "--icns";
    if (argc != 4) {
        std::cerr << "usage: draw_app_icons ICON.bmp OUTPUT_DIR NAME\n"
                     "       draw_app_icons --icns ICON.bmp OUTPUT.icns\n";
        return 2;
    }
    const QImage icon = ReadIcon(argv[icns ? 2 : 1]);
    if (icon.isNull()) {
        return 1;
    }
    try {
        const bool written = icns ? WriteIcns(icon, QString::fromLocal8Bit(argv[3]))
                                  : WriteThemeIcons(icon, QString::fromLocal8Bit(argv[2]),
                                                    QString::fromLocal8Bit(argv[3]));
        return written ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "draw_app_icons: " << error.what() << "\n";
        return 1;
    }
}
