/*
 * An application-wide event filter turns an unmodified, non-repeated Return or Enter on an
 * enabled, visible push or tool button into a click and swallows the key; every other event passes
 * on untouched.
 */
#include "widgets/enter_clicks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace koeki::app {

bool EnterClicksButtons::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)))
        return false;
    if (!button->isEnabled() || !button->isVisible())
        return false;
    // Clicked here, not by the dialog's default-button rule, so the focused button is the one that runs.
    button->click();
    return true;
}

void installEnterClicksButtons(QApplication& app) {
    // Static, so repeated calls install only one filter.
    static EnterClicksButtons* filter = nullptr;
    if (filter)
        return;
    filter = new EnterClicksButtons(&app);
    app.installEventFilter(filter);
}

} // namespace koeki::app
