/*
 * Shows the four year-end statements for the stored period, one read-only tab each, all refilled
 * when the zero-account choice changes. Buttons open the footnotes, print options and export of
 * the current tab, and through optional callbacks the inventory, notes and package windows.
 * FootnoteEditor edits the footnote text of the current unit and saves it on close.
 * StatementPrintDialog restores saved print options, builds a report for the chosen statement and
 * layout, passes it to showReport, and saves the options again on close unless the session is
 * view-only.
 */
#include "statements/statements_window.h"

#include "compute/computation_run.h"
#include "widgets/buttons.h"
#include "widgets/grid_export.h"
#include "widgets/guarded.h"
#include "widgets/modal_window.h"
#include "widgets/radio_group.h"
#include "widgets/screen_title.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace koeki::app {

using statements::FundLayout;
using statements::Statement;

namespace {

// Tab order. currentStatement maps a tab position through this array, while view() and fill()
// index views_ and models_ by the enum's integer value, so each Statement's value must equal its
// position here.
const Statement kStatements[] = {Statement::BalanceSheet, Statement::NetAssets, Statement::Funds,
                                 Statement::NetAssetsBudget};
// Captions match kStatements by position; the print dialog reuses them with the "（実績差異）" suffix
// removed.
const char* kTabCaptions[] = {"貸借対照表", "正味財産増減計算書（実績差異）", "収支計算書",
                              "正味財産増減計算書（予算差異）"};

// All toolbar buttons share the same makeButton size arguments; a tooltip is set only for a
// non-empty hint.
QPushButton* button(const QString& caption, const QString& name, QWidget* parent, const QString& hint = {}) {
    auto* b = makeButton(caption, name, parent, 110, 30);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace

StatementsWindow::StatementsWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("決算書")));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    period_ = new QLabel(this);
    period_->setObjectName(QStringLiteral("period"));
    period_->setFrameShape(QFrame::StyledPanel);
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
    auto* footnotes = button(QStringLiteral("決算書脚注"), QStringLiteral("footnotes"), this);
    auto* printButton = button(QStringLiteral("印　　刷"), QStringLiteral("print"), this,
                               QStringLiteral("貸借対照表は小科目以上、収支計算書は中科目以上の印刷"));
    auto* inventory = button(QStringLiteral("財産目録"), QStringLiteral("inventory"), this);
    auto* excel = button(QStringLiteral("エクセル出力"), QStringLiteral("excel"), this);
    auto* notes = button(QStringLiteral("注　　記"), QStringLiteral("notes"), this);
    auto* package = button(QStringLiteral("決算書一式"), QStringLiteral("package"), this);
    auto* close = button(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    for (auto* b : {footnotes, printButton, inventory, excel, notes, package, close})
        top->addWidget(b);
    layout->addLayout(top);

    tabs_ = new QTabWidget(this);
    for (int i = 0; i < 4; ++i) {
        models_[i] = new QStandardItemModel(this);
        views_[i] = new QTableView(this);
        views_[i]->setModel(models_[i]);
        views_[i]->setEditTriggers(QAbstractItemView::NoEditTriggers);
        views_[i]->setSelectionBehavior(QAbstractItemView::SelectRows);
        views_[i]->setAlternatingRowColors(true);
        views_[i]->verticalHeader()->hide();
        views_[i]->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        tabs_->addTab(views_[i], QString::fromUtf8(kTabCaptions[i]));
    }
    layout->addWidget(tabs_, 1);

    // toggled fires both when hideZero_ is checked and when it is unchecked, so each switch
    // between the two buttons reloads once.
    connect(hideZero_, &QRadioButton::toggled, this, [this] { reload(); });
    connect(footnotes, &QPushButton::clicked, this, &StatementsWindow::editFootnotes);
    connect(printButton, &QPushButton::clicked, this, &StatementsWindow::print);
    // Inventory, notes and package open only through callbacks set by the owner; an unset callback
    // makes the button do nothing.
    connect(inventory, &QPushButton::clicked, this, [this] {
        if (openPropertyInventory)
            openPropertyInventory();
    });
    connect(excel, &QPushButton::clicked, this, &StatementsWindow::exportCurrent);
    connect(notes, &QPushButton::clicked, this, [this] {
        if (openNotes)
            openNotes();
    });
    connect(package, &QPushButton::clicked, this, [this] {
        if (openPackage)
            openPackage();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Fills all four tabs once now that every widget exists.
    reload();
}

Statement StatementsWindow::currentStatement() const {
    // currentIndex() is -1 when there is no current tab; it is clamped to 0, the balance sheet.
    return kStatements[std::max(0, tabs_->currentIndex())];
}

QTableView* StatementsWindow::view(Statement s) const {
    return views_[static_cast<int>(s)];
}

void StatementsWindow::reload() {
    // The period label comes from periodDefaults, and every tab is refilled, not only the visible
    // one.
    auto d = compute::periodDefaults(ctx_.store);
    period_->setText(QString::fromStdString(d.from.toSlashString()) + QStringLiteral(" ～ ") +
                     QString::fromStdString(d.to.toSlashString()));
    for (auto s : kStatements)
        fill(s);
}

void StatementsWindow::fill(Statement s) {
    auto* model = models_[static_cast<int>(s)];
    // clear() removes the headers too, so they are rebuilt from statementColumns on each fill.
    model->clear();
    QStringList headers;
    for (const auto& c : statements::statementColumns(s))
        headers << QString::fromStdString(c);
    model->setHorizontalHeaderLabels(headers);
    std::vector<statements::StatementGridRow> rows;
    // If reading the rows fails, guarded reports it and the tab keeps its headers with no rows.
    guarded(ctx_.messages, this, [&] { rows = statements::statementRows(ctx_.store, s, hideZero_->isChecked()); });
    const QColor tint(238, 243, 250);
    for (const auto& r : rows) {
        QList<QStandardItem*> items;
        for (std::size_t i = 0; i < r.cells.size(); ++i) {
            auto* item = new QStandardItem(QString::fromStdString(r.cells[i]));
            item->setTextAlignment(i >= 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
            if (i < 2)
                item->setBackground(tint);
            // Rows at levels 2 through 8 are bold in every cell; other levels stay regular.
            if (r.level >= 2 && r.level <= 8) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
            items << item;
        }
        model->appendRow(items);
    }
    auto* view = views_[static_cast<int>(s)];
    // Amount columns from index 2 keep at least 140 px after fitting their contents (a 100 px
    // column grows to 140), and column 1 takes the spare width.
    view->resizeColumnsToContents();
    for (int c = 2; c < model->columnCount(); ++c)
        view->setColumnWidth(c, std::max(view->columnWidth(c), 140));
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
}

void StatementsWindow::editFootnotes() {
    FootnoteEditor editor(ctx_, this);
    // Saving happens in FootnoteEditor::done, not here.
    execMaximised(editor);
}

void StatementsWindow::print() {
    // The dialog starts on the statement of the current tab and is handed this window's showReport
    // callback.
    StatementPrintDialog dialog(ctx_, currentStatement(), showReport, this);
    dialog.exec();
}

void StatementsWindow::exportCurrent() {
    // Exports the tab on screen under its own caption.
    exportGrid(this, *views_[tabs_->currentIndex()], tabs_->tabText(tabs_->currentIndex()), ctx_.messages);
}

// ---- footnotes --------------------------------------------------------------------------------

FootnoteEditor::FootnoteEditor(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(QStringLiteral("決算書の脚注（注記）"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("決算書の脚注（注記）"), this);
    QFont hf = heading->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    hf.setBold(true);
    heading->setFont(hf);
    layout->addWidget(heading);
    // The ruler and the text in one font, so 50 full-width characters line up with the ruler.
    QFont fixed = font();
    // Ten full-width digits repeated five times give a 50-character ruler above the text.
    auto* ruler = new QLabel(QStringLiteral("１２３４５６７８９０").repeated(5), this);
    ruler->setObjectName(QStringLiteral("ruler"));
    ruler->setFont(fixed);
    ruler->setStyleSheet(QStringLiteral("color: #555; padding-left: 4px;"));
    layout->addWidget(ruler);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("footnoteText"));
    text_->setFont(fixed);
    // No wrapping, so a line longer than the ruler stays on one line instead of breaking away from
    // the column positions.
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A view-only session can read the footnotes but not edit them, and done() skips saving for
    // it.
    text_->setReadOnly(ctx_.session.viewOnly);
    layout->addWidget(text_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Footnotes are kept per unit and loaded for the session's current unit; if loading fails the
    // editor opens empty.
    guarded(ctx_.messages, this, [&] {
        text_->setPlainText(QString::fromStdString(statements::loadFootnotes(ctx_.session, ctx_.session.currentUnit)));
    });
}

void FootnoteEditor::done(int result) {
    // Closing always saves (a view-only login changes nothing); a failed save keeps the editor open.
    if (!ctx_.session.viewOnly &&
        !guarded(ctx_.messages, this, QStringLiteral("脚注のファイルを保存できませんでした。"), [&] {
            // Saves under the same current unit the text was loaded from.
            statements::saveFootnotes(ctx_.session, ctx_.session.currentUnit, text_->toPlainText().toStdString());
        }))
        return;
    QDialog::done(result);
}

// ---- print options ----------------------------------------------------------------------------

struct StatementPrintDialog::Controls {
    // Radio groups for the statement and each option. print holds the five layout buttons at
    // FundLayout value minus one. loaded keeps the options read when the dialog opened.
    QButtonGroup *statement, *zero, *zeroMajor, *range, *pageNumbers, *shading;
    QGroupBox *zeroMajorBox, *firstPageBox;
    QLineEdit *rowHeight, *nameFont, *amountFont, *firstPage;
    QPushButton* print[5];
    statements::StatementPrintOptions loaded;
};

StatementPrintDialog::StatementPrintDialog(AppContext& ctx, Statement statement,
                                           std::function<void(const reports::Report&)> showReport, QWidget* parent)
    : QDialog(parent), ctx_(ctx), showReport_(std::move(showReport)), c_(new Controls) {
    setWindowTitle(QStringLiteral("決算書の印刷"));
    auto* layout = new QVBoxLayout(this);
    // Each option group starts with nothing checked (-1) and goes into the given row or, by
    // default, the main layout. boxOut hands back the group box when its visibility must change
    // later.
    auto group = [&](const QString& title, const QStringList& items, QGroupBox** boxOut = nullptr,
                     QLayout* into = nullptr) {
        auto r = makeRadioGroup(this, title, items, -1, /*packed=*/true);
        (into ? into : layout)->addWidget(r.box);
        if (boxOut)
            *boxOut = r.box;
        return r.group;
    };
    {
        auto* box = new QGroupBox(QStringLiteral("印刷する決算書"), this);
        auto* l = new QVBoxLayout(box);
        c_->statement = new QButtonGroup(box);
        for (int i = 0; i < 4; ++i) {
            auto* b =
                new QRadioButton(QString::fromUtf8(kTabCaptions[i]).replace(QStringLiteral("（実績差異）"), ""), box);
            // Ids 0 to 3 follow kTabCaptions, so a checked id casts straight to Statement.
            c_->statement->addButton(b, i);
            l->addWidget(b);
        }
        layout->addWidget(box);
    }
    auto* zeroRow = new QHBoxLayout;
    c_->zero = group(QStringLiteral("０円の科目"), {QStringLiteral("印刷する"), QStringLiteral("印刷しない")}, nullptr,
                     zeroRow);
    // The major-account zero choice sits beside the zero-account choice and is shown only when
    // zero accounts are not printed.
    c_->zeroMajor = group(QStringLiteral("大科目の0円"), {QStringLiteral("印刷する"), QStringLiteral("印刷しない")},
                          &c_->zeroMajorBox, zeroRow);
    layout->addLayout(zeroRow);
    c_->range = group(QStringLiteral("印刷範囲"),
                      {QStringLiteral("小区分以上"), QStringLiteral("中区分以上"), QStringLiteral("大区分以上")});
    auto* pageRow = new QHBoxLayout;
    c_->pageNumbers =
        group(QStringLiteral("ページ数の印刷"), {QStringLiteral("す　る"), QStringLiteral("しない")}, nullptr, pageRow);
    c_->firstPageBox = new QGroupBox(QStringLiteral("開始ページ番号"), this);
    {
        auto* l = new QHBoxLayout(c_->firstPageBox);
        c_->firstPage = new QLineEdit(c_->firstPageBox);
        c_->firstPage->setMaximumWidth(70);
        c_->firstPage->setInputMethodHints(Qt::ImhDigitsOnly);
        l->addWidget(c_->firstPage);
    }
    pageRow->addWidget(c_->firstPageBox);
    layout->addLayout(pageRow);
    c_->shading =
        group(QStringLiteral("網掛け"), {QStringLiteral("しない"), QStringLiteral("大科目のみ"),
                                         QStringLiteral("準大科目以上"), QStringLiteral("小科目の合計科目以上")});
    auto* sizes = new QGridLayout;
    // Each size field holds at most two characters and carries a digits-only hint; the caption
    // above it gives the standard value.
    auto field = [&](int column, const QString& caption) {
        auto* label = new QLabel(caption, this);
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(2);
        edit->setMaximumWidth(60);
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        sizes->addWidget(label, 0, column);
        sizes->addWidget(edit, 1, column);
        return edit;
    };
    c_->rowHeight = field(0, QStringLiteral("行間隔\n(標準　16)"));
    c_->nameFont = field(1, QStringLiteral("科目名のフォントサイズ\n(標準　9)"));
    c_->amountFont = field(2, QStringLiteral("金額のフォントサイズ\n(標準　9)"));
    layout->addLayout(sizes);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const struct {
        const char* caption;
        const char* name;
        const char* hint;
    } prints[] = {
        {"印　刷　Ａ", "printA", ""},
        {"印　刷　Ｂ", "printB", "摘要名による金額集計が表示できます。"},
        {"印　刷　Ｂ2", "printB2", "摘要名による金額集計が表示できます。"},
        {"印　刷　Ｃ", "printC",
         "支払資金科目（現預金等）を相手に仕訳を行った仕訳については\r\n摘要名による金額集計が表示できます。"},
        {"印　刷　D", "printD", "当初予算、補正額等の列が出ます。"},
    };
    for (int i = 0; i < 5; ++i) {
        c_->print[i] = makeButton(QString::fromUtf8(prints[i].caption), QString::fromUtf8(prints[i].name), this, 100);
        // Buttons with an empty hint get no tooltip; the others have their \r\n line breaks turned
        // into \n.
        if (*prints[i].hint)
            c_->print[i]->setToolTip(QString::fromUtf8(prints[i].hint).replace(QStringLiteral("\r\n"), "\n"));
        buttons->addWidget(c_->print[i]);
        // Button i prints FundLayout i+1, matching printButton(), which subtracts one.
        const auto layoutChoice = static_cast<FundLayout>(i + 1);
        connect(c_->print[i], &QPushButton::clicked, this, [this, layoutChoice] { printLayout(layoutChoice); });
    }
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this, 100);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    auto& o = c_->loaded;
    // If loading fails, guarded reports it and the controls show a default-constructed
    // StatementPrintOptions.
    guarded(ctx_.messages, this, [&] { o = statements::loadStatementOptions(ctx_.store); });
    c_->statement->button(static_cast<int>(statement))->setChecked(true);
    c_->zero->button(o.printZeroAccounts ? 0 : 1)->setChecked(true);
    c_->zeroMajor->button(o.printZeroMajorAccounts ? 0 : 1)->setChecked(true);
    // range and shading are used directly as button ids, so they are expected within 0–2 and 0–3.
    c_->range->button(o.range)->setChecked(true);
    c_->pageNumbers->button(o.pageNumbers ? 0 : 1)->setChecked(true);
    c_->shading->button(o.shading)->setChecked(true);
    c_->rowHeight->setText(QString::fromStdString(o.rowHeight));
    c_->nameFont->setText(QString::fromStdString(o.nameFont));
    c_->amountFont->setText(QString::fromStdString(o.amountFont));
    c_->firstPage->setText(QString::fromStdString(o.firstPage));

    // Only these three groups change what is visible. They are connected after the initial checks,
    // so updateVisibility is called once by hand.
    for (auto* g : {c_->statement, c_->zero, c_->pageNumbers})
        connect(g, &QButtonGroup::idClicked, this, [this] { updateVisibility(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    updateVisibility();
}

void StatementPrintDialog::setStatement(Statement s) {
    // Checking a button from code emits no idClicked, so visibility is updated explicitly.
    c_->statement->button(static_cast<int>(s))->setChecked(true);
    updateVisibility();
}

QPushButton* StatementPrintDialog::printButton(FundLayout layout) const {
    return c_->print[static_cast<int>(layout) - 1];
}

void StatementPrintDialog::updateVisibility() {
    const bool funds = c_->statement->checkedId() == static_cast<int>(Statement::Funds);
    // Layouts B to D (buttons 1 to 4) appear only for the funds statement; A is always shown.
    for (int i = 1; i < 5; ++i)
        c_->print[i]->setVisible(funds);
    // The major-account zero box shows only when zero accounts are not printed (id 1), and the
    // first-page box only when page numbers are printed (id 0).
    c_->zeroMajorBox->setVisible(c_->zero->checkedId() == 1);
    c_->firstPageBox->setVisible(c_->pageNumbers->checkedId() == 0);
}

statements::StatementPrintOptions StatementPrintDialog::options() const {
    auto o = c_->loaded; // keeps the hidden options as loaded
    // Hidden boxes still contribute: zeroMajor and firstPage are read whatever their visibility.
    o.printZeroAccounts = c_->zero->checkedId() == 0;
    o.printZeroMajorAccounts = c_->zeroMajor->checkedId() == 0;
    o.range = c_->range->checkedId();
    o.pageNumbers = c_->pageNumbers->checkedId() == 0;
    o.shading = c_->shading->checkedId();
    o.rowHeight = c_->rowHeight->text().toStdString();
    o.nameFont = c_->nameFont->text().toStdString();
    o.amountFont = c_->amountFont->text().toStdString();
    o.firstPage = c_->firstPage->text().toStdString();
    return o;
}

void StatementPrintDialog::printLayout(FundLayout layout) {
    const auto statement = static_cast<Statement>(c_->statement->checkedId());
    // For any statement but Funds only button A is visible, so A is the button disabled, while
    // layout is still passed through unchanged.
    QPushButton* pressed = printButton(statement == Statement::Funds ? layout : FundLayout::A);
    // The button waits while its report is prepared.
    pressed->setEnabled(false);
    reports::Report report;
    bool ok = guarded(ctx_.messages, this, [&] {
        std::string footnotes;
        // Footnotes are read only for the balance sheet; other statements get an empty string.
        if (statement == Statement::BalanceSheet)
            footnotes = statements::loadFootnotes(ctx_.session, ctx_.session.currentUnit);
        report = statements::statementReport(ctx_.store, ctx_.session, statement, layout, options(), footnotes);
    });
    // Re-enabled whether or not the report was built.
    pressed->setEnabled(true);
    if (ok && showReport_)
        showReport_(report);
}

void StatementPrintDialog::done(int result) {
    // Options are saved on every close, reject included. A failed save is reported, but unlike the
    // footnote editor the dialog still closes.
    if (!ctx_.session.viewOnly)
        guarded(ctx_.messages, this, [&] { statements::saveStatementOptions(ctx_.store, options()); });
    QDialog::done(result);
}

StatementPrintDialog::~StatementPrintDialog() {
    // Frees the Controls block allocated in the constructor.
    delete c_;
}

} // namespace koeki::app
