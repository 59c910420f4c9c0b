#pragma once
// Stored text fields have a width in CP932 bytes (a full-width character takes two): typing stops
// at that width instead of the text being cut when it is saved.
#include <QValidator>

class QLineEdit;

namespace koeki::app {

// Refuses input that would make the text wider than `maxBytes` CP932 bytes.
class ByteWidthValidator : public QValidator {
public:
    ByteWidthValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
    State validate(QString& input, int& pos) const override;
    int maxBytes() const { return maxBytes_; }

private:
    int maxBytes_;
};

// Sets the validator on a line edit.
void limitToBytes(QLineEdit* edit, int maxBytes);

} // namespace koeki::app
