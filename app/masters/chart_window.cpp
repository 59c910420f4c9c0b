/*
 * A modal window edits a chart of accounts on two tabbed grids, accounts and fund lines, each
 * driven by its own RecordCursor. The chart is either the session's store or a template folder
 * attached into a store this window owns. The shared navigation buttons act on the cursor of the
 * page being shown. Side panels open sub-account and unit-name windows, cash-flow classes, Excel
 * export and reports, and double-clicking either hot spot reveals the bulk tools (CSV,
 * renumbering, copying). Actions that read or rewrite the stored chart first post pending edits
 * and reload the grids afterwards. Closing posts both grids and, for the data path, runs
 * propagateChart under a progress dialog, and a failure keeps the window open.
 */
#include "masters/chart_window.h"

#include "masters/cash_flow_class_dialog.h"

#include "masters/chart_reports.h"
#include "widgets/report_view.h"

#include "masters/chart_models.h"
#include "masters/record_grid.h"
#include "masters/sub_account_window.h"
#include "masters/unit_names_window.h"
#include "widgets/busy_cursor.h"
#include "widgets/guarded.h"
#include "widgets/hot_spot.h"

#ifndef Q_MOC_RUN
#include "masters/accounting_standard.h"
#include "masters/chart.h"
#include "masters/chart_propagation.h"
#include "masters/chart_tools.h"
#include "store/store.h"
#endif

#include <QButtonGroup>

#include <algorithm>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

// The note shown in the side panel depends on the session: this one when taxMethod is 0, the
// simplified list otherwise.
const QString kGeneralTaxNote = QStringLiteral("【消費税区分の既定値】\n"
                                               " ※入力時に変更可能\n"
                                               "   0  非課税科目\n"
                                               " 　1  課税科目\n"
                                               " 　2  課税個別対応\n"
                                               " 　3  使途特定\n"
                                               " 　4  使途不特定\n"
                                               " 21  課税軽減（8%）\n"
                                               " 22  個別軽減（8%）\n"
                                               " 41  課税経過（適格請求書なし）\n"
                                               " 42  個別経過（適格請求書なし）\n"
                                               " 61/62 軽減かつ適格請求書なし\n"
                                               " 空白 消費税対象外の科目");
const QString kSimplifiedTaxNote = QStringLiteral("    0  非課税\n"
                                                  "　  1  第一種事業(90%)\n"
                                                  "　  2  第二種事業(80%)\n"
                                                  "　  3  第三種事業(70%)\n"
                                                  "　  4  第四種事業(60%)\n"
                                                  "　  5  第五種事業(50%)\n"
                                                  "　  6  第六種事業(40%)\n"
                                                  " 21～26 第一種～第六種(軽減8%)\n"
                                                  "　空白消費税対象外の科目");
const QString kSmallAndSubNote = QStringLiteral("【小科目の設定】\n"
                                                "①　集計科目のFlgAを「1」にする。\n"
                                                "②　小科目に「1」をつける。\n"
                                                "【補助科目の設定】\n"
                                                "①　補助科目に「１」をつける。\n"
                                                "②　補助科目の設定ボタンを押す。");
const QString kPerUnitNamesOn = QStringLiteral("補助科目名は部門別の名称に変更できます。");
const QString kPerUnitNamesOff = QStringLiteral("補助科目名はすべての部門が同じ名松になります。");
const QString kHiddenWarning =
    QStringLiteral("このボタンは、隠し機能です。万一このボタンが開いても絶対に実行しないでください。"
                   "入力した伝票・予算等が失われます。");
const QString kAttributeHelp =
    QStringLiteral("FlgA　　　5：○○の部合計\n"
                   "　　　　　4：資産合計・負債合計・収入合計・支出合計\n"
                   "　　　　　3：大科目計\n"
                   "　　　　　2：中科目計（省略可）\n"
                   "　　　　　1：小科目計（必要に応じて設定可）\n"
                   "　　　　　0：仕訳科目\n"
                   "FlgB　　　1：貸借対照表科目　　2：正味財産増減計算書科目・資金収支科目　　3：科目の終わり\n"
                   "FlgC　　　0：借方科目（資金収支科目は支出）　　1：貸方科目（資金収支科目は収入）\n"
                   "小科目　　1：直前の小科目計（FlgA＝1）に集計する仕訳科目\n"
                   "補助科目　1：補助科目のある科目（赤色で表示）\n"
                   "消費税　　消費税区分の既定値（空白は消費税対象外の科目）\n"
                   "FlgG　　　1：資金科目（現金・預金など）\n"
                   "　　　　　その他の値は計算処理が使う役割の番号です。\n"
                   "FlgH　　　21～49：資金収支科目との連携番号（同じFlgHの資金収支科目へ連携）\n"
                   "　　　　　999：印刷しない行\n"
                   "\n"
                   "FlgH以外の連携はコード番号を同一にしてください.\n"
                   "上記以外は、システムフラグですので既定値を変更しないでください。");
const QString kActivityFlagNote = QStringLiteral("【財源区分・活動計算書区分】\n"
                                                 "活動計算書の仕訳科目ごとに、一般／指定の別と活動計算書の表示区分を選びます。\n"
                                                 "灰色の斜体は未設定の科目の既定の区分です。「既定」を選ぶと既定に戻ります。\n"
                                                 "【控除対象区分】\n"
                                                 "貸借対照表の資産の科目ごとに控除対象財産の種類（1号〜6号、予備財産）を選びます。"
                                                 "同じ区分を付けた負債はその財産に対応する負債として差し引きます。"
                                                 "既定では基本財産・特定資産の科目だけを控除します。");
const QString kConfirmCopy = QStringLiteral("コード番号をキーに消費収支科目から複写します。");
const QString kConfirmRenumber = QStringLiteral("実行してもよいですか。");

// The note label allows no text interaction, so it cannot be selected or focused.
QLabel* noteLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMargin(6);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// "科目ｺｰﾄﾞﾘﾅﾝﾊﾞﾘﾝｸﾞ": the range of codes and the new first code.
class RenumberDialog : public QDialog {
public:
    explicit RenumberDialog(QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("RenumberDialog"));
        setWindowTitle(QStringLiteral("科目ｺｰﾄﾞﾘﾅﾝﾊﾞﾘﾝｸﾞ"));
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        // Builds three identical fields through pointers to the member pointers: at most five
        // digits, checked by the validator, with the input method off so typed digits reach the
        // validator directly.
        for (auto [field, caption, name] : {std::tuple{&from, "開始番号", "from"}, std::tuple{&to, "終了番号", "to"},
                                            std::tuple{&newStart, "新しい開始番号", "newStart"}}) {
            *field = new QLineEdit(this);
            (*field)->setObjectName(QString::fromLatin1(name));
            (*field)->setMaxLength(5);
            (*field)->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), *field));
            (*field)->setAttribute(Qt::WA_InputMethodEnabled, false);
            (*field)->setFixedWidth(90);
            form->addRow(QString::fromUtf8(caption), *field);
        }
        // Return moves focus from one field to the next. Return in newStart has no handler here.
        connect(from, &QLineEdit::returnPressed, to, qOverload<>(&QWidget::setFocus));
        connect(to, &QLineEdit::returnPressed, newStart, qOverload<>(&QWidget::setFocus));
        layout->addLayout(form);
        auto* note =
            new QLabel(QStringLiteral("この処理を実行すると、科目ｺｰﾄﾞは１０番刻みでﾘﾅﾝﾊﾞﾘﾝｸﾞされます。"), this);
        note->setWordWrap(true);
        layout->addWidget(note);
        auto* buttons = new QHBoxLayout;
        // The execute button is wired up in renumberCodes, which has the chart and the
        // confirmation question.
        execute = makeButton(QStringLiteral("実　　行"), QStringLiteral("execute"), this, 110);
        auto* cancel = makeButton(QStringLiteral("キャンセル"), QStringLiteral("cancel"), this, 110);
        buttons->addStretch(1);
        buttons->addWidget(execute);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        resize(420, 230);
    }
    QLineEdit *from = nullptr, *to = nullptr, *newStart = nullptr;
    QPushButton* execute = nullptr;
};

} // namespace

// For the data path this returns the session's store. For a template it creates a store attached
// to the folder's AAA database, which must already exist, and keeps it alive through own. Because
// chart_ is initialised with this call, ctx_, target_ and ownStore_ must be declared before chart_
// in the class.
store::Store& ChartWindow::chartStore(AppContext& ctx, const ChartTarget& target, std::unique_ptr<store::Store>& own) {
    if (!target.isTemplate)
        return ctx.store;
    own = std::make_unique<store::Store>();
    own->attach(store::Db::AAA, target.folder, /*mustExist=*/true);
    return *own;
}

ChartWindow::ChartWindow(AppContext& ctx, ChartTarget target, QWidget* parent)
    : QDialog(parent), ctx_(ctx), target_(std::move(target)), chart_(chartStore(ctx_, target_, ownStore_)) {
    setObjectName(QStringLiteral("ChartWindow"));
    const QString where = target_.isTemplate ? QString::fromStdString(target_.folder)
                                             : QString::fromStdString(ctx_.session.currentUnitName);
    setWindowTitle(QStringLiteral("勘定科目の設定　") + where);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    accounts_ = new AccountModel(chart_, this);
    funds_ = new FundLineModel(chart_, this);
    // The fund page shows the fund lines' new code, so a later edit there does not write the old one back.
    accounts_->codeChanged = [this] {
        // The reload is sent through the event loop, so the fund model is not rebuilt while the
        // account model is still inside its own store call.
        QTimer::singleShot(0, this, [this] { guarded(ctx_.messages, this, [&] { funds_->reload(); }); });
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    layout->addWidget(buildTopPanel());
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->addTab(buildAccountPage(), QStringLiteral("勘定科目(B/S,P/L)"));
    pages_->addTab(buildFundPage(), QStringLiteral("資金収支の科目(C/F)"));
    layout->addWidget(pages_, 1);

    // Opening: accounts for transfers between units get their role, then the rows are read.
    guarded(ctx_.messages, this, [&] { masters::markInternalTransactions(chart_); });
    // The rows are loaded before setUpActivityFlagColumns, because for a template that method
    // decides from the account rows themselves.
    reload();
    setUpActivityFlagColumns();
    // Putting each grid on its first row gives both cursors a position before the user acts.
    if (accounts_->rowCount() > 0)
        accountGrid_->setCurrentIndex(accounts_->index(0, 0));
    if (funds_->rowCount() > 0)
        fundGrid_->setCurrentIndex(funds_->index(0, 0));
    updateSubAccountPanel();
    setWindowState(Qt::WindowMaximized);
    // The window opens maximised, and this size is what it returns to when restored.
    resize(1340, 700);
}

ChartWindow::~ChartWindow() = default;

QWidget* ChartWindow::buildTopPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("topPanel"));
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);

    auto* nav = new QHBoxLayout;
    nav->setSpacing(3);
    struct Step {
        const char *caption, *name;
        // A pointer to a RecordCursor member is applied to whichever cursor is active at click
        // time, so one set of buttons serves both pages.
        void (RecordCursor::*act)();
    };
    const Step steps[] = {{"先頭", "navFirst", &RecordCursor::first},   {"前", "navPrior", &RecordCursor::prior},
                          {"次", "navNext", &RecordCursor::next},       {"最後", "navLast", &RecordCursor::last},
                          {"挿入", "navInsert", &RecordCursor::insert}, {"編集", "navEdit", &RecordCursor::edit},
                          {"取消", "navCancel", &RecordCursor::cancel}};
    for (const Step& s : steps) {
        auto* b = makeButton(QString::fromUtf8(s.caption), QString::fromLatin1(s.name), panel, 58);
        connect(b, &QPushButton::clicked, this, [this, act = s.act] { (activeCursor()->*act)(); });
        nav->addWidget(b);
        // Delete is placed after Insert and Post after Edit, giving the order 先頭 前 次 最後 挿入 削除 編集
        // 確定 取消.
        if (QString::fromLatin1(s.name) == QStringLiteral("navInsert")) {
            auto* del = makeButton(QStringLiteral("削除"), QStringLiteral("navDelete"), panel, 58);
            connect(del, &QPushButton::clicked, this, [this] { activeCursor()->remove(); });
            nav->addWidget(del);
        }
        if (QString::fromLatin1(s.name) == QStringLiteral("navEdit")) {
            auto* post = makeButton(QStringLiteral("確定"), QStringLiteral("navPost"), panel, 58);
            connect(post, &QPushButton::clicked, this, [this] { activeCursor()->post(); });
            nav->addWidget(post);
        }
    }
    nav->addSpacing(16);

    // The lists print through the report view: the accounts or fund lines of the page shown, all
    // sub-accounts, and the link check table.
    for (auto [caption, name] : {std::pair{"科目印刷", "printAccounts"}, std::pair{"補助科目印刷", "printSubAccounts"},
                                 std::pair{"チェック表印刷", "printCheckTable"}}) {
        auto* b = makeButton(QString::fromUtf8(caption), QString::fromLatin1(name), panel, 104);
        // The name is copied into a std::string so the lambda can compare it with ==.
        const std::string which = name;
        connect(b, &QPushButton::clicked, this, [this, which] {
            reports::Report report;
            if (!guarded(ctx_.messages, this, [&] {
                    if (which == "printAccounts")
                        report = pages_->currentIndex() == 1 ? masters::fundLineListReport(chart_, ctx_.session)
                                                             : masters::accountListReport(chart_, ctx_.session, showFlags_);
                    else if (which == "printSubAccounts")
                        report = masters::subAccountListReport(chart_, ctx_.session);
                    else
                        report = masters::checkTableReport(chart_, ctx_.session);
                }))
                return;
            // When a showReport hook is set it replaces the modal report view.
            if (showReport) {
                showReport(report);
                return;
            }
            ReportView view(report, ctx_.messages, this);
            view.exec();
        });
        nav->addWidget(b);
    }
    nav->addStretch(1);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), panel, 104);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    nav->addWidget(close);
    rows->addLayout(nav);

    auto* second = new QHBoxLayout;
    second->setSpacing(6);
    auto* jump = new QGroupBox(QStringLiteral("資金収支科目へのコードジャンプ"), panel);
    jump->setObjectName(QStringLiteral("codeJump"));
    auto* jumpRow = new QHBoxLayout(jump);
    jumpRow->setContentsMargins(8, 2, 8, 4);
    auto* backward = makeButton(QStringLiteral("前方検索"), QStringLiteral("searchBackward"), jump);
    auto* forward = makeButton(QStringLiteral("後方検索"), QStringLiteral("searchForward"), jump);
    for (auto* b : {backward, forward})
        b->setToolTip(QStringLiteral("対応する資金科目を検索します。"));
    connect(backward, &QPushButton::clicked, this, [this] { jumpToFundLine(false); });
    connect(forward, &QPushButton::clicked, this, [this] { jumpToFundLine(true); });
    jumpRow->addWidget(backward);
    jumpRow->addWidget(forward);
    second->addWidget(jump);
    auto* help = makeButton(QStringLiteral("属性説明"), QStringLiteral("attributeHelp"), panel, 104);
    connect(help, &QPushButton::clicked, this, &ChartWindow::showAttributeHelp);
    // Level with the jump buttons inside their frame.
    auto* helpColumn = new QVBoxLayout;
    helpColumn->addStretch(1);
    helpColumn->addWidget(help);
    // The bottom spacing equals the jump box's bottom margin plus its frame width.
    helpColumn->addSpacing(jumpRow->contentsMargins().bottom() +
                           jump->style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    second->addLayout(helpColumn);
    second->addStretch(1);
    rows->addLayout(second);
    return panel;
}

QWidget* ChartWindow::buildAccountPage() {
    auto* page = new QWidget(this);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);
    auto* layout = new QHBoxLayout;
    layout->setSpacing(10);

    accountGrid_ = new EntryGrid(page);
    accountGrid_->setObjectName(QStringLiteral("accounts"));
    accountCursor_ = new RecordCursor(accountGrid_, accounts_, ctx_.messages, this);
    // A double click on an account opens its sub-accounts; typing or F2 edits a cell.
    accountGrid_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::SelectedClicked);
    connect(accountGrid_, &QAbstractItemView::doubleClicked, this, &ChartWindow::onAccountDoubleClicked);
    connect(accountCursor_, &RecordCursor::rowChanged, this, [this] { updateSubAccountPanel(); });
    layout->addWidget(accountGrid_, 1);

    auto* side = new QVBoxLayout;
    side->setSpacing(6);
    auto* taxRow = new QHBoxLayout;
    taxNote_ =
        noteLabel(ctx_.session.taxMethod == 0 ? kGeneralTaxNote : kSimplifiedTaxNote, QStringLiteral("taxNote"), page);
    taxRow->addWidget(taxNote_, 1);
    spotA_ = new HotSpot(page);
    spotA_->setObjectName(QStringLiteral("hiddenSpotA"));
    taxRow->addWidget(spotA_, 0, Qt::AlignTop);
    side->addLayout(taxRow);
    side->addWidget(noteLabel(kSmallAndSubNote, QStringLiteral("smallAndSubNote"), page));
    flagNote_ = noteLabel(kActivityFlagNote, QStringLiteral("activityFlagNote"), page);
    flagNote_->setWordWrap(true);
    // Hidden until setUpActivityFlagColumns decides whether the flag columns are shown.
    flagNote_->setVisible(false);
    side->addWidget(flagNote_);

    subPanel_ = new QGroupBox(page);
    subPanel_->setObjectName(QStringLiteral("subAccountPanel"));
    auto* sub = new QVBoxLayout(subPanel_);
    sub->setContentsMargins(8, 6, 8, 6);
    sub->setSpacing(4);
    auto* subButtons = new QHBoxLayout;
    auto* subAccounts = makeButton(QStringLiteral("補助科目の設定"), QStringLiteral("subAccounts"), subPanel_, 120);
    connect(subAccounts, &QPushButton::clicked, this, &ChartWindow::openSubAccounts);
    unitNamesButton_ = makeButton(QStringLiteral("会計別名称変更"), QStringLiteral("unitNames"), subPanel_, 120);
    connect(unitNamesButton_, &QPushButton::clicked, this, &ChartWindow::openUnitNames);
    subButtons->addWidget(subAccounts);
    subButtons->addWidget(unitNamesButton_);
    sub->addLayout(subButtons);
    auto* switchBox = new QGroupBox(QStringLiteral("部門別の科目名称"), subPanel_);
    switchBox->setObjectName(QStringLiteral("perUnitNames"));
    auto* switchRow = new QHBoxLayout(switchBox);
    switchRow->setContentsMargins(8, 2, 8, 2);
    perUnitOn_ = new QRadioButton(QStringLiteral("する"), switchBox);
    perUnitOff_ = new QRadioButton(QStringLiteral("しない"), switchBox);
    // "する" is the starting choice, and propagate reads this button to decide how sub-account names
    // are carried to each unit.
    perUnitOn_->setChecked(true);
    auto* group = new QButtonGroup(switchBox);
    group->addButton(perUnitOn_);
    group->addButton(perUnitOff_);
    switchRow->addWidget(perUnitOn_);
    switchRow->addWidget(perUnitOff_);
    switchRow->addStretch(1);
    sub->addWidget(switchBox);
    perUnitLabel_ = new QLabel(kPerUnitNamesOn, subPanel_);
    perUnitLabel_->setObjectName(QStringLiteral("perUnitNamesLabel"));
    perUnitLabel_->setWordWrap(true);
    sub->addWidget(perUnitLabel_);
    // In an exclusive group, picking either button toggles perUnitOn_, so a connection to that one
    // button alone follows both choices.
    connect(perUnitOn_, &QRadioButton::toggled, this, [this] { updatePerUnitLabel(); });
    side->addWidget(subPanel_);

    side->addStretch(1);
    auto* bottomRow = new QHBoxLayout;
    spotB_ = new HotSpot(page);
    spotB_->setObjectName(QStringLiteral("hiddenSpotB"));
    bottomRow->addWidget(spotB_);
    bottomRow->addStretch(1);
    auto* excel = makeButton(QStringLiteral("エクセル"), QStringLiteral("accountsExcel"), page, 110);
    connect(excel, &QPushButton::clicked, this, [this] {
        // The pending row is posted first so the export includes it. A refused post cancels the
        // export.
        if (accountCursor_->post())
            exportGrid(this, *accountGrid_, QStringLiteral("勘定科目"), ctx_.messages, chooseFile_);
    });
    bottomRow->addWidget(excel);
    auto* cashFlow = makeButton(QStringLiteral("キャッシュ・フロー区分"), QStringLiteral("cashFlowClasses"), page, 170);
    connect(cashFlow, &QPushButton::clicked, this, [this] {
        if (!accountCursor_->post())
            return;
        CashFlowClassDialog dialog(ctx_, this);
        dialog.exec();
    });
    bottomRow->addWidget(cashFlow);
    side->addLayout(bottomRow);

    auto* sideWidget = new QWidget(page);
    sideWidget->setLayout(side);
    sideWidget->setFixedWidth(340);
    layout->addWidget(sideWidget);
    outer->addLayout(layout, 1);

    outer->addWidget(buildHiddenTools(page));
    // Both hot spots reveal the same hidden tool row.
    connect(spotA_, &HotSpot::doubleClicked, this, &ChartWindow::revealHiddenTools);
    connect(spotB_, &HotSpot::doubleClicked, this, &ChartWindow::revealHiddenTools);
    return page;
}

QWidget* ChartWindow::buildHiddenTools(QWidget* parent) {
    hiddenTools_ = new QGroupBox(parent);
    hiddenTools_->setObjectName(QStringLiteral("hiddenTools"));
    auto* row = new QHBoxLayout(hiddenTools_);
    row->setContentsMargins(8, 4, 8, 4);
    auto* warning = new QLabel(kHiddenWarning, hiddenTools_);
    warning->setObjectName(QStringLiteral("hiddenWarning"));
    warning->setWordWrap(true);
    QPalette p = warning->palette();
    p.setColor(QPalette::WindowText, QColor(200, 0, 0));
    warning->setPalette(p);
    row->addWidget(warning, 1);
    struct Tool {
        const char *caption, *name, *hint;
        void (ChartWindow::*act)();
    };
    const Tool tools[] = {
        {"ＣＳＶ出力", "csvExport", "", &ChartWindow::exportCsv},
        {"ＣＳＶ入力", "csvImport", "", &ChartWindow::importCsv},
        {"連番のﾘﾅﾝﾊﾞﾘﾝｸﾞ", "renumberSequence", "科目挿入が出来なくなったら実行してください。",
         &ChartWindow::renumberSequence},
        {"科目ｺｰﾄﾞﾘﾅﾝﾊﾞﾘﾝｸﾞ", "renumberCodes", "", &ChartWindow::renumberCodes},
        {"勘定科目の複写", "copyFundNames", "マニュアルを読んでください。", &ChartWindow::copyFundNames}};
    for (const Tool& t : tools) {
        auto* b = makeButton(QString::fromUtf8(t.caption), QString::fromLatin1(t.name), hiddenTools_, 110);
        // An empty hint string means no tooltip is set.
        if (*t.hint)
            b->setToolTip(QString::fromUtf8(t.hint));
        connect(b, &QPushButton::clicked, this, t.act);
        row->addWidget(b);
    }
    // The tools stay hidden until a hot spot is double-clicked, and nothing here hides them again.
    hiddenTools_->setVisible(false);
    return hiddenTools_;
}

QWidget* ChartWindow::buildFundPage() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    fundGrid_ = new EntryGrid(page);
    fundGrid_->setObjectName(QStringLiteral("fundLines"));
    fundCursor_ = new RecordCursor(fundGrid_, funds_, ctx_.messages, this);
    layout->addWidget(fundGrid_, 1);
    auto* side = new QVBoxLayout;
    side->addStretch(1);
    auto* excel = makeButton(QStringLiteral("エクセル"), QStringLiteral("fundsExcel"), page, 110);
    connect(excel, &QPushButton::clicked, this, [this] {
        if (fundCursor_->post())
            exportGrid(this, *fundGrid_, QStringLiteral("資金収支の科目"), ctx_.messages, chooseFile_);
    });
    side->addWidget(excel);
    layout->addLayout(side);
    return page;
}

RecordCursor* ChartWindow::activeCursor() const {
    // Page index 1 is the fund page; any other index means the account page.
    return pages_->currentIndex() == 1 ? fundCursor_ : accountCursor_;
}

// The accounts are posted first. On the first refusal the window switches to that grid's page and
// stops, so fund edits stay pending if the accounts refuse.
bool ChartWindow::postAll() {
    if (!accountCursor_->post()) {
        pages_->setCurrentIndex(0);
        return false;
    }
    if (!fundCursor_->post()) {
        pages_->setCurrentIndex(1);
        return false;
    }
    return true;
}

void ChartWindow::reload() {
    // max(0, …) turns "no current row" (-1) into row 0.
    auto keepRow = [](EntryGrid* grid) { return std::max(0, grid->currentIndex().row()); };
    // The null checks let the position be read while the grids may still be absent; otherwise row
    // 0 is used.
    const int accountRow = accountGrid_ ? keepRow(accountGrid_) : 0;
    const int fundRow = fundGrid_ ? keepRow(fundGrid_) : 0;
    guarded(ctx_.messages, this, [&] {
        accounts_->reload();
        funds_->reload();
    });
    // The saved row is restored only when the reloaded model has rows.
    if (accounts_->rowCount() > 0)
        accountCursor_->moveToRow(accountRow);
    if (funds_->rowCount() > 0)
        fundCursor_->moveToRow(fundRow);
    updateSubAccountPanel();
}

void ChartWindow::setUpActivityFlagColumns() {
    guarded(ctx_.messages, this, [&] {
        if (!target_.isTemplate) {
            // For the data path the stored accounting standard decides. For a template, the flag
            // columns show when any account already holds a FlgI or FlgK value.
            showFlags_ = masters::accountingStandard(chart_) == masters::Standard::R6;
        } else {
            const auto& rows = accounts_->rows();
            showFlags_ = std::any_of(rows.begin(), rows.end(),
                                     [](const masters::Account& a) { return a.fundSource || a.activityLine; });
        }
    });
    // The Source, Line and Deduction columns are always shown or hidden together.
    accountGrid_->setColumnHidden(AccountModel::Source, !showFlags_);
    accountGrid_->setColumnHidden(AccountModel::Line, !showFlags_);
    accountGrid_->setColumnHidden(AccountModel::Deduction, !showFlags_);
    flagNote_->setVisible(showFlags_);
    if (showFlags_) {
        // Room for the three columns at 1366 pixels: the flag columns need little width.
        auto columns = accounts_->columns();
        for (int c : {AccountModel::FlgA, AccountModel::FlgB, AccountModel::FlgC, AccountModel::FlgG,
                      AccountModel::FlgH})
            columns[c].width = 46;
        columns[AccountModel::Small].width = 54;
        columns[AccountModel::Sub].width = 66;
        columns[AccountModel::Tax].width = 54;
        columns[AccountModel::Line].width = 136;
        columns[AccountModel::Deduction].width = 92;
        columns[AccountModel::Name].width = 176;
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            accountGrid_->setColumnWidth(c, columns[c].width);
        fitMinimumWidth(accountGrid_, columns);
    } else {
        fitMinimumWidth(accountGrid_, accounts_->columns());
    }
    // The window's least size follows now (before it is shown the layouts keep the hints they read
    // with every column).
    for (QWidget* w = accountGrid_->parentWidget(); w; w = w->parentWidget()) {
        if (w->layout()) {
            w->layout()->invalidate();
            w->layout()->activate();
        }
        w->updateGeometry();
        if (w == this)
            break;
    }
}

void ChartWindow::updateSubAccountPanel() {
    const int r = accountGrid_->currentIndex().row();
    // The row is range-checked, so a missing or stale current index hides the panel instead of
    // reading past the rows.
    const bool visible =
        r >= 0 && r < accounts_->rowCount() && masters::subAccountPanelVisible(accounts_->row(r), target_.isTemplate);
    subPanel_->setVisible(visible);
}

void ChartWindow::updatePerUnitLabel() {
    const bool on = perUnitOn_->isChecked();
    perUnitLabel_->setText(on ? kPerUnitNamesOn : kPerUnitNamesOff);
    // The unit-names button is shown only while per-unit names are on.
    unitNamesButton_->setVisible(on);
}

void ChartWindow::onAccountDoubleClicked(const QModelIndex& index) {
    if (!index.isValid())
        return;
    // No value means the window may open. An empty string refuses without a message, and any other
    // text is shown as a warning.
    const auto refusal = masters::subAccountWindowRefusal(accounts_->row(index.row()));
    if (refusal) {
        if (!refusal->empty())
            ctx_.messages.warning(this, QString::fromStdString(*refusal));
        return;
    }
    openSubAccounts();
}

void ChartWindow::openSubAccounts() {
    // The sub-accounts hang on the stored account, so the row is posted first.
    if (!accountCursor_->post())
        return;
    const int r = accountGrid_->currentIndex().row();
    if (r < 0)
        return;
    // The account is read after the post, so the window gets the code and name as they were
    // stored.
    const masters::Account account = accounts_->row(r);
    SubAccountWindow window(ctx_, chart_, account.code, QString::fromStdString(account.name), this);
    window.exec();
}

void ChartWindow::openUnitNames() {
    if (!accountCursor_->post())
        return;
    const int r = accountGrid_->currentIndex().row();
    if (r < 0)
        return;
    const masters::Account account = accounts_->row(r);
    UnitNamesWindow window(ctx_, account.code, QString::fromStdString(account.name), this);
    window.exec();
}

void ChartWindow::jumpToFundLine(bool forward) {
    // The starting page is noted now, because postAll may switch pages on a refusal.
    const bool fromAccounts = pages_->currentIndex() == 0;
    if (!postAll())
        return;
    const int ar = accountGrid_->currentIndex().row();
    if (ar < 0)
        return;
    const std::string code = accounts_->row(ar).code;
    std::optional<int> fromSno;
    const int fr = fundGrid_->currentIndex().row();
    // The search starts from the current fund line only when the jump is made from the fund page;
    // from the accounts page it has no starting point.
    if (!fromAccounts && fr >= 0)
        fromSno = funds_->row(fr).sno;
    pages_->setCurrentIndex(1);
    std::optional<int> found;
    guarded(ctx_.messages, this, [&] { found = masters::findFundLine(chart_, code, fromSno, forward); });
    if (!found)
        return; // nothing further: the fund page keeps its position
    // found is a sequence number. If that number is not in the grid, rowOf returns -1 and the
    // cursor stays where it is.
    const int row = funds_->rowOf(*found);
    if (row >= 0)
        fundCursor_->moveToRow(row);
}

void ChartWindow::showAttributeHelp() {
    QDialog help(this);
    help.setObjectName(QStringLiteral("AttributeHelp"));
    help.setWindowTitle(QStringLiteral("属性説明"));
    auto* layout = new QVBoxLayout(&help);
    auto* text = new QLabel(kAttributeHelp, &help);
    text->setObjectName(QStringLiteral("helpText"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setMargin(8);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &help);
    connect(buttons, &QDialogButtonBox::rejected, &help, &QDialog::reject);
    layout->addWidget(buttons);
    help.exec();
}

void ChartWindow::revealHiddenTools() {
    hiddenTools_->setVisible(true);
}

void ChartWindow::exportCsv() {
    if (!postAll())
        return;
    // The CSV folder is the directory of the chart's AAA database, so for a template it is the
    // template's folder.
    const std::string folder = chart_.directory(store::Db::AAA);
    if (guarded(ctx_.messages, this, [&] {
            BusyCursor busy;
            masters::exportChartCsv(chart_, folder);
        }))
        ctx_.messages.information(this,
                                  QStringLiteral("ＣＳＶ出力が終了しました。\n") + QString::fromStdString(folder));
}

void ChartWindow::importCsv() {
    if (!postAll())
        return;
    const std::string folder = chart_.directory(store::Db::AAA);
    masters::ChartImport done;
    const bool ok = guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        done = masters::importChartCsv(chart_, folder);
    });
    // The grids reload whether or not the import succeeded, so they show whatever the store now
    // holds.
    reload();
    if (!ok)
        return;
    QString message = QStringLiteral("ＣＳＶ入力が終了しました。");
    // The message is extended only when a flags file was read along with the CSV.
    if (done.flagsFile)
        message += QStringLiteral("\n%1 から財源区分・活動計算書区分を %2 科目に設定しました。")
                       .arg(QString::fromUtf8(masters::kChartFlagsFile))
                       .arg(done.flagLines);
    ctx_.messages.information(this, message);
}

void ChartWindow::renumberSequence() {
    if (!postAll())
        return;
    guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        masters::renumberFundSequence(chart_);
    });
    reload();
}

void ChartWindow::renumberCodes() {
    if (!postAll())
        return;
    RenumberDialog dialog(this);
    connect(dialog.execute, &QPushButton::clicked, &dialog, [&] {
        // Only Yes goes on. No or Cancel, like a failed renumber, leaves the dialog open for
        // another try.
        if (ctx_.messages.question(&dialog, kConfirmRenumber,
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
            return;
        const bool ok = guarded(ctx_.messages, &dialog, [&] {
            BusyCursor busy;
            // toInt gives 0 for an empty field, so a blank bound reaches renumberAccountCodes as
            // 0.
            masters::renumberAccountCodes(chart_, dialog.from->text().toInt(), dialog.to->text().toInt(),
                                          dialog.newStart->text().toInt());
        });
        if (ok)
            dialog.accept();
    });
    dialog.exec();
    // The grids reload however the dialog closed.
    reload();
}

void ChartWindow::copyFundNames() {
    if (!postAll())
        return;
    if (ctx_.messages.question(this, kConfirmCopy, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    guarded(ctx_.messages, this, [&] { masters::copyFundNamesFromAccounts(chart_); });
    reload();
}

bool ChartWindow::propagate() {
    // The 0..0 range shows a busy bar until the first callback sets the maximum. There is no
    // cancel button, and autoClose is off so the dialog stays up between steps.
    QProgressDialog progress(QStringLiteral("各会計の科目を更新しています。"), QString(), 0, 0, this);
    progress.setObjectName(QStringLiteral("propagationProgress"));
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    BusyCursor busy;
    const bool perUnitNames = perUnitOn_->isChecked();
    return guarded(ctx_.messages, this, [&] {
        // Each step updates the maximum, value and label; for example, done 3 of total 10 shows
        // "（3／10 会計）".
        masters::propagateChart(chart_, ctx_.session, perUnitNames, [&](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            progress.setLabelText(QStringLiteral("各会計の科目を更新しています。（%1／%2 会計）").arg(done).arg(total));
        });
    });
}

void ChartWindow::done(int result) {
    // closing_ blocks a second close while the progress dialog is running the event loop during
    // propagation.
    if (closing_)
        return;
    if (!postAll())
        return;
    // A template chart is not propagated, so it closes as soon as both grids are posted.
    if (!target_.isTemplate) {
        closing_ = true;
        const bool ok = propagate();
        closing_ = false;
        if (!ok)
            return; // an error keeps the window open, with the chart as stored
    }
    QDialog::done(result);
}

} // namespace koeki::app
