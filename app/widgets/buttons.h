#pragma once
// Buttons of the screens: never a default button, so Enter in a field moves on instead of
// pressing one, and an object name for the tests.
#include <QPushButton>

namespace koeki::app {

inline QPushButton* makeButton(const QString& caption, const QString& name, QWidget* parent, int minWidth = 120,
                               int minHeight = 34) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumSize(minWidth, minHeight);
    return b;
}

} // namespace koeki::app
