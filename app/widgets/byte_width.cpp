/*
 * Refuses any edit whose whole resulting text is wider than maxBytes CP932 bytes; the validator is
 * parented to the line edit.
 */
#include "widgets/byte_width.h"

#include "util/cp932.h"

#include <QLineEdit>

namespace koeki::app {

QValidator::State ByteWidthValidator::validate(QString& input, int&) const {
    return util::cp932Width(input.toStdString()) <= maxBytes_ ? Acceptable : Invalid;
}

void limitToBytes(QLineEdit* edit, int maxBytes) {
    edit->setValidator(new ByteWidthValidator(maxBytes, edit));
}

} // namespace koeki::app
