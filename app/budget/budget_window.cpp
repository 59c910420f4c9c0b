/*
 * Builds the budget-setting screen: a unit list, a side filter, four step switches and a row of
 * buttons above four tabs, each tab an EntryGrid over its own BudgetModel. Figures typed into a
 * grid stay in the model as dirty rows until a row change or Enter posts them through
 * saveEnteredRow. settleUnsaved deals with any still-dirty tab before every action that rereads or
 * leaves, and a false result keeps the user where they were. After a post or a switch, recalculate
 * brings the totals in the store up to date and reload rereads all four tabs. busy_ is raised
 * while the code itself moves the cursor, tab or filter, so the signal handlers do not post or
 * recalculate a second time.
 */
#include "budget/budget_window.h"

#include "budget/budget_model.h"
#include "budget/budget_print_dialogs.h"
#include "core/unit_choice.h"
#include "widgets/modal_window.h"
#include "widgets/busy_cursor.h"
#include "widgets/buttons.h"
#include "widgets/entry_grid.h"
#include "widgets/grid_export.h"
#include "widgets/guarded.h"
#include "widgets/report_view.h"
#include "widgets/screen_title.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace koeki::app {

using budget::BudgetTab;

namespace {

// Captions are in BudgetTab order, because the tab loop casts the index t straight to a BudgetTab,
// and printStatement casts the same index to a StatementKind.
const char* kTabCaptions[] = {"正味財産増減予算", "収支予算", "次年度正味財産増減予算", "次年度収支予算"};

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The extra choice of the total for the budget: how the internal-transaction accounts count.
std::optional<budget::InternalAccounts> askInternal(QWidget* parent) {
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("合計処理"));
    auto* layout = new QVBoxLayout(&d);
    auto* box = new QGroupBox(QString::fromUtf8(budget::kInternalChoiceCaption), &d);
    auto* bl = new QVBoxLayout(box);
    auto* include = new QRadioButton(QString::fromUtf8(budget::kInternalInclude), box);
    auto* exclude = new QRadioButton(QString::fromUtf8(budget::kInternalExclude), box);
    include->setChecked(true);
    bl->addWidget(include);
    bl->addWidget(exclude);
    layout->addWidget(new QLabel(QStringLiteral("合計には、合計に含める会計の予算を合算します。"), &d));
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(buttons);
    // Include is checked at the start, so OK without a change keeps the internal accounts
    // included; Cancel or closing gives nullopt, and recalculate then writes nothing.
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return exclude->isChecked() ? budget::InternalAccounts::Exclude : budget::InternalAccounts::Include;
}

} // namespace

BudgetWindow::BudgetWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("予算設定")));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // This is the default asker; an empty chooseInternal makes recalculate(true) on unit 0 use
    // Include without asking.
    chooseInternal = askInternal;
    auto* layout = new QVBoxLayout(this);

    // Top panel: unit, filter, switches and buttons.
    auto* top = new QHBoxLayout;
    units_ = new QComboBox(this);
    units_->setObjectName(QStringLiteral("units"));
    units_->setMinimumWidth(180);
    // Only units that have a name are listed. Each item carries its unit index as data, and
    // findData later uses that index to map a unit back to its row in the list.
    for (int u = 0; u < core::kUnitCount; ++u)
        if (!ctx_.session.unitNames[u].empty())
            units_->addItem(qs(ctx_.session.unitNames[u]), u);
    top->addWidget(units_);
    totalLabel_ = new QLabel(this);
    totalLabel_->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    top->addWidget(totalLabel_);

    auto* sideBox = new QGroupBox(this);
    auto* sideLayout = new QHBoxLayout(sideBox);
    all_ = new QRadioButton(QStringLiteral("全科目"), sideBox);
    credit_ = new QRadioButton(QStringLiteral("収　入"), sideBox);
    debit_ = new QRadioButton(QStringLiteral("支　出"), sideBox);
    all_->setChecked(true);
    for (auto* b : {all_, credit_, debit_})
        sideLayout->addWidget(b);
    top->addWidget(sideBox);

    auto* stepBox = new QGroupBox(this);
    auto* stepLayout = new QGridLayout(stepBox);
    const char* stepCaptions[] = {"補正額１", "補正額２", "補正額３", "補正額４"};
    // The switches are read from the store, and every toggle writes them back at once (see the
    // handler further down), so the checks are still set when the screen is opened again.
    auto sw = budget::openStepSwitches(ctx_.store);
    for (int i = 0; i < 4; ++i) {
        steps_[i] = new QCheckBox(QString::fromUtf8(stepCaptions[i]), stepBox);
        steps_[i]->setObjectName(QStringLiteral("step%1").arg(i + 1));
        steps_[i]->setChecked(sw.on[i]);
        stepLayout->addWidget(steps_[i], 0, i);
    }
    stepLayout->addWidget(new QLabel(QStringLiteral("チェックをはずすと合計されません。"), stepBox), 1, 0, 1, 4);
    top->addWidget(stepBox);
    top->addStretch();
    layout->addLayout(top);

    auto* buttons = new QHBoxLayout;
    auto* recalc = makeButton(QStringLiteral("再計算"), QStringLiteral("recalculate"), this, 100);
    copyFunds_ = makeButton(QStringLiteral("予算複写"), QStringLiteral("copyToFunds"), this, 100);
    fundNotes_ = new QCheckBox(QStringLiteral("注記も含む"), this);
    copyNext_ = makeButton(QStringLiteral("次年度予算複写"), QStringLiteral("copyToNextYear"), this, 130);
    nextNotes_ = new QCheckBox(QStringLiteral("注記も含む"), this);
    printStatement_ = makeButton(QStringLiteral("予算書印刷"), QStringLiteral("printStatement"), this, 110);
    printSupplementary_ = makeButton(QStringLiteral("補正予算書印刷"), QStringLiteral("printSupplementary"), this, 130);
    auto* excel = makeButton(QStringLiteral("エクセル出力"), QStringLiteral("excel"), this, 110);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this, 90);
    buttons->addWidget(recalc);
    buttons->addWidget(copyFunds_);
    buttons->addWidget(fundNotes_);
    buttons->addWidget(copyNext_);
    buttons->addWidget(nextNotes_);
    buttons->addWidget(printStatement_);
    buttons->addWidget(printSupplementary_);
    buttons->addWidget(excel);
    buttons->addStretch();
    status_ = new QLabel(this);
    buttons->addWidget(status_);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    tabs_ = new QTabWidget(this);
    for (int t = 0; t < 4; ++t) {
        auto tab = static_cast<BudgetTab>(t);
        models_[t] = new BudgetModel(tab, this);
        // Bad input in a cell is shown as a warning through the application's messages.
        models_[t]->onBadInput = [this](const QString& text) { ctx_.messages.warning(this, text); };
        grids_[t] = new EntryGrid(this);
        grids_[t]->setObjectName(QStringLiteral("grid%1").arg(t));
        grids_[t]->setModel(models_[t]);
        grids_[t]->setSkippedColumns(models_[t]->readOnlyColumns());
        // onEnter always sets *handled to true, so the grid is told that Enter was dealt with
        // here.
        connect(grids_[t], &EntryGrid::enterPressed, this,
                [this, tab](const QModelIndex& index, bool* handled) { onEnter(tab, index, handled); });
        // Leaving a row posts it, as a table-bound grid does.
        connect(grids_[t]->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, tab](const QModelIndex&, const QModelIndex& previous) {
                    // busy_ is true while reload replaces the rows, so the reset of the model does
                    // not post rows from the old data.
                    if (!busy_ && previous.isValid() && model(tab)->isDirty(previous.row()))
                        postRow(tab, previous.row());
                });
        tabs_->addTab(grids_[t], QString::fromUtf8(kTabCaptions[t]));
    }
    layout->addWidget(tabs_, 1);

    // The unit of the session, or unit 1 when none is chosen.
    int start = ctx_.session.currentUnit >= 0 ? ctx_.session.currentUnit : 1;
    // If the start unit is not in the list, findData gives -1 and the first listed unit is used;
    // unit_ then takes that item's data.
    int at = units_->findData(start);
    units_->setCurrentIndex(at >= 0 ? at : 0);
    unit_ = units_->currentData().toInt();

    // A unit chosen in the list (also by an arrow key on the closed list) is shown at once, and typing
    // goes on in the grid of that unit.
    connect(units_, &QComboBox::activated, this, [this](int i) {
        chooseUnit(units_->itemData(i).toInt());
        // chooseUnit may refuse and put the previous item back, but the focus moves to the grid in
        // either case.
        grids_[tabs_->currentIndex()]->setFocus();
    });
    for (auto* b : {all_, credit_, debit_})
        connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
            // Only the button that turns on reacts, since each toggle also turns another button
            // off. busy_ keeps the restore below from running this handler again.
            if (!on || busy_)
                return;
            if (!settleUnsaved()) {
                busy_ = true;
                (lastSide_ ? lastSide_ : all_)->setChecked(true);
                busy_ = false;
                return;
            }
            lastSide_ = b;
            recalculate();
        });
    for (auto* c : steps_)
        connect(c, &QCheckBox::toggled, this,
                [this] { guarded(ctx_.messages, this, [&] { budget::saveStepSwitches(ctx_.store, switches()); }); });
    // Cancel on the unsaved-figures question keeps the user where the figures were typed.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (busy_)
            return;
        if (!settleUnsaved()) {
            busy_ = true;
            // Going back with busy_ raised keeps this handler from asking again or recalculating.
            tabs_->setCurrentIndex(lastTab_);
            busy_ = false;
            return;
        }
        lastTab_ = index;
        recalculate();
    });
    connect(recalc, &QPushButton::clicked, this, [this] {
        if (settleUnsaved())
            recalculate(true);
    });
    connect(copyFunds_, &QPushButton::clicked, this, &BudgetWindow::copyToFunds);
    connect(copyNext_, &QPushButton::clicked, this, &BudgetWindow::copyToNextYear);
    connect(excel, &QPushButton::clicked, this, &BudgetWindow::exportCurrent);
    connect(printStatement_, &QPushButton::clicked, this, &BudgetWindow::printStatement);
    connect(printSupplementary_, &QPushButton::clicked, this, &BudgetWindow::printSupplementary);
    // accept reaches done(), which runs the unsaved check and can keep the window open.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // On the first load chooseUnit commits the unit to the session and fills the grids through
    // recalculate and reload; shownUnit_ is still -1, so no status text is set.
    chooseUnit(unit_);
    // Typed figures go into the cell the grid shows as current, not into the unit list.
    grids_[tabs_->currentIndex()]->setFocus();
}

BudgetTab BudgetWindow::currentTab() const {
    // currentIndex is -1 when the tab widget has no current tab; max turns that into the first
    // tab.
    return static_cast<BudgetTab>(std::max(0, tabs_->currentIndex()));
}

budget::StepSwitches BudgetWindow::switches() const {
    budget::StepSwitches sw;
    for (int i = 0; i < 4; ++i)
        sw.on[i] = steps_[i]->isChecked();
    return sw;
}

std::optional<std::string> BudgetWindow::lockReason() const {
    // When a reason is given, the current unit and tab take no input: reload hands this to the
    // models as locked, and updateButtons disables both copy buttons.
    return budget::inputRefusal(ctx_.session, unit_, currentTab());
}

void BudgetWindow::chooseUnit(int unit) {
    if (!settleUnsaved()) {
        // The activated signal has already moved the list, so the list is set back to the unit
        // that is still shown.
        units_->setCurrentIndex(units_->findData(unit_));
        return;
    }
    // A unit this login may not use is refused; a subtotal column is shown read-only.
    if (auto refusal = core::unitAccessRefusal(ctx_.store, ctx_.session, unit);
        refusal && *refusal != core::kMsgSubtotalUnit) {
        ctx_.messages.warning(this, qs(*refusal));
        units_->setCurrentIndex(units_->findData(unit_));
        return;
    }
    // The unit being left keeps its totals up to date.
    if (unit != unit_ && !lockReason())
        guarded(ctx_.messages, this, [&] {
            budget::recalculate(ctx_.store, unit_, budget::tableOf(currentTab()), switches(), std::nullopt);
        });
    unit_ = unit;
    units_->setCurrentIndex(units_->findData(unit));
    guarded(ctx_.messages, this, [&] {
        core::commitUnitChoice(ctx_.store, ctx_.session, unit);
        // The statement has no WHERE clause, so every row of the head table gets the session's
        // current unit name.
        ctx_.store.exec(R"(UPDATE "WWW"."head" SET "施設名"=?)", {ctx_.session.currentUnitName});
    });
    totalLabel_->setText(unit == 0 ? QString::fromUtf8(budget::kMsgTotalNoInput) : QString());
    // The unit whose budget the grid holds is in the title and, after a change, said in the status.
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("予算設定")));
    // After the first load, a switch to a different unit puts that unit's name into the status
    // text.
    if (shownUnit_ >= 0 && shownUnit_ != unit)
        status_->setText(QStringLiteral("「%1」の予算を表示しています。").arg(qs(ctx_.session.currentUnitName)));
    shownUnit_ = unit;
    if (unit > 0 && ctx_.session.unitSubtotalKinds[unit] >= 2)
        ctx_.messages.warning(this, QString::fromUtf8(budget::kMsgSubtotalNoInput));
    recalculate();
}

void BudgetWindow::recalculate(bool combine) {
    auto tab = currentTab();
    std::optional<budget::InternalAccounts> internal;
    // Only a combine on unit 0 asks about the internal accounts; every other call passes nullopt.
    // If the user cancels, the grids are still reread but nothing is written.
    if (unit_ == 0 && combine) {
        internal = chooseInternal ? chooseInternal(this) : std::optional(budget::InternalAccounts::Include);
        if (!internal) {
            reload();
            return;
        }
    }
    BusyCursor busy;
    guarded(ctx_.messages, this,
            [&] { budget::recalculate(ctx_.store, unit_, budget::tableOf(tab), switches(), internal); });
    reload();
}

void BudgetWindow::reload(int keepRow, int keepColumn) {
    busy_ = true;
    auto side = credit_->isChecked()  ? BudgetModel::Side::Credit
                : debit_->isChecked() ? BudgetModel::Side::Debit
                                      : BudgetModel::Side::All;
    bool locked = lockReason().has_value();
    for (int t = 0; t < 4; ++t) {
        auto tab = static_cast<BudgetTab>(t);
        std::vector<budget::BudgetRow> rows;
        guarded(ctx_.messages, this, [&] { rows = budget::loadBudgetRows(ctx_.store, budget::tableOf(tab), unit_); });
        models_[t]->setSwitches(switches());
        models_[t]->setRows(std::move(rows), locked);
        models_[t]->setSide(side);
        // Columns are sized only on the first load. The first column gets at least 70, the second
        // at least 260 and every other column at least 110, and the last column stretches.
        if (sized_)
            continue;
        auto* g = grids_[t];
        g->resizeColumnsToContents();
        g->setColumnWidth(0, std::max(g->columnWidth(0), 70));
        g->setColumnWidth(1, std::max(g->columnWidth(1), 260));
        for (int c = 2; c < models_[t]->columnCount(); ++c)
            g->setColumnWidth(c, std::max(g->columnWidth(c), 110));
        g->horizontalHeader()->setSectionResizeMode(models_[t]->columnCount() - 1, QHeaderView::Stretch);
    }
    sized_ = true;
    // The cursor waits in the first figure column of the first row that takes figures.
    auto* m = models_[tabs_->currentIndex()];
    // A row kept from onEnter wins when it is in range. If it is out of range, the cursor goes to
    // the first enterable row instead.
    if (keepRow >= 0 && keepRow < m->rowCount()) {
        grids_[tabs_->currentIndex()]->setCurrentIndex(m->index(keepRow, keepColumn));
        busy_ = false;
        updateButtons();
        return;
    }
    // If no row takes figures, the cursor stays wherever the model reset left it.
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->isRowEnterable(r)) {
            grids_[tabs_->currentIndex()]->setCurrentIndex(m->index(r, m->firstAmountColumn()));
            break;
        }
    busy_ = false;
    updateButtons();
}

void BudgetWindow::updateButtons() {
    auto tab = currentTab();
    bool locked = lockReason().has_value();
    // Copying to the funds is offered on both funds tabs, and copying to next year only on the
    // next-year net-assets tab.
    bool funds = tab == BudgetTab::Funds || tab == BudgetTab::NextFunds;
    copyFunds_->setVisible(funds);
    fundNotes_->setVisible(funds);
    copyNext_->setVisible(tab == BudgetTab::NextNetAssets);
    nextNotes_->setVisible(tab == BudgetTab::NextNetAssets);
    copyFunds_->setEnabled(!locked);
    copyNext_->setEnabled(!locked);
    // The supplementary budget is offered only on the current-year tabs.
    bool current = tab == BudgetTab::NetAssets || tab == BudgetTab::Funds;
    printSupplementary_->setVisible(current);
}

bool BudgetWindow::postRow(BudgetTab tab, int row) {
    auto* m = model(tab);
    // A row outside the model counts as posted, so the callers go on.
    if (row < 0 || row >= m->rowCount())
        return true;
    auto posted = m->takeForPosting(row);
    // The result is guarded's: false when the save fails, and callers such as settleUnsaved and
    // onEnter then stop.
    return guarded(ctx_.messages, this,
                   [&] { budget::saveEnteredRow(ctx_.store, budget::tableOf(tab), unit_, posted); });
}

bool BudgetWindow::settleUnsaved() {
    for (int t = 0; t < 4; ++t) {
        auto* m = models_[t];
        if (!m->anyDirty())
            continue;
        // The question is asked once per dirty tab. Yes posts that tab's dirty rows in order and
        // stops at the first failure, No rereads every tab, and Cancel returns false.
        auto answer =
            ctx_.messages.question(this, QStringLiteral("入力されたデータはまだ保存されていませんので、保存します。"),
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Yes) {
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->isDirty(r) && !postRow(static_cast<BudgetTab>(t), r))
                    return false;
        } else {
            reload(); // the typed figures are dropped
        }
    }
    return true;
}

void BudgetWindow::onEnter(BudgetTab tab, const QModelIndex& index, bool* handled) {
    *handled = true;
    if (!index.isValid())
        return;
    // Enter posts the row with its own figures, brings the totals up to date and moves down to
    // the next row that takes figures.
    auto* m = model(tab);
    // next stays on the current row when no editable cell lies below in the same column, so Enter
    // on the last enterable row posts the row but does not move the cursor.
    int next = index.row();
    for (int r = index.row() + 1; r < m->rowCount(); ++r)
        if (m->flags(m->index(r, index.column())) & Qt::ItemIsEditable) {
            next = r;
            break;
        }
    // A clean row only moves the cursor; nothing is saved or recalculated.
    if (m->isDirty(index.row())) {
        if (!postRow(tab, index.row()))
            return;
        guarded(ctx_.messages, this,
                [&] { budget::recalculate(ctx_.store, unit_, budget::tableOf(tab), switches(), std::nullopt); });
        // reload replaces the rows, so the cursor is placed again by its position (next, column).
        reload(next, index.column());
        return;
    }
    grid(tab)->setCurrentIndex(m->index(next, index.column()));
}

void BudgetWindow::copyToFunds() {
    if (!settleUnsaved())
        return;
    if (ctx_.messages.question(this, QString::fromUtf8(budget::kAskCopyToFunds), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    BusyCursor busy;
    budget::CopyResult result;
    if (guarded(ctx_.messages, this, [&] {
            // The flag picks the next-year funds when the NextFunds tab is current, and the notes
            // check beside the button decides whether the notes are copied too.
            result = budget::copyNetAssetsToFunds(ctx_.store, unit_, currentTab() == BudgetTab::NextFunds,
                                                  fundNotes_->isChecked(), switches());
        }))
        status_->setText(QStringLiteral("%1 科目に複写しました。").arg(result.rows));
    reload();
}

void BudgetWindow::copyToNextYear() {
    if (!settleUnsaved())
        return;
    if (ctx_.messages.question(this, QString::fromUtf8(budget::kAskCopyToNextYear),
                               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    BusyCursor busy;
    budget::CopyResult result;
    if (guarded(ctx_.messages, this,
                [&] { result = budget::copyToNextYear(ctx_.store, unit_, nextNotes_->isChecked(), switches()); }))
        status_->setText(QStringLiteral("%1 科目に複写しました。").arg(result.rows));
    reload();
}

void BudgetWindow::exportCurrent() {
    if (!settleUnsaved())
        return;
    // The totals are recalculated and the grids reread first, so the export carries the same
    // totals as the store.
    recalculate();
    exportGrid(this, *grids_[tabs_->currentIndex()], tabs_->tabText(tabs_->currentIndex()), ctx_.messages);
}

void BudgetWindow::printStatement() {
    if (!settleUnsaved())
        return;
    recalculate();
    // The tab index is cast to StatementKind, so the preset kind follows the order of
    // kTabCaptions.
    BudgetStatementDialog dialog(ctx_, unit_, static_cast<budget::StatementKind>(tabs_->currentIndex()), showReport,
                                 this);
    dialog.exec();
}

void BudgetWindow::printSupplementary() {
    if (!settleUnsaved())
        return;
    recalculate();
    SupplementaryBudgetDialog dialog(ctx_, unit_, budget::tableOf(currentTab()), showReport, this);
    dialog.exec();
}

void BudgetWindow::done(int result) {
    // If the user cancels the unsaved question, QDialog::done is not reached and the window stays
    // open.
    if (!settleUnsaved())
        return;
    guarded(ctx_.messages, this, [&] {
        // Before the window closes, the switches are saved and the totals of the current tab are
        // recalculated.
        budget::saveStepSwitches(ctx_.store, switches());
        budget::recalculate(ctx_.store, unit_, budget::tableOf(currentTab()), switches(), std::nullopt);
    });
    QDialog::done(result);
}

void openBudgetScreen(AppContext& ctx, QWidget* parent) {
    guarded(ctx.messages, parent, [&] {
        BudgetWindow window(ctx, parent);
        // The preview opens modally over parent, not over the budget window. ctx is captured by
        // reference and stays valid because the window only lives inside this call.
        window.showReport = [&ctx, parent](const reports::Report& report) {
            ReportView view(report, ctx.messages, parent);
            view.exec();
        };
        // execMaximised returns only after the window closes, so window is destroyed before
        // guarded returns.
        execMaximised(window);
    });
}

} // namespace koeki::app
