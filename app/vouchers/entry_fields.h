#pragma once
// Small pieces the voucher screens share: a byte-width limit for typed text (field widths are
// CP932 bytes), amount texts and the hint texts written with CR LF.
#include <QString>
#include <QValidator>

#ifndef Q_MOC_RUN
#include "util/money.h"
#endif

#include <optional>

class QLineEdit;

namespace koeki::app {

// Refuses input that would make the text wider than `maxBytes` CP932 bytes.
class ByteWidthValidator : public QValidator {
public:
    ByteWidthValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
    State validate(QString& input, int& pos) const override;

private:
    int maxBytes_;
};

// "1,234" for an amount, empty for none.
QString amountText(const std::optional<util::Money>& amount);
// What an amount field holds while it is being typed into: the digits without separators.
QString plainAmountText(const QString& shown);

// Hints are written with CR LF; a tooltip wants LF.
QString hint(const char* text);

// A line edit for codes, numbers and amounts: no input method, at most `maxLength` characters.
void makeAsciiField(QLineEdit* edit, int maxLength);

} // namespace koeki::app
