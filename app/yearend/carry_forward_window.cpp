#include "yearend/carry_forward_window.h"

#include "core/unit_choice.h"
#include "util/errors.h"
#include "util/money.h"
#include "widgets/busy_cursor.h"
#include "widgets/buttons.h"
#include "widgets/grid_export.h"
#include "widgets/guarded.h"
#include "widgets/screen_title.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

constexpr int kCodeColumn = 0, kNameColumn = 1, kBalanceColumn = 2;

QString amountText(const compute::Amount& a) {
    return a ? QString::fromStdString(util::formatAmount(*a)) : QString();
}

QString moneyText(util::Money m) {
    return QString::fromStdString(util::formatAmount(m));
}

// Empty text is "no balance"; anything else must be an amount.
std::optional<compute::Amount> typedAmount(const QString& text) {
    if (text.trimmed().isEmpty())
        return compute::Amount();
    auto m = util::parseAmount(text.toStdString());
    if (!m)
        return std::nullopt;
    return compute::Amount(*m);
}

constexpr const char* kMsgNotAmount = "金額が正しくありません。";

} // namespace

CarryForwardWindow::CarryForwardWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("繰越金設定"), false));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("繰越金設定"), this);
    QFont big = caption->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    caption->setFont(big);
    top->addWidget(caption);
    top->addStretch();
    subButton_ = makeButton(QStringLiteral("補助科目繰越金設定"), QStringLiteral("subAccounts"), this, 170);
    auto* recalc = makeButton(QStringLiteral("再計算"), QStringLiteral("recalculate"), this);
    auto* printButton = makeButton(QStringLiteral("印　　刷"), QStringLiteral("print"), this);
    auto* excel = makeButton(QStringLiteral("エクセル出力"), QStringLiteral("excel"), this);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    for (auto* b : {subButton_, recalc, printButton, excel, close})
        top->addWidget(b);
    layout->addLayout(top);

    auto* body = new QHBoxLayout;
    units_ = new QListWidget(this);
    units_->setObjectName(QStringLiteral("units"));
    for (int u = 0; u <= ctx_.session.highestUnit; ++u) {
        if (ctx_.session.unitNames[static_cast<std::size_t>(u)].empty())
            continue;
        auto* item = new QListWidgetItem(QString::number(u).rightJustified(2) + QStringLiteral("  ") +
                                         QString::fromStdString(ctx_.session.unitNames[static_cast<std::size_t>(u)]));
        item->setData(Qt::UserRole, u);
        units_->addItem(item);
    }
    units_->setFixedWidth(230);
    units_->setMinimumHeight(units_->sizeHintForRow(0) * 21 + 4);
    body->addWidget(units_, 0, Qt::AlignTop);

    model_ = new QStandardItemModel(this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setModel(model_);
    grid_->setAlternatingRowColors(true);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
    body->addWidget(grid_, 1);
    layout->addLayout(body, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    debit_ = new QLabel(this);
    credit_ = new QLabel(this);
    debit_->setObjectName(QStringLiteral("debitTotal"));
    credit_->setObjectName(QStringLiteral("creditTotal"));
    for (auto [label, text] : {std::pair{debit_, "借方合計"}, std::pair{credit_, "貸方合計"}}) {
        label->setFrameShape(QFrame::StyledPanel);
        label->setMinimumWidth(170);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bottom->addWidget(new QLabel(QString::fromUtf8(text), this));
        bottom->addWidget(label);
        bottom->addSpacing(24);
    }
    layout->addLayout(bottom);

    connect(units_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseUnit(item->data(Qt::UserRole).toInt()); });
    connect(model_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!filling_ && item->column() == kBalanceColumn)
            commitEdit(item->row(), item->text());
    });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { updateButtons(); });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        auto r = static_cast<std::size_t>(index.row());
        if (r < rows_.size() && rows_[r].hasSubAccounts())
            openSubAccounts();
    });
    connect(subButton_, &QPushButton::clicked, this, &CarryForwardWindow::openSubAccounts);
    connect(recalc, &QPushButton::clicked, this, &CarryForwardWindow::recalculate);
    connect(printButton, &QPushButton::clicked, this, &CarryForwardWindow::print);
    connect(excel, &QPushButton::clicked, this,
            [this] { exportGrid(this, *grid_, QStringLiteral("繰越金設定"), ctx_.messages); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // No unit chosen yet: unit 1 becomes current.
    int start = ctx_.session.hasUnit() ? ctx_.session.currentUnit : 1;
    chooseUnit(start);
    resize(1100, 700);
}

// An editor still open when the window goes would post into members already destroyed.
CarryForwardWindow::~CarryForwardWindow() {
    disconnect(model_, nullptr, this, nullptr);
}

void CarryForwardWindow::chooseUnit(int unit) {
    if (unit < 0 || unit > ctx_.session.highestUnit)
        return;
    if (auto refusal = core::unitAccessRefusal(ctx_.store, ctx_.session, unit)) {
        ctx_.messages.warning(this, QString::fromStdString(*refusal));
        for (int i = 0; i < units_->count(); ++i)
            if (units_->item(i)->data(Qt::UserRole).toInt() == unit_)
                units_->setCurrentRow(i);
        return;
    }
    if (!guarded(ctx_.messages, this, [&] { core::commitUnitChoice(ctx_.store, ctx_.session, unit); }))
        return;
    unit_ = unit;
    for (int i = 0; i < units_->count(); ++i)
        if (units_->item(i)->data(Qt::UserRole).toInt() == unit)
            units_->setCurrentRow(i);
    reload();
    grid_->setFocus();
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r].editable()) {
            grid_->setCurrentIndex(model_->index(static_cast<int>(r), kBalanceColumn));
            break;
        }
}

void CarryForwardWindow::reload() {
    std::vector<yearend::CarryForwardRow> rows;
    if (!guarded(ctx_.messages, this, [&] { rows = yearend::recomputeUnit(ctx_.store, unit_); }))
        return;
    fill(rows);
}

void CarryForwardWindow::fill(const std::vector<yearend::CarryForwardRow>& rows) {
    filling_ = true;
    int currentRow = grid_->currentIndex().row();
    bool fresh = model_->rowCount() != static_cast<int>(rows.size());
    rows_ = rows;
    if (fresh) {
        model_->clear();
        model_->setHorizontalHeaderLabels({QStringLiteral("コード"), QStringLiteral("科目名"), QStringLiteral("期首繰越")});
    }
    const QColor blue(0, 0, 200), red(200, 0, 0), readOnly(238, 243, 250);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        int row = static_cast<int>(i);
        if (fresh)
            model_->appendRow({new QStandardItem, new QStandardItem, new QStandardItem});
        auto* code = model_->item(row, kCodeColumn);
        auto* name = model_->item(row, kNameColumn);
        auto* balance = model_->item(row, kBalanceColumn);
        code->setText(QString::fromStdString(r.code));
        name->setText(QString::fromStdString(r.name));
        name->setToolTip(QString::fromStdString(r.name));
        balance->setText(amountText(r.balance));
        balance->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bool editable = r.editable() && unit_ != 0;
        for (auto* item : {code, name, balance}) {
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            item->setForeground(r.isTotal() ? blue : r.hasSubAccounts() ? red : QColor(Qt::black));
            QFont f = item->font();
            f.setBold(r.isTotal() && r.level != "9");
            item->setFont(f);
        }
        if (editable)
            balance->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
        else
            balance->setBackground(readOnly);
    }
    if (fresh) {
        grid_->setColumnWidth(kCodeColumn, 80);
        grid_->setColumnWidth(kBalanceColumn, 180);
        grid_->horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    }
    auto totals = yearend::checkTotals(rows_);
    debit_->setText(moneyText(totals.debit));
    credit_->setText(moneyText(totals.credit));
    if (!fresh && currentRow >= 0)
        grid_->setCurrentIndex(model_->index(currentRow, kBalanceColumn));
    filling_ = false;
    updateButtons();
}

int CarryForwardWindow::rowOf(const QString& code) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (QString::fromStdString(rows_[i].code) == code)
            return static_cast<int>(i);
    return -1;
}

void CarryForwardWindow::commitEdit(int row, const QString& text) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
        return;
    const auto& r = rows_[static_cast<std::size_t>(row)];
    auto amount = typedAmount(text);
    if (!amount) {
        ctx_.messages.warning(this, QString::fromUtf8(kMsgNotAmount));
        filling_ = true;
        model_->item(row, kBalanceColumn)->setText(amountText(r.balance));
        filling_ = false;
        grid_->setCurrentIndex(model_->index(row, kBalanceColumn));
        return;
    }
    std::optional<std::string> refusal;
    std::vector<yearend::CarryForwardRow> rows;
    std::string code = r.code;
    if (!guarded(ctx_.messages, this, [&] {
            refusal = yearend::setOpeningBalance(ctx_.store, unit_, code, *amount);
            rows = yearend::carryForwardRows(ctx_.store, unit_);
        }))
        return;
    if (refusal)
        ctx_.messages.warning(this, QString::fromStdString(*refusal));
    fill(rows);
    // Enter moves to the next row.
    if (row + 1 < model_->rowCount())
        grid_->setCurrentIndex(model_->index(row + 1, kBalanceColumn));
}

void CarryForwardWindow::enterBalance(const QString& code, const QString& text) {
    int row = rowOf(code);
    if (row < 0)
        return;
    grid_->setCurrentIndex(model_->index(row, kBalanceColumn));
    if (!(model_->item(row, kBalanceColumn)->flags() & Qt::ItemIsEditable))
        return;
    model_->item(row, kBalanceColumn)->setText(text);
}

void CarryForwardWindow::keyPressEvent(QKeyEvent* e) {
    // Enter on a row that is not being edited moves on, as after a typed balance.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && grid_->hasFocus()) {
        int row = grid_->currentIndex().row();
        if (row + 1 < model_->rowCount())
            grid_->setCurrentIndex(model_->index(row + 1, kBalanceColumn));
        return;
    }
    QDialog::keyPressEvent(e);
}

void CarryForwardWindow::updateButtons() {
    int row = grid_->currentIndex().row();
    bool subs = row >= 0 && static_cast<std::size_t>(row) < rows_.size() &&
                rows_[static_cast<std::size_t>(row)].hasSubAccounts();
    subButton_->setVisible(subs);
}

void CarryForwardWindow::openSubAccounts() {
    int row = grid_->currentIndex().row();
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size() || !rows_[static_cast<std::size_t>(row)].hasSubAccounts())
        return;
    const auto& r = rows_[static_cast<std::size_t>(row)];
    SubAccountBalanceDialog dialog(ctx_, unit_, r.code, QString::fromStdString(r.name), this);
    dialog.exec();
    reload();
    grid_->setCurrentIndex(model_->index(row, kBalanceColumn));
}

void CarryForwardWindow::recalculate() {
    BusyCursor busy;
    if (unit_ == 0) {
        guarded(ctx_.messages, this, [&] { yearend::buildTotalUnit(ctx_.store); });
    }
    reload();
}

void CarryForwardWindow::print() {
    recalculate();
    OpeningSheetPrintDialog dialog(ctx_, unit_, showReport, this);
    dialog.exec();
}

void CarryForwardWindow::done(int r) {
    // A pending edit is posted and the unit recomputed before the window goes.
    // Moving the current cell commits an open editor.
    grid_->setCurrentIndex(QModelIndex());
    reload();
    QDialog::done(r);
}

SubAccountBalanceDialog::SubAccountBalanceDialog(AppContext& ctx, int unit, const std::string& account,
                                                 const QString& accountName, QWidget* parent)
    : QDialog(parent), ctx_(ctx), unit_(unit), account_(account) {
    setWindowTitle(QStringLiteral("補助科目の繰越金設定"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromStdString(account) + QStringLiteral("　") + accountName, this));
    model_ = new QStandardItemModel(this);
    model_->setHorizontalHeaderLabels({QStringLiteral("コード番号"), QStringLiteral("補助科目名"), QStringLiteral("期首繰越")});
    guarded(ctx_.messages, this, [&] { balances_ = yearend::subAccountBalances(ctx_.store, unit, account); });
    for (const auto& b : balances_) {
        auto* code = new QStandardItem(QString::fromStdString(b.code));
        auto* name = new QStandardItem(QString::fromStdString(b.name));
        auto* value = new QStandardItem(amountText(b.balance));
        code->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (unit == 0)
            value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        model_->appendRow({code, name, value});
    }
    grid_ = new QTableView(this);
    grid_->setModel(model_);
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
    grid_->setColumnWidth(0, 90);
    grid_->setColumnWidth(2, 160);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(grid_, 1);
    // Enter moves down after a typed balance.
    connect(model_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (item->row() + 1 < model_->rowCount())
            grid_->setCurrentIndex(model_->index(item->row() + 1, 2));
    });
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, 2));
    resize(560, 420);
}

bool SubAccountBalanceDialog::save() {
    if (unit_ == 0)
        return true;
    for (int r = 0; r < model_->rowCount(); ++r) {
        auto amount = typedAmount(model_->item(r, 2)->text());
        if (!amount) {
            ctx_.messages.warning(this, QString::fromUtf8(kMsgNotAmount));
            grid_->setCurrentIndex(model_->index(r, 2));
            return false;
        }
        balances_[static_cast<std::size_t>(r)].balance = *amount;
    }
    return guarded(ctx_.messages, this,
                   [&] { yearend::setSubAccountBalances(ctx_.store, unit_, account_, balances_); });
}

void SubAccountBalanceDialog::done(int r) {
    grid_->setCurrentIndex(QModelIndex()); // commits an open editor
    if (!save())
        return;
    QDialog::done(r);
}

OpeningSheetPrintDialog::OpeningSheetPrintDialog(AppContext& ctx, int unit,
                                                 std::function<void(const reports::Report&)> showReport,
                                                 QWidget* parent)
    : QDialog(parent), ctx_(ctx), unit_(unit), showReport_(std::move(showReport)) {
    setWindowTitle(QStringLiteral("開始貸借対照表の印刷"));
    auto* layout = new QVBoxLayout(this);
    auto* sizes = new QGridLayout;
    rowHeight_ = new QLineEdit(QStringLiteral("16"), this);
    fontSize_ = new QLineEdit(QStringLiteral("9"), this);
    rowHeight_->setObjectName(QStringLiteral("rowHeight"));
    fontSize_->setObjectName(QStringLiteral("fontSize"));
    sizes->addWidget(new QLabel(QStringLiteral("行間隔\n(標準　16)"), this), 0, 0);
    sizes->addWidget(rowHeight_, 0, 1);
    sizes->addWidget(new QLabel(QStringLiteral("フォントサイズ\n(標準　9)"), this), 1, 0);
    sizes->addWidget(fontSize_, 1, 1);
    layout->addLayout(sizes);

    auto choice = [&](const QString& title, QRadioButton*& yes) {
        auto* box = new QGroupBox(title, this);
        auto* h = new QHBoxLayout(box);
        yes = new QRadioButton(QStringLiteral("印刷する"), box);
        auto* no = new QRadioButton(QStringLiteral("印刷しない"), box);
        yes->setChecked(true);
        h->addWidget(yes);
        h->addWidget(no);
        layout->addWidget(box);
    };
    choice(QStringLiteral("０円の科目"), zeroPrint_);
    choice(QStringLiteral("小科目の印刷"), smallPrint_);
    auto* buttons = new QHBoxLayout;
    auto* printA = makeButton(QStringLiteral("印　刷　Ａ"), QStringLiteral("printA"), this);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    buttons->addStretch();
    buttons->addWidget(printA);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    setMinimumWidth(340);
    connect(printA, &QPushButton::clicked, this, &OpeningSheetPrintDialog::printA);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void OpeningSheetPrintDialog::printA() {
    bool okRow = false, okFont = false;
    yearend::OpeningSheetOptions o;
    o.rowHeight = rowHeight_->text().trimmed().toInt(&okRow);
    o.fontSize = fontSize_->text().trimmed().toInt(&okFont);
    if (!okRow || !okFont || o.rowHeight <= 0 || o.fontSize <= 1) {
        ctx_.messages.warning(this, QStringLiteral("行間隔とフォントサイズは正の整数で入力してください。"));
        (okRow && o.rowHeight > 0 ? fontSize_ : rowHeight_)->setFocus();
        return;
    }
    o.printZeroAccounts = zeroPrint_->isChecked();
    o.printSmallAccounts = smallPrint_->isChecked();
    reports::Report report;
    if (!guarded(ctx_.messages, this,
                 [&] { report = yearend::openingBalanceSheetReport(ctx_.store, ctx_.session, unit_, o); }))
        return;
    if (showReport_)
        showReport_(report);
}

} // namespace koeki::app
