#include "books/book_totals_windows.h"

#include "books/general_ledger.h"
#include "util/money.h"
#include "util/text.h"
#include "widgets/busy_cursor.h"
#include "widgets/buttons.h"
#include "widgets/grid_export.h"
#include "widgets/guarded.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QString amount(std::int64_t v) {
    return v == 0 ? QString() : qs(util::formatAmount(util::Money(v), util::NegativeStyle::Minus));
}

QStandardItem* textItem(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

QStandardItem* amountItem(std::int64_t v) {
    auto* item = textItem(amount(v));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QTableView* makeGrid(QWidget* parent, QStandardItemModel* model) {
    auto* grid = new QTableView(parent);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    return grid;
}

// The footer of sums under the amount columns.
QHBoxLayout* sumsRow(QWidget* parent, QLabel* (&sums)[4]) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(new QLabel(QStringLiteral("合計"), parent));
    for (auto*& s : sums) {
        s = new QLabel(parent);
        s->setFrameShape(QFrame::StyledPanel);
        s->setMinimumWidth(120);
        s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(s);
    }
    return row;
}

QPushButton* newButton(const QString& caption, const char* name, QWidget* parent) {
    return makeButton(caption, QString::fromUtf8(name), parent, 110, 30);
}

} // namespace

// ---- 補助科目集計 -------------------------------------------------------------------------------

SubAccountTotalsWindow::SubAccountTotalsWindow(AppContext& ctx, const std::string& code, ReportSink showReport,
                                               QWidget* parent)
    : QDialog(parent), ctx_(ctx), showReport_(std::move(showReport)) {
    setObjectName(QStringLiteral("Tshisanhyou2"));
    setWindowTitle(QStringLiteral("補助科目集計"));
    resize(1000, 600);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    accounts_ = new QComboBox(this);
    accounts_->addItem(QStringLiteral("00000 ") + QString::fromUtf8(books::kAllAccountsEntry), QStringLiteral("00000"));
    guarded(ctx_.messages, this, [&] {
        for (const auto& [c, name] : books::accountsWithSubAccounts(ctx_.store))
            accounts_->addItem(qs(c + " " + util::removeBlanks(name)), qs(c));
    });
    int at = accounts_->findData(qs(code));
    accounts_->setCurrentIndex(at < 0 ? 0 : at);
    top->addWidget(accounts_, 1);
    auto* printButton = newButton(QStringLiteral("印      刷"), "print", this);
    auto* excel = newButton(QStringLiteral("エクセル出力"), "excel", this);
    auto* close = newButton(QStringLiteral("閉じる"), "close", this);
    for (auto* b : {printButton, excel, close})
        top->addWidget(b);
    layout->addLayout(top);
    model_ = new QStandardItemModel(this);
    grid_ = makeGrid(this, model_);
    layout->addWidget(grid_, 1);
    layout->addLayout(sumsRow(this, sums_));

    connect(accounts_, &QComboBox::currentIndexChanged, this, [this] { fill(); });
    connect(printButton, &QPushButton::clicked, this, &SubAccountTotalsWindow::print);
    connect(excel, &QPushButton::clicked, this,
            [this] { exportGrid(this, *grid_, QStringLiteral("補助科目集計"), ctx_.messages); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    fill();
}

std::string SubAccountTotalsWindow::currentCode() const {
    return accounts_->currentData().toString().toStdString();
}

void SubAccountTotalsWindow::fill() {
    model_->clear();
    model_->setHorizontalHeaderLabels({QStringLiteral("科目No"), QStringLiteral("科目名"), QStringLiteral("補助科目No"),
                                       QStringLiteral("補助科目名"), QStringLiteral("前残高"), QStringLiteral("借方"),
                                       QStringLiteral("貸方"), QStringLiteral("残高合計")});
    std::int64_t sums[4] = {};
    guarded(ctx_.messages, this, [&] {
        for (const auto& t : books::subAccountTotals(ctx_.store, currentCode())) {
            model_->appendRow({textItem(qs(t.code)), textItem(qs(util::removeBlanks(t.accountName))),
                               textItem(qs(t.subCode)), textItem(qs(t.subName)), amountItem(t.opening),
                               amountItem(t.debit), amountItem(t.credit), amountItem(t.closing)});
            sums[0] += t.opening;
            sums[1] += t.debit;
            sums[2] += t.credit;
            sums[3] += t.closing;
        }
    });
    for (int i = 0; i < 4; ++i)
        sums_[i]->setText(amount(sums[i]));
    grid_->resizeColumnsToContents();
    for (int c = 4; c < 8; ++c)
        grid_->setColumnWidth(c, std::max(grid_->columnWidth(c), 120));
}

void SubAccountTotalsWindow::print() {
    guarded(ctx_.messages, this, [&] {
        auto report = books::subAccountTotalsReport(ctx_.store, ctx_.session, currentCode());
        if (showReport_)
            showReport_(report);
    });
}

// ---- 摘要名による集計 ---------------------------------------------------------------------------

DescriptionTotalsWindow::DescriptionTotalsWindow(AppContext& ctx, const std::string& code, ReportSink showReport,
                                                 QWidget* parent)
    : QDialog(parent), ctx_(ctx), code_(code), showReport_(std::move(showReport)) {
    setObjectName(QStringLiteral("Tshisanhyou3"));
    setWindowTitle(QStringLiteral("摘要名による集計"));
    resize(1000, 600);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* name = new QLabel(this);
    name->setObjectName(QStringLiteral("accountName"));
    top->addWidget(name, 1);
    auto* printButton = newButton(QStringLiteral("印      刷"), "print", this);
    auto* excel = newButton(QStringLiteral("エクセル出力"), "excel", this);
    auto* details = newButton(QStringLiteral("仕訳明細印刷"), "printDetails", this);
    auto* close = newButton(QStringLiteral("閉じる"), "close", this);
    for (auto* b : {printButton, excel, details, close})
        top->addWidget(b);
    layout->addLayout(top);
    model_ = new QStandardItemModel(this);
    model_->setHorizontalHeaderLabels({QStringLiteral("摘　　要　　名"), QStringLiteral("件数"),
                                       QStringLiteral("前残高"), QStringLiteral("借方"), QStringLiteral("貸方"),
                                       QStringLiteral("残高合計")});
    grid_ = makeGrid(this, model_);
    layout->addWidget(grid_, 1);
    layout->addLayout(sumsRow(this, sums_));

    std::int64_t sums[4] = {};
    guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        auto account = books::computedAccount(ctx_.store, code_);
        name->setText(qs(util::removeBlanks(account ? account->name : code_)));
        // The details read the unit's voucher working copy, which the computation run does not write.
        books::prepareLedgerLines(ctx_.store, ctx_.session);
        books::buildDescriptionDetails(ctx_.store, code_);
        for (const auto& t : books::descriptionTotals(ctx_.store, code_)) {
            auto* count = textItem(t.carried ? QString() : QString::number(t.count));
            count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            model_->appendRow({textItem(qs(t.description)), count, amountItem(t.opening), amountItem(t.debit),
                               amountItem(t.credit), amountItem(t.closing)});
            sums[0] += t.opening;
            sums[1] += t.debit;
            sums[2] += t.credit;
            sums[3] += t.closing;
        }
    });
    for (int i = 0; i < 4; ++i)
        sums_[i]->setText(amount(sums[i]));
    grid_->setColumnWidth(0, 320);
    for (int c = 2; c < 6; ++c)
        grid_->setColumnWidth(c, 130);
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, 0));

    connect(printButton, &QPushButton::clicked, this, &DescriptionTotalsWindow::print);
    connect(details, &QPushButton::clicked, this, &DescriptionTotalsWindow::printDetails);
    connect(excel, &QPushButton::clicked, this,
            [this] { exportGrid(this, *grid_, QStringLiteral("摘要名集計"), ctx_.messages); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void DescriptionTotalsWindow::print() {
    guarded(ctx_.messages, this, [&] {
        auto report = books::descriptionTotalsReport(ctx_.store, ctx_.session, code_);
        if (showReport_)
            showReport_(report);
    });
}

void DescriptionTotalsWindow::printDetails() {
    auto current = grid_->currentIndex();
    if (!current.isValid())
        return;
    std::string group = model_->index(current.row(), 0).data().toString().toStdString();
    guarded(ctx_.messages, this, [&] {
        auto report = books::descriptionDetailReport(ctx_.store, ctx_.session, group);
        if (showReport_)
            showReport_(report);
    });
}

// ---- 損益科目と資金科目のチェック一覧 -----------------------------------------------------------

PlCfCheckWindow::PlCfCheckWindow(AppContext& ctx, ReportSink showReport, QWidget* parent)
    : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("Tshisanhyou_CHK"));
    setWindowTitle(QStringLiteral("損益科目と資金科目のチェック一覧"));
    resize(1100, 650);
    auto* layout = new QVBoxLayout(this);
    model_ = new QStandardItemModel(this);
    model_->setHorizontalHeaderLabels({QStringLiteral("科目コード"), QStringLiteral("科目名"), QStringLiteral("PL借方"),
                                       QStringLiteral("CF借方"), QStringLiteral("差"), QStringLiteral("PL貸方"),
                                       QStringLiteral("CF貸方"), QStringLiteral("差")});
    grid_ = makeGrid(this, model_);
    layout->addWidget(grid_, 1);
    guarded(ctx_.messages, this, [&] {
        for (const auto& c : books::buildPlCfCheck(ctx_.store))
            model_->appendRow({textItem(QString::number(c.code)), textItem(qs(c.name)), amountItem(c.plDebit),
                               amountItem(c.cfDebit), amountItem(c.debitDifference), amountItem(c.plCredit),
                               amountItem(c.cfCredit), amountItem(c.creditDifference)});
    });
    grid_->setColumnWidth(1, 300);
    for (int c = 2; c < 8; ++c)
        grid_->setColumnWidth(c, 110);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* printButton = newButton(QStringLiteral("印　　　刷"), "print", this);
    auto* close = newButton(QStringLiteral("閉じる"), "close", this);
    buttons->addWidget(printButton);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(printButton, &QPushButton::clicked, this, [this, showReport] {
        guarded(ctx_.messages, this, [&] {
            auto report = books::plCfCheckReport(ctx_.store, ctx_.session);
            if (showReport)
                showReport(report);
        });
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace koeki::app
