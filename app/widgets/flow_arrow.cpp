/*
 * A fixed-size widget that paints one filled triangle in the palette's Mid colour, pointing down
 * or right. The triangle sits in the widget's rect inset by 4 pixels left and right and 2 top and
 * bottom.
 */
#include "widgets/flow_arrow.h"

#include <QPainter>
#include <QPainterPath>

namespace koeki::app {

FlowArrow::FlowArrow(Direction direction, QWidget* parent) : QWidget(parent), direction_(direction) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FlowArrow::sizeHint() const {
    // Down arrows are shorter: 28×18 against a 28×28 square.
    return direction_ == Direction::Down ? QSize(28, 18) : QSize(28, 28);
}

void FlowArrow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Mid));
    const QRectF r = QRectF(rect()).adjusted(4, 2, -4, -2);
    QPainterPath path;
    // Down has its base along the top and its tip at the bottom centre; right has its base along
    // the left and its tip at the right middle.
    if (direction_ == Direction::Down) {
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right(), r.top());
        path.lineTo(r.center().x(), r.bottom());
    } else {
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right(), r.center().y());
        path.lineTo(r.left(), r.bottom());
    }
    path.closeSubpath();
    p.drawPath(path);
}

} // namespace koeki::app
