#include "Accessibility.h"

#include <QAccessibleWidget>

#include "Field.h"
#include "TImage.h"
#include "Unit1.h"

namespace {

// The main window, with the role of a window. The photograph under the field
// is decoration and shows only through the field: it is none of the window's
// children.
class WindowAccessible : public QAccessibleWidget {
  public:
    explicit WindowAccessible(TForm1* window)
        : QAccessibleWidget(window, QAccessible::Window), window_(window) {}

    int childCount() const override { return static_cast<int>(Children().size()); }
    QAccessibleInterface* child(int index) const override { return Children().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return static_cast<int>(Children().indexOf(child));
    }

  private:
    QList<QAccessibleInterface*> Children() const {
        QList<QAccessibleInterface*> children;
        for (QWidget* const control : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control != window_->ImageBackground) {
                children.append(QAccessible::queryAccessibleInterface(control));
            }
        }
        return children;
    }

    TForm1* window_;
};

// The overlay as the field: one image whose description is made from the
// cells each time it is read. Nothing is announced when the field changes, so
// a run sends no events; a press on it stays a mouse action only.
class FieldAccessible : public QAccessibleWidget {
  public:
    explicit FieldAccessible(TImage* overlay) : QAccessibleWidget(overlay, QAccessible::Graphic) {}

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name          ? QStringLiteral("Field")
               : kind == QAccessible::Description ? FieldDescription()
                                                  : QAccessibleWidget::text(kind);
    }
};

// Qt keeps every interface it is given and deletes it with its object. The
// window's controls are its members from the moment each is made.
QAccessibleInterface* CreateInterface(const QString& /*className*/, QObject* object) {
    if (auto* window = qobject_cast<TForm1*>(object)) {
        return new WindowAccessible(window);
    }
    if (Form1 != nullptr && object == Form1->ImageGOL) {
        return new FieldAccessible(Form1->ImageGOL);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
    QAccessible::installFactory(CreateInterface);
}

QString FieldDescription() {
    return QStringLiteral("%1 by %1 cells, %2 alive, generation %3")
        .arg(FieldSize)
        .arg(CountLiveCells())
        .arg(Iteration);
}
