/*
 * Builds the dialogs that print the budget statement and the supplementary budget statement. Each
 * dialog lays out radio groups whose ids are item positions, loads the saved options and whether
 * the activity-statement form is offered from the store, then checks the buttons to match. The
 * print buttons read the choices back through options(), build a report with the budget library
 * and pass it to the showReport callback. done() writes the options back on every close unless the
 * session is view-only, and a visibility routine hides choices that do not apply to the chosen
 * statement or table.
 */
#include "budget/budget_print_dialogs.h"

#include "widgets/buttons.h"
#include "widgets/date_field.h"
#include "widgets/guarded.h"
#include "widgets/radio_group.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

// A framed radio group laid out in `grid` at (row, column); the group's ids are the item indexes.
QButtonGroup* radioGroup(QWidget* parent, QGridLayout* grid, int row, int column, const QString& title,
                         const QStringList& items, QGroupBox** boxOut = nullptr, bool vertical = false) {
    // Passing boxOut lets a caller keep the frame and hide it later, as the major-account and
    // draft boxes are hidden.
    auto r = makeRadioGroup(parent, title, items, -1, false, vertical ? Qt::Vertical : Qt::Horizontal);
    grid->addWidget(r.box, row, column);
    if (boxOut)
        *boxOut = r.box;
    return r.group;
}

// If the id has no button, for example a stored 5 on a two-item group or the -1 that checkedId
// gives when nothing is checked, the first button is checked instead. Any non-empty group
// therefore ends up with a selection.
void check(QButtonGroup* g, int id) {
    if (auto* b = g->button(id))
        b->setChecked(true);
    else if (auto* first = g->button(0))
        first->setChecked(true);
}

// The caption goes on row 0 and the field on row 1 of the same column. The digits hint only guides
// the input method and does not reject other text, so the sizes are stored as typed, up to two
// characters.
QLineEdit* sizeField(QWidget* parent, QGridLayout* grid, int column, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(2);
    edit->setMaximumWidth(60);
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    grid->addWidget(label, 0, column);
    grid->addWidget(edit, 1, column);
    return edit;
}


// Both lists put "does" at id 0 and "does not" at id 1; they differ only in spacing.
const QStringList kDoes = {QStringLiteral("す　る"), QStringLiteral("しない")};
const QStringList kDoesShort = {QStringLiteral("する"), QStringLiteral("しない")};
const QStringList kSmall = {QStringLiteral("すべて印刷"), QStringLiteral("小科目を除く"),
                            QStringLiteral("準大科目以上"), QStringLiteral("大科目以上")};

} // namespace

// ---- 収支予算書 ---------------------------------------------------------------------------------

BudgetStatementDialog::BudgetStatementDialog(AppContext& ctx, int unit, budget::StatementKind preset,
                                             ShowReport showReport, QWidget* parent)
    : QDialog(parent), ctx_(ctx), unit_(unit), showReport_(std::move(showReport)) {
    setWindowTitle(QStringLiteral("収支予算書"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Ids 0 to 3 follow the StatementKind order that print casts from: ids 0 and 2 are the
    // net-assets forms, and ids 2 and 3 are next year's.
    statement_ = radioGroup(this, grid, 0, 0, QStringLiteral("印刷する予算書"),
                            {QStringLiteral("収支予算書（正味財産）"), QStringLiteral("収支予算書"),
                             QStringLiteral("次年度収支予算書（正味財産）"), QStringLiteral("次年度収支予算書")},
                            nullptr, true);
    auto* right = new QGridLayout;
    zero_ = radioGroup(this, right, 0, 0, QStringLiteral("０円科目の印刷"), kDoesShort);
    major_ = radioGroup(this, right, 0, 1, QStringLiteral("大科目の印刷"), kDoesShort, &majorBox_);
    small_ = radioGroup(this, right, 1, 0, QStringLiteral("小科目の印刷"), kSmall);
    zeroDisplay_ = radioGroup(this, right, 1, 1, QStringLiteral("0の印刷"),
                              {QStringLiteral("０にする"), QStringLiteral("空白にする")});
    pageNumbers_ = radioGroup(this, right, 2, 0, QStringLiteral("ページ数の印刷"), kDoes);
    corporation_ = radioGroup(this, right, 2, 1, QStringLiteral("法人名表示"), kDoes);
    shading_ = radioGroup(this, right, 3, 0, QStringLiteral("大科目の網掛け"), kDoesShort);
    fiscalYear_ = radioGroup(this, right, 3, 1, QStringLiteral("年度の表示"), kDoes);
    notes_ =
        radioGroup(this, right, 4, 0, QStringLiteral("注記欄の印刷"), {QStringLiteral("あり"), QStringLiteral("なし")});
    draft_ = radioGroup(this, right, 4, 1, QStringLiteral("(案)の表示"), kDoes, &draftBox_);
    unitName_ = radioGroup(this, right, 5, 0, QStringLiteral("部門名表示"), kDoes);
    // The activity-form checkbox starts checked whenever the form is offered and is shown only for
    // the net-assets statements.
    activityForm_ = new QCheckBox(QStringLiteral("活動計算書の様式（令和6年基準）"), this);
    grid->addWidget(activityForm_, 1, 0, Qt::AlignTop);
    grid->addLayout(right, 0, 1, 2, 1);
    layout->addLayout(grid);

    auto* sizes = new QGridLayout;
    rowHeight_ = sizeField(this, sizes, 0, QStringLiteral("行間隔\n(標準　5mm)"));
    fontSize_ = sizeField(this, sizes, 1, QStringLiteral("フォントサイズ\n(標準　9)"));
    leftMargin_ = sizeField(this, sizes, 2, QStringLiteral("左余白 \n　　 mm"));
    layout->addLayout(sizes);

    auto* endRow = new QHBoxLayout;
    useEnd_ = new QCheckBox(QStringLiteral("下記の年月日を至期日に指定する"), this);
    end_ = new DateField(ctx_, this);
    end_->setObjectName(QStringLiteral("end"));
    // Defaults to the end of the session's fiscal year; it is used only when the checkbox is
    // ticked.
    end_->setDate(ctx_.session.fiscalStart.fiscalYearEnd());
    endRow->addWidget(useEnd_);
    endRow->addWidget(end_);
    endRow->addStretch();
    layout->addLayout(endRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* printA = makeButton(QStringLiteral("印　刷　Ａ"), QStringLiteral("printA"), this);
    printB_ = makeButton(QStringLiteral("印　刷　Ｂ"), QStringLiteral("printB"), this);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this, 90);
    for (auto* b : {printA, printB_, close})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    budget::BudgetStatementOptions o;
    // The stored options and the activity offer are read together under guarded, and both feed the
    // initial checks below.
    guarded(ctx_.messages, this, [&] {
        o = budget::loadBudgetStatementOptions(ctx_.store);
        activityOffered_ = budget::activityFormOffered(ctx_.store);
    });
    activityForm_->setChecked(activityOffered_);
    // The preset picks the statement by its enum value, so StatementKind and the radio order must
    // stay aligned.
    check(statement_, static_cast<int>(preset));
    check(zero_, o.zeroAccounts);
    check(major_, o.majorAccounts);
    check(small_, o.smallAccounts);
    check(zeroDisplay_, o.zeroDisplay);
    check(pageNumbers_, o.pageNumbers);
    check(corporation_, o.corporation);
    check(shading_, o.shading);
    check(fiscalYear_, o.fiscalYear);
    check(notes_, o.notes);
    check(draft_, o.draft);
    check(unitName_, o.unitName);
    // The page break has no control here; it is kept as loaded and written back unchanged.
    pageBreak_ = o.pageBreak;
    rowHeight_->setText(QString::fromStdString(o.rowHeight));
    fontSize_->setText(QString::fromStdString(o.fontSize));
    leftMargin_->setText(QString::fromStdString(o.leftMargin));

    // Only the statement and zero-account choices change what is shown, so only they are
    // connected.
    connect(statement_, &QButtonGroup::idClicked, this, [this] { updateVisibility(); });
    connect(zero_, &QButtonGroup::idClicked, this, [this] { updateVisibility(); });
    connect(printA, &QPushButton::clicked, this, [this] { print(budget::StatementLayout::A); });
    connect(printB_, &QPushButton::clicked, this, [this] { print(budget::StatementLayout::B); });
    // Close accepts, and that path goes through done, so the options are saved.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    updateVisibility();
}

void BudgetStatementDialog::updateVisibility() {
    int s = statement_->checkedId();
    // For the next-year statements (ids 2 and 3), layout B is hidden and the draft-mark box is
    // shown.
    bool next = s == 2 || s == 3;
    printB_->setVisible(!next);
    draftBox_->setVisible(next);
    activityForm_->setVisible(activityOffered_ && (s == 0 || s == 2));
    // The major-account choice is shown only when zero-yen accounts are not printed (id 1).
    majorBox_->setVisible(zero_->checkedId() == 1);
}

budget::BudgetStatementOptions BudgetStatementDialog::options() const {
    budget::BudgetStatementOptions o;
    o.zeroAccounts = zero_->checkedId();
    o.majorAccounts = major_->checkedId();
    o.smallAccounts = small_->checkedId();
    o.zeroDisplay = zeroDisplay_->checkedId();
    o.pageBreak = pageBreak_;
    o.pageNumbers = pageNumbers_->checkedId();
    o.corporation = corporation_->checkedId();
    o.shading = shading_->checkedId();
    o.fiscalYear = fiscalYear_->checkedId();
    o.notes = notes_->checkedId();
    o.draft = draft_->checkedId();
    o.unitName = unitName_->checkedId();
    o.rowHeight = rowHeight_->text().toStdString();
    o.fontSize = fontSize_->text().toStdString();
    o.leftMargin = leftMargin_->text().toStdString();
    return o;
}

// The report is built in a local and is handed on only if every step succeeds.
void BudgetStatementDialog::print(budget::StatementLayout layout) {
    reports::Report report;
    std::optional<util::Date> end;
    if (useEnd_->isChecked()) {
        // If the end date does not commit, nothing is printed; with the box unticked, end stays
        // empty.
        if (!end_->commit())
            return;
        end = end_->date();
    }
    auto kind = static_cast<budget::StatementKind>(statement_->checkedId());
    bool netAssets = kind == budget::StatementKind::NetAssets || kind == budget::StatementKind::NextNetAssets;
    // The activity form needs layout A, a net-assets statement, the offer and the ticked box. For
    // example, next-year net assets with layout A and the box ticked calls activityBudgetStatement
    // with the next-year flag set.
    bool activity = layout == budget::StatementLayout::A && activityOffered_ && netAssets && activityForm_->isChecked();
    // If guarded reports failure, the preview is not shown.
    if (!guarded(ctx_.messages, this, [&] {
            if (activity)
                report = budget::activityBudgetStatement(ctx_.store, ctx_.session, unit_,
                                                         kind == budget::StatementKind::NextNetAssets, options(),
                                                         budget::readStepSwitches(ctx_.store), end);
            else
                report = budget::budgetStatement(ctx_.store, ctx_.session, unit_, kind, layout, options(), end);
        }))
        return;
    if (showReport_)
        showReport_(report);
}

void BudgetStatementDialog::done(int result) {
    // done is where accept, reject and Escape all end up, so options are saved on every close
    // except in view-only sessions.
    if (!ctx_.session.viewOnly)
        guarded(ctx_.messages, this, [&] { budget::saveBudgetStatementOptions(ctx_.store, options()); });
    QDialog::done(result);
}

// ---- 補正予算書 ---------------------------------------------------------------------------------

SupplementaryBudgetDialog::SupplementaryBudgetDialog(AppContext& ctx, int unit, budget::BudgetTable preset,
                                                     ShowReport showReport, QWidget* parent)
    : QDialog(parent), ctx_(ctx), unit_(unit), showReport_(std::move(showReport)) {
    setWindowTitle(QStringLiteral("補正予算書"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The step ids 0 to 3 become supplementary steps 1 to 4 when run adds one.
    step_ = radioGroup(this, grid, 0, 0, QStringLiteral("選　　択"),
                       {QStringLiteral("１次補正予算書"), QStringLiteral("２次補正予算書"),
                        QStringLiteral("３次補正予算書"), QStringLiteral("４次補正予算書")},
                       nullptr, true);
    // Id 0 is the net-assets table and id 1 the funds table; the preset maps NetAssets to 0 and
    // every other table to 1.
    table_ = radioGroup(this, grid, 1, 0, QString(),
                        {QStringLiteral("収支補正予算書(損益)"), QStringLiteral("収支補正予算書")}, nullptr, true);
    activityForm_ = new QCheckBox(QStringLiteral("活動計算書の様式（令和6年基準）"), this);
    grid->addWidget(activityForm_, 2, 0, Qt::AlignTop);
    auto* right = new QGridLayout;
    zero_ = radioGroup(this, right, 0, 0, QStringLiteral("０円科目の印刷"), kDoesShort);
    major_ = radioGroup(this, right, 0, 1, QStringLiteral("大科目の印刷"), kDoesShort, &majorBox_);
    small_ = radioGroup(this, right, 1, 0, QStringLiteral("小科目の印刷"), kSmall);
    zeroDisplay_ = radioGroup(this, right, 1, 1, QStringLiteral("0の表示"),
                              {QStringLiteral("０にする"), QStringLiteral("空白にする")});
    shading_ = radioGroup(this, right, 2, 0, QStringLiteral("大科目の網掛け"), kDoesShort);
    printDate_ = radioGroup(this, right, 2, 1, QStringLiteral("印刷年月日の印刷"), kDoes);
    notes_ =
        radioGroup(this, right, 3, 0, QStringLiteral("注記欄の印刷"), {QStringLiteral("あり"), QStringLiteral("なし")});
    period_ = radioGroup(this, right, 3, 1, QStringLiteral("期間年月日の印刷"), kDoes);
    unitName_ = radioGroup(this, right, 4, 0, QStringLiteral("部門名表示"), kDoes);
    pageNumbers_ = radioGroup(this, right, 4, 1, QStringLiteral("ページ数の印刷"), kDoes);
    grid->addLayout(right, 0, 1, 2, 1);
    layout->addLayout(grid);

    auto* sizes = new QGridLayout;
    rowHeight_ = sizeField(this, sizes, 0, QStringLiteral("行間隔\n(標準　5mm)"));
    fontSize_ = sizeField(this, sizes, 1, QStringLiteral("フォントサイズ\n(標準　9)"));
    leftMargin_ = sizeField(this, sizes, 2, QStringLiteral("左余白 \n　　 mm"));
    layout->addLayout(sizes);

    auto* dates = new QGridLayout;
    useEnd_ = new QCheckBox(QStringLiteral("下記の年月日を至期日に指定する"), this);
    end_ = new DateField(ctx_, this);
    end_->setObjectName(QStringLiteral("end"));
    printDay_ = new DateField(ctx_, this);
    printDay_->setObjectName(QStringLiteral("printDay"));
    end_->setDate(ctx_.session.fiscalStart.fiscalYearEnd());
    // The day the statement is dated: the day it is printed, whichever year that is.
    printDay_->setDate(ctx_.today());
    dates->addWidget(useEnd_, 0, 0);
    dates->addWidget(end_, 0, 1);
    dates->addWidget(new QLabel(QStringLiteral("印刷年月日"), this), 1, 0);
    dates->addWidget(printDay_, 1, 1);
    dates->setColumnStretch(2, 1);
    layout->addLayout(dates);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* run = makeButton(QStringLiteral("実　　行"), QStringLiteral("run"), this);
    auto* cancel = makeButton(QStringLiteral("キャンセル"), QStringLiteral("cancel"), this);
    buttons->addWidget(run);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    budget::SupplementaryOptions o;
    // As in the statement dialog, the options and the activity offer are loaded together before
    // the buttons are checked.
    guarded(ctx_.messages, this, [&] {
        o = budget::loadSupplementaryOptions(ctx_.store);
        activityOffered_ = budget::activityFormOffered(ctx_.store);
    });
    activityForm_->setChecked(activityOffered_);
    // The step is not stored and always starts at the first supplementary budget.
    check(step_, 0);
    check(table_, preset == budget::BudgetTable::NetAssets ? 0 : 1);
    check(zero_, o.zeroAccounts);
    check(major_, o.majorAccounts);
    check(small_, o.smallAccounts);
    check(zeroDisplay_, o.zeroDisplay);
    check(shading_, o.shading);
    check(printDate_, o.printDate);
    check(notes_, o.notes);
    check(period_, o.period);
    check(unitName_, o.unitName);
    // Page numbers always start at id 1, and options() saves them only as whether id 0 is checked,
    // so a stored setting does not restore this choice.
    check(pageNumbers_, 1);
    rowHeight_->setText(QString::fromStdString(o.rowHeight));
    fontSize_->setText(QString::fromStdString(o.fontSize));
    leftMargin_->setText(QString::fromStdString(o.leftMargin));

    // The same rule as in the statement dialog: the major box shows only when zero accounts are
    // skipped, and the activity checkbox only for the net-assets table when it is offered.
    auto visibility = [this] {
        majorBox_->setVisible(zero_->checkedId() == 1);
        activityForm_->setVisible(activityOffered_ && table_->checkedId() == 0);
    };
    connect(zero_, &QButtonGroup::idClicked, this, visibility);
    connect(table_, &QButtonGroup::idClicked, this, visibility);
    connect(run, &QPushButton::clicked, this, &SupplementaryBudgetDialog::run);
    // Cancel rejects, but done still saves the options.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    visibility();
}

budget::SupplementaryOptions SupplementaryBudgetDialog::options() const {
    budget::SupplementaryOptions o;
    o.zeroAccounts = zero_->checkedId();
    o.majorAccounts = major_->checkedId();
    o.smallAccounts = small_->checkedId();
    o.zeroDisplay = zeroDisplay_->checkedId();
    o.shading = shading_->checkedId();
    o.printDate = printDate_->checkedId();
    o.notes = notes_->checkedId();
    o.period = period_->checkedId();
    o.unitName = unitName_->checkedId();
    // Stored as a flag: true only when the first choice (print) is checked.
    o.pageNumbers = pageNumbers_->checkedId() == 0;
    o.rowHeight = rowHeight_->text().toStdString();
    o.fontSize = fontSize_->text().toStdString();
    o.leftMargin = leftMargin_->text().toStdString();
    return o;
}

void SupplementaryBudgetDialog::run() {
    reports::Report report;
    std::optional<util::Date> end;
    if (useEnd_->isChecked()) {
        if (!end_->commit())
            return;
        end = end_->date();
    }
    // The print date is always committed, whether or not the end date is used; a failed commit
    // stops the run.
    if (!printDay_->commit())
        return;
    auto table = table_->checkedId() == 0 ? budget::BudgetTable::NetAssets : budget::BudgetTable::Funds;
    // Unlike the statement dialog, there is no layout choice here: the activity form depends only
    // on the table, the offer and the checkbox.
    bool activity = table == budget::BudgetTable::NetAssets && activityOffered_ && activityForm_->isChecked();
    if (!guarded(ctx_.messages, this, [&] {
            if (activity)
                report = budget::activitySupplementaryBudget(ctx_.store, ctx_.session, unit_, step_->checkedId() + 1,
                                                             options(), end, printDay_->date());
            else
                report =
                    budget::supplementaryBudgetStatement(ctx_.store, ctx_.session, unit_, table, step_->checkedId() + 1,
                                                         options(), end, printDay_->date());
        }))
        return;
    if (showReport_)
        showReport_(report);
}

// Saves on every close route, as in the statement dialog, and skips the save in view-only
// sessions.
void SupplementaryBudgetDialog::done(int result) {
    if (!ctx_.session.viewOnly)
        guarded(ctx_.messages, this, [&] { budget::saveSupplementaryOptions(ctx_.store, options()); });
    QDialog::done(result);
}

} // namespace koeki::app
