// A plain Qt Widgets window with the main window's own set of controls, laid
// out as in the form: two labels, a line edit, a slider with ticks, seven
// buttons (three in a group box) and a 500 x 501 picture under a second one.
// What bench/measure-startup holds the program's start against: the same
// widgets made and shown, none of the program's own work.
//
//   plain_window CAPTION
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QWidget>
#include <utility>

namespace {

// A picture of the field's size shown as it is.
class Picture : public QWidget {
  public:
    Picture(QWidget* parent, QColor color)
        : QWidget(parent), image_(500, 501, QImage::Format_RGB32) {
        image_.fill(color);
        setGeometry(20, 20, 500, 501);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter(this).drawImage(event->rect(), image_, event->rect());
    }

  private:
    QImage image_;
};

// Owned by its parent, as the form's widgets are.
template <typename Widget, typename... Arguments>
Widget* Add(QWidget* parent, QRect geometry, Arguments&&... arguments) {
    auto* widget = new Widget(std::forward<Arguments>(arguments)..., parent);
    widget->setGeometry(geometry);
    return widget;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromLocal8Bit(argc > 1 ? argv[1] : "plain_window"));
    window.resize(662, 541);
    new Picture(&window, Qt::darkGreen);
    new Picture(&window, Qt::red);
    Add<QLabel>(&window, {576, 24, 43, 13}, QStringLiteral("Iterations"));
    Add<QLabel>(&window, {544, 72, 100, 13}, QStringLiteral("Fast ----------------- Slow"));
    Add<QLineEdit>(&window, {568, 40, 57, 21}, QStringLiteral(" 0"));
    auto* slider = Add<QSlider>(&window, {536, 88, 113, 33}, Qt::Horizontal);
    slider->setRange(0, 200);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(50);
    for (const auto& [text, top] :
         {std::pair{"Run", 144}, {"Step", 184}, {"Stop", 224}, {"Re-Color", 440}}) {
        Add<QPushButton>(&window, {560, top, 75, 25}, QString::fromLatin1(text));
    }
    auto* box = Add<QGroupBox>(&window, {552, 272, 92, 137}, QStringLiteral(" Reset "));
    for (const auto& [text, top] : {std::pair{"Random", 16}, {"Dead", 56}, {"Alive", 96}}) {
        Add<QPushButton>(box, {8, top, 75, 25}, QString::fromLatin1(text));
    }
    window.show();
    return QApplication::exec();
}
