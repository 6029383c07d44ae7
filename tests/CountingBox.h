// A line edit that counts how often it paints itself.
#pragma once

#include <QLineEdit>

class CountingBox : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        QLineEdit::paintEvent(event);
    }
};
