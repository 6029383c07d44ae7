#include "Accessibility.h"

#include <QAccessibleWidget>
#include <QLatin1StringView>

#include "Field.h"
#include "TImage.h"
#include "Unit1.h"

namespace {

// The controls are known by their names: Qt may ask for an interface while the
// form is still being built, before the window's members point at them.
constexpr QLatin1StringView OverlayName("ImageGOL");
constexpr QLatin1StringView PhotographName("ImageBackground");

// The main window, with the role of a window. The photograph under the field
// is decoration and shows only through the field, so it is left out of the
// window's children.
class WindowAccessible : public QAccessibleWidget {
  public:
    explicit WindowAccessible(TForm1* window) : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override { return static_cast<int>(Children().size()); }
    QAccessibleInterface* child(int index) const override { return Children().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return static_cast<int>(Children().indexOf(child));
    }

  private:
    QList<QAccessibleInterface*> Children() const {
        QList<QAccessibleInterface*> children;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* const child = QAccessibleWidget::child(i);
            if (child != nullptr && child->object()->objectName() != PhotographName) {
                children.append(child);
            }
        }
        return children;
    }
};

// The overlay as the field: one image whose description is made from the
// cells each time it is read. Nothing is announced when the field changes, so
// a run sends no events; a press on it stays a mouse action only.
class FieldAccessible : public QAccessibleWidget {
  public:
    explicit FieldAccessible(TImage* overlay) : QAccessibleWidget(overlay, QAccessible::Graphic) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name:
                return QStringLiteral("Field");
            case QAccessible::Description:
                return FieldDescription();
            default:
                return QAccessibleWidget::text(kind);
        }
    }
};

// Qt keeps every interface it is given and deletes it with its object.
QAccessibleInterface* CreateInterface(const QString& /*className*/, QObject* object) {
    if (auto* window = qobject_cast<TForm1*>(object)) {
        return new WindowAccessible(window);
    }
    if (auto* image = qobject_cast<TImage*>(object);
        image != nullptr && image->objectName() == OverlayName) {
        return new FieldAccessible(image);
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
