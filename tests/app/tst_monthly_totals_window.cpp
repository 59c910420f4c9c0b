// The monthly totals window on a unit: it computes when opened and again on a mode change, shows
// the months with their captions, filters zero rows and prints the active table.
//   Screenshot: KOEKI_SCREENSHOT_DIR=<folder> xvfb-run -a tests/tst_monthly_totals_window
#include "app_fixture.h"

#include "compute/monthly_totals_window.h"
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

class TestMonthlyTotalsWindow : public QObject {
    Q_OBJECT

    testing::Installation inst_;
    std::unique_ptr<testing::Run> run_;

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
        masters::executeUnitRegistration(s, inst_.programDirectory(), 1);
        masters::propagateChart(s, run_->session, true);
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=500000 WHERE B_ID=1 AND code IN ('10110', '30200'))");
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
                  (10001, 1, 20160410, '10110', '40410', 300000, 300000, 1),
                  (10002, 1, 20160515, '50190', '10110', 12000, 12000, 1),
                  (10003, 1, 20170320, '50190', '10110', 8000, 8000, 1))");
        core::commitUnitChoice(s, run_->session, 1);
    }

    void computesAndSwitchesMode() {
        MonthlyTotalsWindow window(run_->ctx);
        QVERIFY(window.computed());
        auto* bs = window.view(0);
        auto* model = qobject_cast<QStandardItemModel*>(bs->model());
        QCOMPARE(model->horizontalHeaderItem(2)->text(), QStringLiteral(" 16年04月"));
        QCOMPARE(model->horizontalHeaderItem(14)->text(), QStringLiteral("合　　計"));
        QCOMPARE(cell(bs, "10110", 2), QStringLiteral("300,000"));
        QCOMPARE(cell(bs, "10110", 3), QStringLiteral("△12,000"));
        QCOMPARE(cell(bs, "10110", 14), QStringLiteral("280,000"));
        window.cumulativeButton()->setChecked(true);
        QCOMPARE(cell(window.view(0), "10110", 2), QStringLiteral("800,000"));
        QCOMPARE(cell(window.view(0), "10110", 13), QStringLiteral("780,000"));
        int all = window.view(1)->model()->rowCount();
        window.hideZeroButton()->setChecked(true);
        QVERIFY(window.view(1)->model()->rowCount() < all);

        reports::Report printed;
        window.showReport = [&](const reports::Report& r) { printed = r; };
        window.tabs()->setCurrentIndex(2);
        window.findChild<QPushButton*>("print")->click();
        QCOMPARE(printed.heading.title, std::string("月別集計(資金収支計算書) 累　計"));
    }

    void screenshot() {
        const QString dir = QString::fromLocal8Bit(qgetenv("KOEKI_SCREENSHOT_DIR"));
        if (dir.isEmpty())
            QSKIP("KOEKI_SCREENSHOT_DIR is not set");
        MonthlyTotalsWindow window(run_->ctx);
        window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        window.hideZeroButton()->setChecked(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200);
        QVERIFY(window.grab().save(QDir(dir).filePath("monthly-totals-window.png")));
    }
};

QTEST_MAIN(TestMonthlyTotalsWindow)
#include "tst_monthly_totals_window.moc"
