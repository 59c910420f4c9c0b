/*
 * Builds the fund-line picker: a right-aligned SNo column, a stretching name column and a centred
 * code column, with a jump field for digits next to the top text. choose() stores the start SNo
 * and runs the dialog modally. Each showing reloads the rows from the store and opens on the start
 * SNo, or else on the key of the row that was current before. It then puts that row's SNo into the
 * jump field and gives the field the focus. Return in the field moves to the nearest row for the
 * typed number and gives the focus to the list, where the list keys take over.
 */
#include "masters/picker_fund_line.h"

#include "widgets/guarded.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace koeki::app {

using masters::PickerRow;

namespace {

std::vector<PickerColumn> fundLineColumns() {
    // A row without an SNo shows an empty cell.
    return {{QStringLiteral("科目連番"), [](const PickerRow& r) { return r.sno ? QString::number(*r.sno) : QString(); },
             Qt::AlignRight | Qt::AlignVCenter, 80},
            {QStringLiteral("科目名"), [](const PickerRow& r) { return QString::fromStdString(r.name); }},
            {QStringLiteral("科目コード"), [](const PickerRow& r) { return QString::fromStdString(r.code); },
             Qt::AlignCenter, 90}};
}

} // namespace

FundLinePicker::FundLinePicker(AppContext& ctx, QWidget* parent)
    : PickerDialog(ctx, QStringLiteral("科目選択"), fundLineColumns(), Keys::Jump, parent) {
    setObjectName(QStringLiteral("Tkamoku2_SEL"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("資金科目は、連番順になっています。\n"
                                             "資金科目の選択はエンターキーまたはダブルクリックを押してください。"),
                              this),
                   1);
    auto* jumpBox = new QVBoxLayout;
    jumpBox->addWidget(new QLabel(QStringLiteral("連番ジャンプ"), this));
    jump_ = new QLineEdit(this);
    jump_->setObjectName(QStringLiteral("jump"));
    // The validator accepts only whole numbers from 0 to 999999999, which stay within int.
    jump_->setValidator(new QIntValidator(0, 999999999, jump_));
    jump_->setInputMethodHints(Qt::ImhDigitsOnly);
    // With input methods off, keystrokes reach the field directly and are not composed first.
    jump_->setAttribute(Qt::WA_InputMethodEnabled, false);
    jump_->setAlignment(Qt::AlignRight);
    jump_->setMaximumWidth(110);
    jumpBox->addWidget(jump_);
    top->addLayout(jumpBox);
    body()->insertLayout(listIndexInBody(), top);

    connect(jump_, &QLineEdit::returnPressed, this, &FundLinePicker::onJump);
    resize(560, 600);
}

std::optional<PickerRow> FundLinePicker::choose(std::optional<int> startSno) {
    startSno_ = startSno;
    return runModal();
}

void FundLinePicker::showEvent(QShowEvent* event) {
    PickerDialog::showEvent(event);
    // Read before the reload replaces the rows.
    const auto current = currentRow();
    std::vector<PickerRow> fresh;
    guarded(ctx().messages, this, [&] { fresh = masters::fundLinePickerRows(ctx().store); });
    std::size_t at = 0;
    if (startSno_)
        at = masters::nearestRow(fresh, std::to_string(*startSno_), true);
    else if (current)
        at = masters::nearestRow(fresh, current->key, true);
    // The start SNo counts for this showing only; another showing without choose() keeps the
    // position.
    startSno_.reset();
    setRows(std::move(fresh), at);

    const auto now = currentRow();
    // The field is cleared when the list is empty or the row has no SNo.
    jump_->setText(now && now->sno ? QString::number(*now->sno) : QString());
    jump_->setFocus();
    // With the text selected, the first digit typed replaces the old number.
    jump_->selectAll();
}

void FundLinePicker::onJump() {
    // An empty field leaves the position as it is and only gives the focus to the list.
    if (!jump_->text().isEmpty())
        moveTo(masters::nearestRow(rows(), jump_->text().toStdString(), true));
    list()->setFocus();
}

} // namespace koeki::app
