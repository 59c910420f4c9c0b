#pragma once
// "ユーザーパスワード入力": the password prompt shown once at start-up.
#include <QDialog>

#include <optional>

class QLineEdit;

namespace koeki::app {

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);
    QString typedText() const;

    // The typed text, or nothing when the prompt was closed without OK.
    static std::optional<QString> ask(QWidget* parent);

private:
    QLineEdit* password_;
};

} // namespace koeki::app
