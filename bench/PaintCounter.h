// An event filter that counts the paint events of the objects it is installed on.
#pragma once

#include <QEvent>
#include <QObject>
#include <cstdint>

class PaintCounter : public QObject {
  public:
    std::int64_t Count() const { return count_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count_;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::int64_t count_ = 0;
};
