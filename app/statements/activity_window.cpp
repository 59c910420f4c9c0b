#include "statements/activity_window.h"

#include "compute/report_grid.h"
#include "statements/asset_liability_note.h"
#include "statements/restricted_assets.h"
#include "widgets/buttons.h"
#include "util/errors.h"
#include "widgets/guarded.h"
#include "widgets/screen_title.h"

#include <QGridLayout>

#include <algorithm>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace koeki::app {

namespace {
const char* kTabs[] = {"活動計算書", "財源区分別内訳", "会計区分及び事業区分別内訳", "事業費・管理費の形態別区分",
                       "財務規律", "使途拘束資産", "資産及び負債の状況"};
constexpr int kAssetLiabilityTab = 6;
} // namespace

ActivityWindow::ActivityWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("活動計算書")));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* standard = new QLabel(
        QString::fromStdString(masters::standardHeadingText(masters::accountingStandard(ctx_.store))), this);
    standard->setObjectName(QStringLiteral("standard"));
    top->addWidget(standard);
    // The earlier years of the discipline figures that this data path does not hold.
    auto* earlier = new QGroupBox(QStringLiteral("財務規律：過年度の数値（公益目的事業）"), this);
    auto* grid = new QGridLayout(earlier);
    grid->addWidget(new QLabel(QStringLiteral("収支差額"), earlier), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("事業費"), earlier), 2, 0);
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QStringLiteral("%1年前").arg(i + 2), earlier), 0, i + 1);
        balances_[static_cast<std::size_t>(i)] = new QLineEdit(earlier);
        expenses_[static_cast<std::size_t>(i)] = new QLineEdit(earlier);
        for (auto* e : {balances_[static_cast<std::size_t>(i)], expenses_[static_cast<std::size_t>(i)]}) {
            e->setAlignment(Qt::AlignRight);
            e->setMaximumWidth(130);
            e->setAttribute(Qt::WA_InputMethodEnabled, false);
        }
        balances_[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("earlierBalance%1").arg(i + 2));
        expenses_[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("earlierExpenses%1").arg(i + 2));
        grid->addWidget(balances_[static_cast<std::size_t>(i)], 1, i + 1);
        grid->addWidget(expenses_[static_cast<std::size_t>(i)], 2, i + 1);
    }
    top->addWidget(earlier);
    // The ratio's adjustments the books do not show, added to 公益目的事業費.
    auto* adjust = new QGroupBox(QStringLiteral("財務規律：公益目的事業比率の調整額"), this);
    auto* adjustGrid = new QGridLayout(adjust);
    const char* adjustCaptions[] = {"引当金の調整", "公益充実資金", "みなし費用"};
    const char* adjustNames[] = {"provisionsAdjustment", "enrichmentFund", "deemedCosts"};
    for (int i = 0; i < 3; ++i) {
        auto* e = new QLineEdit(adjust);
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(130);
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        e->setObjectName(QString::fromLatin1(adjustNames[i]));
        adjustGrid->addWidget(new QLabel(QString::fromUtf8(adjustCaptions[i]), adjust), 0, i);
        adjustGrid->addWidget(e, 1, i);
        adjustments_[static_cast<std::size_t>(i)] = e;
    }
    auto* recalc = makeButton(QStringLiteral("再 計 算"), QStringLiteral("recalculate"), adjust, 90, 30);
    adjustGrid->addWidget(recalc, 0, 3, 2, 1);
    top->addWidget(adjust);
    top->addStretch();
    // The note on assets and liabilities takes its texts from the property inventory.
    inventory_ = makeButton(QStringLiteral("財産目録（場所・使用目的）"), QStringLiteral("propertyInventory"), this, 200, 30);
    inventory_->setEnabled(false);
    auto* notes = makeButton(QStringLiteral("注　　記"), QStringLiteral("notes"), this, 110, 30);
    auto* package = makeButton(QStringLiteral("決算書一式"), QStringLiteral("package"), this, 110, 30);
    auto* printButton = makeButton(QStringLiteral("印　　刷"), QStringLiteral("print"), this, 110, 30);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this, 110, 30);
    // Two rows, so the window keeps within 1366 pixels beside the discipline fields.
    auto* buttons = new QGridLayout;
    buttons->addWidget(inventory_, 0, 0, 1, 2);
    buttons->addWidget(notes, 0, 2);
    buttons->addWidget(package, 1, 0);
    buttons->addWidget(printButton, 1, 1);
    buttons->addWidget(close, 1, 2);
    top->addLayout(buttons);
    layout->addLayout(top);

    tabs_ = new QTabWidget(this);
    for (std::size_t i = 0; i < models_.size(); ++i) {
        models_[i] = new QStandardItemModel(this);
        views_[i] = makeReportGrid(models_[i], this);
        tabs_->addTab(views_[i], QString::fromUtf8(kTabs[i]));
    }
    layout->addWidget(tabs_, 1);

    connect(printButton, &QPushButton::clicked, this, [this] { print(); });
    connect(notes, &QPushButton::clicked, this, [this] {
        if (openNotes)
            openNotes();
    });
    connect(package, &QPushButton::clicked, this, [this] {
        if (openPackage)
            openPackage();
    });
    connect(inventory_, &QPushButton::clicked, this, [this] { editTexts(); });
    // Offered only while the note's tab is shown and someone can open the inventory.
    connect(tabs_, &QTabWidget::currentChanged, this,
            [this](int tab) { inventory_->setEnabled(tab == kAssetLiabilityTab && openPropertyInventory); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(recalc, &QPushButton::clicked, this, [this] { guarded(ctx_.messages, this, [this] { reload(); }); });

    statements::computeActivityColumns(ctx_.store, ctx_.session);
    figures_ = statements::loadActivityFigures(ctx_.store, ctx_.session);
    reload();
}

void ActivityWindow::reload() {
    auto& store = ctx_.store;
    const auto& session = ctx_.session;
    reports_[0] = statements::activityStatementReport(store, session, figures_);
    reports_[1] = statements::netAssetSourcesReport(store, session, figures_);
    reports_[2] = statements::activityBreakdownReport(store, session, figures_);
    reports_[3] = statements::expensesByNatureReport(store, session, figures_);
    // The discipline figures need every unit's class; without them the tab says why.
    statements::EarlierYears earlier;
    auto amounts = [](const std::array<QLineEdit*, 3>& edits, const char* what) {
        std::string text;
        for (std::size_t i = 0; i < edits.size(); ++i)
            text += (i ? "," : "") + edits[i]->text().remove(QLatin1Char(',')).trimmed().toStdString();
        return statements::parseEarlierAmounts(text, what);
    };
    earlier.publicBalance = amounts(balances_, "収支差額");
    earlier.publicExpenses = amounts(expenses_, "事業費");
    earlier = statements::earlierYearsFromRegistry(store, session, earlier);
    statements::RatioAdjustments adjust;
    auto amount = [&](std::size_t i, const char* what) -> std::int64_t {
        const std::string text = adjustments_[i]->text().remove(QLatin1Char(',')).trimmed().toStdString();
        return text.empty() ? 0 : statements::parseAdjustmentAmount(text, what);
    };
    adjust.provisions = amount(0, "引当金の調整");
    adjust.enrichmentFund = amount(1, "公益充実資金");
    adjust.deemedCosts = amount(2, "みなし費用");
    try {
        reports_[4] = statements::financialDisciplineReport(
            store, session, statements::financialDiscipline(store, figures_, earlier, adjust));
    } catch (const Refusal& r) {
        reports_[4] = reports::Report{};
        reports_[4].columns = {reports::Column{"項目", 50, reports::Align::Left, false}};
        reports::Row row;
        row.cells = {reports::Cell{r.what(), {}, {}, 0}};
        reports_[4].rows.push_back(row);
    }
    reports_[5] = statements::restrictedAssetsReport(store, session);
    reports_[kAssetLiabilityTab] =
        statements::assetLiabilityNoteReport(store, session, statements::assetLiabilityNote(store, session));
    for (std::size_t i = 0; i < models_.size(); ++i) {
        fillFromReport(*models_[i], reports_[i]);
        views_[i]->resizeColumnToContents(1);
        views_[i]->setColumnWidth(1, std::max(260, views_[i]->columnWidth(1)));
        fitColumnsToHeaders(views_[i]);
    }
    // The two text columns of the note.
    for (int c : {2, 3}) {
        auto* view = views_[kAssetLiabilityTab];
        view->resizeColumnToContents(c);
        view->setColumnWidth(c, std::clamp(view->columnWidth(c), 220, 480));
    }
}

void ActivityWindow::editTexts() {
    if (!openPropertyInventory)
        return;
    openPropertyInventory();
    guarded(ctx_.messages, this, [this] { reload(); });
}

void ActivityWindow::print() {
    if (showReport)
        showReport(reports_[static_cast<std::size_t>(tabs_->currentIndex())]);
}

} // namespace koeki::app
