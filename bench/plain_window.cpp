// A plain Qt Widgets window of the main window's size with seven buttons and
// nothing else: what bench/measure-startup holds the program's start against.
// With --line-edit it holds a line edit too, which needs the font database as
// it is made, before the window is shown.
//
//   plain_window CAPTION [--line-edit]
#include <QApplication>
#include <QLineEdit>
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
    if (argc > 2 && QByteArray(argv[2]) == "--line-edit") {
        (new QLineEdit(&window))->setGeometry(560, 100, 75, 21);  // owned by the window
    }
    window.show();
    return QApplication::exec();
}
