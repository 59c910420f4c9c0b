// A bookkeeper's day in the windows, from the main menu as the menu opens each screen: a voucher
// keyed in, a receipt keyed into the cash book, the general ledger with a jump into one of its vouchers and back, the fund ledger; after
// each the main menu still answers.
#include "desk.h"

#include "books/ledger_window.h"
#include "vouchers/cash_book_window.h"
#include "widgets/entry_grid.h"
#include "compute/period_dialog.h"
#include "masters/picker_account.h"
#include "masters/picker_dialog.h"
#include "vouchers/voucher_entry_window.h"
#include "vouchers/voucher_store.h"

#include <QTableView>

using namespace koeki;
using namespace koeki::app;
using testing::Desk;
using testing::focusIn;
using testing::ModalScript;

namespace {

// The period dialog as it opens (the whole year): Enter computes.
void acceptPeriod(ModalScript& s) {
    s.then<PeriodDialog>(QStringLiteral("期間の指定"),
                         [](PeriodDialog* d) { QTest::keyClick(focusIn(d), Qt::Key_Return); });
}

// The account picker: the code's digits jump, Enter chooses.
void pickAccount(ModalScript& s, const QString& code) {
    s.then<AccountPicker>(QStringLiteral("科目選択 ") + code, [code](AccountPicker* p) {
        QTest::keyClicks(p->list(), code);
        QTest::keyClick(p->list(), Qt::Key_Return);
        QTest::keyClick(p->list(), Qt::Key_Return);
    });
}

// The first row of a listing that carries a voucher, or -1.
int firstVoucherRow(const LedgerModel& model) {
    const auto& rows = model.listing().rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].voucher)
            return static_cast<int>(i);
    return -1;
}

} // namespace

class TestWorkflowBooks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::applyProgramFont(); }

    // The ledger used to hide itself while voucher entry ran over it: hiding ended its own modal
    // loop, so closing the voucher left neither the ledger nor a main menu that took a click.
    void ledgerOpensAVoucherAndComesBack() {
        Desk desk;
        QVERIFY(desk.ready());
        desk.chooseUnit(1);
        ModalScript s;
        int voucher = 0, sno = 0;
        acceptPeriod(s);
        pickAccount(s, QStringLiteral("10110"));
        s.then<LedgerWindow>(QStringLiteral("勘定元帳"), [&](LedgerWindow* w) {
            const int row = firstVoucherRow(*w->model());
            DESK_CHECK(s, row >= 0, "no voucher row for 10110");
            voucher = *w->model()->listing().rows[static_cast<std::size_t>(row)].voucher;
            sno = w->model()->listing().rows[static_cast<std::size_t>(row)].sno;
            w->grid()->setFocus();
            w->grid()->setCurrentIndex(w->model()->index(row, 0));
            QTest::keyClick(w->grid(), Qt::Key_Return);
        });
        s.then<VoucherEntryWindow>(QStringLiteral("訂正モードの伝票"), [&](VoucherEntryWindow* e) {
            DESK_CHECK(s, e->mode() == VoucherEntryWindow::Mode::Correction, "not in 訂正モード");
            DESK_CHECK(s, e->voucherNumber() == voucher, voucher);
            QTest::keyClick(focusIn(e), Qt::Key_Escape);
        });
        s.then<LedgerWindow>(QStringLiteral("勘定元帳に戻る"), [&](LedgerWindow* w) {
            const auto index = w->grid()->currentIndex();
            DESK_CHECK(s, index.isValid(), "no current row");
            DESK_CHECK(s, w->model()->listing().rows[static_cast<std::size_t>(index.row())].sno == sno,
                       "the cursor is not back on the voucher's line");
            w->button(QStringLiteral("close"))->click();
        });
        desk.click(QStringLiteral("generalLedger"), s);
        QVERIFY2(s.finished(), qPrintable(s.report()));
        QVERIFY2(desk.run().messages.messages().isEmpty(), qPrintable(desk.run().messages.texts().join(" | ")));
        QCOMPARE(desk.menuResponds(), QString());
    }

    void fundLedgerOpensAndCloses() {
        Desk desk;
        QVERIFY(desk.ready());
        desk.chooseUnit(1);
        ModalScript s;
        acceptPeriod(s);
        s.then<PickerDialog>(QStringLiteral("資金収支科目の選択"), [](PickerDialog* p) {
            // Down to the first line that can be chosen: Enter on a heading chooses nothing.
            for (int i = 0; i < 30 && p->isVisible(); ++i) {
                QTest::keyClick(p->list(), Qt::Key_Return);
                if (p->isVisible())
                    QTest::keyClick(p->list(), Qt::Key_Down);
            }
        });
        s.then<FundLedgerWindow>(QStringLiteral("資金収支元帳"), [&](FundLedgerWindow* w) {
            DESK_CHECK(s, w->model()->rowCount() > 0, "an empty fund ledger");
            QTest::keyClick(focusIn(w), Qt::Key_Escape);
        });
        desk.click(QStringLiteral("fundLedger"), s);
        QVERIFY2(s.finished(), qPrintable(s.report()));
        QCOMPARE(desk.menuResponds(), QString());
    }

    // A voucher keyed in from the menu with the keyboard alone, saved with F7, the window closed
    // with Esc.
    void voucherKeyedFromTheMenu() {
        Desk desk;
        QVERIFY(desk.ready());
        desk.chooseUnit(1);
        int number = 0;
        ModalScript s;
        s.then<VoucherEntryWindow>(QStringLiteral("振替仕訳入力"), [&](VoucherEntryWindow* e) {
            DESK_CHECK(s, e->mode() == VoucherEntryWindow::Mode::New, "not in 新規登録モード");
            number = e->numberField()->text().toInt();
            auto key = [e](const QString& text) {
                testing::typeText(focusIn(e), text);
                QTest::keyClick(focusIn(e), Qt::Key_Return);
            };
            key(QStringLiteral("20"));    // day
            key(QStringLiteral("50570")); // 通信運搬費
            key(QStringLiteral("1500"));
            if (focusIn(e) == e->field(0, EntryField::DebitClass))
                QTest::keyClick(focusIn(e), Qt::Key_Return);
            key(QStringLiteral("10110")); // 現金
            QTest::keyClick(focusIn(e), Qt::Key_Return); // the credit amount takes the debit's
            if (focusIn(e) == e->field(0, EntryField::CreditClass))
                QTest::keyClick(focusIn(e), Qt::Key_Return);
            key(QStringLiteral("切手代"));
            QTest::keyClick(focusIn(e), Qt::Key_F7);
            DESK_CHECK(s, e->voucherNumber() != number || e->mode() == VoucherEntryWindow::Mode::New, "not saved");
            QTest::keyClick(focusIn(e), Qt::Key_Escape);
        });
        desk.click(QStringLiteral("voucherEntry"), s);
        QVERIFY2(s.finished(), qPrintable(s.report()));
        QVERIFY2(desk.run().messages.messages().isEmpty(), qPrintable(desk.run().messages.texts().join(" | ")));
        const auto lines = vouchers::readVoucher(desk.run().store, number);
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(lines[0].date, util::Date::fromYmd(2016, 5, 20));
        QCOMPARE(lines[0].line.debit.code, std::string("50570"));
        QCOMPARE(lines[0].line.credit.amount, std::optional(util::Money(1500)));
        QCOMPARE(lines[0].line.description1, std::string("切手代"));
        QCOMPARE(desk.menuResponds(), QString());
    }

    // A receipt keyed into the cash book with the keyboard alone: F5, date, counter account, amount,
    // descriptions; the book stores it as the row is left and closes with its button.
    void cashBookKeyedFromTheMenu() {
        Desk desk;
        QVERIFY(desk.ready());
        desk.chooseUnit(1);
        int number = 0;
        ModalScript s;
        s.then<CashBookWindow>(QStringLiteral("現金・預金入力"), [&](CashBookWindow* w) {
            w->grid()->setFocus();
            auto enter = [w](const QString& text) {
                for (QChar ch : text)
                    testing::typeText(focusIn(w), QString(ch)); // the first key opens the cell's editor
                QTest::keyClick(focusIn(w), Qt::Key_Return);
            };
            QTest::keyClick(focusIn(w), Qt::Key_F5);
            DESK_CHECK(s, w->grid()->currentIndex().column() == CashBookWindow::Date, "F5 is not on the date");
            enter(QStringLiteral("2016/04/10"));
            enter(QStringLiteral("40410"));
            DESK_CHECK(s, w->grid()->currentIndex().column() == CashBookWindow::Receipt, "not on 収入金額");
            enter(QStringLiteral("300000"));
            enter(QStringLiteral("会費"));
            enter(QString()); // 摘要名２: the row is stored
            for (const auto& row : w->rows())
                if (row.date == util::Date::fromYmd(2016, 4, 10) && row.counterCode == "40410")
                    number = row.number;
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
        });
        desk.click(QStringLiteral("cashEntry"), s);
        QVERIFY2(s.finished(), qPrintable(s.report()));
        QVERIFY2(desk.run().messages.messages().isEmpty(), qPrintable(desk.run().messages.texts().join(" | ")));
        QVERIFY(number > 0);
        const auto lines = vouchers::readVoucher(desk.run().store, number);
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(lines[0].line.debit.code, std::string("10110"));
        QCOMPARE(lines[0].line.credit.code, std::string("40410"));
        QCOMPARE(lines[0].line.debit.amount, std::optional(util::Money(300000)));
        QCOMPARE(desk.menuResponds(), QString());
    }
};

QTEST_MAIN(TestWorkflowBooks)
#include "tst_workflow_books.moc"
