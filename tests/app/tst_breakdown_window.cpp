// The breakdown dialog and window on two units: the dialog runs the breakdown, the window shows one
// column per unit and the total, the zero filter hides rows, printing builds the landscape report.
//   Screenshot: KOEKI_SCREENSHOT_DIR=<folder> xvfb-run -a tests/tst_breakdown_window
#include "app_fixture.h"

#include "compute/breakdown_window.h"
#include "compute/consolidation.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "widgets/program_font.h"

#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

using namespace koeki;
using namespace koeki::app;

// Slots run in declaration order on one shared store, so the figures set up in initTestCase are
// what every later check reads.
class TestBreakdownWindow : public QObject {
    Q_OBJECT

    testing::Installation inst_;
    // Created in initTestCase and kept for the whole run; it holds the store, the session and the
    // context that each window is built on.
    std::unique_ptr<testing::Run> run_;

    // Finds the first row whose column 0 shows the account code and returns the display text of
    // the given column. It returns "?" when no row matches, so a missing account fails the
    // comparison instead of reading an invalid index.
    QString cell(QTableView* view, const QString& code, int column) {
        auto* m = view->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == code)
                return m->index(r, column).data().toString();
        return "?";
    }

private slots:
    void initTestCase() {
        app::applyProgramFont();
        inst_.prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        auto& s = run_->store;
        QVERIFY(core::openProgramDirectory(s, run_->session, inst_.programDirectory()));
        core::readProgramHeader(s, run_->session);
        QVERIFY(core::initialiseDataPath(s, run_->session, testing::fixtureToday()));
        // Names unit 0; the last header of the window is later compared with this same name, so
        // the unit 0 column is the one it labels.
        s.exec(R"(UPDATE "AAA"."BUMON" SET Bumonmei='法人全体' WHERE code=0)");
        masters::executeUnitRegistration(s, inst_.programDirectory(), 1);
        masters::propagateChart(s, run_->session, true);
        // Both registered units are marked with F1, and the unit 0 column is then expected to
        // equal the subtotal of the two.
        s.exec(R"(UPDATE "AAA"."BUMON" SET F1=1 WHERE code IN (1, 2))");
        // Gives accounts 10110 and 30200 an opening balance of 500,000 in units 1 and 2 alike; the
        // slips below move 10110 on from there.
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=500000 WHERE B_ID IN (1, 2) AND code IN ('10110', '30200'))");
        // Expected for 10110: the two slips with FlgT 1 give 500,000 + 300,000 − 12,000 = 788,000,
        // as 10110 is debited in one and credited in the other. The slip with FlgT 2 gives 500,000
        // + 100,000 = 600,000.
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
                  (10001, 1, 20160410, '10110', '40410', 300000, 300000, 1),
                  (10002, 1, 20160415, '50190', '10110', 12000, 12000, 1),
                  (20001, 1, 20160420, '10110', '40410', 100000, 100000, 2))");
        // Run again now that units, opening balances and slips exist, before unit 0 is chosen and
        // the totals are computed.
        QVERIFY(core::initialiseDataPath(s, run_->session, testing::fixtureToday()));
        core::commitUnitChoice(s, run_->session, 0);
        compute::runTotalProcessing(s, run_->session);
    }

    void dialogRunsAndWindowShowsTheColumns() {
        PeriodChoices choices;
        PeriodDialog dialog(run_->ctx, PeriodDialog::Kind::Breakdown, choices);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("部門集計"));
        // The run button must close the dialog as accepted before the window is built from the
        // same choices object.
        dialog.runButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        BreakdownWindow window(run_->ctx, choices);
        QCOMPARE(window.tabs()->count(), 7);
        QTableView* bs = window.view(0);
        auto* model = qobject_cast<QStandardItemModel*>(bs->model());
        QCOMPARE(model->horizontalHeaderItem(2)->text(), QStringLiteral("一般会計"));
        QCOMPARE(model->horizontalHeaderItem(4)->text(), QStringLiteral("小計"));
        QCOMPARE(model->horizontalHeaderItem(5)->text(), QStringLiteral("内部取引消去"));
        QCOMPARE(model->horizontalHeaderItem(6)->text(), QStringLiteral("法人全体"));
        // Columns 2 and 3 carry the two units, 4 their subtotal and 6 the unit 0 total. 1,388,000
        // is 788,000 + 600,000, and the total column repeats it unchanged.
        QCOMPARE(cell(bs, "10110", 2), QStringLiteral("788,000"));
        QCOMPARE(cell(bs, "10110", 3), QStringLiteral("600,000"));
        QCOMPARE(cell(bs, "10110", 4), QStringLiteral("1,388,000"));
        QCOMPARE(cell(bs, "10110", 6), QStringLiteral("1,388,000"));
        // The zero filter must remove at least one row, so some rows in this fixture have to count
        // as zero.
        int all = model->rowCount();
        window.hideZeroButton()->setChecked(true);
        QVERIFY(window.view(0)->model()->rowCount() < all);

        reports::Report printed;
        // Captures the report instead of showing it. The modal hook accepts whatever dialog the
        // print button opens, so the click returns with a report built.
        window.showReport = [&](const reports::Report& r) { printed = r; };
        testing::whenModalOpens([](QDialog* d) { d->accept(); });
        window.findChild<QPushButton*>("print")->click();
        QCOMPARE(printed.orientation, reports::Orientation::Landscape);
        QCOMPARE(printed.heading.title, std::string("貸 借 対 照 表 内 訳 表"));
        QVERIFY(!window.findChild<QPushButton*>("notes")->isEnabled());
    }

    void screenshot() {
        // Runs only when the variable names a folder; otherwise the slot is skipped rather than
        // failed.
        const QString dir = QString::fromLocal8Bit(qgetenv("KOEKI_SCREENSHOT_DIR"));
        if (dir.isEmpty())
            QSKIP("KOEKI_SCREENSHOT_DIR is not set");
        PeriodChoices choices;
        // Built straight from default choices, without running the dialog.
        BreakdownWindow window(run_->ctx, choices);
        window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        window.tabs()->setCurrentIndex(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The extra 200 ms gives the table time to paint before the grab.
        QTest::qWait(200);
        QVERIFY(window.grab().save(QDir(dir).filePath("breakdown-window.png")));
    }
};

QTEST_MAIN(TestBreakdownWindow)
#include "tst_breakdown_window.moc"
