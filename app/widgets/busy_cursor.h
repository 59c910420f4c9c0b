#pragma once
// The busy cursor for the length of a scope; the window is repainted once before the work starts
// so the user sees the pressed button and the cursor change.
#include <QApplication>
#include <QCursor>

namespace koeki::app {

class BusyCursor {
public:
    BusyCursor() {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace koeki::app
