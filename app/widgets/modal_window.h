#pragma once
// Report and entry screens open maximised and modal.
#include <QDialog>

namespace koeki::app {

// Maximised before exec(): a window that is already shown would not become modal.
inline int execMaximised(QDialog& window) {
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return window.exec();
}

} // namespace koeki::app
