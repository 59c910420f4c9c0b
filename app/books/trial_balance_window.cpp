/*
 * Builds the trial balance window: four read-only tabbed grids, one per statement view, and a
 * footer showing two check figures for the tab in front. reload() reads the period, refills every
 * grid through fill() and then refreshes the footer with updateChecks(). Period changes, the
 * zero-account switch and tab changes all lead back to reload() or updateChecks(). Column 0 of
 * each row carries the row's level and sub-account flag, which the sub-account and description
 * totals read from the current row. TrialBalancePrintDialog loads its saved print options when
 * built and saves them again whenever it closes, unless the login is view-only.
 */
#include "books/trial_balance_window.h"

#include "books/book_totals_windows.h"

#include "compute/computation_run.h"
#include "util/money.h"
#include "widgets/busy_cursor.h"
#include "widgets/grid_export.h"
#include "widgets/guarded.h"
#include "widgets/radio_group.h"
#include "widgets/screen_title.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace koeki::app {

using books::TrialBalanceView;

namespace {

// Tabs are built by position in this array, but fill() and view() index models_ and views_ by the
// enum's value, so each view's enum value has to equal its position here.
const TrialBalanceView kViews[] = {TrialBalanceView::BalanceSheet, TrialBalanceView::NetAssetsPrevious,
                                   TrialBalanceView::Funds, TrialBalanceView::NetAssetsBudget};
// Tab captions, in the same order as kViews.
const char* kTabCaptions[] = {"貸借対照表", "正味財産増減計算書（前年差異）", "収支計算書(試算表）",
                              "正味財産増減計算書（予算差異）"};

QPushButton* button(const QString& caption, QWidget* parent, const QString& hint = {}) {
    auto* b = new QPushButton(caption, parent);
    // Without this, a focused button in a QDialog becomes the default, so pressing Enter in the
    // window would click it.
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// Formats an integer amount for the check-figure labels through util::Money's formatting.
QString amount(std::int64_t v) {
    return QString::fromStdString(util::formatAmount(util::Money(v)));
}

} // namespace

TrialBalanceWindow::TrialBalanceWindow(AppContext& ctx, PeriodChoices& periodChoices, QWidget* parent)
    : QDialog(parent), ctx_(ctx), periodChoices_(periodChoices) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("試算表")));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* changePeriod = button(QStringLiteral("集計期間の変更"), this);
    top->addWidget(changePeriod);
    period_ = new QLabel(this);
    top->addWidget(period_);
    auto* zeroBox = new QGroupBox(QStringLiteral("０円科目の表示"), this);
    auto* zeroLayout = new QHBoxLayout(zeroBox);
    showZero_ = new QRadioButton(QStringLiteral("する"), zeroBox);
    hideZero_ = new QRadioButton(QStringLiteral("しない"), zeroBox);
    showZero_->setChecked(true);
    zeroLayout->addWidget(showZero_);
    zeroLayout->addWidget(hideZero_);
    top->addWidget(zeroBox);
    top->addStretch();
    auto* subAccounts =
        button(QStringLiteral("補助科目集計"), this, QStringLiteral("補助科目を付けた科目で実行してください。"));
    auto* descriptions = button(QStringLiteral("摘要名集計"), this,
                                QStringLiteral("カーソル位置の科目について、「摘要名」別に金額集計します。"));
    auto* cross = button(QStringLiteral("P/LとC/Fの点検"), this);
    subAccounts->setObjectName(QStringLiteral("subAccountTotals"));
    descriptions->setObjectName(QStringLiteral("descriptionTotals"));
    cross->setObjectName(QStringLiteral("plCfCheck"));
    auto* printButton = button(QStringLiteral("印　　刷"), this, QStringLiteral("貸借形式での印刷をします。"));
    auto* excel = button(QStringLiteral("エクセル出力"), this);
    auto* close = button(QStringLiteral("閉じる"), this);
    for (auto* b : {subAccounts, descriptions, printButton, excel, cross, close})
        top->addWidget(b);
    layout->addLayout(top);

    tabs_ = new QTabWidget(this);
    // Tab i, models_[i] and views_[i] all belong to kViews[i].
    for (int i = 0; i < 4; ++i) {
        models_[i] = new QStandardItemModel(this);
        views_[i] = new QTableView(this);
        views_[i]->setModel(models_[i]);
        views_[i]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        views_[i]->setSelectionBehavior(QAbstractItemView::SelectRows);
        views_[i]->setAlternatingRowColors(true);
        views_[i]->verticalHeader()->hide();
        // A fixed row height of the font height plus 6 keeps rows compact and equal whatever their
        // content.
        views_[i]->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        tabs_->addTab(views_[i], QString::fromUtf8(kTabCaptions[i]));
    }
    layout->addWidget(tabs_, 1);

    auto* bottom = new QHBoxLayout;
    firstCaption_ = new QLabel(this);
    firstCheck_ = new QLabel(this);
    secondCaption_ = new QLabel(this);
    secondCheck_ = new QLabel(this);
    for (auto* l : {firstCheck_, secondCheck_}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(160);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bottom->addStretch();
    bottom->addWidget(firstCaption_);
    bottom->addWidget(firstCheck_);
    bottom->addSpacing(24);
    bottom->addWidget(secondCaption_);
    bottom->addWidget(secondCheck_);
    layout->addLayout(bottom);

    // The check figures depend only on the view in front, so a tab change refreshes the footer
    // without refilling the grids.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { updateChecks(); });
    // The two radio buttons are exclusive, so toggled on hideZero_ fires on every switch between
    // them, giving exactly one reload per change.
    connect(hideZero_, &QRadioButton::toggled, this, [this] { reload(); });
    connect(subAccounts, &QPushButton::clicked, this, &TrialBalanceWindow::openSubAccountTotals);
    connect(descriptions, &QPushButton::clicked, this, &TrialBalanceWindow::openDescriptionTotals);
    connect(cross, &QPushButton::clicked, this, [this] {
        // exec() blocks until the check window is closed, so the stack-allocated window stays
        // alive for its whole use.
        PlCfCheckWindow window(ctx_, showReport, this);
        window.exec();
    });
    connect(changePeriod, &QPushButton::clicked, this, &TrialBalanceWindow::changePeriod);
    connect(excel, &QPushButton::clicked, this, &TrialBalanceWindow::exportCurrent);
    connect(printButton, &QPushButton::clicked, this, &TrialBalanceWindow::print);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Fills the grids before the window is first shown, with the period the store already holds.
    reload();
}

TrialBalanceView TrialBalanceWindow::currentView() const {
    // currentIndex() is -1 when no tab is current; clamping to 0 keeps the array index in range
    // and falls back to the first view.
    return kViews[std::max(0, tabs_->currentIndex())];
}

QTableView* TrialBalanceWindow::view(TrialBalanceView v) const {
    return views_[static_cast<int>(v)];
}

void TrialBalanceWindow::reload() {
    // The period label shows the store's current defaults, so it follows whatever changePeriod()
    // saved.
    auto d = compute::periodDefaults(ctx_.store);
    period_->setText(QString::fromStdString(d.from.toSlashString()) + QStringLiteral(" ～ ") +
                     QString::fromStdString(d.to.toSlashString()));
    for (auto v : kViews)
        fill(v);
    updateChecks();
}

void TrialBalanceWindow::fill(TrialBalanceView v) {
    auto* model = models_[static_cast<int>(v)];
    // clear() also removes the header labels, which is why they are set again straight after.
    model->clear();
    QStringList headers;
    for (const auto& c : books::trialBalanceColumns(v))
        headers << QString::fromStdString(c);
    model->setHorizontalHeaderLabels(headers);
    std::vector<books::TrialBalanceRow> rows;
    // If reading the rows fails, guarded reports it and rows stays empty, leaving a grid with
    // headers only.
    guarded(ctx_.messages, this, [&] { rows = books::trialBalanceRows(ctx_.store, v, hideZero_->isChecked()); });
    const QColor tint(238, 243, 250), closing(255, 250, 225);
    for (const auto& r : rows) {
        QList<QStandardItem*> items;
        // The cells are laid out by the columns of trialBalanceColumns(v), so cell i falls under
        // header i.
        for (std::size_t i = 0; i < r.cells.size(); ++i) {
            auto* item = new QStandardItem(QString::fromStdString(r.cells[i]));
            if (i == 0) {
                // What the side windows need to know of the row.
                item->setData(r.level, Qt::UserRole);
                // openSubAccountTotals reads this flag and openDescriptionTotals reads the level
                // from UserRole, always from column 0 of the current row.
                item->setData(r.hasSubAccounts, Qt::UserRole + 1);
            }
            // Columns from index 2 on are right-aligned as amounts; the first two hold the code
            // and the name.
            item->setTextAlignment(i >= 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
            if (r.red)
                item->setForeground(QColor(200, 0, 0));
            if (i < 2)
                item->setBackground(tint);
            // Checked after the tint, so a closing-balance column among the first two would still
            // get the closing colour.
            if (headers.value(static_cast<int>(i)) == QStringLiteral("当 残 高"))
                item->setBackground(closing);
            // Rows of levels 2 to 8 are bold; level 0 and 1 rows stay plain.
            if (r.level >= 2 && r.level <= 8) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            items << item;
        }
        model->appendRow(items);
    }
    auto* view = views_[static_cast<int>(v)];
    view->resizeColumnsToContents();
    // Amount columns get at least 130 pixels: a column fitted to 95 widens to 130, while one
    // fitted to 150 keeps 150.
    for (int c = 2; c < model->columnCount(); ++c)
        view->setColumnWidth(c, std::max(view->columnWidth(c), 130));
    // The name takes the room that is left, so the grid fills the maximised window.
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
}

void TrialBalanceWindow::updateChecks() {
    std::pair<books::CheckFigure, books::CheckFigure> checks;
    // If computing the checks fails, the labels keep their previous text.
    if (!guarded(ctx_.messages, this, [&] { checks = books::trialBalanceChecks(ctx_.store, currentView()); }))
        return;
    firstCaption_->setText(QString::fromStdString(checks.first.label));
    firstCheck_->setText(amount(checks.first.value));
    secondCaption_->setText(QString::fromStdString(checks.second.label));
    secondCheck_->setText(amount(checks.second.value));
}

// "補助科目集計": on the current row's account when it has sub-accounts, otherwise on all.
void TrialBalanceWindow::openSubAccountTotals() {
    // Reads the same row the user sees, because views_[i] is the grid on tab i.
    auto* v = views_[tabs_->currentIndex()];
    auto index = v->currentIndex();
    std::string code;
    if (index.isValid()) {
        auto first = v->model()->index(index.row(), 0);
        // A row without sub-accounts leaves code empty, which gives the totals over all accounts.
        if (first.data(Qt::UserRole + 1).toBool())
            code = first.data().toString().toStdString();
    }
    SubAccountTotalsWindow window(ctx_, code, showReport, this);
    window.exec();
}

// "摘要名集計": for a posting account of the first two views.
void TrialBalanceWindow::openDescriptionTotals() {
    auto* v = views_[tabs_->currentIndex()];
    auto index = v->currentIndex();
    auto first = index.isValid() ? v->model()->index(index.row(), 0) : QModelIndex();
    bool accountView =
        currentView() == TrialBalanceView::BalanceSheet || currentView() == TrialBalanceView::NetAssetsPrevious;
    // Level 0 marks the posting-account rows; totals and heading rows, and rows of the two fund
    // and budget views, are refused with a message.
    if (!accountView || !first.isValid() || first.data(Qt::UserRole).toInt() != 0) {
        ctx_.messages.information(this,
                                  QStringLiteral("貸借対照表または正味財産増減計算書の入力科目の行を選んでください。"));
        return;
    }
    DescriptionTotalsWindow window(ctx_, first.data().toString().toStdString(), showReport, this);
    window.exec();
}

void TrialBalanceWindow::changePeriod() {
    PeriodDialog dialog(ctx_, PeriodDialog::Kind::Ledger, periodChoices_, this);
    // The grids are refilled only when the dialog is accepted; cancelling leaves them as they
    // were.
    if (dialog.exec() == QDialog::Accepted)
        reload();
}

void TrialBalanceWindow::exportCurrent() {
    // The tab caption becomes the export's title.
    exportGrid(this, *views_[tabs_->currentIndex()], tabs_->tabText(tabs_->currentIndex()), ctx_.messages);
}

void TrialBalanceWindow::print() {
    // The print dialog starts with the statement of the tab in front selected.
    TrialBalancePrintDialog dialog(ctx_, currentView(), showReport, this);
    dialog.exec();
}

// ---- print options ----------------------------------------------------------------------------

struct TrialBalancePrintDialog::Controls {
    // Pointers to widgets parented to the dialog; Qt deletes the widgets, and the destructor
    // deletes only this struct.
    QButtonGroup *statement, *zero, *small, *zeroMajor, *shading;
    QGroupBox* zeroMajorBox;
    QLineEdit *rowHeight, *nameFont, *amountFont;
    QPushButton *printA, *printB;
};

TrialBalancePrintDialog::TrialBalancePrintDialog(AppContext& ctx, TrialBalanceView statement,
                                                 std::function<void(const reports::Report&)> showReport,
                                                 QWidget* parent)
    : QDialog(parent), ctx_(ctx), showReport_(std::move(showReport)), c_(new Controls) {
    setWindowTitle(QStringLiteral("試算表の印刷"));
    auto* layout = new QVBoxLayout(this);
    auto group = [&](const QString& title, const QStringList& items, QGroupBox** boxOut = nullptr) {
        // Each group's box is added to the dialog in turn, so the groups appear in the order they
        // are made here.
        auto r = makeRadioGroup(this, title, items, -1, /*packed=*/true);
        layout->addWidget(r.box);
        if (boxOut)
            *boxOut = r.box;
        return r.group;
    };
    // Button ids follow caption order and are cast straight to TrialBalanceView in print(), so
    // this order has to match the enum's values.
    c_->statement = group(QStringLiteral("印刷する試算表"),
                          {QStringLiteral("貸借対照表"), QStringLiteral("正味財産増減計算書（前年差異）"),
                           QStringLiteral("収支計算書"), QStringLiteral("正味財産増減計算書（予算差異）")});
    // In each yes/no group, id 0 means print and id 1 means don't, which the loading and options()
    // code below relies on.
    c_->zero = group(QStringLiteral("０円の科目"), {QStringLiteral("印刷する"), QStringLiteral("印刷しない")});
    c_->zeroMajor = group(QStringLiteral("大科目の0円"), {QStringLiteral("印刷する"), QStringLiteral("印刷しない")},
                          &c_->zeroMajorBox);
    c_->small = group(QStringLiteral("小科目の印刷"), {QStringLiteral("印刷する"), QStringLiteral("印刷しない")});
    c_->shading =
        group(QStringLiteral("網掛け"), {QStringLiteral("しない"), QStringLiteral("大科目のみ"),
                                         QStringLiteral("準大科目以上"), QStringLiteral("小科目の合計科目以上")});
    auto* sizes = new QGridLayout;
    auto field = [&](int column, const QString& caption) {
        auto* label = new QLabel(caption, this);
        auto* edit = new QLineEdit(this);
        // Two characters suit sizes like the standard 16, 8 and 9; the digits hint only steers the
        // input method and does not reject other characters.
        edit->setMaxLength(2);
        edit->setMaximumWidth(60);
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        sizes->addWidget(label, 0, column);
        sizes->addWidget(edit, 1, column);
        return edit;
    };
    c_->rowHeight = field(0, QStringLiteral("行間隔\n(標準　16)"));
    c_->nameFont = field(1, QStringLiteral("科目名のフォントサイズ\n(標準　8)"));
    c_->amountFont = field(2, QStringLiteral("金額のフォントサイズ\n(標準　9)"));
    layout->addLayout(sizes);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    c_->printA = button(QStringLiteral("印　刷　Ａ"), this);
    c_->printB = button(QStringLiteral("印　刷　Ｂ"), this);
    auto* close = button(QStringLiteral("閉じる"), this);
    for (auto* b : {c_->printA, c_->printB, close})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // Options are applied only after every group exists, since each line checks a button in a
    // group built above.
    auto o = books::loadTrialBalanceOptions(ctx_.store);
    c_->statement->button(static_cast<int>(statement))->setChecked(true);
    c_->zero->button(o.printZeroAccounts ? 0 : 1)->setChecked(true);
    c_->zeroMajor->button(o.printZeroMajorAccounts ? 0 : 1)->setChecked(true);
    c_->small->button(o.printSmallAccounts ? 0 : 1)->setChecked(true);
    // Clamping keeps any stored shading value on one of the four buttons; a saved 5 selects button
    // 3.
    c_->shading->button(std::clamp(o.shading, 0, 3))->setChecked(true);
    c_->rowHeight->setText(QString::fromStdString(o.rowHeight));
    c_->nameFont->setText(QString::fromStdString(o.nameFont));
    c_->amountFont->setText(QString::fromStdString(o.amountFont));

    connect(c_->statement, &QButtonGroup::idClicked, this, [this] { updateVisibility(); });
    connect(c_->zero, &QButtonGroup::idClicked, this, [this] { updateVisibility(); });
    connect(c_->printA, &QPushButton::clicked, this, [this] { print(false); });
    connect(c_->printB, &QPushButton::clicked, this, [this] { print(true); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Run once so the initial visibility matches the statement and options just loaded.
    updateVisibility();
}

void TrialBalancePrintDialog::updateVisibility() {
    int statement = c_->statement->checkedId();
    // Print B, which adds the sub-accounts, is offered only for the balance sheet and the
    // previous-year net assets statement.
    c_->printB->setVisible(statement == 0 || statement == 1);
    // The major-account zero choice only matters when zero accounts are left out, so its box shows
    // only then.
    c_->zeroMajorBox->setVisible(c_->zero->checkedId() == 1);
}

books::TrialBalancePrintOptions TrialBalancePrintDialog::options() const {
    books::TrialBalancePrintOptions o;
    o.printZeroAccounts = c_->zero->checkedId() == 0;
    // Read even while its box is hidden, so the last choice is still saved.
    o.printZeroMajorAccounts = c_->zeroMajor->checkedId() == 0;
    o.printSmallAccounts = c_->small->checkedId() == 0;
    // Within 0 to 3 once the constructor has checked a shading button.
    o.shading = c_->shading->checkedId();
    o.rowHeight = c_->rowHeight->text().toStdString();
    o.nameFont = c_->nameFont->text().toStdString();
    o.amountFont = c_->amountFont->text().toStdString();
    return o;
}

void TrialBalancePrintDialog::print(bool withSubAccounts) {
    reports::Report report;
    if (!guarded(ctx_.messages, this, [&] {
            // Print A passes false and Print B passes true for withSubAccounts.
            report = books::trialBalanceReport(ctx_.store, ctx_.session,
                                               static_cast<TrialBalanceView>(c_->statement->checkedId()),
                                               withSubAccounts, options());
        }))
        return;
    // A failed build has already returned above, so only a finished report reaches the preview,
    // and only when a handler is set.
    if (showReport_)
        showReport_(report);
}

// accept() and reject() both end here, so the close button, Esc and the window's close box all
// save the options.
void TrialBalancePrintDialog::done(int result) {
    // The options are kept whether or not anything was printed (a view-only login changes nothing).
    if (!ctx_.session.viewOnly)
        guarded(ctx_.messages, this, [&] { books::saveTrialBalanceOptions(ctx_.store, options()); });
    QDialog::done(result);
}

TrialBalancePrintDialog::~TrialBalancePrintDialog() {
    // Deletes only the struct; the widgets it points to are children of the dialog and go with it.
    delete c_;
}

} // namespace koeki::app
