/*
 * The consumption-tax screens for a chosen period. TaxPeriodRows turns six spin boxes into a
 * validated from/to pair. TaxPeriodWindow runs the general-method aggregate over that pair and
 * hands it to showResult, which by default opens a TaxResultWindow. TaxResultWindow keeps its own
 * copy of the aggregate and derives the computation from it and the chosen deduction method. Its
 * five tab grids and its prints come from the same per-page reports. SimplifiedTaxWindow does the
 * aggregate, computation, summary text and report in one guarded run and passes the report to
 * showReport.
 */
#include "tax/tax_windows.h"

#include "compute/computation_run.h"
#include "compute/report_grid.h"
#include "core/tax_rates.h"
#include "widgets/busy_cursor.h"
#include "widgets/buttons.h"
#include "widgets/grid_export.h"
#include "widgets/guarded.h"
#include "widgets/modal_window.h"
#include "widgets/radio_group.h"
#include "widgets/screen_title.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

// Tab captions by page index, also used as the export name. Index 2 is kComputationPage, the one
// page built with a method choice, rate label and note around its grid.
const char* kPages[] = {"収入科目の集計", "支出科目の集計", "消費税計算", "仕訳明細一覧１", "仕訳明細一覧２"};
constexpr int kComputationPage = 2;

// Adds the radio box to `into` and returns only the button group, so callers read the choice
// through checkedId.
QButtonGroup* radios(QWidget* parent, QBoxLayout* into, const QString& title, const QStringList& items) {
    auto r = makeRadioGroup(parent, title, items, 0, /*packed=*/true);
    into->addWidget(r.box);
    return r.group;
}

QPushButton* runButton(QWidget* parent) {
    auto* b = makeButton(QStringLiteral("実　行"), QStringLiteral("run"), parent);
    // The run is the window's default action, as the only field is the period.
    b->setDefault(true);
    return b;
}

} // namespace

// --- Period rows --------------------------------------------------------------------------------

TaxPeriodRows::TaxPeriodRows(util::Date from, util::Date to, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // `first` is the row's first slot in spins_, 0 for 自 and 3 for 至. Any nonzero value also picks
    // the "to" name prefix, so 至's day spin is named "to2".
    auto row = [&](const QString& caption, util::Date d, int first) {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(caption, this));
        // Each unit's {minimum, maximum, minimum width}. The day range does not depend on the
        // month, so 2/31 can be entered here and is only refused later by dates().
        const int ranges[3][3] = {{1990, 2999, 80}, {1, 12, 56}, {1, 31, 56}};
        const int values[3] = {d.year(), d.month(), d.day()};
        const char* units[] = {"年", "月", "日"};
        for (int i = 0; i < 3; ++i) {
            auto* s = new QSpinBox(this);
            s->setRange(ranges[i][0], ranges[i][1]);
            s->setMinimumWidth(ranges[i][2]);
            s->setAlignment(Qt::AlignRight);
            s->setValue(values[i]);
            s->setObjectName(QStringLiteral("%1%2").arg(first ? "to" : "from").arg(i));
            // Any spin edit re-emits changed(); SimplifiedTaxWindow uses it to re-check the
            // two-tenths option.
            connect(s, &QSpinBox::valueChanged, this, &TaxPeriodRows::changed);
            spins_[first + i] = s;
            line->addWidget(s);
            line->addWidget(new QLabel(QString::fromUtf8(units[i]), this));
        }
        line->addStretch();
        layout->addLayout(line);
    };
    row(QStringLiteral("自"), from, 0);
    row(QStringLiteral("至"), to, 3);
}

// Reads each row's year, month and day from spins_[3r..3r+2] and stops at the first row
// periodDateRefusal refuses, giving its message for that row's caption. Outputs are written row by
// row, so `from` may already be set when the 至 row fails.
bool TaxPeriodRows::dates(util::Date& from, util::Date& to, QString& message) const {
    const char* rows[] = {"自", "至"};
    util::Date* out[] = {&from, &to};
    for (int r = 0; r < 2; ++r) {
        int y = spins_[3 * r]->value(), m = spins_[3 * r + 1]->value(), d = spins_[3 * r + 2]->value();
        if (auto refusal = compute::periodDateRefusal(y, m, d, rows[r])) {
            message = QString::fromStdString(*refusal);
            return false;
        }
        *out[r] = util::Date::fromYmd(y, m, d);
    }
    // Only a strictly earlier 至 is refused; equal dates pass as a one-day period.
    if (to < from) {
        message = QStringLiteral("「至」の日付が「自」の日付より前になっています。");
        return false;
    }
    return true;
}

// --- Tsyohizei ----------------------------------------------------------------------------------

TaxPeriodWindow::TaxPeriodWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(QStringLiteral("消費税計算（本則課税）"));
    auto* layout = new QVBoxLayout(this);
    // The period rows start from the defaults the store gives.
    auto defaults = compute::periodDefaults(ctx_.store);
    auto* box = new QGroupBox(QStringLiteral("計算期間"), this);
    auto* boxLayout = new QVBoxLayout(box);
    period_ = new TaxPeriodRows(defaults.from, defaults.to, box);
    boxLayout->addWidget(period_);
    layout->addWidget(box);
    auto* buttons = new QHBoxLayout;
    run_ = runButton(this);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    buttons->addStretch();
    buttons->addWidget(run_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(run_, &QPushButton::clicked, this, &TaxPeriodWindow::run);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The result window is built on the stack with this dialog as parent. It receives this
    // window's showReport as it stands when the result is shown, so a sink set after construction
    // still reaches it.
    showResult = [this](const tax::GeneralAggregate& a) {
        TaxResultWindow window(ctx_, a, this);
        window.showReport = showReport;
        execMaximised(window);
    };
}

// A refused period shows the message and computes nothing.
void TaxPeriodWindow::run() {
    util::Date from, to;
    QString message;
    if (!period_->dates(from, to, message)) {
        ctx_.messages.error(this, message);
        return;
    }
    tax::GeneralAggregate aggregate;
    bool ok = false;
    {
        BusyCursor busy;
        ok = guarded(ctx_.messages, this, [&] {
            aggregate = tax::runGeneral(ctx_.store, ctx_.session, from, to);
            // The computation page uses the rates of the period's first day.
            core::rateForDate(ctx_.session, from);
        });
    }
    // The result is shown only after a successful run, in a guarded call of its own.
    if (ok)
        guarded(ctx_.messages, this, [&] { showResult(aggregate); });
}

// --- Tsyohizei_fm -------------------------------------------------------------------------------

TaxResultWindow::TaxResultWindow(AppContext& ctx, const tax::GeneralAggregate& aggregate, QWidget* parent)
    : QDialog(parent), ctx_(ctx), aggregate_(new tax::GeneralAggregate(aggregate)),
      computation_(new tax::GeneralComputation) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("消費税計算")));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("計算期間　%1 ～ %2")
                                  .arg(QString::fromStdString(aggregate.from.toSlashString()),
                                       QString::fromStdString(aggregate.to.toSlashString())),
                              this));
    top->addStretch();
    excel_ = makeButton(QStringLiteral("エクセル出力"), QStringLiteral("excel"), this);
    auto* printButton = makeButton(QStringLiteral("印    刷"), QStringLiteral("print"), this);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    for (auto* b : {excel_, printButton, close})
        top->addWidget(b);
    layout->addLayout(top);

    // Pages other than the computation page are filled once here and never refilled. Page 2 is
    // left empty until recompute, which needs method_ and rates_ from this loop.
    tabs_ = new QTabWidget(this);
    for (int i = 0; i < 5; ++i) {
        models_[i] = new QStandardItemModel(this);
        views_[i] = makeReportGrid(models_[i], this);
        if (i != kComputationPage) {
            tabs_->addTab(views_[i], QString::fromUtf8(kPages[i]));
            fillFromReport(*models_[i], pageReport(i));
            continue;
        }
        auto* page = new QWidget(this);
        auto* pageLayout = new QVBoxLayout(page);
        auto* choiceRow = new QHBoxLayout;
        method_ = radios(page, choiceRow, QStringLiteral("課税売上95%未満の場合の選択"),
                         {QString::fromUtf8(tax::kMethodCaptionA), QString::fromUtf8(tax::kMethodCaptionB)});
        rates_ = new QLabel(page);
        choiceRow->addWidget(rates_, 1);
        pageLayout->addLayout(choiceRow);
        pageLayout->addWidget(views_[i], 1);
        auto* note =
            new QLabel(QStringLiteral("注）\n課税売上割合(X)・・・95％以上の場合はX=１として右側の計算をします。\n"
                                      "特定収入割合(Y)・・・5％超か否かの計算です。右側①～⑤には直接使用しません。"),
                       page);
        pageLayout->addWidget(note);
        tabs_->addTab(page, QString::fromUtf8(kPages[i]));
    }
    layout->addWidget(tabs_, 1);
    // The rate shown is the one for the period's first day. nationalRate is a fraction printed to
    // 4 significant digits, so 0.078 shows as 7.8. The local rate is shown as localNum/localDen.
    const auto& r = core::taxRateFor(aggregate.from);
    rates_->setText(QStringLiteral("期首日の税率　%1（国税 %2%、地方消費税 %3/%4）")
                        .arg(QString::fromUtf8(r.name))
                        .arg(r.nationalRate * 100, 0, 'g', 4)
                        .arg(r.localNum)
                        .arg(r.localDen));
    // The tab is selected before currentChanged is connected, so pageChanged is called by hand
    // below to hide the export button on the opening page.
    tabs_->setCurrentIndex(kComputationPage);
    recompute();
    pageChanged();

    // Switching the method recomputes and refills only the computation page.
    connect(method_, &QButtonGroup::idClicked, this, [this] { recompute(); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { pageChanged(); });
    connect(printButton, &QPushButton::clicked, this, &TaxResultWindow::print);
    // Exports the grid and caption of the current tab. The button is hidden on the computation
    // page, so it only exports pages 0, 1, 3 and 4.
    connect(excel_, &QPushButton::clicked, this, [this] {
        int page = tabs_->currentIndex();
        exportGrid(this, *views_[page], QString::fromUtf8(kPages[page]), ctx_.messages);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Frees the aggregate copy and the computation this window allocated in its constructor.
TaxResultWindow::~TaxResultWindow() {
    delete aggregate_;
    delete computation_;
}

void TaxResultWindow::recompute() {
    // Only id 1, the second caption, gives ItemBased. Id 0, or -1 with nothing checked, gives
    // Proportional.
    auto method = method_->checkedId() == 1 ? tax::DeductionMethod::ItemBased : tax::DeductionMethod::Proportional;
    *computation_ = tax::computeGeneral(*aggregate_, method);
    // The model is refilled first; the colouring and formula column below work on the fresh rows.
    fillFromReport(*models_[kComputationPage], pageReport(kComputationPage));
    // The ratios' colours: yellow where the rule applies its figure, silver where it is set aside.
    auto& m = *models_[kComputationPage];
    const QColor yellow(255, 255, 160), silver(200, 200, 200);
    // Rows are matched by their caption in column 1. When x95 is set, X is grey because the ratio
    // is taken as 1. Y is yellow only when yOver5. Z is coloured only when yOver5, otherwise it
    // keeps its default background.
    for (int row = 0; row < m.rowCount(); ++row) {
        QString text = m.item(row, 1)->text();
        std::optional<QColor> colour;
        if (text == QStringLiteral("課税売上割合(X)"))
            colour = computation_->x95 ? silver : yellow;
        else if (text == QStringLiteral("特定収入割合(Y)"))
            colour = computation_->yOver5 ? yellow : silver;
        else if (text == QStringLiteral("調整割合(Z)") && computation_->yOver5)
            colour = yellow;
        if (colour)
            for (int c = 0; c < m.columnCount(); ++c)
                m.item(row, c)->setBackground(*colour);
    }
    // Beside the figures, how each is computed (the printed sheet keeps to the figures).
    const int formulaColumn = m.columnCount();
    // Setting a header and items at index columnCount grows the model by one column.
    m.setHorizontalHeaderItem(formulaColumn, new QStandardItem(QStringLiteral("計算式")));
    for (int row = 0; row < m.rowCount(); ++row) {
        // Each row's formula is looked up by its caption. It inherits column 1's background when
        // one was set, so highlighted rows stay highlighted into the formula column.
        auto formula = tax::computationFormula(*computation_, m.item(row, 1)->text().toStdString());
        auto* item = new QStandardItem(QString::fromStdString(formula));
        item->setEditable(false);
        if (auto background = m.item(row, 1)->background(); background.style() != Qt::NoBrush)
            item->setBackground(background);
        m.setItem(row, formulaColumn, item);
    }
    // The sheet's rows carry no codes; the captions and figures get the room.
    views_[kComputationPage]->hideColumn(0);
    views_[kComputationPage]->resizeColumnToContents(1);
    views_[kComputationPage]->setColumnWidth(2, 180);
    views_[kComputationPage]->resizeColumnToContents(formulaColumn);
}

// Builds the report for a page with a titled heading for the aggregate's period. Page 2 reads the
// computation, so it reflects the last recompute. Page 4 and any higher index fall to the tax-list
// page. The grids and print both use this, so a print matches what is on screen.
reports::Report TaxResultWindow::pageReport(int page) const {
    const char* titles[] = {"消費税計算", "消費税計算", "消費税本則計算", "仕訳明細書（１）", "仕訳明細書（２）"};
    auto heading = tax::taxReportHeading(ctx_.store, ctx_.session, titles[page], aggregate_->from, aggregate_->to);
    switch (page) {
    case 0:
        return tax::generalPageReport(*aggregate_, tax::GeneralPage::Income, heading);
    case 1:
        return tax::generalPageReport(*aggregate_, tax::GeneralPage::Expense, heading);
    case kComputationPage:
        return tax::generalComputationReport(*computation_, heading);
    case 3:
        return tax::generalPageReport(*aggregate_, tax::GeneralPage::Lines, heading);
    default:
        return tax::generalPageReport(*aggregate_, tax::GeneralPage::TaxList, heading);
    }
}

void TaxResultWindow::pageChanged() {
    excel_->setVisible(tabs_->currentIndex() != kComputationPage);
}

// Prints the current tab; nothing happens while showReport is unset.
void TaxResultWindow::print() {
    if (showReport)
        guarded(ctx_.messages, this, [&] { showReport(pageReport(tabs_->currentIndex())); });
}

// --- Tsyohizei2 ---------------------------------------------------------------------------------

SimplifiedTaxWindow::SimplifiedTaxWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(QStringLiteral("消費税計算（簡易課税）"));
    auto* layout = new QVBoxLayout(this);
    auto defaults = compute::periodDefaults(ctx_.store);
    auto* box = new QGroupBox(QStringLiteral("計算期間"), this);
    auto* boxLayout = new QVBoxLayout(box);
    period_ = new TaxPeriodRows(defaults.from, defaults.to, box);
    boxLayout->addWidget(period_);
    layout->addWidget(box);
    auto* choiceRow = new QVBoxLayout;
    // Choice ids: 0 is the summary and the default report, 1 the transaction list, 2 the
    // tax-amount figures.
    choice_ = radios(
        this, choiceRow, QStringLiteral("選　択"),
        {QStringLiteral("消費税集計一覧表"), QStringLiteral("消費税取引明細書"), QStringLiteral("納税額の計算")});
    layout->addLayout(choiceRow);
    twoTenths_ = new QCheckBox(QStringLiteral("2割特例を適用する（納税額を売上税額の2割とする）"), this);
    twoTenths_->setObjectName(QStringLiteral("twoTenths"));
    layout->addWidget(twoTenths_);
    reason_ = new QLabel(this);
    reason_->setWordWrap(true);
    layout->addWidget(reason_);
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("result"));
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(result_);
    auto* buttons = new QHBoxLayout;
    run_ = runButton(this);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    buttons->addStretch();
    buttons->addWidget(run_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(period_, &TaxPeriodRows::changed, this, &SimplifiedTaxWindow::periodChanged);
    connect(run_, &QPushButton::clicked, this, &SimplifiedTaxWindow::run);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Run once at construction so the two-tenths option matches the default period.
    periodChanged();
}

// The option is offered only when the period is valid and twoTenthsAvailable accepts it. When it
// is not offered the box is also unchecked, so run never applies a tick left from an earlier
// period. The reason text shows only while the option is withheld.
void SimplifiedTaxWindow::periodChanged() {
    util::Date from, to;
    QString message;
    bool offered = period_->dates(from, to, message) && tax::twoTenthsAvailable(from, to);
    twoTenths_->setEnabled(offered);
    if (!offered)
        twoTenths_->setChecked(false);
    reason_->setText(offered ? QString() : QString::fromUtf8(tax::kMsgTwoTenthsUnavailable));
}

void SimplifiedTaxWindow::run() {
    util::Date from, to;
    QString message;
    if (!period_->dates(from, to, message)) {
        ctx_.messages.error(this, message);
        return;
    }
    reports::Report report;
    bool ok = false;
    {
        BusyCursor busy;
        ok = guarded(ctx_.messages, this, [&] {
            auto a = tax::runSimplified(ctx_.store, ctx_.session, from, to);
            core::rateForDate(ctx_.session, from);
            // The checkbox is read at run time and passed as the two-tenths flag.
            auto c = tax::computeSimplified(a, twoTenths_->isChecked());
            QStringList lines;
            // Lists each deduction way with its yen figure and marks the chosen one with 【採用】. The
            // caption is added only when there are ways.
            if (!c.ways.empty()) {
                lines << QStringLiteral("控除対象仕入税額の計算方法（有利な方法を採用）");
                for (const auto& w : c.ways)
                    lines << QStringLiteral("　%1　%2円%3")
                                 .arg(QString::fromStdString(w.caption), QString::fromStdString(tax::yenText(w.deduction)),
                                      w.chosen ? QStringLiteral("　【採用】") : QString());
            }
            QStringList references;
            // Every non-sales account is named as name（code） under the reference caption.
            for (const auto& acc : a.accounts)
                if (!acc.sales)
                    references << QString::fromStdString(acc.name + "（" + acc.code + "）");
            if (!references.isEmpty())
                lines << QString::fromUtf8(tax::kReferenceCaption) + QStringLiteral("：") +
                             references.join(QStringLiteral("、"));
            // The summary label is updated on every successful run, whichever report is chosen.
            result_->setText(lines.join(QLatin1Char('\n')));
            // The default branch covers id 0 and also -1 with nothing checked.
            switch (choice_->checkedId()) {
            case 1:
                report = tax::simplifiedListReport(
                    a, tax::taxReportHeading(ctx_.store, ctx_.session, "簡易消費税計算（２）", from, to));
                break;
            case 2:
                report = tax::simplifiedFiguresReport(
                    a, c, tax::taxReportHeading(ctx_.store, ctx_.session, "簡易消費税　納税額の計算", from, to));
                break;
            default:
                report = tax::simplifiedSummaryReport(
                    a, c, tax::taxReportHeading(ctx_.store, ctx_.session, "簡易消費税計算（１）", from, to));
            }
        });
    }
    // The report reaches the preview only after a successful run and only when a sink is set.
    if (ok && showReport)
        guarded(ctx_.messages, this, [&] { showReport(report); });
}

} // namespace koeki::app
