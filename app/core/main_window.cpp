/*
 * Builds the program's main window: a banner over three tabbed menus. Every menu button is
 * registered through addAction, so one routine decides its enabled state, commits the chosen unit
 * and checks the unit requirement before running the button's work. The unit list on the main page
 * feeds the session's current unit. A change of row is checked by onEntryChosen once the event
 * loop turns, and the choice is committed when focus leaves the list or a button runs.
 * initialiseDataPath binds the data path, sets dataReady_ and rebuilds the list. Most menu windows
 * end with pageChanged, which reapplies the menu visibility that core::menuVisibility decides.
 */
#include "core/main_window.h"

#include "program_version.h"

#include "core/backup.h"
#include "core/backup_dialog.h"
#include "books/ledger_window.h"
#include "books/trial_balance_window.h"
#include "budget/budget_window.h"
#include "budget/previous_actuals_window.h"
#include "statements/property_inventory_window.h"
#include "statements/quarterly_window.h"
#include "statements/activity_window.h"
#include "statements/notes_window.h"
#include "statements/settlement_package_dialog.h"
#include "statements/statements_window.h"
#include "tax/tax_windows.h"
#include "compute/breakdown_window.h"
#include "compute/consolidation.h"
#include "compute/monthly_totals_window.h"
#include "compute/total_dialog.h"
#include "masters/chart_window.h"
#include "vouchers/conversion_export_window.h"
#include "vouchers/history_window.h"
#include "vouchers/unit_data_window.h"
#include "vouchers/cash_book_window.h"
#include "vouchers/voucher_entry_window.h"
#include "widgets/report_view.h"
#include "masters/fiscal_header_window.h"
#include "masters/ratio_window.h"
#include "masters/unit_registration_window.h"
#include "core/data_path_dialog.h"
#include "core/path_registry_dialog.h"
#include "core/startup.h"
#include "core/table_pack_dialog.h"
#include "core/unit_choice.h"
#include "widgets/busy_cursor.h"
#include "widgets/flow_arrow.h"
#include "widgets/guarded.h"
#include "widgets/hot_spot.h"
#include "widgets/modal_window.h"
#include "util/errors.h"
#include "yearend/carry_forward_window.h"
#include "yearend/new_fiscal_year_window.h"

#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace koeki::app {

// The version and build date come from build-time macros; the banner's right-hand label shows this
// text.
QString programVersionText() {
    return QStringLiteral("Koeki バージョン %1（ビルド日 %2）")
        .arg(QStringLiteral(KOEKI_VERSION), QString::fromUtf8(KOEKI_BUILD_DATE));
}

namespace {

const QString kProductName = QStringLiteral("Koeki 公益法人会計");
constexpr int kButtonWidth = 200;
constexpr int kButtonHeight = 52;
constexpr int kGridSpacing = 14;
constexpr int kUnitRowHeight = 22;

// The label uses 90% of the default point size and a muted colour; its object name "hint" lets
// style rules or tests find it.
QLabel* hintLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("hint"));
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #44546a;"));
    return label;
}

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The widget keeps its slot in the layout while hidden. This way, showing or hiding the total,
// breakdown, voucher and book buttons does not move the other buttons in the grid.
void keepPlaceWhenHidden(QWidget* w) {
    QSizePolicy sp = w->sizePolicy();
    sp.setRetainSizeWhenHidden(true);
    w->setSizePolicy(sp);
}

} // namespace

// Order matters here. The banner must exist before refreshBanner fills corporationLabel_. All
// three pages must be built before updateEnabled, because only addAction fills actions_. The unit
// list stays empty until initialiseDataPath calls refreshUnits.
MainWindow::MainWindow(AppContext& ctx, QWidget* parent) : QMainWindow(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(kProductName);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildBanner());

    pages_ = new QTabWidget(central);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->setDocumentMode(false);
    pages_->addTab(buildMainPage(), QStringLiteral("メインメニュー"));
    pages_->addTab(buildSetupPage(), QStringLiteral("初期設定メニュー"));
    pages_->addTab(buildAuxiliaryPage(), QStringLiteral("補助作業メニュー"));
    pages_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 6px 22px; min-width: 120px; }"));
    auto* pagesBox = new QWidget(central);
    auto* pagesLayout = new QVBoxLayout(pagesBox);
    pagesLayout->setContentsMargins(12, 10, 12, 12);
    pagesLayout->addWidget(pages_);
    layout->addWidget(pagesBox, 1);
    setCentralWidget(central);

    // Switching back to the main tab reselects the session's current unit and refreshes which
    // buttons are shown.
    connect(pages_, &QTabWidget::currentChanged, this, [this] { pageChanged(); });
    updateEnabled();
    refreshBanner();
    resize(1120, 680);
}

// ---- layout ---------------------------------------------------------------------------------------

QWidget* MainWindow::buildBanner() {
    auto* banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setStyleSheet(QStringLiteral("QFrame#banner { background: qlineargradient(x1:0, y1:0, x2:1, "
                                         "y2:0, stop:0 #17375e, stop:1 #2e6da4); }"
                                         "QFrame#banner QLabel { color: white; background: transparent; }"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(28);

    auto* product = new QLabel(kProductName, banner);
    product->setObjectName(QStringLiteral("bannerProduct"));
    QFont productFont = product->font();
    productFont.setPointSizeF(18);
    productFont.setBold(true);
    product->setFont(productFont);
    row->addWidget(product);

    corporationLabel_ = new QLabel(banner);
    corporationLabel_->setObjectName(QStringLiteral("bannerCorporation"));
    QFont corporationFont = corporationLabel_->font();
    corporationFont.setPointSizeF(14);
    corporationLabel_->setFont(corporationFont);
    row->addWidget(corporationLabel_, 1);

    auto* release = new QLabel(programVersionText(), banner);
    release->setObjectName(QStringLiteral("bannerRelease"));
    row->addWidget(release, 0, Qt::AlignBottom | Qt::AlignRight);
    return banner;
}

// The click handler captures the entry's index, not a reference into actions_. actions_ grows with
// push_back, so references into it would dangle once it reallocates; the index is looked up at
// click time instead. needsUnit makes runAction refuse when no unit is chosen, and
// blockedInViewOnly disables the button in view-only mode.
QPushButton* MainWindow::addAction(const QString& caption, const QString& name, QWidget* parent, bool needsUnit,
                                   bool blockedInViewOnly, std::function<void()> run) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumSize(kButtonWidth, kButtonHeight);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    actions_.push_back({button, needsUnit, blockedInViewOnly, std::move(run)});
    const std::size_t index = actions_.size() - 1;
    connect(button, &QPushButton::clicked, this, [this, index] { runAction(actions_[index]); });
    return button;
}

QWidget* MainWindow::buildMainPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    // The empty brackets are a placeholder; refreshUnits fills them with the session's data path.
    pathLabel_ = new QLabel(QStringLiteral("データパス名【】"), page);
    pathLabel_->setObjectName(QStringLiteral("pathLabel"));
    pathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont pathFont = pathLabel_->font();
    pathFont.setBold(true);
    pathLabel_->setFont(pathFont);
    layout->addWidget(pathLabel_);

    auto* body = new QHBoxLayout;
    body->setSpacing(20);
    layout->addLayout(body, 1);

    // The unit choice.
    auto* unitBox = new QGroupBox(QStringLiteral("会計の選択"), page);
    unitBox->setObjectName(QStringLiteral("unitBox"));
    auto* unitLayout = new QVBoxLayout(unitBox);
    unitLayout->setContentsMargins(10, 8, 10, 10);
    const QString unitHint = QStringLiteral("処理したい会計を選択してください。");
    unitLayout->addWidget(hintLabel(unitHint, unitBox));
    unitList_ = new QTreeWidget(unitBox);
    unitList_->setObjectName(QStringLiteral("unitList"));
    unitList_->setToolTip(unitHint);
    unitList_->setColumnCount(2);
    unitList_->setHeaderHidden(true);
    unitList_->setRootIsDecorated(false);
    unitList_->setUniformRowHeights(true);
    unitList_->setAlternatingRowColors(true);
    unitList_->setSelectionMode(QAbstractItemView::SingleSelection);
    unitList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    unitList_->header()->setStretchLastSection(true);
    unitList_->setColumnWidth(0, 44);
    unitList_->setMinimumWidth(300);
    // Each row is held at kUnitRowHeight so the fixed list height below can be computed. That
    // height is 22 × 20 = 440 px plus two frame widths.
    unitList_->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(kUnitRowHeight));
    // All twenty entries are in view without scrolling.
    unitList_->setFixedHeight(kUnitRowHeight * core::kUnitCount + 2 * unitList_->frameWidth());
    // The filter lets eventFilter commit the unit when the list loses focus, for example to a menu
    // button.
    unitList_->installEventFilter(this);
    unitLayout->addWidget(unitList_);
    body->addWidget(unitBox, 0, Qt::AlignTop);

    // A click (or a key) on an entry is checked once the list has finished moving its selection.
    connect(unitList_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // populating_ is set while refreshUnits or selectEntry change the list from code, so those
        // changes are not treated as the user's choice. A null current item comes from clearing
        // the list.
        if (populating_ || !current)
            return;
        const int entry = unitList_->indexOfTopLevelItem(current);
        // The row number is captured now, and the check runs after the list's own signal handling
        // has finished. onEntryChosen may therefore clear the selection without doing so from
        // inside currentItemChanged.
        QTimer::singleShot(0, this, [this, entry] { onEntryChosen(entry); });
    });

    // The menu buttons.
    auto* right = new QVBoxLayout;
    right->setSpacing(kGridSpacing);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(kGridSpacing + 4);
    grid->setVerticalSpacing(kGridSpacing);

    auto* entryColumn = new QVBoxLayout;
    entryColumn->setSpacing(kGridSpacing);
    // Both entry buttons need a unit and are disabled in view-only mode.
    auto* voucher = addAction(QStringLiteral("振替仕訳入力"), QStringLiteral("voucherEntry"), page, true, true,
                              [this] { openVoucherEntry(); });
    auto* cash = addAction(QStringLiteral("現金・預金入力"), QStringLiteral("cashEntry"), page, true, true,
                           [this] { openCashBook(); });
    keepPlaceWhenHidden(voucher);
    entryColumn->addWidget(voucher);
    entryColumn->addWidget(cash);
    entryColumn->addStretch();
    // The entry column spans grid rows 0 and 1. When the cash button is hidden, applyVisibility
    // can stretch the voucher button over both slots. voucherEntryHeight_ keeps the base height
    // for that calculation.
    grid->addLayout(entryColumn, 0, 0, 2, 1);
    voucherEntryHeight_ = kButtonHeight;

    // Total and breakdown need a unit but stay usable in view-only mode.
    auto* total = addAction(QStringLiteral("合計処理"), QStringLiteral("totalProcessing"), page, true, false,
                            [this] { openTotalProcessing(); });
    auto* breakdown = addAction(QStringLiteral("内　訳　表"), QStringLiteral("breakdown"), page, true, false,
                                [this] { openBreakdown(); });
    grid->addWidget(total, 2, 0);
    grid->addWidget(breakdown, 3, 0);

    // Each entry gives a caption, an object name and a grid cell. needsUnit is passed to
    // addAction. book puts the button into bookButtons_, whose visibility follows
    // MenuVisibility::books.
    const struct {
        const char* caption;
        const char* name;
        int row, column;
        bool needsUnit, book;
    } reports[] = {
        {"総勘定元帳", "generalLedger", 0, 1, true, true},   {"資金収支元帳", "fundLedger", 1, 1, true, true},
        {"試  算  表", "trialBalance", 2, 1, true, true},    {"決  算  書", "statements", 3, 1, true, true},
        {"月別集計", "monthlyTotals", 0, 2, true, true},     {"四半期報告書", "quarterlyReport", 1, 2, false, false},
        {"消費税計算", "consumptionTax", 2, 2, true, false}, {"令和6年決算書", "activityStatements", 3, 2, true, true},
    };
    for (const auto& r : reports) {
        // The work is chosen by object name. A name that matches none of the tests leaves run
        // empty, and updateEnabled then keeps that button disabled.
        std::function<void()> run;
        if (std::string(r.name) == "trialBalance")
            run = [this] { openTrialBalance(); };
        if (std::string(r.name) == "statements")
            run = [this] { openStatements(); };
        if (std::string(r.name) == "quarterlyReport")
            run = [this] { openQuarterlyReport(); };
        if (std::string(r.name) == "generalLedger")
            run = [this] { openGeneralLedger(); };
        if (std::string(r.name) == "fundLedger")
            run = [this] { openFundLedger(); };
        if (std::string(r.name) == "monthlyTotals")
            run = [this] { openMonthlyTotals(); };
        if (std::string(r.name) == "consumptionTax")
            run = [this] { openConsumptionTax(); };
        if (std::string(r.name) == "activityStatements")
            run = [this] { openActivityStatements(); };
        auto* b = addAction(QString::fromUtf8(r.caption), QString::fromUtf8(r.name), page, r.needsUnit, false,
                            std::move(run));
        if (r.book)
            bookButtons_.push_back(b);
        grid->addWidget(b, r.row, r.column);
    }
    // As designed: the total is offered once entry 0 is chosen, the breakdown after a total.
    for (QPushButton* b : {total, breakdown}) {
        keepPlaceWhenHidden(b);
        b->hide();
    }
    // Book buttons also keep their grid slots when menuVisibility hides them.
    for (QPushButton* b : bookButtons_)
        keepPlaceWhenHidden(b);
    right->addLayout(grid);
    right->addStretch(1);

    // Housekeeping sits apart from the daily work, next to the close button.
    right->addWidget(separator(page));
    auto* tools = new QHBoxLayout;
    tools->setSpacing(kGridSpacing + 4);
    // Both housekeeping buttons need no unit and are blocked in view-only mode. pathRegistry is
    // one of the two names updateEnabled allows before a data path is bound.
    tools->addWidget(addAction(QStringLiteral("バックアップコピー"), QStringLiteral("backup"), page, false, true,
                               [this] { openBackupDialog(); }));
    tools->addWidget(addAction(QStringLiteral("会計の登録＆変更"), QStringLiteral("pathRegistry"), page, false, true,
                               [this] { openPathRegistry(); }));
    tools->addStretch();
    // The close button is not made through addAction. It is absent from actions_, so updateEnabled
    // never disables it and runAction never commits a unit for it.
    auto* close = new QPushButton(QStringLiteral("終　　了"), page);
    close->setObjectName(QStringLiteral("close"));
    close->setMinimumSize(kButtonWidth * 3 / 4, kButtonHeight);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    tools->addWidget(close);
    right->addLayout(tools);

    body->addLayout(right, 1);
    return page;
}

// Lays out the set-up steps as two columns of buttons joined by arrows, with a rightward arrow
// between the columns. Every step needs no unit and is blocked in view-only mode.
QWidget* MainWindow::buildSetupPage() {
    auto* page = new QWidget(this);
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(28, 20, 28, 20);
    outer->setSpacing(18);

    struct Step {
        const char* caption;
        const char* name;
        const char* hint; // nullptr: none
        std::function<void()> run;
    };
    const std::vector<Step> firstSteps = {
        {"データパス名", "dataPath", "データの保存先を設定します。", [this] { openDataPathDialog(); }},
        {"部門登録", "unitRegistration", "会計部門（経理区分）等を設定します。", [this] { openUnitRegistration(); }},
        {"勘定科目設定", "chartOfAccounts", "勘定科目のカスタマイズが出来ます。", [this] { openChart(); }},
        {"按分比の設定", "apportionment", "不要の場合は、何もしないでください。", [this] { openRatios(); }},
    };
    const std::vector<Step> laterSteps = {
        {"会計期首", "fiscalHeader", nullptr, [this] { openFiscalHeader(); }},
        {"繰越金設定", "carryForward", nullptr, [this] { openCarryForward(); }},
        {"予算設定", "budget", nullptr, [this] { openBudgetScreen(ctx_, this); }},
        {"前年度実績", "previousYear", nullptr, [this] { openPreviousActualsScreen(ctx_, this); }},
    };

    // Arrows go only between consecutive steps. With four steps, the buttons land in rows 0, 2, 4
    // and 6 and the down arrows in rows 1, 3 and 5.
    auto column = [&](const std::vector<Step>& steps) {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(2);
        int row = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            // s.run is copied into addAction's by-value parameter. The step vectors are locals
            // that end with this function, while the stored copy lives on in actions_.
            auto* b = addAction(QString::fromUtf8(s.caption), QString::fromUtf8(s.name), page, false, true, s.run);
            grid->addWidget(b, row, 0);
            if (s.hint) {
                b->setToolTip(QString::fromUtf8(s.hint));
                grid->addWidget(hintLabel(QString::fromUtf8(s.hint), page), row, 1);
            }
            ++row;
            if (i + 1 < steps.size())
                grid->addWidget(new FlowArrow(FlowArrow::Direction::Down, page), row++, 0, Qt::AlignHCenter);
        }
        grid->setColumnMinimumWidth(1, 0);
        return grid;
    };

    auto* first = column(firstSteps);
    outer->addLayout(first);
    outer->addWidget(new FlowArrow(FlowArrow::Direction::Right, page), 0, Qt::AlignVCenter);
    outer->addLayout(column(laterSteps));
    outer->addStretch(1);

    // The wrapper adds stretch below the page, so the step columns stay at the top of the tab
    // instead of spreading down it.
    auto* wrapper = new QWidget(this);
    auto* wrapperLayout = new QVBoxLayout(wrapper);
    wrapperLayout->setContentsMargins(0, 0, 0, 0);
    wrapperLayout->addWidget(page);
    wrapperLayout->addStretch(1);
    return wrapper;
}

QWidget* MainWindow::buildAuxiliaryPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 20, 20, 12);
    layout->setSpacing(14);

    // A row holds a button and its explanation. When the text is empty, a stretch takes the
    // label's place so the button stays left-aligned.
    auto row = [&](QWidget* owner, QPushButton* button, const QString& text) {
        auto* h = new QHBoxLayout;
        h->setSpacing(20);
        h->addWidget(button, 0, Qt::AlignTop);
        if (!text.isEmpty()) {
            auto* label = new QLabel(text, owner);
            label->setWordWrap(true);
            h->addWidget(label, 1);
        } else {
            h->addStretch(1);
        }
        return h;
    };

    layout->addLayout(
        row(page,
            addAction(QStringLiteral("新年度更新処理"), QStringLiteral("newFiscalYear"), page, false, true,
                      [this] { openNewFiscalYear(); }),
            QStringLiteral("前年度の会計が確定するまではそのまま新年度の仕訳を入力してください。\n"
                           "前年度の会計が確定したら、新年度更新処理を実行してください。")));
    layout->addWidget(separator(page));

    // The panel holds its own separator, so when applyVisibility hides the panel the line goes
    // with it.
    unitDataPanel_ = new QFrame(page);
    unitDataPanel_->setObjectName(QStringLiteral("unitDataPanel"));
    auto* panelLayout = new QVBoxLayout(unitDataPanel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addLayout(row(unitDataPanel_,
                               addAction(QStringLiteral("部門データの入力・出力"), QStringLiteral("unitDataInOut"),
                                         unitDataPanel_, false, true,
                                         [this] {
                                             // The unit data window is given a callback. Through
                                             // it, the window can open the backup dialog modally
                                             // on top of this main window.
                                             UnitDataWindow window(ctx_, this);
                                             window.offerBackup = [this] {
                                                 BackupDialog backup(ctx_, this);
                                                 backup.exec();
                                             };
                                             window.exec();
                                         }),
                               QStringLiteral("部門別に入力したデータをインポートできます。")));
    panelLayout->addWidget(separator(unitDataPanel_));
    layout->addWidget(unitDataPanel_);

    layout->addLayout(
        row(page,
            addAction(QStringLiteral("伝票履歴"), QStringLiteral("voucherHistory"), page, false, false,
                      [this] {
                          HistoryWindow window(ctx_, this);
                          window.showReport = preview();
                          execMaximised(window);
                      }),
            QStringLiteral("伝票の訂正・削除の記録を、記録日・伝票日付・金額・科目・摘要で検索し、印刷します。")));
    layout->addWidget(separator(page));
    layout->addLayout(
        row(page,
            addAction(QStringLiteral("破損ファイルの修復"), QStringLiteral("repair"), page, false, true,
                      [this] { repairFiles(); }),
            QStringLiteral("データが何らかの原因で破損した場合、この処理を実行すると修復される場合もあります。\n"
                           "この処理を実行する場合は、一旦ソフトを終了して再起動した直後に実行してください。")));
    layout->addWidget(separator(page));
    layout->addLayout(
        row(page,
            addAction(QStringLiteral("ミズナラ へ変換 CSV出力"), QStringLiteral("conversionExport"), page, false, true,
                      [this] {
                          ConversionExportWindow window(ctx_, this);
                          window.exec();
                      }),
            QString()));
    layout->addStretch(1);

    // Table optimisation is for the rare case; its button appears after a double click on the
    // blank corner at the lower right.
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    // The pack button starts hidden and the hot spot's double click shows it. This code does not
    // hide it again, so it stays for as long as the page exists.
    auto* pack = addAction(QStringLiteral("テーブルのPACK"), QStringLiteral("tablePack"), page, false, true,
                           [this] { openTablePack(); });
    pack->hide();
    bottom->addWidget(pack);
    auto* corner = new HotSpot(page);
    corner->setObjectName(QStringLiteral("packHotSpot"));
    bottom->addWidget(corner);
    connect(corner, &HotSpot::doubleClicked, pack, &QWidget::show);
    layout->addLayout(bottom);
    return page;
}

// ---- actions ----------------------------------------------------------------------------------

QPushButton* MainWindow::menuButton(const QString& objectName) const {
    for (const auto& a : actions_)
        if (a.button->objectName() == objectName)
            return a.button;
    return findChild<QPushButton*>(objectName);
}

// A button is enabled only when all three hold: it has work, it is not blocked by view-only mode,
// and either data is ready or its name is listed here. For example, in view-only mode with data
// bound, voucherEntry is off and trialBalance is on. Without data in view-only mode nothing is
// enabled, because both listed buttons are blocked in view-only mode.
void MainWindow::updateEnabled() {
    // Until a data path is bound only the data path windows and the housekeeping that needs none work.
    static const QStringList withoutData = {QStringLiteral("dataPath"), QStringLiteral("pathRegistry")};
    for (const auto& a : actions_)
        a.button->setEnabled(a.run && !(viewOnly_ && a.blockedInViewOnly) &&
                             (dataReady_ || withoutData.contains(a.button->objectName())));
}

// The new mode takes effect on the buttons at once through updateEnabled.
void MainWindow::setViewOnly(bool viewOnly) {
    viewOnly_ = viewOnly;
    updateEnabled();
}

// The unit clicked last becomes current before the button's own work starts.
void MainWindow::runAction(const MenuAction& action) {
    commitUnit();
    // hasUnit is checked after the commit, so a unit picked in the list and not yet committed
    // still counts.
    if (action.needsUnit && !ctx_.session.hasUnit()) {
        ctx_.messages.warning(this, QString::fromUtf8(core::kMsgNeedsUnit));
        return;
    }
    if (action.run)
        action.run();
}

// Whatever the dialog did, the data path is bound again with the work period reset, and the menu
// is refreshed.
void MainWindow::openDataPathDialog() {
    DataPathDialog dialog(ctx_, this);
    dialog.exec();
    initialiseDataPath(true);
    pageChanged();
}

void MainWindow::openPathRegistry() {
    PathRegistryDialog dialog(ctx_, this);
    dialog.exec();
    initialiseDataPath(true);
    pageChanged();
}

// Unit registration; after "実　行" the data path is bound again and the chart window opens, whose
// closing gives every named unit its rows.
void MainWindow::openUnitRegistration() {
    // When guarded reports a failure the window's results are lost, so nothing is rebound. A
    // change alone rebinds without resetting the period; an accepted run also opens the chart.
    bool executed = false, changed = false;
    if (!guarded(ctx_.messages, this, [&] {
            UnitRegistrationWindow window(ctx_, this);
            window.exec();
            executed = window.executed();
            changed = window.unitsChanged();
        }))
        return;
    if (executed || changed)
        initialiseDataPath(false);
    if (executed)
        openChart();
    pageChanged();
}

void MainWindow::openChart() {
    guarded(ctx_.messages, this, [&] {
        ChartWindow window(ctx_, ChartTarget::dataPath(), this);
        window.exec();
    });
}

void MainWindow::openRatios() {
    guarded(ctx_.messages, this, [&] {
        RatioWindow window(ctx_, this);
        window.exec();
    });
}

void MainWindow::openFiscalHeader() {
    guarded(ctx_.messages, this, [&] {
        FiscalHeaderWindow window(ctx_, this);
        window.exec();
    });
    refreshBanner();
    pageChanged();
}

// "振替仕訳入力": the entry window for the chosen unit; afterwards the list takes the focus again.
void MainWindow::openVoucherEntry() {
    guarded(ctx_.messages, this, [&] {
        VoucherEntryWindow window(ctx_, this);
        execMaximised(window);
    });
    pageChanged();
}

// "現金・預金入力": the cash and deposit book; "振替仕訳画面へ" opens transfer entry from it.
void MainWindow::openCashBook() {
    guarded(ctx_.messages, this, [&] {
        CashBookWindow window(ctx_, this);
        window.openTransferEntry = [this, &window] {
            VoucherEntryWindow entry(ctx_, &window);
            execMaximised(entry);
        };
        window.exec();
    });
    pageChanged();
}

// "試  算  表": the period dialog computes the unit; the window shows what it left; the
// adjusting-voucher choice is reset when it closes.
void MainWindow::openTrialBalance() {
    // ledgerPeriod_ is shared by the trial balance, the general ledger and the fund ledger. It is
    // handed to both the dialog and the window, and a cancelled dialog opens nothing.
    PeriodDialog period(ctx_, PeriodDialog::Kind::Ledger, ledgerPeriod_, this);
    if (period.exec() != QDialog::Accepted)
        return;
    guarded(ctx_.messages, this, [&] {
        TrialBalanceWindow window(ctx_, ledgerPeriod_, this);
        window.showReport = preview();
        execMaximised(window);
    });
    // The adjusting-voucher choice is cleared even when the window failed inside guarded.
    ctx_.session.adjustmentChoice = 0;
}

// "繰越金設定": the unit chosen there stays the current unit.
void MainWindow::openCarryForward() {
    guarded(ctx_.messages, this, [&] {
        CarryForwardWindow window(ctx_, this);
        window.showReport = preview();
        execMaximised(window);
    });
    // selectEntry marks the list as populating_, so showing the unit chosen in the carry-forward
    // window does not trigger the unit check again.
    selectEntry(ctx_.session.currentUnit);
    pageChanged();
}

// "新年度更新処理": whatever happened, the data path is initialised again (no unit chosen).
void MainWindow::openNewFiscalYear() {
    guarded(ctx_.messages, this, [&] {
        NewFiscalYearWindow window(ctx_, this);
        window.exec();
    });
    initialiseDataPath(true);
    pageChanged();
}

// "決  算  書": the statement period dialog, then the statements of the chosen unit.
void MainWindow::openStatements() {
    // The refusal check runs before the period dialog, so an unsuitable unit never reaches it.
    if (auto refusal = core::unitReportRefusal(ctx_.session)) {
        ctx_.messages.warning(this, QString::fromStdString(*refusal));
        return;
    }
    PeriodDialog period(ctx_, PeriodDialog::Kind::Statements, statementsPeriod_, this);
    if (period.exec() != QDialog::Accepted)
        return;
    guarded(ctx_.messages, this, [&] {
        StatementsWindow window(ctx_, this);
        window.showReport = preview();
        window.openPropertyInventory = [this, &window] {
            PropertyInventoryWindow inventory(ctx_, &window);
            inventory.showReport = preview();
            inventory.exec();
        };
        window.openNotes = [this, &window] {
            NotesWindow notes(ctx_, &window);
            notes.exec();
        };
        window.openPackage = [this, &window] {
            SettlementPackageDialog package(ctx_, &window);
            package.exec();
        };
        execMaximised(window);
    });
    ctx_.session.adjustmentChoice = 0;
}

// "令和6年決算書": the statement period dialog computes the unit; for unit 0 the window adds the
// unit breakdown, whose columns the notes need.
void MainWindow::openActivityStatements() {
    if (auto refusal = core::unitReportRefusal(ctx_.session)) {
        ctx_.messages.warning(this, QString::fromStdString(*refusal));
        return;
    }
    PeriodDialog period(ctx_, PeriodDialog::Kind::Statements, statementsPeriod_, this);
    if (period.exec() != QDialog::Accepted)
        return;
    guarded(ctx_.messages, this, [&] {
        // The busy cursor is held in an optional so it can end in the middle of the scope. It
        // shows only while the window is being constructed and is reset before the window's own
        // event loop starts.
        std::optional<BusyCursor> busy(std::in_place);
        ActivityWindow window(ctx_, this);
        busy.reset();
        window.showReport = preview();
        window.openPropertyInventory = [this, &window] {
            PropertyInventoryWindow inventory(ctx_, &window);
            inventory.showReport = preview();
            inventory.exec();
        };
        window.openNotes = [this, &window] {
            NotesWindow notes(ctx_, &window);
            notes.exec();
        };
        window.openPackage = [this, &window] {
            SettlementPackageDialog package(ctx_, &window);
            package.exec();
        };
        execMaximised(window);
    });
    ctx_.session.adjustmentChoice = 0;
}

// "四半期報告書": opens without a unit; its computation refuses then.
void MainWindow::openQuarterlyReport() {
    guarded(ctx_.messages, this, [&] {
        QuarterlyWindow window(ctx_, this);
        window.showReport = preview();
        execMaximised(window);
    });
}

// "消費税計算": the general method's period window, or under any other tax method the simplified
// method's window. Unit 0 needs the total processing of this session.
void MainWindow::openConsumptionTax() {
    if (auto refusal = core::unitReportRefusal(ctx_.session)) {
        ctx_.messages.warning(this, QString::fromStdString(*refusal));
        return;
    }
    guarded(ctx_.messages, this, [&] {
        // A tax method of 0 selects the general method's period window; every other value opens
        // the simplified one.
        if (ctx_.session.taxMethod == 0) {
            TaxPeriodWindow window(ctx_, this);
            window.showReport = preview();
            window.exec();
        } else {
            SimplifiedTaxWindow window(ctx_, this);
            window.showReport = preview();
            window.exec();
        }
    });
}

// "合計処理": the selection dialog, then (after OK) the merges of the chosen units into unit 0.
void MainWindow::openTotalProcessing() {
    TotalDialog dialog(ctx_, this);
    // The result is kept because the unit-list rename below happens whatever button closed the
    // dialog.
    int result = dialog.exec();
    // The unit choice shows the total name typed, also after a cancel.
    if (auto* item = unitList_->topLevelItem(0))
        item->setText(1, QString::fromStdString(ctx_.session.unitNames[0]));
    if (result == QDialog::Accepted) {
        compute::ConsolidationResult done;
        bool ran = false;
        {
            BusyCursor busy;
            // The busy cursor ends with this block, before the summary message appears. If the
            // merge throws, ran stays false and no summary is shown.
            ran = guarded(ctx_.messages, this, [&] { done = compute::runTotalProcessing(ctx_.store, ctx_.session); });
        }
        // The merge changes nothing on screen but the menu: say that it has run and what it added up.
        if (ran)
            ctx_.messages.information(this, QString::fromStdString(compute::totalProcessingSummary(
                                                done, ctx_.session.unitNames[0])));
    }
    pageChanged();
}

// "内　訳　表": the merges again for the last selection, the period dialog, then the breakdown.
void MainWindow::openBreakdown() {
    {
        BusyCursor busy;
        // The merges run again before the period is asked, under a busy cursor. If they fail, the
        // breakdown is not offered at all.
        if (!guarded(ctx_.messages, this, [&] { compute::runTotalProcessing(ctx_.store, ctx_.session); }))
            return;
    }
    PeriodDialog period(ctx_, PeriodDialog::Kind::Breakdown, breakdownPeriod_, this);
    if (period.exec() != QDialog::Accepted)
        return;
    guarded(ctx_.messages, this, [&] {
        BreakdownWindow window(ctx_, breakdownPeriod_, this);
        window.showReport = preview();
        execMaximised(window);
    });
    ctx_.session.adjustmentChoice = 0;
}

// "月別集計": the period dialog (TkikanD), then the window, which computes when it opens.
void MainWindow::openMonthlyTotals() {
    PeriodDialog period(ctx_, PeriodDialog::Kind::Monthly, monthlyPeriod_, this);
    if (period.exec() != QDialog::Accepted)
        return;
    guarded(ctx_.messages, this, [&] {
        MonthlyTotalsWindow window(ctx_, this);
        // A window that could not compute is left without being shown; the adjustment choice is
        // still cleared after it.
        if (!window.computed())
            return;
        window.showReport = preview();
        execMaximised(window);
    });
    ctx_.session.adjustmentChoice = 0;
}

// "総勘定元帳": the period dialog computes the unit; the ledger window reads what it left.
void MainWindow::openGeneralLedger() {
    PeriodDialog period(ctx_, PeriodDialog::Kind::Ledger, ledgerPeriod_, this);
    if (period.exec() != QDialog::Accepted)
        return;
    guarded(ctx_.messages, this, [&] {
        LedgerWindow window(ctx_, ledgerPeriod_, this);
        window.showReport = preview();
        execMaximised(window);
    });
    ctx_.session.adjustmentChoice = 0;
}

// "資金収支元帳": the same, for the fund lines.
void MainWindow::openFundLedger() {
    PeriodDialog period(ctx_, PeriodDialog::Kind::Statements, ledgerPeriod_, this);
    if (period.exec() != QDialog::Accepted)
        return;
    guarded(ctx_.messages, this, [&] {
        FundLedgerWindow window(ctx_, ledgerPeriod_, this);
        window.showReport = preview();
        execMaximised(window);
    });
    ctx_.session.adjustmentChoice = 0;
}

// Windows receive this as showReport. Each call opens a modal ReportView over the main window for
// the given report.
std::function<void(const reports::Report&)> MainWindow::preview() {
    return [this](const reports::Report& report) {
        ReportView view(report, ctx_.messages, this);
        view.exec();
    };
}

void MainWindow::openBackupDialog() {
    BackupDialog dialog(ctx_, this);
    dialog.exec();
}

// Repair runs without a window of its own: a question, the work, and one message at the end.
void MainWindow::repairFiles() {
    // Nothing runs unless the answer is Yes; No or closing the question ends here.
    if (ctx_.messages.question(this, QString::fromUtf8(core::kRepairConfirmation),
                               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    std::string message;
    bool ran = false;
    {
        BusyCursor busy;
        ran = guarded(ctx_.messages, this, [&] { message = core::repairTables(ctx_.store); });
    }
    if (!ran)
        return;
    // Only the exact done message counts as success; any other text from repairTables is shown as
    // a warning.
    if (message == core::kMsgRepairDone)
        ctx_.messages.information(this, QString::fromStdString(message));
    else
        ctx_.messages.warning(this, QString::fromStdString(message));
}

void MainWindow::openTablePack() {
    TablePackDialog dialog(ctx_, this);
    dialog.exec();
}

// Binds the store to the session's data path, and returns whether that worked. Refusal is caught
// before the general std::exception clause, so its text reaches the user as a warning. Any other
// exception goes only to the debug log, and the user sees the generic bad-path error instead.
bool MainWindow::initialiseDataPath(bool resetPeriod) {
    bool ok = false;
    QString refusal;
    try {
        ok = core::initialiseDataPath(ctx_.store, ctx_.session, ctx_.today());
        if (ok && resetPeriod)
            core::resetWorkHeadPeriod(ctx_.store);
    } catch (const Refusal& r) {
        refusal = QString::fromStdString(r.what()); // e.g. another process holds the data
        ok = false;
    } catch (const std::exception& e) {
        qWarning().noquote() << "koeki: data path initialisation:" << e.what();
        ok = false;
    }
    // Whatever the outcome, buttons follow the new state, the total is marked not done and the
    // unit list is rebuilt. The messages come only after that, so they appear over the updated
    // window.
    dataReady_ = ok;
    updateEnabled();
    ctx_.session.totalDone = false;
    refreshUnits();
    if (!refusal.isEmpty())
        ctx_.messages.warning(this, refusal);
    else if (!ok)
        ctx_.messages.error(this, QString::fromUtf8(core::kMsgBadDataPath));
    return ok;
}

// ---- banner, pages, unit choice ------------------------------------------------------------------

void MainWindow::refreshBanner() {
    corporationLabel_->setText(QString::fromStdString(ctx_.session.corporationName));
}

void MainWindow::showPage(Page page) {
    pages_->setCurrentIndex(page);
}

// Always rebuilds exactly kUnitCount rows, with the code right-aligned in column 0 and the
// session's name in column 1. It ends with no current item, so nothing counts as selected until
// selectEntry or a click.
void MainWindow::refreshUnits() {
    pathLabel_->setText(QStringLiteral("データパス名【%1】").arg(QString::fromStdString(ctx_.session.dataPath)));
    populating_ = true;
    unitList_->clear();
    for (int code = 0; code < core::kUnitCount; ++code) {
        auto* item = new QTreeWidgetItem(unitList_);
        item->setText(0, QString::number(code));
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(1, QString::fromStdString(ctx_.session.unitNames[static_cast<std::size_t>(code)]));
    }
    unitList_->clearSelection();
    unitList_->setCurrentItem(nullptr);
    populating_ = false;
}

// Returns the row number of the selected item, or -1 when nothing is selected.
int MainWindow::selectedEntry() const {
    const auto selected = unitList_->selectedItems();
    return selected.isEmpty() ? -1 : unitList_->indexOfTopLevelItem(selected.first());
}

// Any entry outside 0 to count-1, such as -1, clears the selection. populating_ stops the change
// handler from treating this as the user's choice.
void MainWindow::selectEntry(int entry) {
    populating_ = true;
    if (entry >= 0 && entry < unitList_->topLevelItemCount()) {
        unitList_->setCurrentItem(unitList_->topLevelItem(entry));
    } else {
        unitList_->clearSelection();
        unitList_->setCurrentItem(nullptr);
    }
    populating_ = false;
}

// Validates the clicked entry, then updates the menu for it. An entry that is not selectable
// clears the list's selection, but the steps below still run. The total stays done only when entry
// 0 is chosen while unit 0 is already current: from current 0, choosing 0 keeps it, while from
// current 3 it is cleared. A message stops before the visibility update.
void MainWindow::onEntryChosen(int entry) {
    if (!dataReady_)
        return;
    core::UnitChoiceCheck check;
    if (!guarded(ctx_.messages, this, [&] { check = core::validateUnitChoice(ctx_.store, ctx_.session, entry); }))
        return;
    if (!check.selectable)
        selectEntry(-1);
    // Unit 0's figures hold only until another unit is chosen.
    if (entry != 0 || ctx_.session.currentUnit != 0)
        ctx_.session.totalDone = false;
    if (!check.message.empty()) {
        ctx_.messages.warning(this, QString::fromStdString(check.message));
        return;
    }
    core::MenuVisibility visibility;
    if (guarded(ctx_.messages, this,
                [&] { visibility = core::menuVisibility(ctx_.store, ctx_.session, entry, ctx_.session.totalDone); }))
        applyVisibility(visibility, VisibilityScope::All);
}

// selectedEntry may be -1 when nothing is selected, and that value goes to commitUnitChoice as it
// is.
void MainWindow::commitUnit() {
    if (!dataReady_)
        return;
    const int entry = selectedEntry();
    // Another unit's computation rebuilds the work tables: unit 0 needs its total again.
    if (entry != ctx_.session.currentUnit)
        ctx_.session.totalDone = false;
    guarded(ctx_.messages, this, [&] { core::commitUnitChoice(ctx_.store, ctx_.session, entry); });
}

// Scope All sets every button this function handles. CashRule leaves the total, breakdown, voucher
// and book buttons as they are and changes only the cash button, the voucher height and the unit
// data panel. A tall voucher button is 52 × 2 + 14 = 118 px, covering the cash button's slot and
// the gap between them.
void MainWindow::applyVisibility(const core::MenuVisibility& v, VisibilityScope scope) {
    if (scope == VisibilityScope::All) {
        menuButton(QStringLiteral("totalProcessing"))->setVisible(v.totalProcessing);
        menuButton(QStringLiteral("breakdown"))->setVisible(v.breakdown);
        menuButton(QStringLiteral("voucherEntry"))->setVisible(v.voucherEntry);
        for (QPushButton* b : bookButtons_)
            b->setVisible(v.books);
    }
    menuButton(QStringLiteral("cashEntry"))->setVisible(v.cashEntry);
    // Without the cash book button the voucher entry takes its place as well.
    menuButton(QStringLiteral("voucherEntry"))
        ->setFixedHeight(v.voucherEntryTall ? voucherEntryHeight_ * 2 + kGridSpacing : voucherEntryHeight_);
    unitDataPanel_->setVisible(v.unitDataPanel);
}

// On the main tab the current unit is reselected and the list takes the focus. The menu is then
// recomputed for the selected row; only entry 0 gets the full visibility update.
void MainWindow::pageChanged() {
    if (pages_->currentIndex() == MainMenuPage) {
        selectEntry(ctx_.session.currentUnit);
        unitList_->setFocus();
    }
    if (!dataReady_)
        return;
    const int entry = selectedEntry();
    core::MenuVisibility visibility;
    if (guarded(ctx_.messages, this,
                [&] { visibility = core::menuVisibility(ctx_.store, ctx_.session, entry, ctx_.session.totalDone); }))
        applyVisibility(visibility, entry == 0 ? VisibilityScope::All : VisibilityScope::CashRule);
}

// ---- events -----------------------------------------------------------------------------------------

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // firstShown is emitted on the first show only; later shows, for example after minimising,
    // only call the base class.
    if (!firstShowDone_) {
        firstShowDone_ = true;
        emit firstShown();
    }
}

// Focus leaving the unit list commits the choice. The event is still passed on to the base class,
// so the list handles it normally.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == unitList_ && event->type() == QEvent::FocusOut)
        commitUnit();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace koeki::app
