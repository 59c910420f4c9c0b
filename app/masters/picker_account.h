#pragma once
// Tkamoku_SEL, "科目選択": the accounts of the current unit's working copy, all of them or only the
// ones marked for the unit ("表示選択", shared with "科目表示選択"). Created once by the window that
// uses it, so the position and the jump text carry over from one use to the next.
#include "masters/picker_dialog.h"

class QButtonGroup;
class QRadioButton;

namespace koeki::app {

class AccountPicker : public PickerDialog {
    Q_OBJECT
public:
    enum Choice { AllAccounts = 0, MarkedOnly = 1 };

    explicit AccountPicker(AppContext& ctx, QWidget* parent = nullptr);

    // Opens on the first account at or after `startCode` (an empty code keeps the last position)
    // and returns the chosen account, or nullopt when the picker was closed without a choice.
    std::optional<masters::PickerRow> choose(const QString& startCode = {});

    QRadioButton* allButton() const { return all_; }
    QRadioButton* markedButton() const { return marked_; }

    void done(int result) override; // stores "表示選択"

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Re-reads the rows for the chosen display and finds the current account again.
    void applyChoice(int choice);

    QButtonGroup* choice_;
    QRadioButton* all_;
    QRadioButton* marked_;
    std::optional<QString> startCode_;
};

} // namespace koeki::app
