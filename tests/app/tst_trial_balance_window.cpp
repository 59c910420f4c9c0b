// The trial balance window on a computed unit: check figures agree, the zero filter hides rows,
// printing builds the chosen layout and the options are kept when the print dialog closes.
#include "app_fixture.h"
#include "books/trial_balance.h"
#include "books/book_totals_windows.h"
#include "books/trial_balance_window.h"
#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"

#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

using namespace koeki;
using namespace koeki::app;

// All tests share one data path, computed once in initTestCase.
class TestTrialBalanceWindow : public QObject {
    Q_OBJECT

    testing::Installation inst_;
    std::unique_ptr<testing::Run> run_;

private slots:
    void initTestCase() {
        inst_.prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        auto& s = run_->store;
        QVERIFY(core::openProgramDirectory(s, run_->session, inst_.programDirectory()));
        core::readProgramHeader(s, run_->session);
        QVERIFY(core::initialiseDataPath(s, run_->session, testing::fixtureToday()));
        masters::executeUnitRegistration(s, inst_.programDirectory(), 1);
        masters::propagateChart(s, run_->session, true);
        // 500,000 is brought forward on 10110 and 30200.
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=500000 WHERE B_ID=1 AND code IN ('10110', '30200'))");
        // Two postings: 300,000 of income into 10110 and 12,000 paid from it, leaving 500,000 +
        // 300,000 − 12,000 = 788,000.
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
                  (10001, 1, 20160410, '10110', '40410', 300000, 300000, 1),
                  (10002, 1, 20160415, '50190', '10110', 12000, 12000, 1))");
        core::commitUnitChoice(s, run_->session, 1);
        QVERIFY(
            compute::runComputation(s, run_->session, util::Date::fromYmd(2016, 4, 1), util::Date::fromYmd(2017, 3, 31))
                .ok);
    }

    void checksAndFilter() {
        PeriodChoices choices;
        TrialBalanceWindow window(run_->ctx, choices);
        // The check figure is 788,000, the cash balance traced from the postings.
        QCOMPARE(window.checkLabel(0)->text(), QStringLiteral("788,000"));
        QCOMPARE(window.checkLabel(0)->text(), window.checkLabel(1)->text());
        int all = window.view(books::TrialBalanceView::BalanceSheet)->model()->rowCount();
        window.hideZeroButton()->setChecked(true);
        int shown = window.view(books::TrialBalanceView::BalanceSheet)->model()->rowCount();
        QVERIFY(shown > 0 && shown < all);
        auto* tabs = window.findChild<QTabWidget*>();
        // The check labels follow the current tab, and they agree on each of the four.
        for (int i = 0; i < 4; ++i) {
            tabs->setCurrentIndex(i);
            QCOMPARE(window.checkLabel(0)->text(), window.checkLabel(1)->text());
        }
    }

    // The three side windows: sub-account totals, description totals with their details, the
    // check of activity accounts against fund lines.
    void sideWindows() {
        std::vector<reports::Report> shown;
        auto sink = [&](const reports::Report& r) { shown.push_back(r); };
        // With an empty account argument, the window starts on its first account, "00000", and
        // already has rows.
        SubAccountTotalsWindow subs(run_->ctx, "", sink);
        QVERIFY(subs.accounts()->count() > 1);
        QCOMPARE(subs.accounts()->currentData().toString(), QStringLiteral("00000"));
        QVERIFY(subs.grid()->model()->rowCount() > 0);
        subs.accounts()->setCurrentIndex(1);
        // Choosing another account reloads the grid, whose first row then carries that account's
        // code.
        QCOMPARE(subs.grid()->model()->index(0, 0).data().toString(), subs.accounts()->currentData().toString());

        // Description totals for the cash account 10110, reporting into the same sink.
        DescriptionTotalsWindow descriptions(run_->ctx, "10110", sink);
        auto* m = descriptions.grid()->model();
        // The carried-forward balance leads; both lines have no description: "その他".
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("（前期繰越）"));
        QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("500,000"));
        QCOMPARE(m->index(1, 0).data().toString(), QStringLiteral("その他"));
        // The count 2 is the two postings, grouped together because neither has a description.
        QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("2"));
        // The sums are the account's balances, as the trial balance shows them.
        QCOMPARE(descriptions.sum(0)->text(), QStringLiteral("500,000"));
        // sum(0) is the 500,000 brought forward and sum(3) the closing 788,000.
        QCOMPARE(descriptions.sum(3)->text(), QStringLiteral("788,000"));
        // Details are printed for the selected description row, row 1.
        descriptions.grid()->setCurrentIndex(m->index(1, 0));
        descriptions.printDetails();
        QCOMPARE(shown.size(), std::size_t(1));
        // One detail row per posting in that group.
        QCOMPARE(shown[0].rows.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(shown[0].heading.title), QStringLiteral("その他の明細書印刷"));

        PlCfCheckWindow check(run_->ctx, sink);
        auto* c = check.grid()->model();
        bool found = false;
        for (int r = 0; r < c->rowCount(); ++r)
            if (c->index(r, 0).data().toString() == QStringLiteral("40410")) {
                found = true;
                // The 300,000 of income on 40410 appears in both columns 5 and 6, with column 7
                // left empty.
                QCOMPARE(c->index(r, 5).data().toString(), QStringLiteral("300,000"));
                QCOMPARE(c->index(r, 6).data().toString(), QStringLiteral("300,000"));
                QVERIFY(c->index(r, 7).data().toString().isEmpty());
            }
        QVERIFY(found);

        // The description totals need a posting account's row.
        PeriodChoices choices;
        TrialBalanceWindow window(run_->ctx, choices);
        run_->messages.clear();
        // With no account row selected, the button refuses and gives one message.
        window.findChild<QPushButton*>(QStringLiteral("descriptionTotals"))->click();
        QCOMPARE(run_->messages.texts().size(), 1);
    }

    // KOEKI_SCREENSHOT_DIR=<dir>: saves the window as it looks at 1366×768.
    void screenshot() {
        QString dir = qEnvironmentVariable("KOEKI_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("screenshots only on request");
        QApplication::setFont(QFont(QStringLiteral("IPAexGothic"), 10));
        PeriodChoices choices;
        TrialBalanceWindow window(run_->ctx, choices);
        window.resize(1366, 740);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200);
        QVERIFY(window.grab().save(dir + "/trial-balance-window.png"));
    }

    void printBuildsTheLayoutAndKeepsOptions() {
        std::vector<reports::Report> shown;
        TrialBalancePrintDialog dialog(run_->ctx, books::TrialBalanceView::NetAssetsPrevious,
                                       [&](const reports::Report& r) { shown.push_back(r); });
        auto radios = dialog.findChildren<QRadioButton*>();
        // The fifth radio button in child order is "印刷する" under "０円の科目", so this index depends on
        // the order of the dialog's buttons.
        radios[4]->setChecked(true); // "０円の科目": 印刷する
        // printB builds layout B, whose last column is the sub-account balance.
        dialog.printB();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(shown[0].heading.title), QStringLiteral(" 試算表（正味財産増減計算書）"));
        QCOMPARE(QString::fromStdString(shown[0].columns.back().caption), QStringLiteral("補助科目残高"));
        dialog.reject();
        // The option set above is stored even though the dialog is rejected.
        QVERIFY(books::loadTrialBalanceOptions(run_->store).printZeroAccounts);
    }
};

QTEST_MAIN(TestTrialBalanceWindow)
#include "tst_trial_balance_window.moc"
