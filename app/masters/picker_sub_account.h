#pragma once
// The sub-account pickers of the working copy: Thojo_SEL lists one account's sub-accounts,
// Thojo_SEL2 the sub-accounts of every account (digits jump on the account code).
#include "masters/picker_dialog.h"

namespace koeki::app {

// Thojo_SEL, "補助科目選択". The chosen row's `code` is the sub-account code (hojo_CD), `name` its name.
class SubAccountPicker : public PickerDialog {
    Q_OBJECT
public:
    explicit SubAccountPicker(AppContext& ctx, QWidget* parent = nullptr);

    // The sub-accounts of `accountCode`, opened on `currentCode` when it is among them (else on the
    // first); nullopt when the picker was closed without a choice.
    std::optional<masters::PickerRow> choose(const QString& accountCode, const QString& currentCode = {});
};

// Thojo_SEL2, "補助科目選択". The chosen row's `key` is the account code (kamoku_CD) and `code` the
// sub-account code; its names are read with accountName() and subAccountName().
class SubAccountList : public PickerDialog {
    Q_OBJECT
public:
    explicit SubAccountList(AppContext& ctx, QWidget* parent = nullptr);

    // Opens on the first sub-account of the first account at or after `startAccountCode` (an empty
    // code keeps the last position); nullopt when the list was closed without a choice.
    std::optional<masters::PickerRow> choose(const QString& startAccountCode = {});

    static QString accountName(const masters::PickerRow& row);
    static QString subAccountName(const masters::PickerRow& row);
};

} // namespace koeki::app
