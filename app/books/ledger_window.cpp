#include "books/ledger_window.h"

#include "compute/computation_run.h"
#include "books/fund_ledger.h"
#include "books/index_tab_dialog.h"
#include "masters/picker_account.h"
#include "masters/picker_fund_line.h"
#include "masters/picker_sub_account.h"
#include "util/errors.h"
#include "util/money.h"
#include "vouchers/voucher_entry_window.h"
#include "widgets/modal_window.h"
#include "widgets/busy_cursor.h"
#include "widgets/column_fit.h"
#include "widgets/buttons.h"
#include "widgets/guarded.h"
#include "widgets/screen_title.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace koeki::app {

using books::LedgerRowKind;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

const char* kColumns[] = {"伝票番号", "日付",     "税区分",   "相手科目", "摘要名１",
                          "摘要名２", "借　　方", "貸　　方", "残　　高"};

QPushButton* newButton(const QString& caption, QWidget* parent, const QString& tip = {}) {
    auto* b = makeButton(caption, QString(), parent, 100, 30);
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

const char* kFundColumns[] = {"伝票番号", "枝番号", "日付", "摘要名", "借方金額", "貸方金額", "残高"};

QString money(std::int64_t v) {
    return qs(util::formatAmount(util::Money(v), util::NegativeStyle::Minus));
}

} // namespace

// ---- model ------------------------------------------------------------------------------------

void LedgerModel::setListing(books::LedgerListing listing) {
    beginResetModel();
    listing_ = std::move(listing);
    endResetModel();
}

int LedgerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(listing_.rows.size());
}

int LedgerModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : fund_ ? static_cast<int>(std::size(kFundColumns)) : static_cast<int>(std::size(kColumns));
}

QVariant LedgerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto& r = listing_.rows[static_cast<std::size_t>(index.row())];
    // The fund ledger's columns map onto the general ledger's: number, line, date, description, amounts.
    static const int fundMap[] = {0, -1, 1, 4, 6, 7, 8};
    const int c = fund_ ? fundMap[index.column()] : index.column();
    if (c == -1) {
        if (role == Qt::DisplayRole)
            return r.voucher ? QString::number(r.lineNo) : QString();
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    switch (role) {
    case Qt::DisplayRole:
        switch (c) {
        case 0:
            return r.voucher ? QString::number(*r.voucher) : QString();
        case 1:
            return r.kind == LedgerRowKind::Line && r.showDate ? qs(r.date.toSlashString()) : QString();
        case 2:
            return qs(r.tax);
        case 3:
            return qs(r.counterName);
        case 4:
            return fund_ && !r.description2.empty() ? qs(r.description1 + "　" + r.description2) : qs(r.description1);
        case 5:
            return qs(r.description2);
        case 6:
            return r.debit ? money(r.debit) : QString();
        case 7:
            return r.credit ? money(r.credit) : QString();
        case 8:
            return r.showBalance && r.balance ? money(r.balance) : QString();
        }
        return {};
    case Qt::TextAlignmentRole:
        return c >= 6 || c == 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (r.kind == LedgerRowKind::MonthTotal)
            return QColor(224, 224, 224);
        return {};
    case Qt::FontRole:
        if (r.kind == LedgerRowKind::Total) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ToolTipRole:
        if (c == 3 && !r.counterSubAccount.empty())
            return qs(r.counterSubAccount);
        if ((c == 4 || c == 5) && !r.ownSubAccount.empty())
            return QStringLiteral("補助科目：") + qs(r.ownSubAccount);
        return {};
    }
    return {};
}

std::vector<int> LedgerModel::widestRows(int column) const {
    static const int fundMap[] = {0, -1, 1, 4, 6, 7, 8};
    if (column < 0 || column >= columnCount())
        return {};
    const int c = fund_ ? fundMap[column] : column;
    auto digits = [](std::int64_t v) {
        int n = v < 0 ? 1 : 0;
        std::uint64_t a = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        int d = 1;
        while (a >= 10) {
            a /= 10;
            ++d;
        }
        return n + d + (d - 1) / 3; // with the thousands separators
    };
    WidestRowsCollector widest;
    const auto& rows = listing_.rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        int cells = 0;
        switch (c) {
        case -1:
            cells = r.voucher ? digits(r.lineNo) : 0;
            break;
        case 0:
            cells = r.voucher ? digits(*r.voucher) : 0;
            break;
        case 1:
            cells = r.kind == LedgerRowKind::Line && r.showDate ? 10 : 0;
            break;
        case 2:
            cells = textCells(r.tax);
            break;
        case 3:
            cells = textCells(r.counterName);
            break;
        case 4:
            cells = textCells(r.description1) + (fund_ && !r.description2.empty() ? 2 + textCells(r.description2) : 0);
            break;
        case 5:
            cells = textCells(r.description2);
            break;
        case 6:
            cells = r.debit ? digits(r.debit) : 0;
            break;
        case 7:
            cells = r.credit ? digits(r.credit) : 0;
            break;
        case 8:
            cells = r.showBalance && r.balance ? digits(r.balance) : 0;
            break;
        }
        if (cells > 0)
            widest.offer(static_cast<int>(i), cells);
    }
    return widest.rows();
}

QVariant LedgerModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    return QString::fromUtf8(fund_ ? kFundColumns[section] : kColumns[section]);
}

// ---- window -----------------------------------------------------------------------------------

LedgerWindow::LedgerWindow(AppContext& ctx, PeriodChoices& periodChoices, QWidget* parent)
    : QDialog(parent), ctx_(ctx), periodChoices_(periodChoices) {
    setObjectName(QStringLiteral("Tmotocho"));
    setWindowTitle(screenTitle(ctx.session, QStringLiteral("勘定元帳")));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* periodButton = newButton(QStringLiteral("期間変更"), this);
    periodButton->setObjectName(QStringLiteral("changePeriod"));
    top->addWidget(periodButton);
    period_ = new QLineEdit(this);
    period_->setReadOnly(true);
    period_->setMinimumWidth(220);
    top->addWidget(period_);
    auto* pick = newButton(QStringLiteral("科目選択"), this);
    pick->setObjectName(QStringLiteral("chooseAccount"));
    top->addWidget(pick);
    auto* pickSub = newButton(QStringLiteral("補助科目"), this);
    pickSub->setObjectName(QStringLiteral("chooseSubAccount"));
    top->addWidget(pickSub);
    accountName_ = new QLineEdit(this);
    accountName_->setReadOnly(true);
    accountName_->setMinimumWidth(200);
    subAccountName_ = new QLineEdit(this);
    subAccountName_->setReadOnly(true);
    subAccountName_->setMinimumWidth(140);
    top->addWidget(accountName_);
    top->addWidget(subAccountName_);
    top->addStretch();
    // The CSV export is kept out of sight: a double-click on the empty label reveals it.
    csvReveal_ = new QLabel(QStringLiteral("　　　　"), this);
    csvReveal_->setObjectName(QStringLiteral("csvReveal"));
    csvReveal_->installEventFilter(this);
    top->addWidget(csvReveal_);
    csvButton_ = newButton(QStringLiteral("CSV出力"), this);
    csvButton_->setObjectName(QStringLiteral("exportCsv"));
    csvButton_->hide();
    top->addWidget(csvButton_);
    layout->addLayout(top);

    auto* tools = new QHBoxLayout;
    auto* printButton = newButton(QStringLiteral("印　　刷"), this);
    printButton->setObjectName(QStringLiteral("print"));
    auto* index = newButton(QStringLiteral("インデックス"), this, QStringLiteral("インデックスのタックシール印刷"));
    index->setObjectName(QStringLiteral("index"));
    auto* excel = newButton(QStringLiteral("エクセル出力"), this);
    excel->setObjectName(QStringLiteral("excel"));
    auto* allExcel = newButton(QStringLiteral("全科目エクセル"), this);
    allExcel->setObjectName(QStringLiteral("allExcel"));
    for (auto* b : {printButton, index, excel, allExcel})
        tools->addWidget(b);
    correctionPanel_ = new QWidget(this);
    auto* panel = new QHBoxLayout(correctionPanel_);
    panel->setContentsMargins(0, 0, 0, 0);
    auto* correct = newButton(QStringLiteral("伝票の訂正"), correctionPanel_);
    correct->setObjectName(QStringLiteral("correctVoucher"));
    correct->setEnabled(!ctx.session.viewOnly);
    panel->addWidget(correct);
    auto* hint = new QLabel(
        QStringLiteral("日付を変更した場合は「期間変更」ボタンを押して、再計算をしてください。"), correctionPanel_);
    panel->addWidget(hint);
    correctionPanel_->setVisible(ctx.session.currentUnit != 0);
    tools->addWidget(correctionPanel_);
    tools->addStretch();
    auto* close = newButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("close"));
    tools->addWidget(close);
    layout->addLayout(tools);

    model_ = new LedgerModel(this);
    grid_ = new QTableView(this);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setAlternatingRowColors(true);
    grid_->verticalHeader()->hide();
    // Uniform row heights: the view then never measures the rows it does not show.
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    // Every column as wide as its widest text; the window's spare width goes to the descriptions.
    new ColumnFit(grid_, [this](int column) { return model_->widestRows(column); }, {4, 5});
    grid_->installEventFilter(this);
    layout->addWidget(grid_, 1);

    auto* legend = new QLabel(
        QStringLiteral("空白 対象外　０非課税　１課税　２課税個別対応科目　３使途特定　４不特定"), this);
    layout->addWidget(legend);
    auto* footer = new QHBoxLayout;
    footer->addWidget(new QLabel(QStringLiteral("件数"), this));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("count"));
    count_->setMinimumWidth(60);
    footer->addWidget(count_);
    footer->addStretch();
    footer->addWidget(new QLabel(QStringLiteral("累計合計"), this));
    for (auto*& t : totals_) {
        t = new QLabel(this);
        t->setMinimumWidth(120);
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setFrameShape(QFrame::StyledPanel);
        footer->addWidget(t);
    }
    layout->addLayout(footer);

    connect(periodButton, &QPushButton::clicked, this, &LedgerWindow::changePeriod);
    connect(pick, &QPushButton::clicked, this, &LedgerWindow::chooseAccount);
    connect(pickSub, &QPushButton::clicked, this, &LedgerWindow::chooseSubAccount);
    connect(printButton, &QPushButton::clicked, this, &LedgerWindow::print);
    connect(excel, &QPushButton::clicked, this, &LedgerWindow::exportExcel);
    connect(index, &QPushButton::clicked, this, [this] {
        IndexTabDialog dialog(ctx_, false, showReport, this);
        dialog.exec();
    });
    connect(allExcel, &QPushButton::clicked, this, &LedgerWindow::exportAllExcel);
    connect(csvButton_, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(correct, &QPushButton::clicked, this, &LedgerWindow::correctVoucher);
    connect(grid_, &QTableView::doubleClicked, this, [this, correct] {
        if (correct->isEnabled() && correctionPanel_->isVisible())
            correctVoucher();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    editVoucher = [this](int voucher) {
        VoucherEntryWindow entry(ctx_, this);
        entry.openVoucher(voucher);
        execMaximised(entry);
    };
    updatePeriod();
    guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        books::prepareLedgerLines(ctx_.store, ctx_.session);
    });
}

QPushButton* LedgerWindow::button(const QString& objectName) const {
    return findChild<QPushButton*>(objectName);
}

void LedgerWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        if (pickOnFirstShow)
            QTimer::singleShot(0, this, &LedgerWindow::chooseAccount);
    }
}

bool LedgerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == csvReveal_ && event->type() == QEvent::MouseButtonDblClick) {
        csvButton_->show();
        return true;
    }
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && correctionPanel_->isVisible() &&
            button(QStringLiteral("correctVoucher"))->isEnabled()) {
            correctVoucher();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LedgerWindow::updatePeriod() {
    auto p = compute::periodDefaults(ctx_.store);
    period_->setText(qs(p.from.toSlashString()) + QStringLiteral(" ～ ") + qs(p.to.toSlashString()));
}

void LedgerWindow::showAccount(const std::string& code) {
    code_ = code;
    sub_.clear();
    subAccountName_->clear();
    rebuild();
}

void LedgerWindow::showSubAccount(const std::string& code, const std::string& sub) {
    code_ = code;
    sub_ = sub;
    rebuild();
}

void LedgerWindow::rebuild(int keepSno) {
    if (code_.empty())
        return;
    guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        auto listing = sub_.empty() ? books::accountLedger(ctx_.store, ctx_.session, code_)
                                    : books::subAccountLedger(ctx_.store, ctx_.session, code_, sub_);
        if (!listing)
            throw Refusal("この科目の元帳はありません。");
        auto dot = listing->name.find("・");
        accountName_->setText(qs(dot == std::string::npos ? listing->name : listing->name.substr(0, dot)));
        if (dot != std::string::npos)
            subAccountName_->setText(qs(listing->name.substr(dot + std::string("・").size())));
        model_->setListing(std::move(*listing));
    });
    updateFooter();
    int row = 0;
    if (keepSno >= 0)
        for (int i = 0; i < model_->rowCount(); ++i)
            if (model_->listing().rows[static_cast<std::size_t>(i)].sno == keepSno) {
                row = i;
                break;
            }
    if (model_->rowCount() > 0) {
        grid_->setCurrentIndex(model_->index(row, 0));
        grid_->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtCenter);
    }
}

void LedgerWindow::updateFooter() {
    const auto& l = model_->listing();
    count_->setText(QString::number(l.lineCount));
    totals_[0]->setText(money(l.debitTotal));
    totals_[1]->setText(money(l.creditTotal));
    totals_[2]->setText(money(l.closing));
}

void LedgerWindow::chooseAccount() {
    AccountPicker picker(ctx_, this);
    auto row = picker.choose(qs(code_.empty() ? std::string("00000") : code_));
    if (!row)
        return;
    showAccount(row->code);
}

void LedgerWindow::chooseSubAccount() {
    SubAccountList picker(ctx_, this);
    auto row = picker.choose(qs(code_));
    if (!row)
        return;
    showSubAccount(row->key, row->code);
}

void LedgerWindow::changePeriod() {
    PeriodDialog dialog(ctx_, PeriodDialog::Kind::Ledger, periodChoices_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    updatePeriod();
    guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        books::prepareLedgerLines(ctx_.store, ctx_.session);
    });
    chooseAccount();
    rebuild();
}

void LedgerWindow::correctVoucher() {
    auto current = grid_->currentIndex();
    const auto& rows = model_->listing().rows;
    if (!current.isValid() || current.row() >= static_cast<int>(rows.size()) ||
        !rows[static_cast<std::size_t>(current.row())].voucher) {
        ctx_.messages.information(this, QString::fromUtf8(books::kMsgNoVoucherOnRow));
        return;
    }
    const auto& row = rows[static_cast<std::size_t>(current.row())];
    int voucher = *row.voucher, sno = row.sno;
    // The entry window may switch units; the ledger's unit comes back afterwards.
    const int unit = ctx_.session.currentUnit;
    const std::string unitText = ctx_.session.currentUnitText, unitName = ctx_.session.currentUnitName;
    // The entry opens maximised on top of the ledger, which stays open beneath it: hiding a dialog
    // that runs its own modal loop ends that loop, and the ledger would vanish behind the entry.
    guarded(ctx_.messages, this, [&] { editVoucher(voucher); });
    ctx_.session.currentUnit = unit;
    ctx_.session.currentUnitText = unitText;
    ctx_.session.currentUnitName = unitName;
    // Voucher entry reloads the unit's working copy, which drops the computed opening balances:
    // the period is computed again so the ledger and the trial balance still agree.
    guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        if (unit == 0)
            return;
        auto p = compute::periodDefaults(ctx_.store);
        auto result = compute::runComputation(ctx_.store, ctx_.session, p.from, p.to);
        if (!result.ok)
            throw Refusal(result.message);
        books::prepareLedgerLines(ctx_.store, ctx_.session);
    });
    rebuild(sno);
}

void LedgerWindow::print() {
    LedgerPrintDialog dialog(ctx_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        auto options = dialog.options();
        std::vector<books::LedgerListing> listings;
        switch (dialog.range()) {
        case LedgerPrintDialog::Screen:
            listings.push_back(model_->listing());
            break;
        case LedgerPrintDialog::AccountRange:
            listings = books::accountLedgers(ctx_.store, ctx_.session, dialog.from(), dialog.to());
            books::dropUnprintedListings(listings, options, false);
            break;
        case LedgerPrintDialog::AllAccounts:
            listings = books::accountLedgers(ctx_.store, ctx_.session, "", "");
            books::dropUnprintedListings(listings, options, false);
            break;
        case LedgerPrintDialog::SubAccountRange:
            listings = books::subAccountLedgers(ctx_.store, ctx_.session, dialog.from(), dialog.to());
            books::dropUnprintedListings(listings, options, true);
            break;
        case LedgerPrintDialog::AllSubAccounts:
            listings = books::subAccountLedgers(ctx_.store, ctx_.session, "00000000", "99999999");
            books::dropUnprintedListings(listings, options, true);
            break;
        }
        auto report = books::generalLedgerReport(ctx_.store, ctx_.session, listings, options);
        if (showReport)
            showReport(report);
    });
}

void LedgerWindow::exportExcel() {
    exportGrid(this, *grid_, QStringLiteral("勘定元帳"), ctx_.messages);
}

void LedgerWindow::exportAllExcel() {
    // Every posting account one after the other, each headed by its carry-forward row; then the
    // account shown before comes back.
    books::LedgerListing all;
    guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        for (auto& l : books::accountLedgers(ctx_.store, ctx_.session, "", "", /*allTitles=*/true)) {
            for (auto& r : l.rows)
                all.rows.push_back(std::move(r));
        }
    });
    LedgerModel model;
    model.setListing(std::move(all));
    QTableView view;
    view.setModel(&model);
    exportGrid(this, view, QStringLiteral("全科目元帳"), ctx_.messages);
}

QString LedgerWindow::exportCsv() {
    QString suggested = QDir::homePath() + QStringLiteral("/元帳.CSV");
    QString path = chooseCsvFile ? chooseCsvFile(this, suggested)
                                 : QFileDialog::getSaveFileName(this, QStringLiteral("CSV出力"), suggested,
                                                                QStringLiteral("CSV (*.csv *.CSV)"));
    if (path.isEmpty())
        return {};
    bool ok = guarded(ctx_.messages, this, [&] {
        std::string bytes = books::ledgerCsvFile(model_->listing());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            throw Refusal("ファイル " + path.toStdString() + " に書き込めませんでした。");
    });
    return ok ? path : QString();
}

// ---- fund ledger ------------------------------------------------------------------------------

FundLedgerWindow::FundLedgerWindow(AppContext& ctx, PeriodChoices& periodChoices, QWidget* parent)
    : QDialog(parent), ctx_(ctx), periodChoices_(periodChoices) {
    setObjectName(QStringLiteral("Tmotocyou2"));
    setWindowTitle(screenTitle(ctx.session, QStringLiteral("資金収支元帳")));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    period_ = new QLineEdit(this);
    period_->setReadOnly(true);
    period_->setMinimumWidth(220);
    top->addWidget(period_);
    auto* pick = newButton(QStringLiteral("科目選択"), this);
    pick->setObjectName(QStringLiteral("chooseFundLine"));
    top->addWidget(pick);
    name_ = new QLineEdit(this);
    name_->setReadOnly(true);
    name_->setMinimumWidth(240);
    top->addWidget(name_);
    auto* periodButton = newButton(QStringLiteral("期間変更"), this);
    auto* printButton = newButton(QStringLiteral("印　　刷"), this);
    printButton->setObjectName(QStringLiteral("print"));
    auto* excel = newButton(QStringLiteral("エクセル出力"), this);
    auto* index = newButton(QStringLiteral("インデックス"), this, QStringLiteral("インデックスのタックシール印刷"));
    index->setObjectName(QStringLiteral("index"));
    auto* close = newButton(QStringLiteral("閉じる"), this);
    for (auto* b : {periodButton, printButton, excel, index})
        top->addWidget(b);
    top->addStretch();
    top->addWidget(close);
    layout->addLayout(top);

    model_ = new LedgerModel(this);
    model_->setFundColumns(true);
    grid_ = new QTableView(this);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setAlternatingRowColors(true);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    new ColumnFit(grid_, [this](int column) { return model_->widestRows(column); }, {3});
    layout->addWidget(grid_, 1);
    auto* footer = new QHBoxLayout;
    footer->addWidget(new QLabel(QStringLiteral("件数"), this));
    count_ = new QLabel(this);
    count_->setMinimumWidth(60);
    footer->addWidget(count_);
    footer->addStretch();
    footer->addWidget(new QLabel(QStringLiteral("累計合計"), this));
    for (auto*& t : totals_) {
        t = new QLabel(this);
        t->setMinimumWidth(120);
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setFrameShape(QFrame::StyledPanel);
        footer->addWidget(t);
    }
    layout->addLayout(footer);

    connect(pick, &QPushButton::clicked, this, &FundLedgerWindow::chooseFundLine);
    connect(periodButton, &QPushButton::clicked, this, &FundLedgerWindow::changePeriod);
    connect(printButton, &QPushButton::clicked, this, &FundLedgerWindow::print);
    connect(index, &QPushButton::clicked, this, [this] {
        IndexTabDialog dialog(ctx_, true, showReport, this);
        dialog.exec();
    });
    connect(excel, &QPushButton::clicked, this,
            [this] { exportGrid(this, *grid_, QStringLiteral("資金収支元帳"), ctx_.messages); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    updatePeriod();
    guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        books::prepareLedgerLines(ctx_.store, ctx_.session);
    });
}

void FundLedgerWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        if (pickOnFirstShow)
            QTimer::singleShot(0, this, &FundLedgerWindow::chooseFundLine);
    }
}

void FundLedgerWindow::updatePeriod() {
    auto p = compute::periodDefaults(ctx_.store);
    period_->setText(qs(p.from.toSlashString()) + QStringLiteral(" ～ ") + qs(p.to.toSlashString()));
}

void FundLedgerWindow::showFundLine(int sno) {
    sno_ = sno;
    guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        auto listing = books::fundLedger(ctx_.store, ctx_.session, sno);
        if (!listing)
            throw Refusal("この資金収支科目の元帳はありません。");
        name_->setText(qs(listing->name));
        model_->setListing(std::move(*listing));
    });
    const auto& l = model_->listing();
    count_->setText(QString::number(l.lineCount));
    totals_[0]->setText(money(l.debitTotal));
    totals_[1]->setText(money(l.creditTotal));
    totals_[2]->setText(money(l.closing));
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, 0));
}

void FundLedgerWindow::chooseFundLine() {
    FundLinePicker picker(ctx_, this);
    auto row = picker.choose(sno_ >= 0 ? std::optional<int>(sno_) : std::nullopt);
    if (!row || !row->sno)
        return;
    showFundLine(*row->sno);
}

void FundLedgerWindow::changePeriod() {
    PeriodDialog dialog(ctx_, PeriodDialog::Kind::Ledger, periodChoices_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    updatePeriod();
    guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        books::prepareLedgerLines(ctx_.store, ctx_.session);
    });
    if (sno_ >= 0)
        showFundLine(sno_);
}

void FundLedgerWindow::print() {
    // "資金収支元帳の印刷": the items of the general ledger's dialog that apply to fund lines.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("資金収支元帳の印刷"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* rangeBox = new QGroupBox(QStringLiteral("印刷範囲の選択"), &dialog);
    auto* rangeLayout = new QVBoxLayout(rangeBox);
    QButtonGroup range(&dialog);
    const char* items[] = {"画面に表示されている科目を印刷する。", "勘定科目を範囲指定して、連続印刷をする。",
                           "勘定科目をすべて連続印刷する。"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(items[i]), rangeBox);
        range.addButton(b, i);
        rangeLayout->addWidget(b);
    }
    range.button(0)->setChecked(true);
    layout->addWidget(rangeBox);
    std::optional<int> from, to;
    auto* bounds = new QWidget(&dialog);
    auto* boundsLayout = new QGridLayout(bounds);
    auto* start = newButton(QStringLiteral("印刷開始科目"), bounds);
    auto* end = newButton(QStringLiteral("印刷終了科目"), bounds);
    auto* fromLabel = new QLabel(bounds);
    auto* toLabel = new QLabel(bounds);
    boundsLayout->addWidget(start, 0, 0);
    boundsLayout->addWidget(fromLabel, 0, 1);
    boundsLayout->addWidget(end, 1, 0);
    boundsLayout->addWidget(toLabel, 1, 1);
    layout->addWidget(bounds);
    auto pickBound = [&](std::optional<int>& bound, QLabel* label) {
        FundLinePicker picker(ctx_, &dialog);
        auto row = picker.choose(bound);
        if (row && row->sno) {
            bound = row->sno;
            label->setText(QString::number(*row->sno) + QStringLiteral(" ") + qs(row->name));
        }
    };
    connect(start, &QPushButton::clicked, &dialog, [&] { pickBound(from, fromLabel); });
    connect(end, &QPushButton::clicked, &dialog, [&] { pickBound(to, toLabel); });
    auto pair = [&](const QString& title, QButtonGroup& group) {
        auto* box = new QGroupBox(title, &dialog);
        auto* l = new QHBoxLayout(box);
        auto* a = new QRadioButton(QStringLiteral("印刷する"), box);
        auto* b = new QRadioButton(QStringLiteral("印刷しない"), box);
        group.addButton(a, 0);
        group.addButton(b, 1);
        a->setChecked(true);
        l->addWidget(a);
        l->addWidget(b);
        layout->addWidget(box);
        return box;
    };
    QButtonGroup withoutLines(&dialog), pageNumbers(&dialog);
    auto* withoutLinesBox = pair(QStringLiteral("期間範囲内に取引のない科目"), withoutLines);
    pair(QStringLiteral("ページ番号"), pageNumbers);
    auto* duplex = new QCheckBox(QStringLiteral("両面印刷時科目改頁"), &dialog);
    auto* noBreak = new QCheckBox(QStringLiteral("科目改頁しないで印刷"), &dialog);
    layout->addWidget(duplex);
    layout->addWidget(noBreak);
    auto* buttons = new QHBoxLayout;
    auto* printButton = newButton(QStringLiteral("印　　刷"), &dialog);
    auto* cancel = newButton(QStringLiteral("キャンセル"), &dialog);
    buttons->addStretch();
    buttons->addWidget(printButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    auto update = [&] {
        bounds->setVisible(range.checkedId() == 1);
        withoutLinesBox->setVisible(range.checkedId() != 0);
    };
    connect(&range, &QButtonGroup::idClicked, &dialog, update);
    update();
    connect(printButton, &QPushButton::clicked, &dialog, [&] {
        if (range.checkedId() == 1 && (!from || !to)) {
            ctx_.messages.information(&dialog, QStringLiteral("印刷開始科目と印刷終了科目を選んでください。"));
            return;
        }
        dialog.accept();
    });
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    books::LedgerPrintOptions o;
    o.printWithoutLines = withoutLines.checkedId() == 0;
    o.pageNumbers = pageNumbers.checkedId() == 0;
    o.duplex = duplex->isChecked();
    o.noPageBreak = noBreak->isChecked();
    printRange(range.checkedId() == 0, range.checkedId() == 1 ? from : std::nullopt,
               range.checkedId() == 1 ? to : std::nullopt, o);
}

void FundLedgerWindow::printRange(bool screenOnly, std::optional<int> from, std::optional<int> to,
                                  const books::LedgerPrintOptions& options) {
    guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        std::vector<books::LedgerListing> listings;
        if (screenOnly) {
            if (sno_ >= 0)
                listings.push_back(model_->listing());
        } else {
            listings = books::fundLedgers(ctx_.store, ctx_.session, from, to, true);
            books::dropUnprintedFundListings(listings, options);
        }
        auto report = books::fundLedgerReport(ctx_.store, ctx_.session, listings, options);
        if (showReport)
            showReport(report);
    });
}

// ---- print dialog -----------------------------------------------------------------------------

struct LedgerPrintDialog::Controls {
    QButtonGroup *range, *withoutLines, *pageNumbers;
    QCheckBox *duplex, *noBreak;
    QWidget* bounds;
    QGroupBox* withoutLinesBox;
    QLabel *fromLabel, *toLabel;
    std::string from, to;
};

LedgerPrintDialog::LedgerPrintDialog(AppContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx), c_(new Controls) {
    setWindowTitle(QStringLiteral("総勘定元帳の印刷"));
    auto* layout = new QVBoxLayout(this);
    auto* rangeBox = new QGroupBox(QStringLiteral("印刷範囲の選択"), this);
    auto* rangeLayout = new QVBoxLayout(rangeBox);
    c_->range = new QButtonGroup(this);
    const char* items[] = {"画面に表示されている科目を印刷する。", "範囲指定印刷（勘定科目）",
                           "範囲指定印刷（補助科目）", "すべて印刷（勘定科目）", "すべて印刷（補助科目）"};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(items[i]), rangeBox);
        c_->range->addButton(b, i);
        rangeLayout->addWidget(b);
    }
    c_->range->button(0)->setChecked(true);
    layout->addWidget(rangeBox);

    c_->bounds = new QWidget(this);
    auto* bounds = new QGridLayout(c_->bounds);
    auto* start = newButton(QStringLiteral("印刷開始科目"), c_->bounds);
    auto* end = newButton(QStringLiteral("印刷終了科目"), c_->bounds);
    c_->fromLabel = new QLabel(c_->bounds);
    c_->toLabel = new QLabel(c_->bounds);
    bounds->addWidget(start, 0, 0);
    bounds->addWidget(c_->fromLabel, 0, 1);
    bounds->addWidget(end, 1, 0);
    bounds->addWidget(c_->toLabel, 1, 1);
    layout->addWidget(c_->bounds);

    auto pair = [&](const QString& title, const QString& a, const QString& b, QButtonGroup*& group) {
        auto* box = new QGroupBox(title, this);
        auto* l = new QHBoxLayout(box);
        group = new QButtonGroup(box);
        auto* first = new QRadioButton(a, box);
        auto* second = new QRadioButton(b, box);
        group->addButton(first, 0);
        group->addButton(second, 1);
        first->setChecked(true);
        l->addWidget(first);
        l->addWidget(second);
        l->addStretch();
        layout->addWidget(box);
        return box;
    };
    c_->withoutLinesBox = pair(QStringLiteral("範囲期間内に取引のない科目"), QStringLiteral("印刷する"),
                               QStringLiteral("印刷しない"), c_->withoutLines);
    pair(QStringLiteral("ページ番号"), QStringLiteral("印刷する"), QStringLiteral("印刷しない"), c_->pageNumbers);
    c_->duplex = new QCheckBox(QStringLiteral("両面印刷時科目改頁"), this);
    c_->noBreak = new QCheckBox(QStringLiteral("科目改頁しないで印刷"), this);
    layout->addWidget(c_->duplex);
    layout->addWidget(c_->noBreak);
    auto* buttons = new QHBoxLayout;
    auto* printButton = newButton(QStringLiteral("印　　刷"), this);
    printButton->setObjectName(QStringLiteral("print"));
    auto* cancel = newButton(QStringLiteral("キャンセル"), this);
    buttons->addStretch();
    buttons->addWidget(printButton);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(c_->range, &QButtonGroup::idClicked, this, [this] { updateVisibility(); });
    connect(start, &QPushButton::clicked, this, [this] { pick(true); });
    connect(end, &QPushButton::clicked, this, [this] { pick(false); });
    connect(printButton, &QPushButton::clicked, this, [this] {
        if ((range() == AccountRange || range() == SubAccountRange) && (c_->from.empty() || c_->to.empty())) {
            ctx_.messages.information(this, QStringLiteral("印刷開始科目と印刷終了科目を選んでください。"));
            return;
        }
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    updateVisibility();
}

LedgerPrintDialog::~LedgerPrintDialog() {
    delete c_;
}

LedgerPrintDialog::Range LedgerPrintDialog::range() const {
    return static_cast<Range>(c_->range->checkedId());
}

void LedgerPrintDialog::setRange(Range r) {
    c_->range->button(r)->setChecked(true);
    updateVisibility();
}

void LedgerPrintDialog::setBounds(const std::string& from, const std::string& to) {
    c_->from = from;
    c_->to = to;
    c_->fromLabel->setText(qs(from));
    c_->toLabel->setText(qs(to));
}

std::string LedgerPrintDialog::from() const {
    return c_->from;
}

std::string LedgerPrintDialog::to() const {
    return c_->to;
}

books::LedgerPrintOptions LedgerPrintDialog::options() const {
    books::LedgerPrintOptions o;
    o.printWithoutLines = c_->withoutLines->checkedId() == 0;
    o.pageNumbers = c_->pageNumbers->checkedId() == 0;
    o.duplex = c_->duplex->isChecked();
    o.noPageBreak = c_->noBreak->isChecked();
    return o;
}

void LedgerPrintDialog::updateVisibility() {
    Range r = range();
    c_->bounds->setVisible(r == AccountRange || r == SubAccountRange);
    c_->withoutLinesBox->setVisible(r != Screen);
    // A bound of the other kind means nothing here.
    setBounds("", "");
}

void LedgerPrintDialog::pick(bool start) {
    std::string chosen, text;
    if (range() == SubAccountRange) {
        SubAccountList picker(ctx_, this);
        auto row = picker.choose();
        if (!row)
            return;
        chosen = row->key + row->code;
        text = chosen + " " + row->accountName + "・" + row->name;
    } else {
        AccountPicker picker(ctx_, this);
        auto row = picker.choose();
        if (!row)
            return;
        chosen = row->code;
        text = chosen + " " + row->name;
    }
    (start ? c_->from : c_->to) = chosen;
    (start ? c_->fromLabel : c_->toLabel)->setText(qs(text));
}

} // namespace koeki::app
