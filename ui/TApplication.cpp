#include "TApplication.h"

#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>

#include "TImage.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("vivlings"));
    // The desktop entry the window belongs to, its icon and name in a dock:
    // Qt hands it to Wayland as the app id; on X see NameDesktopEntry.
    setDesktopFileName(QStringLiteral(VIVLINGS_APP_ID));
    setWindowIcon(QIcon(QPixmap::fromImage(ReadPicture(QStringLiteral(":/vivlings/icon.bmp")))));
    // The window's font where installed, else the nearest sans-serif whose
    // widths fit the designed label sizes ("Fast ... Slow" in 100 pixels).
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"),
        {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Arial Narrow")});
    // Popups of the controls (the Iterations box's menu) take the
    // application's font, not the window's: the two are the same.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
}

void TApplication::ShowException(const QString& message) {
    QMessageBox::critical(nullptr, QApplication::applicationName(), message, QMessageBox::Ok);
}

int TApplication::Run(const std::function<void()>& startUp) {
    if (ShowingErrors(startUp)) {
        exec();
    }
    return 0;
}
