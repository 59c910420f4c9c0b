#pragma once
// Tkamoku2_SEL, "科目選択": the fund receipts-and-payments lines of the data path in SNo order,
// with the "連番ジャンプ" field that has the focus when the picker opens.
#include "masters/picker_dialog.h"

class QLineEdit;

namespace koeki::app {

class FundLinePicker : public PickerDialog {
    Q_OBJECT
public:
    explicit FundLinePicker(AppContext& ctx, QWidget* parent = nullptr);

    // Opens on the first line at or after `startSno` (none keeps the last position). The chosen
    // row's `sno` is the line's SNo, `code` its account code; nullopt when closed without a choice.
    std::optional<masters::PickerRow> choose(std::optional<int> startSno = std::nullopt);

    QLineEdit* jumpField() const { return jump_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onJump();

    QLineEdit* jump_;
    std::optional<int> startSno_;
};

} // namespace koeki::app
