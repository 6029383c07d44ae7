// A widget that counts how often it paints itself.
#pragma once

class QPaintEvent;

template <typename Widget>
class PaintCounting : public Widget {
  public:
    using Widget::Widget;
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        Widget::paintEvent(event);
    }
};
