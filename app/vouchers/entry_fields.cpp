/*
 * Formats amounts for display, strips separators again for editing, turns CR LF hint texts into LF
 * text for tooltips, and sets line edits to plain ASCII entry.
 */
#include "vouchers/entry_fields.h"

#include "util/cp932.h"

#include <QLineEdit>

namespace koeki::app {

QString amountText(const std::optional<util::Money>& amount) {
    return amount ? QString::fromStdString(util::formatAmount(*amount)) : QString();
}

// "1,234,567" becomes "1234567".
QString plainAmountText(const QString& shown) {
    QString plain = shown;
    plain.remove(QLatin1Char(','));
    return plain;
}

QString hint(const char* text) {
    QString s = QString::fromUtf8(text);
    // CR LF is replaced before lone CR; the other order would turn "a\r\nb" into "a\n\nb".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

void makeAsciiField(QLineEdit* edit, int maxLength) {
    edit->setMaxLength(maxLength);
    // With the input method off, full-width characters cannot be composed into a code or amount
    // field.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
}

} // namespace koeki::app
