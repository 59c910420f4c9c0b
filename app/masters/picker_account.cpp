/*
 * Builds the account picker on PickerDialog: a fixed code column and a stretching name column, two
 * hint texts above the list, and a pair of radio buttons below it that switch between all accounts
 * and only the marked ones. choose() records an optional start code and runs the dialog modally.
 * Each showing reads the stored display choice, reloads the rows through applyChoice and, when a
 * start code was given, moves to the nearest row for it once. Every way of closing goes through
 * done(), which writes the checked choice back to the store before the base dialog closes.
 */
#include "masters/picker_account.h"

#include "widgets/guarded.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace koeki::app {

using masters::PickerRow;

namespace {

// The code column is fixed at 80 pixels; the name column keeps width 0, so it takes the rest.
std::vector<PickerColumn> accountColumns() {
    return {{QStringLiteral("code"), [](const PickerRow& r) { return QString::fromStdString(r.code); },
             Qt::AlignLeft | Qt::AlignVCenter, 80},
            {QStringLiteral("科目名"), [](const PickerRow& r) { return QString::fromStdString(r.name); }}};
}

} // namespace

AccountPicker::AccountPicker(AppContext& ctx, QWidget* parent)
    : PickerDialog(ctx, QStringLiteral("科目選択"), accountColumns(), Keys::Jump, parent) {
    setObjectName(QStringLiteral("Tkamoku_SEL"));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new QLabel(QStringLiteral("科目の選択はエンターキーを押してください。"), this));
    texts->addWidget(
        new QLabel(QStringLiteral("科目ｺｰﾄﾞの一部を入れてエンターキーを押すと直近の科目にジャンプできます。"), this));
    body()->insertLayout(listIndexInBody(), texts);

    auto* bottom = new QHBoxLayout;
    auto* group = new QGroupBox(QStringLiteral("表示選択"), this);
    group->setObjectName(QStringLiteral("displayChoice"));
    auto* groupLayout = new QVBoxLayout(group);
    all_ = new QRadioButton(QStringLiteral("すべて表示"), group);
    all_->setObjectName(QStringLiteral("allAccounts"));
    marked_ = new QRadioButton(QStringLiteral("選択した科目のみ"), group);
    marked_->setObjectName(QStringLiteral("markedOnly"));
    groupLayout->addWidget(all_);
    groupLayout->addWidget(marked_);
    choice_ = new QButtonGroup(this);
    // The button ids are the Choice values, so idClicked and checkedId() give applyChoice and done
    // the same numbers the store keeps.
    choice_->addButton(all_, AllAccounts);
    choice_->addButton(marked_, MarkedOnly);
    all_->setChecked(true);
    bottom->addWidget(group);
    auto* hint = new QLabel(
        QStringLiteral("表示科目の設定は\n伝票入力　⇒　補助作業　⇒　９．表示科目の設定\nで行って下さい。"), this);
    hint->setObjectName(QStringLiteral("displayHint"));
    bottom->addWidget(hint, 1);
    body()->addLayout(bottom);

    connect(choice_, &QButtonGroup::idClicked, this, &AccountPicker::applyChoice);
    resize(480, 620);
}

std::optional<PickerRow> AccountPicker::choose(const QString& startCode) {
    if (!startCode.isEmpty())
        startCode_ = startCode;
    return runModal();
}

void AccountPicker::showEvent(QShowEvent* event) {
    PickerDialog::showEvent(event);
    // Stays AllAccounts unless the guarded read assigns a stored value.
    int stored = AllAccounts;
    guarded(ctx().messages, this, [&] { stored = masters::displayChoice(ctx().store); });
    choice_->button(stored)->setChecked(true);
    applyChoice(stored);
    if (startCode_) {
        // A typed start of a code stops on an account that can be chosen; a whole code on itself.
        const std::string start = startCode_->toStdString();
        // The cut-off is five characters: "12" goes to nearestChoosableRow, "12345" to nearestRow.
        moveTo(start.size() < 5 ? masters::nearestChoosableRow(rows(), start) : masters::nearestRow(rows(), start));
        // The start code is used for one showing only; the next showing without one keeps the
        // list's position.
        startCode_.reset();
    }
}

void AccountPicker::applyChoice(int choice) {
    const auto current = currentRow();
    std::vector<PickerRow> fresh;
    guarded(ctx().messages, this, [&] { fresh = masters::accountPickerRows(ctx().store, choice == MarkedOnly); });
    // The same account again; when the new display leaves it out, the nearest one after it.
    const std::size_t at = current ? masters::nearestRow(fresh, current->code) : 0;
    setRows(std::move(fresh), at);
    list()->setFocus();
}

void AccountPicker::done(int result) {
    // Any id other than MarkedOnly, including -1 when no button is checked, is stored as
    // AllAccounts.
    const int choice = choice_->checkedId() == MarkedOnly ? MarkedOnly : AllAccounts;
    guarded(ctx().messages, this, [&] { masters::setDisplayChoice(ctx().store, choice); });
    PickerDialog::done(result);
}

} // namespace koeki::app
