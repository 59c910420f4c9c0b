/*
 * Edits one cash account's receipts and payments for a unit and a date range as a grid of rows,
 * one per voucher line, in a modal dialog. rows_ holds the rows in model order, and dirty_ holds
 * one flag per row. cellEdited and the Enter handlers write typed values into rows_ and set the
 * flag. saveAll stores every flagged row in one call and puts the stored versions back. Every
 * change of unit, account, sub-account or date saves first and then reloads, or puts the header
 * widgets back if it cannot. The filling_ flag stops the handlers from reacting while the code
 * itself sets widgets or items.
 */
#include "vouchers/cash_book_window.h"

#include "core/unit_choice.h"
#include "core/working_copy.h"
#include "masters/picker_account.h"
#include "masters/picker_sub_account.h"
#include "util/errors.h"
#include "util/money.h"
#include "vouchers/dictionary_dialog.h"
#include "vouchers/entry.h"
#include "vouchers/voucher_entry_window.h"
#include "vouchers/voucher_search.h"
#include "widgets/busy_cursor.h"
#include "widgets/date_field.h"
#include "widgets/entry_grid.h"
#include "widgets/grid_export.h"
#include "widgets/guarded.h"
#include "widgets/modal_window.h"
#include "widgets/report_view.h"
#include "widgets/screen_title.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace koeki::app {

using util::Money;
using vouchers::CashBookRow;

namespace {

// Two overloads: std::string goes through fromStdString, and char literals are read as UTF-8, so
// the Japanese messages convert correctly.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
QString qs(const char* s) {
    return QString::fromUtf8(s);
}
// An absent amount gives an empty cell rather than a zero, so a row can show only one of receipt
// and payment.
QString amountText(const std::optional<Money>& m) {
    return m ? qs(util::formatAmount(*m)) : QString();
}
// "%10.0n": whole yen with separators.
QString figureText(Money m) {
    // Pads on the left to ten characters without cutting longer text: "12,345" gets four spaces.
    return qs(util::formatAmount(m)).rightJustified(10);
}

} // namespace

CashBookWindow::CashBookWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("Tinput4"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    // The window is modal, so the rest of the application waits while the book is open.
    setModal(true);
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("現金・預金入力")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* header = new QWidget(this);
    buildHeader(header);
    layout->addWidget(header);

    model_ = new QStandardItemModel(0, ColumnCount, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("伝票番号"), QStringLiteral("枝番"), QStringLiteral("日付"),
                                       QStringLiteral("相手科目"), QStringLiteral("科目名"), QStringLiteral("補助"),
                                       QStringLiteral("補助科目"), QStringLiteral("収入金額"), QStringLiteral("支出金額"),
                                       QStringLiteral("摘要名１"), QStringLiteral("摘要名２")});
    grid_ = new EntryGrid(this);
    grid_->setObjectName(QStringLiteral("bookGrid"));
    grid_->setModel(model_);
    // These are the same four columns that showRow makes non-editable.
    grid_->setSkippedColumns({Number, SubNo, CounterName, SubName});
    grid_->verticalHeader()->setDefaultSectionSize(22);
    // One width per header label, in the same order as the column enum.
    const int widths[] = {70, 40, 100, 70, 160, 45, 120, 100, 100, 200, 200};
    for (int c = 0; c < ColumnCount; ++c)
        grid_->setColumnWidth(c, widths[c]);
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_, 1);
    connect(grid_, &EntryGrid::enterPressed, this, &CashBookWindow::enterPressed);
    // Without the filling_ check, every text that showRow sets would come back here as an edit.
    connect(model_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!filling_)
            cellEdited(item->row(), item->column());
    });
    // Clicking a name column moves on to the next column.
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == CounterName || i.column() == SubName)
            focusCell(i.row(), i.column() + 1);
    });
    // A row the book does not write opens in voucher entry (its cells are not editable, so a
    // double click starts no editor there).
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        // The bounds check comes before indexing rows_; only rows marked readOnly are handed on.
        if (i.row() >= 0 && i.row() < static_cast<int>(rows_.size()) && rows_[static_cast<std::size_t>(i.row())].readOnly)
            openRowInEntry(i.row());
    });
    // By default, opens the voucher in a maximised modal voucher entry window and returns when
    // that window closes.
    openVoucher = [this](int number) {
        VoucherEntryWindow entry(ctx_, this);
        entry.openVoucher(number);
        execMaximised(entry);
    };

    scopeNote_ = new QLabel(this);
    scopeNote_->setObjectName(QStringLiteral("scopeNote"));
    scopeNote_->setWordWrap(true);
    layout->addWidget(scopeNote_);

    auto* footer = new QWidget(this);
    auto* f = new QHBoxLayout(footer);
    f->setContentsMargins(0, 0, 0, 0);
    // Each value label gets an object name so that figure() can find it later.
    const std::pair<const char*, const char*> figures[] = {
        {"収入", "receipts"}, {"支出", "payments"}, {"繰越金", "carried"}, {"残高", "balance"}, {"件数", "count"}};
    for (const auto& [caption, name] : figures) {
        f->addWidget(new QLabel(qs(caption), footer));
        auto* value = new QLabel(footer);
        value->setObjectName(QString::fromLatin1(name));
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setMinimumWidth(110);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        f->addWidget(value);
        f->addSpacing(8);
    }
    auto* recalc = new QPushButton(QStringLiteral("再  計  算"), footer);
    recalc->setObjectName(QStringLiteral("recompute"));
    connect(recalc, &QPushButton::clicked, this, [this] {
        // If the save fails, the totals are not recomputed.
        if (saveAll())
            recompute();
    });
    f->addWidget(recalc);
    f->addStretch();
    layout->addWidget(footer);

    accountPicker_ = new AccountPicker(ctx_, this);
    subPicker_ = new SubAccountPicker(ctx_, this);
    dictionary_ = new DictionaryDialog(ctx_, this);
    // A QDialog presses its default button on Enter. Turning autoDefault and default off on every
    // button leaves Enter to the grid.
    for (auto* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    resize(1200, 700);

    // Opening: the last 60 days of the fiscal year up to today, the session's unit, the first cash
    // account (and its first sub-account).
    const util::DateRange period = util::defaultRange(ctx_.session.fiscalStart, ctx_.today(), 60);
    // A negative session unit falls back to unit 1.
    sel_.unit = ctx_.session.currentUnit >= 0 ? ctx_.session.currentUnit : 1;
    sel_.from = period.from;
    sel_.to = period.to;
    // The setters below fire change signals; with filling_ set, selectionChanged returns at once.
    filling_ = true;
    from_->setDate(sel_.from);
    to_->setDate(sel_.to);
    units_->setCurrentIndex(sel_.unit);
    filling_ = false;
    // The session's unit and working copy are switched to the book's unit before any accounts or
    // rows are read for it.
    guarded(ctx_.messages, this, [&] {
        ctx_.session.currentUnit = sel_.unit;
        ctx_.session.currentUnitText = std::to_string(sel_.unit);
        core::loadWorkingCopy(ctx_.store, ctx_.session);
        fillAccounts();
        reload();
    });
}

CashBookWindow::~CashBookWindow() = default;

void CashBookWindow::buildHeader(QWidget* header) {
    auto* g = new QGridLayout(header);
    g->setContentsMargins(0, 0, 0, 0);
    units_ = new QComboBox(header);
    units_->setObjectName(QStringLiteral("units"));
    units_->setMaxVisibleItems(21);
    for (const auto& name : vouchers::entryUnitNames(ctx_.session))
        units_->addItem(qs(name));
    // The unit can only be changed when unitPermissionSwitch is 0.
    units_->setEnabled(ctx_.session.unitPermissionSwitch == 0);
    accounts_ = new QComboBox(header);
    accounts_->setObjectName(QStringLiteral("accounts"));
    accounts_->setMinimumWidth(200);
    subs_ = new QComboBox(header);
    subs_->setObjectName(QStringLiteral("subAccounts"));
    subs_->setMinimumWidth(200);
    from_ = new DateField(ctx_, header);
    to_ = new DateField(ctx_, header);
    from_->setObjectName(QStringLiteral("from"));
    to_->setObjectName(QStringLiteral("to"));
    // Enter goes from the first date to the second, and from there into the book.
    from_->onEnter = [this] { to_->setFocus(Qt::TabFocusReason); };
    to_->onEnter = [this] {
        // Moves to the Date cell of the last row, so typing goes on at the end of the book.
        grid_->setFocus(Qt::TabFocusReason);
        if (!rows_.empty())
            grid_->setCurrentIndex(model_->index(static_cast<int>(rows_.size()) - 1, Date));
    };
    g->addWidget(new QLabel(QStringLiteral("会計部門"), header), 0, 0);
    g->addWidget(units_, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("現預金科目"), header), 0, 2);
    g->addWidget(accounts_, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("補助科目"), header), 0, 4);
    g->addWidget(subs_, 0, 5);
    auto* period = new QHBoxLayout;
    period->addWidget(from_);
    period->addWidget(new QLabel(QStringLiteral("～"), header));
    period->addWidget(to_);
    g->addWidget(new QLabel(QStringLiteral("期　間"), header), 1, 0);
    g->addLayout(period, 1, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    // Creates, names and connects a button and adds it to the row; the tooltip is optional.
    auto add = [&](const char* caption, const char* name, auto slot, const char* tip = nullptr) {
        auto* b = new QPushButton(qs(caption), header);
        b->setObjectName(QString::fromLatin1(name));
        if (tip)
            b->setToolTip(qs(tip));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    add("新規伝票", "newVoucher", [this] { newVoucher(); });
    add("削　除", "delete", [this] { deleteRow(); });
    add("枝番追加", "addLine", [this] { addLine(); });
    auto* transfer = add("振替仕訳画面へ", "transfer", [this] {
        // Stops if saving fails or if no transfer-entry callback is set.
        if (!saveAll() || !openTransferEntry)
            return;
        const int r = grid_->currentIndex().row();
        const bool onRow = r >= 0 && r < static_cast<int>(rows_.size());
        openTransferEntry();
        // Goes back to the row that was current, or passes 0, 0 when none was.
        returnFromEntry(onRow ? rows_[static_cast<std::size_t>(r)].number : 0,
                        onRow ? rows_[static_cast<std::size_t>(r)].subNo : 0);
    });
    transfer->setEnabled(true);
    // The tooltip notes that everything is written on closing anyway.
    add("データ書込", "write", [this] { saveAll(); },
        "終了時点で一括書込みが実行されますので、\r\n必ずしも実行する必要はありませんが、\r\n"
        "多数の仕訳を入力する場合は、時々実行すると安心できます。");
    add("印　　刷", "print", [this] { print(); });
    add("エクセル出力", "excel", [this] { exportGrid(this, *grid_, QStringLiteral("現預金入力"), ctx_.messages); });
    add("閉じる", "close", [this] { done(QDialog::Accepted); });
    g->addLayout(buttons, 1, 3, 1, 3);

    connect(units_, &QComboBox::currentIndexChanged, this, [this] { selectionChanged(); });
    // The sub-account list is refilled with filling_ set, so clearing and filling it start no
    // second selection change; a single selectionChanged follows.
    connect(accounts_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_)
            return;
        filling_ = true;
        fillSubAccounts();
        filling_ = false;
        selectionChanged();
    });
    connect(subs_, &QComboBox::currentIndexChanged, this, [this] { selectionChanged(); });
    connect(from_, &DateField::dateChanged, this, [this] { selectionChanged(); });
    connect(to_, &DateField::dateChanged, this, [this] { selectionChanged(); });
}

QLabel* CashBookWindow::figure(const char* name) const {
    // Returns null when no label has that name.
    return findChild<QLabel*>(QString::fromLatin1(name));
}

QPushButton* CashBookWindow::button(const char* objectName) const {
    return findChild<QPushButton*>(QString::fromLatin1(objectName));
}

void CashBookWindow::fillAccounts() {
    filling_ = true;
    accounts_->clear();
    for (const auto& a : vouchers::cashAccounts(ctx_.store))
        accounts_->addItem(qs(a.name) + QStringLiteral("  ") + qs(a.code), qs(a.code));
    // With no cash accounts the index is -1, so the data below reads as an empty code and reload
    // shows no rows.
    accounts_->setCurrentIndex(accounts_->count() > 0 ? 0 : -1);
    fillSubAccounts();
    sel_.account = accounts_->currentData().toString().toStdString();
    sel_.subAccount = subs_->currentData().toString().toStdString();
    filling_ = false;
}

// Does not set filling_ itself; each caller sets it around this call.
void CashBookWindow::fillSubAccounts() {
    subs_->clear();
    const std::string account = accounts_->currentData().toString().toStdString();
    for (const auto& [code, name] : vouchers::subAccountsOf(ctx_.store, account))
        subs_->addItem(qs(name) + QStringLiteral("  ") + qs(code), qs(code));
    // The box is disabled when the account has no sub-accounts, and its data then reads as an
    // empty code.
    subs_->setEnabled(subs_->count() > 0);
}

bool CashBookWindow::selectionChanged() {
    if (filling_)
        return true;
    // The candidate selection comes from the widgets; sel_ still holds the one the rows belong to.
    vouchers::CashBookSelection next{units_->currentIndex(), accounts_->currentData().toString().toStdString(),
                                     subs_->currentData().toString().toStdString(), from_->date(), to_->date()};
    // Puts every header widget back to sel_ with filling_ set, so the resetting fires no new
    // selection change.
    auto restore = [&] {
        filling_ = true;
        units_->setCurrentIndex(sel_.unit);
        accounts_->setCurrentIndex(accounts_->findData(qs(sel_.account)));
        fillSubAccounts();
        subs_->setCurrentIndex(subs_->findData(qs(sel_.subAccount)));
        from_->setDate(sel_.from);
        to_->setDate(sel_.to);
        filling_ = false;
    };
    // Unsaved rows belong to the old selection, so they are stored first; if that fails, the old
    // selection stays.
    if (!saveAll()) {
        restore();
        return false;
    }
    // Switching to a unit whose unitSubtotalKinds entry is above 1 is refused.
    if (next.unit != sel_.unit && next.unit >= 0 && ctx_.session.unitSubtotalKinds[next.unit] > 1) {
        ctx_.messages.warning(this, qs(vouchers::kMsgSubtotalEntry));
        restore();
        return false;
    }
    if (auto refusal = vouchers::cashBookRefusal(ctx_.store, ctx_.session, next)) {
        // A period being typed may be backwards for a moment: keep it and show nothing new.
        if (next.to < next.from)
            return false;
        ctx_.messages.warning(this, qs(*refusal));
        restore();
        return false;
    }
    // Worked out before sel_ is replaced, since the comparison needs the old unit.
    bool unitChanged = next.unit != sel_.unit;
    sel_ = next;
    // Returns false if the working copy or the reload fails.
    return guarded(ctx_.messages, this, [&] {
        if (unitChanged)
            makeBookUnitCurrent();
        reload();
    });
}

void CashBookWindow::makeBookUnitCurrent() {
    ctx_.session.currentUnit = sel_.unit;
    ctx_.session.currentUnitText = std::to_string(sel_.unit);
    // Indexes the unit-name list directly with the unit number, as the combo index does.
    ctx_.session.currentUnitName = vouchers::entryUnitNames(ctx_.session)[static_cast<std::size_t>(sel_.unit)];
    core::loadWorkingCopy(ctx_.store, ctx_.session);
}

void CashBookWindow::openRowInEntry(int r) {
    if (r < 0 || r >= static_cast<int>(rows_.size()) || !openVoucher)
        return;
    // Typed rows are stored first: the entry window reads the store, and the book reloads after.
    const int number = rows_[static_cast<std::size_t>(r)].number, subNo = rows_[static_cast<std::size_t>(r)].subNo;
    // A row with number 0 has not been stored yet, so it has no voucher to open.
    if (number == 0 || !saveAll())
        return;
    openVoucher(number);
    returnFromEntry(number, subNo);
}

// Voucher entry may have changed the session's unit and its working copy, and any voucher: the
// book takes its own unit back and shows the store again, on the same line when it is still there.
void CashBookWindow::returnFromEntry(int number, int subNo) {
    // Any failure is reported by guarded, and the search below then runs on whatever rows_ holds.
    guarded(ctx_.messages, this, [&] {
        if (ctx_.session.currentUnit != sel_.unit)
            makeBookUnitCurrent();
        reload();
    });
    // If the line is gone, for example because the voucher was deleted in entry, only the grid
    // gets the focus.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].number == number && rows_[i].subNo == subNo) {
            focusCell(static_cast<int>(i), Date);
            return;
        }
    grid_->setFocus();
}

void CashBookWindow::reload() {
    // With no account, no store read is made and the book is empty.
    if (sel_.account.empty()) {
        rows_.clear();
    } else {
        BusyCursor busy;
        rows_ = vouchers::loadCashBook(ctx_.store, sel_);
    }
    // Every row starts clean, so any unsaved edit is dropped here; callers save first.
    dirty_.assign(rows_.size(), false);
    showRows();
    recompute();
    scopeNote_->setText(qs(vouchers::cashBookScopeNote(sel_.unit)) + QStringLiteral("　") +
                        QStringLiteral("青い行は振替仕訳画面で訂正します（Enter またはダブルクリックで開きます）。"));
    // Starts on the last row, where new vouchers are added.
    if (!rows_.empty())
        grid_->setCurrentIndex(model_->index(static_cast<int>(rows_.size()) - 1, Date));
}

void CashBookWindow::showRows() {
    filling_ = true;
    // Going to zero rows first removes the old items, so showRow creates fresh ones with flags to
    // match each row.
    model_->setRowCount(0);
    model_->setRowCount(static_cast<int>(rows_.size()));
    // The view hears of the filled rows once: a signal per cell costs it time for every row shown
    // so far, which makes a busy book's months take seconds.
    model_->blockSignals(true);
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r)
        showRow(r);
    model_->blockSignals(false);
    // A single signal for the whole filled range takes the place of the blocked per-cell ones.
    if (!rows_.empty())
        emit model_->dataChanged(model_->index(0, 0), model_->index(static_cast<int>(rows_.size()) - 1, ColumnCount - 1));
    filling_ = false;
    if (auto* count = figure("count"))
        count->setText(QString::number(rows_.size()));
}

void CashBookWindow::showRow(int r) {
    // Keeps the caller's filling_ value, because this also runs inside showRows, which has already
    // set it.
    const bool was = filling_;
    filling_ = true;
    const auto& row = rows_[static_cast<std::size_t>(r)];
    // A number or sub-number of 0 and an invalid date show as blank cells, as in a row not stored
    // yet.
    const QString texts[] = {row.number ? QString::number(row.number) : QString(),
                             row.subNo ? QString::number(row.subNo) : QString(),
                             row.date.isValid() ? qs(row.date.toSlashString()) : QString(),
                             qs(row.counterCode),
                             qs(row.counterName),
                             qs(row.counterSub),
                             qs(row.counterSubName),
                             amountText(row.receipt),
                             amountText(row.payment),
                             qs(row.description1),
                             qs(row.description2)};
    for (int c = 0; c < ColumnCount; ++c) {
        // Items are kept: this also runs from inside the model's change signal of one of them.
        if (auto* existing = model_->item(r, c)) {
            existing->setText(texts[c]);
            continue;
        }
        auto* item = new QStandardItem(texts[c]);
        // A readOnly row is locked in every column; other rows lock only the number, sub-number
        // and name columns.
        if (row.readOnly || c == Number || c == SubNo || c == CounterName || c == SubName)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // Flags, colour and tooltip are set only when an item is created; a reused item only gets
        // new text.
        if (row.readOnly) {
            item->setForeground(lockedRowColour());
            item->setToolTip(QString::number(row.number) + QStringLiteral("-") + QString::number(row.subNo) +
                             qs(vouchers::kMsgReadOnlyRow));
        }
        if (c == Receipt || c == Payment || c == Number || c == SubNo)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model_->setItem(r, c, item);
    }
    filling_ = was;
}

// Typed text goes into the row; a value that cannot be taken is refused and the cell shows the row again.
void CashBookWindow::cellEdited(int r, int c) {
    // readOnly rows are never changed here, even if a cell somehow reaches this point.
    if (r < 0 || r >= static_cast<int>(rows_.size()) || rows_[static_cast<std::size_t>(r)].readOnly)
        return;
    auto& row = rows_[static_cast<std::size_t>(r)];
    // Trimmed, so surrounding spaces never reach the row or the store.
    const std::string text = model_->item(r, c)->text().trimmed().toStdString();
    switch (c) {
    case Date: {
        auto d = util::Date::parse(text);
        if (!d || !d->isValid()) {
            ctx_.messages.warning(this, QStringLiteral("日付が正しくありません。"));
            showRow(r);
            return;
        }
        row.date = *d;
        break;
    }
    case Counter:
        // A new code clears the name and the sub-account. An unknown code leaves the name empty
        // here; counterEnter is where it is reported.
        if (text != row.counterCode) {
            row.counterCode = text;
            row.counterName.clear();
            row.counterSub.clear();
            row.counterSubName.clear();
            if (auto a = vouchers::counterAccount(ctx_.store, text))
                row.counterName = a->name;
        }
        break;
    case Sub:
        row.counterSub = text;
        // A sub-account code that cannot be found gets an empty name.
        row.counterSubName = vouchers::subAccountName(ctx_.store, row.counterCode, text).value_or("");
        break;
    case Receipt:
    case Payment: {
        std::optional<Money> m;
        // An emptied cell makes the amount absent rather than zero.
        if (!text.empty()) {
            m = util::parseAmount(text);
            if (!m) {
                ctx_.messages.warning(this, QStringLiteral("金額が正しくありません。"));
                showRow(r);
                return;
            }
        }
        (c == Receipt ? row.receipt : row.payment) = m;
        break;
    }
    case Desc1:
        row.description1 = text;
        break;
    case Desc2:
        row.description2 = text;
        break;
    default:
        // Edits in other columns never mark the row changed.
        return;
    }
    // From here the row is written on the next saveAll.
    dirty_[static_cast<std::size_t>(r)] = true;
    // The checks on storing a row's date or sub-account: they tidy it and say why.
    if (c == Sub || c == Date)
        for (const auto& m : vouchers::checkCashBookRow(ctx_.store, sel_, row))
            ctx_.messages.warning(this, qs(m));
    // Shows the row again as stored in rows_: trimmed text, the looked-up names and any tidying
    // from the checks.
    showRow(r);
}

void CashBookWindow::focusCell(int row, int column) {
    grid_->setCurrentIndex(model_->index(row, column));
    grid_->setFocus();
}

// Cases that set *handled take the key over; the others return without setting it.
void CashBookWindow::enterPressed(const QModelIndex& index, bool* handled) {
    const int r = index.row();
    if (r < 0 || r >= static_cast<int>(rows_.size()))
        return;
    auto& row = rows_[static_cast<std::size_t>(r)];
    if (row.readOnly) {
        *handled = true;
        openRowInEntry(r);
        return;
    }
    switch (index.column()) {
    case Number:
    case SubNo:
    case Date:
        // Enter on the number or sub-number of a row not stored yet asks whether to add a line or
        // start a new voucher. On the Date column nothing is taken over.
        if (index.column() != Date && row.number == 0) {
            *handled = true;
            if (ctx_.messages.question(this, QStringLiteral("枝番追加ですか？"), QMessageBox::Yes | QMessageBox::No) ==
                QMessageBox::Yes)
                addLine();
            else
                newVoucher();
        }
        return;
    case Counter:
        *handled = true;
        counterEnter(r);
        return;
    case Sub:
        *handled = true;
        subEnter(r);
        return;
    case Receipt:
        *handled = true;
        // If a receipt was typed, the payment is skipped and the cursor goes to the description;
        // otherwise it goes to the payment.
        focusCell(r, row.receipt ? Desc1 : Payment);
        return;
    case Payment:
        *handled = true;
        focusCell(r, Desc1);
        return;
    case Desc1:
        *handled = true;
        descriptionEnter(r);
        return;
    case Desc2: {
        // The row is complete: store it and go on with a new voucher on the next row.
        *handled = true;
        if (!saveAll())
            return;
        // On the last row this starts a new voucher; otherwise the cursor moves to the next row's
        // date.
        if (r == static_cast<int>(rows_.size()) - 1)
            newVoucher();
        else
            focusCell(r + 1, Date);
        return;
    }
    default:
        return;
    }
}

void CashBookWindow::counterEnter(int r) {
    auto& row = rows_[static_cast<std::size_t>(r)];
    std::string code = row.counterCode;
    // Any code that is not five characters long opens the picker. It starts from the typed text,
    // or from the last code used when the cell is empty.
    if (code.size() != 5) {
        auto picked = accountPicker_->choose(qs(code.empty() ? lastCounter_ : code));
        if (!picked) {
            focusCell(r, Counter);
            return;
        }
        code = picked->code;
    }
    auto account = vouchers::counterAccount(ctx_.store, code);
    // An unknown code is reported, and the cursor stays on the counter cell with the row
    // unchanged.
    if (!account) {
        ctx_.messages.warning(this, QStringLiteral("科目コード【") + qs(code) + QStringLiteral("】は") +
                                        qs(vouchers::kMsgNoSuchCode) + QStringLiteral("です。"));
        focusCell(r, Counter);
        return;
    }
    lastCounter_ = code;
    // In unit 0, only accounts marked apportioned can be used; any other account is cleared from
    // the row.
    if (sel_.unit == 0 && !account->apportioned) {
        ctx_.messages.warning(this, qs(vouchers::kMsgNotApportioned));
        row.counterCode.clear();
        row.counterName.clear();
        showRow(r);
        focusCell(r, Counter);
        return;
    }
    // The old sub-account belongs to the old account, so it is dropped when the code changes.
    if (row.counterCode != code) {
        row.counterSub.clear();
        row.counterSubName.clear();
    }
    row.counterCode = code;
    row.counterName = account->name;
    dirty_[static_cast<std::size_t>(r)] = true;
    if (account->hasSubAccounts) {
        // If the picker is cancelled, whatever sub-account the row had is kept.
        if (auto sub = subPicker_->choose(qs(code), qs(row.counterSub))) {
            row.counterSub = sub->code;
            row.counterSubName = sub->name;
        }
    }
    showRow(r);
    // The cursor goes to the side of the account: Receipt when receiptSide is set, otherwise
    // Payment.
    focusCell(r, account->receiptSide ? Receipt : Payment);
}

void CashBookWindow::subEnter(int r) {
    auto& row = rows_[static_cast<std::size_t>(r)];
    auto account = vouchers::counterAccount(ctx_.store, row.counterCode);
    // The picker opens only when the row has no sub-account yet and its account has sub-accounts.
    if (row.counterSub.empty() && account && account->hasSubAccounts) {
        if (auto sub = subPicker_->choose(qs(row.counterCode))) {
            row.counterSub = sub->code;
            row.counterSubName = sub->name;
            dirty_[static_cast<std::size_t>(r)] = true;
            showRow(r);
        }
    }
    focusCell(r, Receipt);
}

void CashBookWindow::descriptionEnter(int r) {
    auto& row = rows_[static_cast<std::size_t>(r)];
    if (row.description1.empty() && !row.counterCode.empty()) {
        // The row counts as a payment only when it has a payment and no receipt. A payment debits
        // the counter account and credits the cash account; a receipt does the opposite.
        const bool payment = row.payment && !row.receipt;
        const std::string debit = payment ? row.counterCode : sel_.account;
        const std::string credit = payment ? sel_.account : row.counterCode;
        // The session's unit text is set to the book's unit before the dictionary is opened.
        ctx_.session.currentUnitText = std::to_string(sel_.unit);
        if (auto text = dictionary_->choose(debit, credit, std::to_string(sel_.unit))) {
            row.description1 = *text;
            dirty_[static_cast<std::size_t>(r)] = true;
            showRow(r);
        }
    }
    focusCell(r, Desc2);
}

bool CashBookWindow::saveAll() {
    // An open cell editor commits when it loses the focus.
    if (QWidget* f = QApplication::focusWidget(); grid_ && f && f != grid_ && grid_->isAncestorOf(f))
        grid_->setFocus();
    // Indices and copies are kept in the same order, so stored[k] belongs to the row at
    // changed[k].
    std::vector<std::size_t> changed;
    std::vector<CashBookRow> pending;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (dirty_[i]) {
            changed.push_back(i);
            pending.push_back(rows_[i]);
        }
    if (pending.empty())
        return true;
    // One transaction for the whole save: a refused row leaves every row unwritten.
    std::vector<CashBookRow> stored;
    bool ok = guarded(ctx_.messages, this, [&] {
        stored = vouchers::saveCashBookRows(ctx_.store, ctx_.session, sel_, pending);
    });
    if (!ok) {
        // The rows keep their dirty flags, so the next save tries them all again; the cursor goes
        // to the first one.
        focusCell(static_cast<int>(changed.front()), Date);
        return false;
    }
    for (std::size_t k = 0; k < changed.size(); ++k) {
        // The stored version replaces the typed one, so any values set while storing show in the
        // grid.
        rows_[changed[k]] = stored[k];
        dirty_[changed[k]] = false;
        showRow(static_cast<int>(changed[k]));
    }
    recompute();
    return true;
}

// Inserts at position `at`, not always at the end. rows_, dirty_ and the model change together so
// their indices stay aligned. The new row stays clean until it is edited.
void CashBookWindow::appendRow(int number, int subNo, util::Date date, int at) {
    CashBookRow row;
    row.number = number;
    row.subNo = subNo;
    row.date = date;
    rows_.insert(rows_.begin() + at, row);
    dirty_.insert(dirty_.begin() + at, false);
    model_->insertRow(at);
    showRow(at);
    if (auto* count = figure("count"))
        count->setText(QString::number(rows_.size()));
}

void CashBookWindow::newVoucher() {
    if (!saveAll())
        return;
    // A new voucher takes the date of the last row, or the default day of the fiscal year when the
    // book is empty.
    const util::Date date = rows_.empty() ? util::defaultDay(ctx_.session.fiscalStart, ctx_.today()) : rows_.back().date;
    const int at = static_cast<int>(rows_.size());
    appendRow(0, 0, date, at);
    focusCell(at, Date);
}

void CashBookWindow::addLine() {
    const int current = grid_->currentIndex().row();
    if (!saveAll())
        return;
    if (rows_.empty()) {
        ctx_.messages.information(this, qs(vouchers::kMsgNoVoucherYet));
        return;
    }
    // The voucher of the current row; a row not stored yet extends the voucher above it.
    int r = current >= 0 && current < static_cast<int>(rows_.size()) ? current : static_cast<int>(rows_.size()) - 1;
    // For example, with rows numbered 7, 0, 0 and the third one current, the walk stops at the row
    // numbered 7.
    while (r > 0 && rows_[static_cast<std::size_t>(r)].number == 0)
        --r;
    const auto voucher = rows_[static_cast<std::size_t>(r)];
    // Reached only when the walk ends on the first row and that row is not stored either.
    if (voucher.number == 0) {
        ctx_.messages.information(this, qs(vouchers::kMsgNoVoucherYet));
        return;
    }
    auto next = vouchers::nextLineOf(ctx_.store, voucher.number);
    // When the voucher cannot take another line, a message is shown and a new voucher is started
    // instead.
    if (!next) {
        ctx_.messages.information(this, qs(vouchers::kMsgTooManyLines));
        newVoucher();
        return;
    }
    // Skips the lines that follow in the same voucher. With rows 7-1, 7-2 and 8-1 and r on 7-1,
    // the new line goes between 7-2 and 8-1.
    int at = r + 1;
    while (at < static_cast<int>(rows_.size()) && rows_[static_cast<std::size_t>(at)].number == voucher.number)
        ++at;
    appendRow(voucher.number, *next, voucher.date, at);
    focusCell(at, Counter);
}

void CashBookWindow::deleteRow() {
    const int r = grid_->currentIndex().row();
    if (r < 0 || r >= static_cast<int>(rows_.size()))
        return;
    const auto& row = rows_[static_cast<std::size_t>(r)];
    // A readOnly row cannot be deleted here; only a warning is shown.
    if (row.readOnly) {
        ctx_.messages.warning(this, QString::number(row.number) + QStringLiteral("-") + QString::number(row.subNo) +
                                        qs(vouchers::kMsgReadOnlyRow));
        return;
    }
    if (ctx_.messages.question(this,
                               QString::number(row.number) + QStringLiteral("-") + QString::number(row.subNo) +
                                   QStringLiteral("の伝票を削除してもよいですか？"),
                               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    guarded(ctx_.messages, this, [&] {
        // A row not stored yet is only removed from the grid. If the store delete fails, guarded
        // stops the lambda before the row is removed.
        if (row.stored())
            vouchers::deleteCashBookRow(ctx_.store, row.number, row.subNo);
        rows_.erase(rows_.begin() + r);
        dirty_.erase(dirty_.begin() + r);
        model_->removeRow(r);
        if (auto* count = figure("count"))
            count->setText(QString::number(rows_.size()));
        recompute();
    });
}

void CashBookWindow::recompute() {
    // With no account selected, the totals are left as they are.
    if (sel_.account.empty())
        return;
    guarded(ctx_.messages, this, [&] {
        auto b = vouchers::cashBookBalances(ctx_.store, sel_, ctx_.session.fiscalStart);
        figure("receipts")->setText(figureText(b.receipts));
        figure("payments")->setText(figureText(b.payments));
        figure("carried")->setText(figureText(b.carriedForward));
        figure("balance")->setText(figureText(b.balance));
    });
}

// Reports read the store, so typed rows are saved first; a failed save prints nothing.
void CashBookWindow::print() {
    if (!saveAll())
        return;
    reports::Report report;
    if (!guarded(ctx_.messages, this, [&] { report = vouchers::cashBookReport(ctx_.store, ctx_.session, sel_); }))
        return;
    // If a showReport callback is set, it takes the report instead of the built-in viewer.
    if (showReport) {
        showReport(report);
        return;
    }
    ReportView view(report, ctx_.messages, this);
    view.exec();
}

// F5 starts a voucher and F7 writes, as in voucher entry, wherever the focus is in the window.
void CashBookWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        newVoucher();
        return;
    }
    if (event->key() == Qt::Key_F7) {
        saveAll();
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog's accept, reject and the close button all end in done(). A failed save keeps the window
// open, so no typed row is lost.
void CashBookWindow::done(int result) {
    if (!saveAll())
        return;
    QDialog::done(result);
}

} // namespace koeki::app
