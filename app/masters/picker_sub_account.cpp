/*
 * Two pickers over masters::subAccountPickerRows. SubAccountPicker uses EnterOnly keys; at each
 * choose() it loads the sub-accounts of one account and opens on the row whose code equals
 * currentCode. SubAccountList uses Jump keys and loads with an empty account code. It opens on the
 * start account code, or else on the account and sub-account pair that was current before. Both
 * return nullopt without showing the dialog when guarded reports that the load failed.
 */
#include "masters/picker_sub_account.h"

#include "widgets/guarded.h"

#include <QLabel>
#include <QVBoxLayout>

namespace koeki::app {

using masters::PickerRow;

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

SubAccountPicker::SubAccountPicker(AppContext& ctx, QWidget* parent)
    : PickerDialog(ctx, QStringLiteral("補助科目選択"),
                   {{QStringLiteral("コード"), [](const PickerRow& r) { return text(r.code); },
                     Qt::AlignLeft | Qt::AlignVCenter, 70},
                    {QStringLiteral("補助科目名"), [](const PickerRow& r) { return text(r.name); }}},
                   Keys::EnterOnly, parent) {
    setObjectName(QStringLiteral("Thojo_SEL"));
    body()->insertWidget(listIndexInBody(),
                         new QLabel(QStringLiteral("エンターキーまたはダブルクリックで選択選択"), this));
    resize(400, 480);
}

std::optional<PickerRow> SubAccountPicker::choose(const QString& accountCode, const QString& currentCode) {
    std::vector<PickerRow> rows;
    // A failed load returns before runModal, so the dialog never opens.
    if (!guarded(ctx().messages, this,
                 [&] { rows = masters::subAccountPickerRows(ctx().store, accountCode.toStdString()); }))
        return std::nullopt;
    std::size_t at = 0;
    // With no match the list opens at row 0; with codes 01, 02 and 03 and currentCode "02", it
    // opens at row 1.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (text(rows[i].code) == currentCode)
            at = i;
    setRows(std::move(rows), at);
    return runModal();
}

SubAccountList::SubAccountList(AppContext& ctx, QWidget* parent)
    : PickerDialog(ctx, QStringLiteral("補助科目選択"),
                   {{QStringLiteral("科目code"), [](const PickerRow& r) { return text(r.key); },
                     Qt::AlignLeft | Qt::AlignVCenter, 80},
                    {QStringLiteral("科目名"), [](const PickerRow& r) { return accountName(r); },
                     Qt::AlignLeft | Qt::AlignVCenter, 200},
                    {QStringLiteral("補助code"), [](const PickerRow& r) { return text(r.code); },
                     Qt::AlignLeft | Qt::AlignVCenter, 80},
                    {QStringLiteral("補助科目名"), [](const PickerRow& r) { return subAccountName(r); }}},
                   Keys::Jump, parent) {
    setObjectName(QStringLiteral("Thojo_SEL2"));
    body()->insertWidget(listIndexInBody(),
                         new QLabel(QStringLiteral("エンターキーまたはダブルクリックすると選択できます。"), this));
    resize(640, 520);
}

QString SubAccountList::accountName(const PickerRow& row) {
    return text(row.accountName);
}

QString SubAccountList::subAccountName(const PickerRow& row) {
    return text(row.name);
}

std::optional<PickerRow> SubAccountList::choose(const QString& startAccountCode) {
    // The current row is taken before the reload replaces the list.
    const auto current = currentRow();
    std::vector<PickerRow> rows;
    if (!guarded(ctx().messages, this, [&] { rows = masters::subAccountPickerRows(ctx().store, {}); }))
        return std::nullopt;
    std::size_t at = 0;
    if (!startAccountCode.isEmpty()) {
        // nearestRow lands on the first row at or after that account code.
        at = masters::nearestRow(rows, startAccountCode.toStdString());
    } else if (current) {
        at = masters::nearestRow(rows, current->key);
        // The walk goes forward only through rows of the same account. If that account's rows are
        // 4 to 6 and row 5 has the remembered sub-account code, the list opens at row 5. Otherwise
        // it stays on the account's first row.
        for (std::size_t i = at; i < rows.size() && rows[i].key == current->key; ++i)
            if (rows[i].code == current->code)
                at = i;
    }
    setRows(std::move(rows), at);
    return runModal();
}

} // namespace koeki::app
