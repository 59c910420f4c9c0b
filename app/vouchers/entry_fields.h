#pragma once
// Small pieces the voucher screens share: a byte-width limit for typed text (field widths are
// CP932 bytes), amount texts and the hint texts written with CR LF.
#include <QString>
#include <QValidator>

#include "widgets/byte_width.h"

#ifndef Q_MOC_RUN
#include "util/money.h"
#endif

#include <optional>

class QLineEdit;

namespace koeki::app {

// "1,234" for an amount, empty for none.
QString amountText(const std::optional<util::Money>& amount);
// What an amount field holds while it is being typed into: the digits without separators.
QString plainAmountText(const QString& shown);

// Hints are written with CR LF; a tooltip wants LF.
QString hint(const char* text);

// A line edit for codes, numbers and amounts: no input method, at most `maxLength` characters.
void makeAsciiField(QLineEdit* edit, int maxLength);

} // namespace koeki::app
