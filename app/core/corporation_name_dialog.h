#pragma once
// "法人名登録": asked for after the login when the installation has no corporation name yet.
#include "core/app_context.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace koeki::app {

class CorporationNameDialog : public QDialog {
    Q_OBJECT
public:
    CorporationNameDialog(AppContext& ctx, QWidget* parent = nullptr);

    QLineEdit* nameEdit() const { return name_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void onOk();

    AppContext& ctx_;
    QLineEdit* name_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace koeki::app
