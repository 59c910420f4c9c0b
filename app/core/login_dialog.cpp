/*
 * Builds the start-up password prompt and runs it. The prompt has an instruction, a hint naming
 * the default, a masked field pre-filled with that default, and a single OK button. ask runs it
 * modally and returns the field's text, or nothing when the dialog is closed any other way.
 */
#include "core/login_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace koeki::app {

LoginDialog::LoginDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ユーザーパスワード入力"));
    setObjectName(QStringLiteral("LoginDialog"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(new QLabel(QStringLiteral("４桁のパスワード（数値）を入れてください。"), this));
    auto* hint = new QLabel(QStringLiteral("ユーザーパスワードの既定値は'4817'です。"), this);
    layout->addWidget(hint);

    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    // Five characters, so the view-only password can be typed as well as the four-digit one.
    password_->setMaxLength(5);
    password_->setText(QStringLiteral("4817"));
    // With the input method off, keys go straight into the field with no composition step, so
    // digits arrive as typed.
    password_->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The field is ten '0' widths plus 16 px of padding, which leaves room beyond the five
    // characters allowed.
    password_->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10 + 16);
    // The pre-filled default is selected, so the first key typed replaces it rather than appending
    // to it.
    password_->selectAll();
    layout->addWidget(password_, 0, Qt::AlignHCenter);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // A fixed size constraint keeps the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    password_->setFocus();
}

QString LoginDialog::typedText() const {
    return password_->text();
}

std::optional<QString> LoginDialog::ask(QWidget* parent) {
    LoginDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.typedText();
}

} // namespace koeki::app
