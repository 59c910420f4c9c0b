/*
 * A fixed-size blank widget that emits doubleClicked on a left-button double click and accepts
 * every double click.
 */
#include "widgets/hot_spot.h"

#include <QMouseEvent>

namespace koeki::app {

HotSpot::HotSpot(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HotSpot::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    event->accept();
}

} // namespace koeki::app
