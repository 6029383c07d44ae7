// A plain Qt Widgets window of the main window's size with seven buttons and
// nothing else: what bench/measure-startup holds the program's start against.
//
//   plain_window CAPTION
#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromLocal8Bit(argc > 1 ? argv[1] : "plain_window"));
    window.resize(662, 541);
    for (int i = 0; i < 7; ++i) {
        auto* button = new QPushButton(QStringLiteral("Button %1").arg(i + 1), &window);
        button->setGeometry(560, 144 + 40 * i, 75, 25);  // owned by the window
    }
    window.show();
    return QApplication::exec();
}
