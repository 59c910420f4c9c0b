#include "widgets/program_font.h"

#include <QApplication>
#include <QFont>

namespace koeki::app {

void applyProgramFont() {
    QFont font(QStringLiteral("IPAexGothic"));
    font.setPointSizeF(10.5);
    QApplication::setFont(font);
}

} // namespace koeki::app
