#pragma once
// Enter (Return or the keypad's Enter) on a focused push button clicks it, as Space does, on every
// screen. Fields keep their own meaning of Enter: only buttons are looked at.
#include <QObject>

class QApplication;

namespace koeki::app {

class EnterClicksButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs the filter once on the application (start-up, screen tests).
void installEnterClicksButtons(QApplication& app);

} // namespace koeki::app
