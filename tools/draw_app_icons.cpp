// Draws the application icon at every size of the icon theme from the
// program's 32 x 32 icon, as PNG files laid out the way the hicolor theme
// keeps them: OUTPUT_DIR/<size>x<size>/apps/NAME.png.
//
// With --icns, writes the macOS icon file that holds the same pictures; with
// --ico, the Windows icon file.
//
// Usage: draw_app_icons ICON.bmp OUTPUT_DIR NAME
//        draw_app_icons --icns ICON.bmp OUTPUT.icns
//        draw_app_icons --ico ICON.bmp OUTPUT.ico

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

bool WriteFile(const QByteArray& bytes, const QString& path) {
    QFile file(path);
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
    const std::string_view option = argc == 4 ? argv[1] : "";
    const bool icns = option == "--icns";
    const bool ico = option == "--ico";
    if (argc != 4) {
        std::cerr << "usage: draw_app_icons ICON.bmp OUTPUT_DIR NAME\n"
                     "       draw_app_icons --icns ICON.bmp OUTPUT.icns\n"
                     "       draw_app_icons --ico ICON.bmp OUTPUT.ico\n";
        return 2;
    }
    const bool oneFile = icns || ico;
    const QImage icon = ReadIcon(argv[oneFile ? 2 : 1]);
    if (icon.isNull()) {
        return 1;
    }
    try {
        const QString output = QString::fromLocal8Bit(argv[3]);
        const bool written =
            oneFile ? WriteFile(icns ? appicon::Icns(icon) : appicon::Ico(icon), output)
                    : WriteThemeIcons(icon, QString::fromLocal8Bit(argv[2]), output);
        return written ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "draw_app_icons: " << error.what() << "\n";
        return 1;
    }
}
