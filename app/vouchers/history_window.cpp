/*
 * Shows the voucher history, either of one voucher or found by conditions typed into the header.
 * search turns the fields into a HistoryQuery, refusing bad input with a Refusal that guarded
 * reports, reads the entries, builds report_ from them and hands it to fill, which copies it into
 * the grid and colours the marked rows. The screen keeps at most kShownEntries entries; print then
 * runs the kept query again for the full report. verify checks the stored history chain and
 * reports the first problem it finds. The single-voucher form has no condition fields and no
 * verify button.
 */
#include "vouchers/history_window.h"

#include "compute/report_grid.h"
#include "util/errors.h"
#include "vouchers/history.h"
#include "vouchers/history_report.h"
#include "widgets/busy_cursor.h"
#include "widgets/guarded.h"
#include "widgets/report_view.h"
#include "widgets/screen_title.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The colours of the list: an entry's heading row, and the lines a change touched.
const QColor kHeadingColour(217, 217, 217);
// Shaded report rows get the heading colour and bold rows the changed colour.
const QColor kChangedColour(255, 230, 153);
// The screen shows the latest entries only; a year's import alone may leave a hundred thousand.
constexpr std::size_t kShownEntries = 2000;

} // namespace

// With a voucher the title names it and the condition grid is skipped, so the search fields stay
// null and search never reads them.
HistoryWindow::HistoryWindow(AppContext& ctx, QWidget* parent, std::optional<int> voucher)
    : QDialog(parent), ctx_(ctx), voucher_(voucher) {
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(voucher ? QStringLiteral("伝票番号 %1 の履歴").arg(*voucher)
                           : screenTitle(ctx.session, QStringLiteral("伝票履歴"), false));
    auto* layout = new QVBoxLayout(this);

    if (!voucher) {
        auto* conditions = new QGridLayout;
        conditions->setHorizontalSpacing(8);
        // Each range takes grid columns 0 to 3; column 4 is a minimum-width gap before the second
        // group in columns 5 and 6.
        auto range = [&](int row, const QString& caption, QLineEdit* from, QLineEdit* to) {
            conditions->addWidget(new QLabel(caption, this), row, 0);
            conditions->addWidget(from, row, 1);
            conditions->addWidget(new QLabel(QStringLiteral("～"), this), row, 2);
            conditions->addWidget(to, row, 3);
        };
        entryFrom_ = field("entryFrom", 110, QStringLiteral("年/月/日"));
        entryTo_ = field("entryTo", 110);
        voucherFrom_ = field("voucherFrom", 110, QStringLiteral("年/月/日"));
        voucherTo_ = field("voucherTo", 110);
        amountMin_ = field("amountMin", 110);
        amountMax_ = field("amountMax", 110);
        range(0, QStringLiteral("記録日"), entryFrom_, entryTo_);
        range(1, QStringLiteral("伝票日付"), voucherFrom_, voucherTo_);
        range(2, QStringLiteral("金額"), amountMin_, amountMax_);
        account_ = field("account", 80);
        number_ = field("voucherNumber", 80);
        text_ = field("text", 240);
        conditions->addWidget(new QLabel(QStringLiteral("科目コード"), this), 0, 5);
        conditions->addWidget(account_, 0, 6);
        conditions->addWidget(new QLabel(QStringLiteral("伝票番号"), this), 1, 5);
        conditions->addWidget(number_, 1, 6);
        conditions->addWidget(new QLabel(QStringLiteral("摘要（取引先）"), this), 2, 5);
        conditions->addWidget(text_, 2, 6, 1, 2);
        conditions->setColumnMinimumWidth(4, 24);
        conditions->setColumnStretch(8, 1);
        auto* hint = new QLabel(QStringLiteral("条件はすべてを満たす履歴を探します。日付は 2016/04/01 の形、"
                                               "摘要は入力した文字そのままを含むものを探します。"),
                                this);
        hint->setWordWrap(true);
        conditions->addWidget(hint, 3, 0, 1, 9);
        layout->addLayout(conditions);
    }

    auto* buttons = new QHBoxLayout;
    auto add = [&](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
        buttons->addWidget(b);
        return b;
    };
    // The search and verify buttons exist only in the condition form; the single-voucher list is
    // fixed.
    if (!voucher)
        connect(add(QStringLiteral("検　　索"), "search"), &QPushButton::clicked, this, [this] { search(); });
    connect(add(QStringLiteral("印　　刷"), "print"), &QPushButton::clicked, this, &HistoryWindow::print);
    if (!voucher)
        connect(add(QStringLiteral("改ざん確認"), "verify"), &QPushButton::clicked, this, &HistoryWindow::verify);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("count"));
    buttons->addSpacing(16);
    buttons->addWidget(count_);
    buttons->addStretch(1);
    connect(add(QStringLiteral("閉じる"), "close"), &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);

    model_ = new QStandardItemModel(this);
    grid_ = makeReportGrid(model_, this);
    grid_->setObjectName(QStringLiteral("historyGrid"));
    grid_->setAlternatingRowColors(false);
    layout->addWidget(grid_, 1);
    auto* legend = new QLabel(QStringLiteral("「前」は変更前、「後」は変更後の行です。変更のあった行を色付きで示します。"
                                             "「期限後」は期末から２か月を過ぎてからの入力・訂正です。"),
                              this);
    legend->setWordWrap(true);
    layout->addWidget(legend);
    resize(1280, 720);
    // The window opens already filled: all entries for the voucher, or with no conditions.
    search();
}

QLineEdit* HistoryWindow::field(const char* name, int width, const QString& placeholder) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(width);
    e->setPlaceholderText(placeholder);
    // Return in any condition field runs the search, as the button does.
    connect(e, &QLineEdit::returnPressed, this, [this] { search(); });
    return e;
}

bool HistoryWindow::search() {
    // A Refusal thrown below leaves query_, entries_ and report_ as they were, because they are
    // assigned only at the end, so the previous result stays on screen.
    return guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        std::vector<vouchers::HistoryEntry> entries;
        vouchers::HistoryQuery q;
        if (voucher_) {
            entries = vouchers::voucherHistory(ctx_.store, *voucher_);
            q.voucher = voucher_;
        } else {
            auto date = [&](QLineEdit* e, const QString& what) -> std::optional<util::Date> {
                QString t = e->text().trimmed();
                if (t.isEmpty())
                    return std::nullopt;
                auto d = util::Date::parse(t.toStdString());
                // Both a failed parse and a parsed but invalid date are refused, with the cursor
                // put on the field at fault.
                if (!d || !d->isValid()) {
                    e->setFocus();
                    e->selectAll();
                    throw Refusal(what.toStdString() + "の日付が正しくありません。2016/04/01 の形で入力してください。");
                }
                return d;
            };
            auto amount = [&](QLineEdit* e) -> std::optional<util::Money> {
                QString t = e->text().trimmed().remove(QLatin1Char(','));
                if (t.isEmpty())
                    return std::nullopt;
                bool ok = false;
                qlonglong v = t.toLongLong(&ok);
                // Commas are removed before the check: "1,234,567" is taken as 1234567, while text
                // longer than 14 characters is refused even if it parses.
                if (!ok || t.size() > 14) {
                    e->setFocus();
                    e->selectAll();
                    throw Refusal("金額は整数で入力してください。");
                }
                return util::Money(v);
            };
            q.entryFrom = date(entryFrom_, QStringLiteral("記録日（自）"));
            q.entryTo = date(entryTo_, QStringLiteral("記録日（至）"));
            q.voucherFrom = date(voucherFrom_, QStringLiteral("伝票日付（自）"));
            q.voucherTo = date(voucherTo_, QStringLiteral("伝票日付（至）"));
            q.amountMin = amount(amountMin_);
            q.amountMax = amount(amountMax_);
            q.account = account_->text().trimmed().toStdString();
            q.text = text_->text().toStdString();
            QString n = number_->text().trimmed();
            if (!n.isEmpty()) {
                bool ok = false;
                int v = n.toInt(&ok);
                // Zero, negative or non-numeric voucher numbers are refused.
                if (!ok || v <= 0) {
                    number_->setFocus();
                    number_->selectAll();
                    throw Refusal("伝票番号は数字で入力してください。");
                }
                q.voucher = v;
            }
            // Asking for one entry more than shown tells whether more exist: when 2001 come back,
            // the first is dropped so 2000 remain and limited_ is set.
            q.limit = kShownEntries + 1;
            entries = vouchers::searchHistory(ctx_.store, q);
            limited_ = entries.size() > kShownEntries;
            if (limited_)
                entries.erase(entries.begin());
            // The kept query has its limit cleared, so print can run it again for every entry.
            q.limit = 0;
        }
        query_ = q;
        entries_ = static_cast<int>(entries.size());
        report_ = vouchers::historyReport(ctx_.store, ctx_.session, q, entries);
        // The report heading gets the same voucher title as the window.
        if (voucher_)
            report_.heading.title = "伝票番号 " + std::to_string(*voucher_) + " の履歴";
        fill();
    });
}

void HistoryWindow::fill() {
    fillFromReport(*model_, report_);
    for (int r = 0; r < model_->rowCount(); ++r) {
        // report_.rows is indexed by model row, so fillFromReport must put one model row per
        // report row; a shaded row takes the heading colour even when it is bold too.
        const auto& row = report_.rows[static_cast<std::size_t>(r)];
        if (!row.shaded && !row.bold)
            continue;
        for (int c = 0; c < model_->columnCount(); ++c)
            model_->item(r, c)->setBackground(row.shaded ? kHeadingColour : kChangedColour);
    }
    grid_->hideColumn(0); // the code is in the account columns already
    grid_->resizeColumnsToContents();
    // When the list was cut, the count shows the entries on screen and notes that printing covers
    // all of them.
    if (limited_)
        count_->setText(QStringLiteral("新しい %1 件を表示しています（印刷はすべて）。条件で絞り込んでください。")
                            .arg(entries_));
    else
        count_->setText(entries_ == 0 ? QString::fromStdString(report_.emptyMessage)
                                      : QStringLiteral("%1 件の履歴").arg(entries_));
}

void HistoryWindow::print() {
    // With nothing found, the report's empty message is shown instead of printing.
    if (entries_ == 0) {
        ctx_.messages.information(this, QString::fromStdString(report_.emptyMessage));
        return;
    }
    reports::Report all = report_;
    // A cut list is searched again in full; if that fails, nothing is printed.
    if (limited_ && query_ &&
        !guarded(ctx_.messages, this, [&] {
            BusyCursor busy;
            all = vouchers::historyReport(ctx_.store, ctx_.session, *query_, vouchers::searchHistory(ctx_.store, *query_));
        }))
        return;
    // showReport, when set, takes the report; otherwise it opens in a modal report view.
    if (showReport) {
        showReport(all);
        return;
    }
    ReportView view(all, ctx_.messages, this);
    view.exec();
}

void HistoryWindow::verify() {
    guarded(ctx_.messages, this, [&] {
        BusyCursor busy;
        // The chain is checked first, then the anchor; the first message found is shown and the
        // success count only when both pass.
        if (auto broken = vouchers::verifyHistory(ctx_.store)) {
            ctx_.messages.warning(this, qs(broken->message));
            return;
        }
        if (auto missing = vouchers::missingAnchorMessage(ctx_.store)) {
            ctx_.messages.warning(this, qs(*missing));
            return;
        }
        ctx_.messages.information(this, QStringLiteral("伝票履歴 %1 件の記録はすべてつながっています。改ざんはありません。")
                                            .arg(vouchers::historyCount(ctx_.store)));
    });
}

} // namespace koeki::app
