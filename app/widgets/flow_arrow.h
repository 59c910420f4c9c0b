#pragma once
// A painted arrow that shows the order of steps on a menu page (independent of font glyphs).
#include <QWidget>

namespace koeki::app {

class FlowArrow : public QWidget {
public:
    enum class Direction { Down, Right };
    explicit FlowArrow(Direction direction, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Direction direction_;
};

} // namespace koeki::app
