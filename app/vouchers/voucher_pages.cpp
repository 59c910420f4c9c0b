#include "vouchers/voucher_pages.h"

#include "util/errors.h"
#include "util/money.h"
#include "util/text.h"
#include "vouchers/cash_book.h"
#include "vouchers/entry.h"
#include "widgets/busy_cursor.h"
#include "widgets/date_field.h"
#include "widgets/grid_export.h"
#include "widgets/guarded.h"
#include "widgets/report_view.h"
#include "masters/picker_account.h"
#include "masters/picker_sub_account.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace koeki::app {

using util::Money;
using vouchers::JournalLine;

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
QString amount(const std::optional<Money>& m) {
    return m && !m->isZero() ? qs(util::formatAmount(*m)) : QString();
}
QColor debitHeading() {
    return QColor(255, 255, 160);
}
QColor creditHeading() {
    return QColor(180, 240, 180);
}
QTableView* makeView(QWidget* parent, const char* name) {
    auto* v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->verticalHeader()->setDefaultSectionSize(20);
    v->verticalHeader()->hide();
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    return v;
}
QPushButton* makeButton(QWidget* parent, const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}
void showReport(AppContext& ctx, QWidget* parent, const reports::Report& report) {
    ReportView view(report, ctx.messages, parent);
    view.exec();
}

} // namespace

// ---- 仕訳一覧表 -------------------------------------------------------------------------------

JournalListModel::JournalListModel(AppContext& ctx, QObject* parent) : QAbstractTableModel(parent), ctx_(ctx) {}

void JournalListModel::setFilter(const vouchers::JournalFilter& filter) {
    beginResetModel();
    filter_ = filter;
    blocks_.clear();
    count_ = 0;
    guarded(ctx_.messages, nullptr, [&] { count_ = static_cast<int>(vouchers::journalLineCount(ctx_.store, filter_)); });
    endResetModel();
}

const JournalLine* JournalListModel::line(int row) const {
    if (row < 0 || row >= count_)
        return nullptr;
    const int block = row / kBlock;
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
        // Only the blocks in view are kept; a long scroll does not fill the memory.
        if (blocks_.size() > 64)
            blocks_.clear();
        std::vector<JournalLine> lines;
        try {
            lines = vouchers::journalLines(ctx_.store, filter_, std::int64_t(block) * kBlock, kBlock);
        } catch (const std::exception&) {
        }
        it = blocks_.emplace(block, std::move(lines)).first;
    }
    const auto& lines = it->second;
    const std::size_t i = static_cast<std::size_t>(row % kBlock);
    return i < lines.size() ? &lines[i] : nullptr;
}

std::vector<JournalLine> JournalListModel::allLines() const {
    return vouchers::journalLines(ctx_.store, filter_, 0, count_);
}

int JournalListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}
int JournalListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 11;
}

QVariant JournalListModel::data(const QModelIndex& index, int role) const {
    const JournalLine* l = line(index.row());
    if (!l)
        return {};
    const int c = index.column();
    if (role == Qt::TextAlignmentRole && (c == 0 || c == 1 || c == 5 || c == 8))
        return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    switch (c) {
    case 0: return l->number;
    case 1: return l->subNo;
    case 2: return QString::asprintf("%02d/%02d/%02d", l->date.year() % 100, l->date.month(), l->date.day());
    case 3: return qs(l->debitCode);
    case 4: return qs(l->debitName);
    case 5: return amount(l->debitAmount);
    case 6: return qs(l->creditCode);
    case 7: return qs(l->creditName);
    case 8: return amount(l->creditAmount);
    case 9: return qs(l->description1);
    case 10: return qs(l->description2);
    }
    return {};
}

QVariant JournalListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* captions[] = {"伝票番号", "枝番", "日付", "コード", "借方科目名", "借方金額",
                                     "コード", "貸方科目名", "貸方金額", "摘要１", "摘要２"};
    if (orientation != Qt::Horizontal || section < 0 || section >= 11)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(captions[section]);
    if (role == Qt::BackgroundRole && (section == 3 || section == 6))
        return section == 3 ? debitHeading() : creditHeading();
    return {};
}

JournalListPage::JournalListPage(AppContext& ctx, PageHost host, QWidget* parent)
    : QWidget(parent), ctx_(ctx), host_(std::move(host)) {
    setObjectName(QStringLiteral("journalListPage"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* todayButton = makeButton(this, QStringLiteral("当日絞込"), "today");
    auto* excel = makeButton(this, QStringLiteral("エクセル出力"), "excel");
    auto* printButton = makeButton(this, QStringLiteral("印　刷"), "print");
    order_ = new QComboBox(this);
    order_->setObjectName(QStringLiteral("order"));
    order_->addItems({QStringLiteral("伝票番号"), QStringLiteral("日　付")});
    order_->setCurrentIndex(-1);
    bar->addWidget(todayButton);
    bar->addWidget(new QLabel(QStringLiteral("すべての一覧表"), this));
    bar->addWidget(order_);
    bar->addStretch();
    bar->addWidget(excel);
    bar->addWidget(printButton);
    layout->addLayout(bar);
    model_ = new JournalListModel(ctx_, this);
    view_ = makeView(this, "journalList");
    view_->setModel(model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {70, 40, 80, 55, 150, 100, 55, 150, 100, 200, 200};
    for (int c = 0; c < 11; ++c)
        view_->setColumnWidth(c, widths[c]);
    view_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(view_, 1);

    connect(todayButton, &QPushButton::clicked, this, &JournalListPage::today);
    connect(order_, &QComboBox::activated, this, [this](int i) { showAll(i); });
    connect(excel, &QPushButton::clicked, this,
            [this] { exportGrid(this, *view_, QStringLiteral("仕訳一覧表"), ctx_.messages); });
    connect(printButton, &QPushButton::clicked, this, &JournalListPage::print);
    // Moving onto a row makes its voucher the one to open; a double-click opens it.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (const auto* l = model_->line(i.row()))
            host_.chooseRow(l->number, l->unit);
    });
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (const auto* l = model_->line(i.row()))
            host_.openVoucher(l->number);
    });
}

void JournalListPage::entered() {
    host_.clearChoice();
    if (order_->currentIndex() < 0)
        today();
}

void JournalListPage::today() {
    vouchers::JournalFilter f;
    if (ctx_.session.numberingMode == 1)
        f.unit = host_.entryUnit();
    f.day = host_.entryDate();
    order_->setCurrentIndex(-1);
    model_->setFilter(f);
    view_->scrollToBottom();
}

void JournalListPage::showAll(int order) {
    const JournalLine* previous = model_->line(view_->currentIndex().row());
    const std::optional<std::pair<int, int>> key =
        previous ? std::optional(std::pair{previous->number, previous->subNo}) : std::nullopt;
    order_->setCurrentIndex(order);
    vouchers::JournalFilter f;
    if (ctx_.session.numberingMode == 1)
        f.unit = host_.entryUnit();
    f.byDate = order == 1;
    {
        BusyCursor busy;
        model_->setFilter(f);
    }
    std::optional<std::int64_t> at;
    if (key)
        guarded(ctx_.messages, this,
                [&] { at = vouchers::journalPosition(ctx_.store, f, key->first, key->second); });
    const int row = at ? static_cast<int>(*at) : model_->rowCount() - 1;
    if (row >= 0) {
        view_->setCurrentIndex(model_->index(row, 0));
        view_->scrollTo(model_->index(row, 0));
    }
}

void JournalListPage::print() {
    reports::Report report;
    if (guarded(ctx_.messages, this,
                [&] { report = vouchers::lineListReport(ctx_.session, model_->allLines()); }))
        showReport(ctx_, this, report);
}

// ---- 仕訳検索 ---------------------------------------------------------------------------------

VoucherSearchPage::VoucherSearchPage(AppContext& ctx, PageHost host, QWidget* parent)
    : QWidget(parent), ctx_(ctx), host_(std::move(host)) {
    setObjectName(QStringLiteral("searchPage"));
    auto* layout = new QVBoxLayout(this);
    auto* notes = new QHBoxLayout;
    notes->addWidget(new QLabel(QStringLiteral("複合仕訳がある場合は、検索条件により\r\n借方合計＝貸方合計にならない場合もあります。"), this));
    notes->addWidget(new QLabel(QStringLiteral("単一仕訳は、この画面でも編集できます。\r\n複合仕訳（青色）の場合は、ダブルクリックして\r\n「仕訳入力」画面で編集してください。"), this));
    layout->addLayout(notes);

    auto* g = new QGridLayout;
    auto edit = [&](const char* name, int width) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaximumWidth(width);
        return e;
    };
    // A code field with its name label beside it; Enter looks the code up or opens the picker.
    auto codeField = [&](const char* name, int width) {
        auto* box = new QHBoxLayout;
        auto* e = edit(name, width);
        e->installEventFilter(this);
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Name"));
        label->setMinimumWidth(130);
        box->addWidget(e);
        box->addWidget(label);
        return box;
    };
    g->addWidget(new QLabel(QStringLiteral("科目"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("借方"), this), 0, 1);
    g->addLayout(codeField("debitCode", 70), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("貸方"), this), 0, 3);
    g->addLayout(codeField("creditCode", 70), 0, 4);
    g->addWidget(new QLabel(QStringLiteral("補助科目"), this), 1, 0);
    g->addWidget(new QLabel(QStringLiteral("借方"), this), 1, 1);
    g->addLayout(codeField("debitSub", 50), 1, 2);
    g->addWidget(new QLabel(QStringLiteral("貸方"), this), 1, 3);
    g->addLayout(codeField("creditSub", 50), 1, 4);
    g->addWidget(new QLabel(QStringLiteral("摘要名"), this), 2, 0);
    g->addWidget(edit("text", 300), 2, 1, 1, 4);
    field("text")->installEventFilter(this);
    g->addWidget(new QLabel(QStringLiteral("期間範囲"), this), 0, 5);
    auto* from = new DateField(ctx_, this);
    auto* to = new DateField(ctx_, this);
    from->setObjectName(QStringLiteral("from"));
    to->setObjectName(QStringLiteral("to"));
    // From the fiscal start to today, or to the year's end once today lies past it.
    const util::DateRange period = util::defaultRange(ctx_.session.fiscalStart, ctx_.today());
    from->setDate(period.from);
    to->setDate(period.to);
    g->addWidget(from, 0, 6);
    g->addWidget(new QLabel(QStringLiteral("から"), this), 0, 7);
    g->addWidget(to, 0, 8);
    g->addWidget(new QLabel(QStringLiteral("まで"), this), 0, 9);
    g->addWidget(new QLabel(QStringLiteral("金額範囲"), this), 1, 5);
    g->addWidget(edit("amountFrom", 110), 1, 6);
    g->addWidget(edit("amountTo", 110), 1, 8);
    field("amountFrom")->installEventFilter(this);
    unitScope_ = new QComboBox(this);
    unitScope_->setObjectName(QStringLiteral("unitScope"));
    unitScope_->addItems({QStringLiteral("すべて"), QStringLiteral("部門別")});
    unitScope_->setCurrentIndex(1);
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("kind"));
    kind_->addItems({QStringLiteral("すべての伝票"), QStringLiteral("決算整理伝票のみ[*1]"), QStringLiteral("未決済伝票のみ[*2]")});
    order_ = new QComboBox(this);
    order_->setObjectName(QStringLiteral("order"));
    order_->addItems({QStringLiteral("伝票番号"), QStringLiteral("日付")});
    g->addWidget(new QLabel(QStringLiteral("部門選択"), this), 2, 5);
    g->addWidget(unitScope_, 2, 6);
    g->addWidget(new QLabel(QStringLiteral("伝票区分"), this), 2, 7);
    g->addWidget(kind_, 2, 8);
    g->addWidget(new QLabel(QStringLiteral("並び順"), this), 2, 9);
    g->addWidget(order_, 2, 10);
    auto* run = makeButton(this, QStringLiteral("検索実行"), "search");
    commit_ = makeButton(this, QStringLiteral("変更確定"), "commit");
    commit_->setEnabled(false);
    auto* printButton = makeButton(this, QStringLiteral("印　刷"), "print");
    auto* excel = makeButton(this, QStringLiteral("エクセル"), "excel");
    g->addWidget(run, 0, 11);
    g->addWidget(commit_, 1, 11);
    g->addWidget(printButton, 0, 12);
    g->addWidget(excel, 1, 12);
    g->setColumnStretch(13, 1);
    layout->addLayout(g);

    model_ = new SearchResultsModel(
        results_, [this](int row, int column, const QString& text) { return edited(row, column, text); }, this);
    view_ = makeView(this, "searchResults");
    view_->setModel(model_);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const int widths[] = {70, 40, 95, 25, 25, 90, 90, 55, 130, 40, 100, 55, 130, 40, 100, 180, 180};
    for (int c = 0; c < ColumnCount; ++c)
        view_->setColumnWidth(c, widths[c]);
    layout->addWidget(view_, 1);
    totals_ = new QLabel(this);
    totals_->setObjectName(QStringLiteral("totals"));
    layout->addWidget(totals_);

    connect(run, &QPushButton::clicked, this, &VoucherSearchPage::search);
    connect(commit_, &QPushButton::clicked, this, [this] { commitEdits(); });
    connect(printButton, &QPushButton::clicked, this, &VoucherSearchPage::print);
    connect(excel, &QPushButton::clicked, this, [this] {
        if (commitEdits())
            exportGrid(this, *view_, QStringLiteral("仕訳検索"), ctx_.messages);
    });
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.row() < static_cast<int>(results_.size())) {
            const auto& l = results_[static_cast<std::size_t>(i.row())];
            host_.chooseRow(l.number, l.unit);
        }
    });
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.row() >= static_cast<int>(results_.size()) || !commitEdits())
            return;
        host_.openVoucher(results_[static_cast<std::size_t>(i.row())].number);
    });
}

QLineEdit* VoucherSearchPage::field(const char* name) const {
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}

QLabel* VoucherSearchPage::nameLabel(const char* field) const {
    return findChild<QLabel*>(QString::fromLatin1(field) + QStringLiteral("Name"));
}

bool VoucherSearchPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            enterOn(edit->objectName().toLatin1());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VoucherSearchPage::enterOn(const QByteArray& name) {
    static const std::map<QByteArray, const char*> next{{"debitCode", "creditCode"}, {"creditCode", "text"},
                                                        {"debitSub", "creditSub"},   {"creditSub", "text"},
                                                        {"text", "amountFrom"},      {"amountFrom", "amountTo"}};
    bool moveOn = true;
    if (name == "debitCode" || name == "creditCode")
        moveOn = accountEntered(name.constData());
    else if (name == "debitSub" || name == "creditSub")
        moveOn = subAccountEntered(name.constData(), name == "debitSub" ? "debitCode" : "creditCode");
    auto it = next.find(name);
    if (moveOn && it != next.end())
        field(it->second)->setFocus();
}

bool VoucherSearchPage::accountEntered(const char* name) {
    QLineEdit* edit = field(name);
    QLabel* label = nameLabel(name);
    const std::string code = edit->text().trimmed().toStdString();
    if (code.empty()) {
        label->clear();
        return true;
    }
    if (edit->text().trimmed().size() == 5) {
        std::optional<vouchers::CounterAccount> account;
        guarded(ctx_.messages, this, [&] { account = vouchers::counterAccount(ctx_.store, code); });
        label->setText(account ? qs(account->name) : qs(vouchers::kMsgNoSuchCode));
        return true;
    }
    if (!accountPicker_)
        accountPicker_ = new AccountPicker(ctx_, this);
    auto picked = accountPicker_->choose(qs(code));
    if (!picked)
        return false;
    edit->setText(qs(picked->code));
    label->setText(qs(util::removeBlanks(picked->name)));
    return true;
}

bool VoucherSearchPage::subAccountEntered(const char* name, const char* accountField) {
    QLineEdit* edit = field(name);
    QLabel* label = nameLabel(name);
    const QString code = edit->text().trimmed();
    if (code.isEmpty()) {
        label->clear();
        return true;
    }
    const QString account = field(accountField)->text().trimmed();
    if (account.isEmpty()) {
        // No account on this side: every account's sub-accounts.
        if (!subAccountList_)
            subAccountList_ = new SubAccountList(ctx_, this);
        auto picked = subAccountList_->choose();
        if (!picked)
            return false;
        edit->setText(qs(picked->code));
        label->setText(SubAccountList::subAccountName(*picked));
        return true;
    }
    if (!subPicker_)
        subPicker_ = new SubAccountPicker(ctx_, this);
    auto picked = subPicker_->choose(account, code);
    if (!picked)
        return false;
    edit->setText(qs(picked->code));
    label->setText(qs(util::removeBlanks(picked->name)));
    return true;
}

void VoucherSearchPage::search() {
    if (!commitEdits())
        return;
    vouchers::SearchConditions c;
    c.debitCode = field("debitCode")->text().trimmed().toStdString();
    c.creditCode = field("creditCode")->text().trimmed().toStdString();
    c.debitSub = field("debitSub")->text().trimmed().toStdString();
    c.creditSub = field("creditSub")->text().trimmed().toStdString();
    c.text = field("text")->text().toStdString();
    for (auto [name, target] : {std::pair{"amountFrom", &c.amountFrom}, std::pair{"amountTo", &c.amountTo}}) {
        const auto text = field(name)->text().trimmed().toStdString();
        if (text.empty())
            continue;
        *target = util::parseAmount(text);
        if (!*target) {
            ctx_.messages.warning(this, QStringLiteral("金額範囲が正しくありません。"));
            field(name)->setFocus();
            return;
        }
    }
    auto* from = findChild<DateField*>(QStringLiteral("from"));
    auto* to = findChild<DateField*>(QStringLiteral("to"));
    if (!from->commit() || !to->commit())
        return;
    c.from = from->date();
    c.to = to->date();
    if (unitScope_->currentIndex() == 1)
        c.unit = host_.entryUnit();
    c.kind = kind_->currentIndex();
    c.byDate = order_->currentIndex() == 1;
    auto* run = findChild<QPushButton*>(QStringLiteral("search"));
    run->setEnabled(false);
    {
        BusyCursor busy;
        guarded(ctx_.messages, this, [&] { results_ = vouchers::searchLines(ctx_.store, c); });
    }
    run->setEnabled(true);
    showResults();
}

void VoucherSearchPage::showResults() {
    changed_.assign(results_.size(), false);
    model_->reset();
    Money debit, credit;
    for (const auto& l : results_) {
        debit += l.debitAmount.value_or(Money());
        credit += l.creditAmount.value_or(Money());
    }
    totals_->setText(QStringLiteral("借方合計 %1    貸方合計 %2    件数 %3")
                         .arg(qs(util::formatAmount(debit)), qs(util::formatAmount(credit)))
                         .arg(results_.size()));
    commit_->setEnabled(false);
    if (!results_.empty())
        view_->setCurrentIndex(model_->index(static_cast<int>(results_.size()) - 1, 0));
}

bool VoucherSearchPage::edited(int r, int c, const QString& typed) {
    auto& l = results_[static_cast<std::size_t>(r)];
    const std::string text = typed.trimmed().toStdString();
    switch (c) {
    case LAmount: {
        auto m = util::parseAmount(text);
        if (!m) {
            ctx_.messages.warning(this, QStringLiteral("金額が正しくありません。"));
            return false;
        }
        l.debitAmount = l.creditAmount = *m; // the line stays simple
        break;
    }
    case LCode:
    case RCode: {
        auto a = vouchers::counterAccount(ctx_.store, text);
        if (!a) {
            ctx_.messages.warning(this, QStringLiteral("【") + qs(text) + QStringLiteral("】") + qs(vouchers::kMsgNoSuchCode));
            return false;
        }
        (c == LCode ? l.debitCode : l.creditCode) = text;
        (c == LCode ? l.debitName : l.creditName) = a->name;
        break;
    }
    case LSub:
    case RSub: {
        const std::string& code = c == LSub ? l.debitCode : l.creditCode;
        auto name = vouchers::subAccountName(ctx_.store, code, text);
        if (!text.empty() && !name) {
            ctx_.messages.warning(this, QStringLiteral("【") + qs(text) + QStringLiteral("】") + qs(vouchers::kMsgNoSuchCode));
            return false;
        }
        (c == LSub ? l.debitSub : l.creditSub) = text;
        (c == LSub ? l.debitSubName : l.creditSubName) = name.value_or("");
        break;
    }
    case Desc1:
        l.description1 = typed.toStdString();
        break;
    case Desc2:
        l.description2 = typed.toStdString();
        break;
    default:
        return false;
    }
    changed_[static_cast<std::size_t>(r)] = true;
    commit_->setEnabled(true);
    return true;
}

bool VoucherSearchPage::commitEdits() {
    std::vector<JournalLine> edited;
    for (std::size_t i = 0; i < results_.size(); ++i)
        if (changed_[i])
            edited.push_back(results_[i]);
    if (edited.empty())
        return true;
    if (ctx_.messages.question(this, QString::fromUtf8(vouchers::kMsgConfirmSaveEdits),
                               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        changed_.assign(results_.size(), false);
        commit_->setEnabled(false);
        return true;
    }
    if (!guarded(ctx_.messages, this, [&] { vouchers::saveEditedLines(ctx_.store, ctx_.session, edited); }))
        return false;
    changed_.assign(results_.size(), false);
    commit_->setEnabled(false);
    return true;
}

void VoucherSearchPage::print() {
    reports::Report report;
    if (guarded(ctx_.messages, this, [&] { report = vouchers::lineListReport(ctx_.session, results_); }))
        showReport(ctx_, this, report);
}

// ---- 検索結果 ---------------------------------------------------------------------------------

SearchResultsModel::SearchResultsModel(const std::vector<JournalLine>& lines, Editor editor, QObject* parent)
    : QAbstractTableModel(parent), lines_(lines), editor_(std::move(editor)) {}

void SearchResultsModel::reset() {
    beginResetModel();
    endResetModel();
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}
int SearchResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : VoucherSearchPage::ColumnCount;
}

QString SearchResultsModel::text(int row, int column) const {
    using P = VoucherSearchPage;
    const JournalLine& l = lines_[static_cast<std::size_t>(row)];
    switch (column) {
    case P::SNo: return QString::number(l.number);
    case P::SubNo: return QString::number(l.subNo);
    case P::Date: return qs(l.date.toSlashString());
    case P::Adj: return l.adjusting ? QStringLiteral("1") : QString();
    case P::Unset: return l.unsettled ? QStringLiteral("1") : QString();
    case P::LAmount: return amount(l.debitAmount);
    case P::RAmount: return amount(l.creditAmount);
    case P::LCode: return qs(l.debitCode);
    case P::LName: return qs(l.debitName);
    case P::LSub: return qs(l.debitSub);
    case P::LSubName: return qs(l.debitSubName);
    case P::RCode: return qs(l.creditCode);
    case P::RName: return qs(l.creditName);
    case P::RSub: return qs(l.creditSub);
    case P::RSubName: return qs(l.creditSubName);
    case P::Desc1: return qs(l.description1);
    case P::Desc2: return qs(l.description2);
    default: return {};
    }
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    using P = VoucherSearchPage;
    if (!index.isValid() || index.row() >= static_cast<int>(lines_.size()))
        return {};
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(index.row(), c);
    case Qt::TextAlignmentRole:
        if (c == P::LAmount || c == P::RAmount || c == P::SNo || c == P::SubNo)
            return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    case Qt::ForegroundRole:
        if (lines_[static_cast<std::size_t>(index.row())].compound())
            return QColor(0, 0, 200);
        return {};
    default:
        return {};
    }
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    using P = VoucherSearchPage;
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const captions[P::ColumnCount] = {
        "伝票番号", "枝番", "日付", "*1", "*2", "借方金額", "貸方金額", "借方", "借方科目名", "補助",
        "借方補助科目", "貸方", "貸方科目名", "補助", "貸方補助科目", "摘要名１", "摘要名２"};
    if (role == Qt::DisplayRole && section >= 0 && section < P::ColumnCount)
        return QString::fromUtf8(captions[section]);
    if (role == Qt::BackgroundRole) {
        for (int c : {P::LCode, P::LName, P::LSub, P::LSubName, P::LAmount})
            if (c == section)
                return debitHeading();
        for (int c : {P::RCode, P::RName, P::RSub, P::RSubName, P::RAmount})
            if (c == section)
                return creditHeading();
    }
    return {};
}

Qt::ItemFlags SearchResultsModel::flags(const QModelIndex& index) const {
    using P = VoucherSearchPage;
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || index.row() >= static_cast<int>(lines_.size()))
        return f;
    // Compound lines are corrected on the entry page only; names and keys never here.
    const int c = index.column();
    const bool editable = !lines_[static_cast<std::size_t>(index.row())].compound() &&
                          (c == P::LAmount || c == P::LCode || c == P::LSub || c == P::RCode || c == P::RSub ||
                           c == P::Desc1 || c == P::Desc2);
    return editable ? f | Qt::ItemIsEditable : f;
}

bool SearchResultsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (!editor_(index.row(), index.column(), value.toString()))
        return false;
    // The line's names and both amounts follow the edit.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), VoucherSearchPage::ColumnCount - 1));
    return true;
}

// ---- 仕訳点検 ---------------------------------------------------------------------------------

VoucherCheckPage::VoucherCheckPage(AppContext& ctx, PageHost host, QWidget* parent)
    : QWidget(parent), ctx_(ctx), host_(std::move(host)) {
    setObjectName(QStringLiteral("checkPage"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("「点検」ボタンを押してください。リストアップされなければ正常です。"), this));
    auto* run = makeButton(this, QStringLiteral("仕訳の点検"), "check");
    bar->addWidget(run);
    bar->addStretch();
    layout->addLayout(bar);
    model_ = new QStandardItemModel(0, 9, this);
    model_->setHorizontalHeaderLabels({"伝票Ｎｏ", "枝番", "日付", "借方科目コード", "借方補助科目", "貸方科目コード",
                                       "貸方補助科目", "メモ", "部門"});
    view_ = makeView(this, "checkResults");
    view_->setModel(model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {80, 50, 100, 110, 100, 110, 100, 160, 50};
    for (int c = 0; c < 9; ++c)
        view_->setColumnWidth(c, widths[c]);
    layout->addWidget(view_, 1);
    connect(run, &QPushButton::clicked, this, &VoucherCheckPage::check);
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.row() < static_cast<int>(findings_.size())) {
            const auto& f = findings_[static_cast<std::size_t>(i.row())];
            host_.chooseRow(f.number, f.unit);
        }
    });
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.row() < static_cast<int>(findings_.size()))
            host_.openVoucher(findings_[static_cast<std::size_t>(i.row())].number);
    });
}

void VoucherCheckPage::check() {
    vouchers::CheckResult result;
    {
        BusyCursor busy;
        if (!guarded(ctx_.messages, this, [&] { result = vouchers::checkVouchers(ctx_.store); }))
            return;
    }
    findings_ = result.findings;
    model_->setRowCount(0);
    for (const auto& f : findings_) {
        QList<QStandardItem*> items;
        for (const QString& t : {QString::number(f.number), QString::number(f.subNo), qs(f.date.toSlashString()),
                                 qs(f.debitCode), qs(f.debitSub), qs(f.creditCode), qs(f.creditSub), qs(f.memo),
                                 QString::number(f.unit)})
            items << new QStandardItem(t);
        model_->appendRow(items);
    }
    if (findings_.empty()) {
        ctx_.messages.information(this, QString::fromUtf8(vouchers::kMsgCheckClean));
        host_.clearChoice();
    }
}

} // namespace koeki::app
