// Screenshots of the master-data windows for the documentation, on a real display:
//   xvfb-run -a -s "-screen 0 1366x768x24" env KOEKI_SCREENSHOT_HOME=<installation>
//       KOEKI_SCREENSHOT_DIR=<folder> tests/tst_chart_screenshots
// Skipped unless both variables are set (the installation needs a data path with a chart).
#include "app_fixture.h"

#include "core/startup.h"
#include "core/unit_choice.h"
#include "masters/chart_models.h"
#include "masters/chart_window.h"
#include "masters/fiscal_header_window.h"
#include "masters/permission_window.h"
#include "masters/sub_account_window.h"
#include "masters/unit_registration_window.h"
#include "widgets/entry_grid.h"
#include "widgets/hot_spot.h"
#include "widgets/program_font.h"

#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

using namespace koeki;

// Each slot opens one master-data window on the shared run, grabs it to a PNG in dir_ and rejects
// it, so the next slot starts with no window of its own still open.
class TestChartScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Run> run_;
    // Output folder from KOEKI_SCREENSHOT_DIR, set once in initTestCase and joined with each file
    // name in save.
    QString dir_;

    // Waits until the window is exposed and then 150 ms more, so late layout and painting are in
    // the grab; a failed wait or a failed write fails the slot.
    void save(QWidget* w, const QString& name) {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::qWait(150);
        QVERIFY(w->grab().save(QDir(dir_).filePath(name)));
    }

private slots:
    void initTestCase() {
        const QByteArray home = qgetenv("KOEKI_SCREENSHOT_HOME");
        dir_ = QString::fromLocal8Bit(qgetenv("KOEKI_SCREENSHOT_DIR"));
        // Skipping here, in initTestCase, skips every slot, so no window opens unless both
        // variables are set.
        if (home.isEmpty() || dir_.isEmpty())
            QSKIP("KOEKI_SCREENSHOT_HOME and KOEKI_SCREENSHOT_DIR are not set");
        app::applyProgramFont();
        run_ = std::make_unique<testing::Run>();
        // This opens the installation named by KOEKI_SCREENSHOT_HOME rather than a prepared
        // fixture, dates the data path with today, and chooses unit 1 so the windows have a
        // current unit.
        QVERIFY(core::openProgramDirectory(run_->store, run_->session, home.toStdString()));
        core::readProgramHeader(run_->store, run_->session);
        QVERIFY(core::initialiseDataPath(run_->store, run_->session, util::Date::today()));
        core::commitUnitChoice(run_->store, run_->session, 1);
    }

    void chartWindow() {
        app::ChartWindow w(run_->ctx);
        // Fills the screen's available area so the grab shows as much of the grids as fits.
        w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        w.show();
        // "未収会費" given sub-accounts, so the sub-account panel shows.
        auto* grid = w.accountGrid();
        // Finds account 10200 by its code column, sets its Sub cell to "1" and posts the row; the
        // loop stops at the first match, and if none is found nothing changes and the panel check
        // below fails.
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            if (grid->model()->index(r, 0).data().toString() == "10200") {
                grid->setCurrentIndex(grid->model()->index(r, app::AccountModel::Sub));
                grid->model()->setData(grid->currentIndex(), "1");
                w.findChild<QPushButton*>("navPost")->click();
                break;
            }
        }
        QVERIFY(w.subAccountPanel()->isVisible());
        save(&w, "chart-window.png");
        // The double click on hot spot 0 comes before the second grab, which is saved under the
        // hidden-tools name.
        QTest::mouseDClick(w.hiddenToolsSpot(0), Qt::LeftButton);
        save(&w, "chart-window-hidden-tools.png");
        w.pages()->setCurrentIndex(1);
        save(&w, "chart-window-funds.png");
        w.reject();
    }

    void subAccountWindow() {
        // Opened directly for account 11100 with its name passed in, not through the chart window.
        app::SubAccountWindow w(run_->ctx, run_->store, "11100", QStringLiteral("基本財産土地"));
        w.show();
        save(&w, "sub-account-window.png");
        w.reject();
    }

    void unitRegistration() {
        app::UnitRegistrationWindow w(run_->ctx);
        w.show();
        QTest::mouseDClick(w.chartEditSpot(), Qt::LeftButton);
        save(&w, "unit-registration.png");
        w.reject();
    }

    void fiscalHeader() {
        app::FiscalHeaderWindow w(run_->ctx);
        w.show();
        save(&w, "fiscal-header.png");
        w.reject();
    }

    void permissions() {
        app::PermissionWindow w(run_->ctx);
        w.show();
        save(&w, "permissions.png");
        w.reject();
    }
};

QTEST_MAIN(TestChartScreenshots)
#include "tst_chart_screenshots.moc"
