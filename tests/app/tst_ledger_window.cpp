// The ledger window on a computed unit: an account's rows and footer, a jump into voucher entry
// that corrects an amount and comes back to a rebuilt ledger on the same line, the refusal on a
// row without a voucher, the hidden CSV export and the print choices.
#include "app_fixture.h"
#include "books/index_tab_dialog.h"
#include "books/ledger_window.h"
#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "util/cp932.h"
#include "vouchers/voucher_entry_window.h"
#include "vouchers/voucher_store.h"
#include "widgets/modal_window.h"
#include "widgets/report_view.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace koeki;
using namespace koeki::app;

// The slots share one installation and one run, built once in initTestCase, and Qt Test runs them
// in declaration order. Edits therefore carry forward. After jumpIntoAVoucherAndBack, voucher
// 10002 holds 20,000 instead of 12,000. Voucher 10004 exists only once
// columnsFitTheirContentAt1366 has saved it. So indexTabs still sees just three used accounts.
class TestLedgerWindow : public QObject {
    Q_OBJECT

    testing::Installation inst_;
    // Created in initTestCase and kept until the process ends, so every slot reads and writes the
    // same store and session.
    std::unique_ptr<testing::Run> run_;

    // Saves a one-line voucher for unit 1 in 2016 with the same amount on both sides, and checks
    // that saveVoucher returns the requested number. A failing QCOMPARE here only returns from
    // this helper. The calling slot is already marked failed but keeps running.
    void voucher(int number, int month, int day, const char* debit, const char* credit, std::int64_t amount) {
        vouchers::Voucher v;
        v.number = number;
        v.date = util::Date::fromYmd(2016, month, day);
        v.unit = 1;
        vouchers::Line line;
        line.subNo = 1;
        line.debit = {debit, "", util::Money(amount), std::nullopt};
        line.credit = {credit, "", util::Money(amount), std::nullopt};
        // The voucher number goes into the description, so each saved line can be told apart.
        line.description1 = "テスト" + std::to_string(number);
        v.lines = {line};
        QCOMPARE(vouchers::saveVoucher(run_->store, v, false, 1), number);
    }

    // The test uses the index returned here as a model row, so it relies on listing().rows being
    // in the grid's row order. The first row carrying the voucher wins. The result is -1 when no
    // row carries that number.
    int rowOfVoucher(LedgerWindow& w, int number) {
        const auto& rows = w.model()->listing().rows;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].voucher == number)
                return static_cast<int>(i);
        return -1;
    }

private slots:
    // The order matters. The data path and program header come first, then unit registration and
    // the chart, then opening balances. Unit 1 is committed before the vouchers are saved. The
    // computation over the 2016/4/1–2017/3/31 work period runs last, so the ledgers see all three
    // vouchers.
    void initTestCase() {
        inst_.prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        auto& s = run_->store;
        QVERIFY(core::openProgramDirectory(s, run_->session, inst_.programDirectory()));
        core::readProgramHeader(s, run_->session);
        QVERIFY(core::initialiseDataPath(s, run_->session, testing::fixtureToday()));
        masters::executeUnitRegistration(s, inst_.programDirectory(), 1);
        masters::propagateChart(s, run_->session, true);
        // Gives accounts 10110 and 30200 of B_ID 1 an opening balance of 500,000. This is the
        // 「繰り越し」 row and the starting balance that the 10110 totals below build on.
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=500000 WHERE B_ID=1 AND code IN ('10110', '30200'))");
        core::commitUnitChoice(s, run_->session, 1);
        // Seen from 10110, these are one debit of 300,000 (April) and two credits of 12,000
        // (April) and 5,000 (May). That gives the ledger two April lines and one May line.
        voucher(10001, 4, 10, "10110", "40410", 300000);
        voucher(10002, 4, 15, "50190", "10110", 12000);
        voucher(10003, 5, 20, "50190", "10110", 5000);
        compute::setWorkPeriod(s, util::Date::fromYmd(2016, 4, 1), util::Date::fromYmd(2017, 3, 31));
        QVERIFY(
            compute::runComputation(s, run_->session, util::Date::fromYmd(2016, 4, 1), util::Date::fromYmd(2017, 3, 31))
                .ok);
    }

    // Runs on the computed data before any voucher is edited. QAbstractItemModelTester watches the
    // model while showAccount rebuilds it and fails the test on any inconsistent signal or index.
    void showsAnAccount() {
        PeriodChoices choices;
        LedgerWindow w(run_->ctx, choices);
        QAbstractItemModelTester tester(w.model());
        w.pickOnFirstShow = false;
        w.showAccount("10110");
        // Three voucher lines. The debit total is 300,000 and the credit total is 12,000 + 5,000 =
        // 17,000. The closing balance is 500,000 + 300,000 − 17,000 = 783,000.
        QCOMPARE(w.countLabel()->text(), QStringLiteral("3"));
        QCOMPARE(w.totalLabel(0)->text(), QStringLiteral("300,000"));
        QCOMPARE(w.totalLabel(1)->text(), QStringLiteral("17,000"));
        QCOMPARE(w.totalLabel(2)->text(), QStringLiteral("783,000"));
        auto* m = w.model();
        // Opening, two April lines, April total, one May line, May total, period total.
        QCOMPARE(m->rowCount(), 7);
        // Column 4 carries the row label and column 8 the running balance.
        QCOMPARE(m->index(0, 4).data().toString(), QStringLiteral("繰り越し"));
        QCOMPARE(m->index(0, 8).data().toString(), QStringLiteral("500,000"));
        // Row 2 is voucher 10002, the second April line. Column 3 shows its counter account.
        QCOMPARE(m->index(2, 3).data().toString(), QStringLiteral("事業費／消耗品費"));
        QCOMPARE(m->index(3, 4).data().toString(), QStringLiteral(" ＊＊ 04 月　計　＊＊"));
        QCOMPARE(m->index(6, 8).data().toString(), QStringLiteral("783,000"));
    }

    // Return on the grid opens voucher entry as a modal dialog. The handler rewrites voucher 10002
    // and closes it. Afterwards the ledger must be rebuilt, keep its window and land on the same
    // line. The window is shown so the key events reach real widgets.
    void jumpIntoAVoucherAndBack() {
        PeriodChoices choices;
        LedgerWindow w(run_->ctx, choices);
        w.pickOnFirstShow = false;
        w.show();
        w.showAccount("10110");
        int row = rowOfVoucher(w, 10002);
        // Row 0 is the opening carry-forward, so a voucher row is always above zero.
        QVERIFY(row > 0);
        // The sno is kept because the rebuilt model replaces the rows. Matching sno afterwards
        // proves the same line was selected again, not just the same row number.
        int sno = w.model()->listing().rows[row].sno;
        w.grid()->setCurrentIndex(w.model()->index(row, 0));
        bool edited = false;
        // Any dialog other than voucher entry is rejected, so an unexpected modal cannot block the
        // test.
        testing::whenModalOpens([&](QDialog* dialog) {
            auto* entry = qobject_cast<VoucherEntryWindow*>(dialog);
            if (!entry) {
                dialog->reject();
                return;
            }
            // Makes the entry window active so focus and the typed keys reach its fields.
            QApplication::setActiveWindow(entry);
            if (entry->voucherNumber() == 10002) {
                // Both sides get 20000 so the voucher still balances. selectAll makes the typed
                // digits replace the old 12000 instead of being appended.
                for (auto f : {EntryField::DebitAmount, EntryField::CreditAmount}) {
                    entry->field(0, f)->setFocus();
                    entry->field(0, f)->selectAll();
                    QTest::keyClicks(entry->focusWidget(), "20000");
                }
                QTest::keyClick(entry->focusWidget(), Qt::Key_F7); // "書込（F7)"
                // True only if F7 actually wrote the voucher: the credit amount is read back from
                // the store, not from the form.
                edited = vouchers::readVoucher(run_->store, 10002).at(0).line.credit.amount == util::Money(20000);
            }
            // Queued before done() so that any question the sink is asked while the entry closes
            // is answered No instead of waiting.
            run_->messages.queueAnswer(QMessageBox::No);
            entry->done(QDialog::Accepted);
        });
        QTest::keyClick(w.grid(), Qt::Key_Return);
        QVERIFY2(edited, qPrintable(run_->messages.texts().join(" / ")));
        QVERIFY(w.isVisible());
        // After the edit the credit total is 20,000 + 5,000 = 25,000. The balance is 500,000 +
        // 300,000 − 25,000 = 775,000.
        QCOMPARE(w.totalLabel(1)->text(), QStringLiteral("25,000"));
        QCOMPARE(w.totalLabel(2)->text(), QStringLiteral("775,000"));
        QCOMPARE(w.model()->listing().rows[w.grid()->currentIndex().row()].sno, sno);
        QCOMPARE(w.model()->index(w.grid()->currentIndex().row(), 7).data().toString(), QStringLiteral("20,000"));
    }

    void rowWithoutVoucherIsRefused() {
        PeriodChoices choices;
        LedgerWindow w(run_->ctx, choices);
        w.pickOnFirstShow = false;
        w.showAccount("10110");
        // Row 0 is the opening carry-forward, which has no voucher behind it.
        w.grid()->setCurrentIndex(w.model()->index(0, 0));
        // Cleared so that only the message raised by this click is compared.
        run_->messages.clear();
        w.button(QStringLiteral("correctVoucher"))->click();
        QCOMPARE(run_->messages.texts(), QStringList{QStringLiteral("選択行には伝票が存在しません。")});
    }

    // The window is shown because isVisible is false for any widget of an unshown window. That
    // would make the hidden/visible checks meaningless.
    void hiddenCsvExport() {
        PeriodChoices choices;
        LedgerWindow w(run_->ctx, choices);
        w.pickOnFirstShow = false;
        w.show();
        w.showAccount("10110");
        QVERIFY(!w.button(QStringLiteral("exportCsv"))->isVisible());
        QTest::mouseDClick(w.findChild<QLabel*>(QStringLiteral("csvReveal")), Qt::LeftButton);
        QVERIFY(w.button(QStringLiteral("exportCsv"))->isVisible());
        QString path = inst_.path(QStringLiteral("ledger.csv"));
        // The chooser stands in for the file dialog. It returns the test path only when the
        // suggested name ends in 元帳.CSV. A different suggestion yields an empty string, and the
        // compare on exportCsv fails.
        w.chooseCsvFile = [&](QWidget*, const QString& suggested) {
            return suggested.endsWith(QStringLiteral("元帳.CSV")) ? path : QString();
        };
        QCOMPARE(w.exportCsv(), path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is written in CP932 with CRLF line ends, so it is decoded before splitting.
        auto text = QString::fromStdString(util::decodeCp932(f.readAll().toStdString()));
        auto lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines[0], QStringLiteral("\"伝票番号\",\"枝番号\",\"日付\",\"相手科目\",\"相手補助科目\",\"摘要名１\","
                                          "\"摘要名２\",\"借方金額\",\"貸方金額\",\"残高\""));
        // lines[1] is skipped. The first voucher row, 10001 against the fee revenue account, is
        // the third line.
        QVERIFY(lines[2].startsWith(QStringLiteral("10001,1,\"2016/04/10\",\"正会員受取会費\"")));
    }

    // showReport is replaced so the report is captured instead of opening a preview. The print
    // dialog is switched to all accounts before its print button is pressed.
    void printsTheChosenRange() {
        PeriodChoices choices;
        LedgerWindow w(run_->ctx, choices);
        w.pickOnFirstShow = false;
        w.showAccount("10110");
        std::vector<reports::Report> shown;
        w.showReport = [&](const reports::Report& r) { shown.push_back(r); };
        testing::whenModalOpens([](QDialog* dialog) {
            auto* print = qobject_cast<LedgerPrintDialog*>(dialog);
            // A failing QVERIFY inside the handler only returns from the lambda, so the slot
            // carries on and fails at the size check.
            QVERIFY(print);
            print->setRange(LedgerPrintDialog::AllAccounts);
            print->findChild<QPushButton*>(QStringLiteral("print"))->click();
        });
        w.print();
        QCOMPARE(shown.size(), std::size_t(1));
        int groups = 0;
        for (const auto& r : shown[0].rows)
            groups += !r.groupTitle.empty();
        QVERIFY(groups >= 3); // cash, the fee revenue, the supplies
    }

    void fundLedger() {
        // Looks up the work-table line for code 40410 with FlgC=1, the line fed by voucher 10001.
        auto line = run_->store.queryOne(R"(SELECT SNo FROM "WWW"."kamoku2" WHERE FlgC=1 AND code='40410')");
        QVERIFY(line);
        PeriodChoices choices;
        FundLedgerWindow w(run_->ctx, choices);
        w.pickOnFirstShow = false;
        w.showFundLine(static_cast<int>(line->getInt("SNo")));
        // Only voucher 10001 reaches this line, so there is one row. Both the credit-side total
        // and the balance are 300,000.
        QCOMPARE(w.countLabel()->text(), QStringLiteral("1"));
        QCOMPARE(w.totalLabel(1)->text(), QStringLiteral("300,000"));
        QCOMPARE(w.totalLabel(2)->text(), QStringLiteral("300,000"));
        QCOMPARE(w.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("枝番号"));
        // Column 1 is the sub-number column. Row 1, the first voucher row, shows sub-number 1.
        QCOMPARE(w.model()->index(1, 1).data().toString(), QStringLiteral("1"));
        std::vector<reports::Report> shown;
        w.showReport = [&](const reports::Report& r) { shown.push_back(r); };
        books::LedgerPrintOptions omit;
        omit.printWithoutLines = false;
        // Prints with printWithoutLines off. Exactly two groups must come back.
        w.printRange(false, std::nullopt, std::nullopt, omit);
        QCOMPARE(shown.size(), std::size_t(1));
        int groups = 0;
        for (const auto& r : shown[0].rows)
            groups += !r.groupTitle.empty();
        QCOMPARE(groups, 2); // the fee receipts and the supplies payments
    }

    // "インデックス": the tab choices, then the label sheets in the preview; from the fund ledger
    // without the asset and liability choices.
    void indexTabs() {
        PeriodChoices choices;
        LedgerWindow w(run_->ctx, choices);
        w.pickOnFirstShow = false;
        std::vector<reports::Report> shown;
        w.showReport = [&](const reports::Report& r) { shown.push_back(r); };
        bool seen = false;
        testing::whenModalOpens([&](QDialog* dialog) {
            auto* tabs = qobject_cast<IndexTabDialog*>(dialog);
            QVERIFY(tabs);
            QVERIFY(tabs->side(0)->isChecked() && !tabs->side(0)->isHidden());
            QVERIFY(tabs->level(3)->isChecked() && !tabs->level(0)->isChecked());
            QVERIFY(tabs->usedOnly()->isChecked());
            seen = true;
            tabs->findChild<QPushButton*>(QStringLiteral("run"))->click();
        });
        w.button(QStringLiteral("index"))->click();
        QVERIFY(seen);
        QCOMPARE(shown.size(), std::size_t(1));
        QVERIFY(shown[0].labels);
        std::vector<std::string> codes;
        for (const auto& r : shown[0].rows)
            codes.push_back(r.code + " " + r.cells.at(0).text);
        QCOMPARE(codes, (std::vector<std::string>{"10110 現金", "40410 正会員受取会費", "50190 事業費／消耗品費"}));

        // The fund ledger's dialog hides and unchecks both side choices, so only the fund lines
        // are labelled, two of them.
        FundLedgerWindow fund(run_->ctx, choices);
        fund.pickOnFirstShow = false;
        fund.showReport = [&](const reports::Report& r) { shown.push_back(r); };
        testing::whenModalOpens([&](QDialog* dialog) {
            auto* tabs = qobject_cast<IndexTabDialog*>(dialog);
            QVERIFY(tabs);
            QVERIFY(tabs->side(0)->isHidden() && !tabs->side(0)->isChecked());
            QVERIFY(tabs->side(1)->isHidden() && !tabs->side(1)->isChecked());
            tabs->findChild<QPushButton*>(QStringLiteral("run"))->click();
        });
        fund.findChild<QPushButton*>(QStringLiteral("index"))->click();
        QCOMPARE(shown.size(), std::size_t(2));
        QCOMPARE(shown[1].rows.size(), std::size_t(2)); // the fee receipts and the supplies payments
    }

    // Every cell shows whole: no column narrower than its header or any of its cells, and all
    // of them side by side in the grid.
    static void checkColumnsFit(QTableView* grid) {
        auto* m = grid->model();
        QVERIFY(m->rowCount() > 0);
        int total = 0;
        for (int c = 0; c < m->columnCount(); ++c) {
            const int w = grid->columnWidth(c);
            QVERIFY2(w >= grid->horizontalHeader()->sectionSizeHint(c), qPrintable(QString::number(c)));
            for (int r = 0; r < m->rowCount(); ++r) {
                const int needed = grid->sizeHintForIndex(m->index(r, c)).width();
                QVERIFY2(w >= needed, qPrintable(QStringLiteral("column %1 row %2 「%3」: %4 < %5")
                                                     .arg(c)
                                                     .arg(r)
                                                     .arg(m->index(r, c).data().toString())
                                                     .arg(w)
                                                     .arg(needed)));
            }
            total += w;
        }
        QVERIFY2(total <= grid->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(total).arg(grid->viewport()->width())));
    }

    // The ledgers cut the date (「2016/05/…」) and long counter accounts (「法人税、住民税及び事…」)
    // at fixed widths while the window had room to spare.
    void columnsFitTheirContentAt1366() {
        // Voucher 10004 has the largest amount and the longest texts in the data. It sets the
        // width each column must reach.
        vouchers::Voucher v;
        v.number = 10004;
        v.date = util::Date::fromYmd(2016, 5, 20);
        v.unit = 1;
        vouchers::Line line;
        line.subNo = 1;
        line.debit = {"61200", "", util::Money(123456789), 1};
        line.credit = {"10110", "", util::Money(123456789), std::nullopt};
        line.description1 = "法人税住民税の中間納付分平成二十八年度分";
        line.description2 = "申告書控えは総務課のキャビネットに保管中";
        v.lines = {line};
        QCOMPARE(vouchers::saveVoucher(run_->store, v, false, 1), 10004);

        PeriodChoices choices;
        // The maximised state is cleared first, so the explicit size is not overridden.
        // processEvents lets the layout settle before the widths are measured. accept() closes the
        // modal, so execMaximised returns.
        auto at1366 = [](QDialog* dialog, QTableView* grid) {
            // The test screen is smaller than the one the program is used on: the window is set to
            // what a maximised window has on a 1366×768 screen.
            dialog->setWindowState(Qt::WindowNoState);
            dialog->resize(1366, 768 - 60);
            QApplication::processEvents();
            checkColumnsFit(grid);
            dialog->accept();
        };
        LedgerWindow w(run_->ctx, choices);
        w.pickOnFirstShow = false;
        w.showAccount("10110");
        bool checked = false;
        testing::whenModalOpens([&](QDialog* dialog) {
            at1366(dialog, w.grid());
            checked = true;
        });
        // Runs the window modally and maximised. The handler above does the measuring while it is
        // open.
        execMaximised(w);
        QVERIFY(checked);
        // The last two rows are the May total and the period total. rowCount() − 3 is therefore
        // the 10004 line, whose counter account text begins with 法人税.
        QVERIFY(w.model()->index(w.model()->rowCount() - 3, 3).data().toString().contains(QStringLiteral("法人税")));

        // The fund line for 50190 with FlgC=0, the supplies payments.
        auto fundLine = run_->store.queryOne(R"(SELECT SNo FROM "WWW"."kamoku2" WHERE FlgC=0 AND code='50190')");
        QVERIFY(fundLine);
        FundLedgerWindow fund(run_->ctx, choices);
        fund.pickOnFirstShow = false;
        fund.showFundLine(static_cast<int>(fundLine->getInt("SNo")));
        checked = false;
        testing::whenModalOpens([&](QDialog* dialog) {
            at1366(dialog, fund.grid());
            checked = true;
        });
        execMaximised(fund);
        QVERIFY(checked);
    }

    // KOEKI_SCREENSHOT_DIR=<dir>: saves the window as it looks at 1366×768.
    void screenshot() {
        QString dir = qEnvironmentVariable("KOEKI_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("screenshots only on request");
        QApplication::setFont(QFont(QStringLiteral("IPAexGothic"), 10));
        PeriodChoices choices;
        LedgerWindow window(run_->ctx, choices);
        window.pickOnFirstShow = false;
        window.resize(1366, 740);
        window.show();
        window.showAccount("10110");
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The fixed waits give the window time to finish painting before grab() copies it.
        QTest::qWait(200);
        QVERIFY(window.grab().save(dir + "/ledger-window.png"));
        IndexTabDialog tabs(run_->ctx, false, {}, &window);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QTest::qWait(100);
        QVERIFY(tabs.grab().save(dir + "/index-tab-dialog.png"));
        tabs.hide();

        FundLedgerWindow fund(run_->ctx, choices);
        fund.pickOnFirstShow = false;
        fund.resize(1366, 740);
        fund.show();
        auto line = run_->store.queryOne(R"(SELECT SNo FROM "WWW"."kamoku2" WHERE FlgC=0 AND code='50190')");
        QVERIFY(line);
        fund.showFundLine(static_cast<int>(line->getInt("SNo")));
        QVERIFY(QTest::qWaitForWindowExposed(&fund));
        QTest::qWait(200);
        QVERIFY(fund.grab().save(dir + "/fund-ledger-window.png"));

        // usedOnly is off, so the preview shows labels for every account, not only those with
        // vouchers.
        books::IndexTabOptions all;
        all.usedOnly = false;
        RecordingMessageSink messages;
        ReportView preview(books::indexTabsReport(run_->store, run_->session, all), messages);
        preview.setWindowState(Qt::WindowNoState);
        preview.resize(1366, 740);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QTest::qWait(300);
        QVERIFY(preview.grab().save(dir + "/index-tabs-preview.png"));
    }
};

QTEST_MAIN(TestLedgerWindow)
#include "tst_ledger_window.moc"
