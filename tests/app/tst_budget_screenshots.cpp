// Screenshots of the budget screens for the documentation, on a real display:
//   xvfb-run -a -s "-screen 0 1366x768x24" env KOEKI_SCREENSHOT_HOME=<installation>
//       KOEKI_SCREENSHOT_DIR=<folder> tests/tst_budget_screenshots
// Skipped unless both variables are set (the installation needs a data path with the 公益 chart,
// unit 1 and a budget).
#include "app_fixture.h"

#include "budget/budget_print_dialogs.h"
#include "budget/budget_window.h"
#include "budget/previous_actuals_window.h"
#include "core/unit_choice.h"
#include "widgets/entry_grid.h"
#include "widgets/program_font.h"

#include <QDir>
#include <QScreen>

using namespace koeki;

// Runs against an existing installation named by KOEKI_SCREENSHOT_HOME instead of a prepared
// fixture, and writes each image into dir_.
class TestBudgetScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Run> run_;
    QString dir_;

    // Waits until the widget is exposed, then 200 ms more, before grabbing. A failing QVERIFY here
    // returns only from this helper, so the calling slot goes on while the test is still marked
    // failed.
    void save(QWidget* w, const QString& name) {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::qWait(200);
        QVERIFY(w->grab().save(QDir(dir_).filePath(name)));
    }

private slots:
    void initTestCase() {
        const QByteArray home = qgetenv("KOEKI_SCREENSHOT_HOME");
        dir_ = QString::fromLocal8Bit(qgetenv("KOEKI_SCREENSHOT_DIR"));
        // QSKIP in initTestCase skips every slot, so no slot runs while run_ is unset.
        if (home.isEmpty() || dir_.isEmpty())
            QSKIP("KOEKI_SCREENSHOT_HOME and KOEKI_SCREENSHOT_DIR are not set");
        app::applyProgramFont();
        run_ = std::make_unique<testing::Run>();
        QVERIFY(core::openProgramDirectory(run_->store, run_->session, home.toStdString()));
        core::readProgramHeader(run_->store, run_->session);
        // Uses the real date rather than a fixture date, since the data path belongs to the named
        // installation.
        QVERIFY(core::initialiseDataPath(run_->store, run_->session, util::Date::today()));
        core::commitUnitChoice(run_->store, run_->session, 1);
    }

    void budgetWindow() {
        app::BudgetWindow w(run_->ctx);
        w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        w.show();
        auto* grid = w.grid(budget::BudgetTab::NetAssets);
        // Makes one cell current so that a cell is selected when the window is grabbed.
        grid->setCurrentIndex(grid->model()->index(12, 2));
        save(&w, QStringLiteral("budget-window.png"));
        // Tab 1 gives the second image, grabbed from the same window.
        w.tabs()->setCurrentIndex(1);
        save(&w, QStringLiteral("budget-window-funds.png"));
        w.accept();
    }

    void printDialogs() {
        // The empty last argument leaves nothing to receive a report; the dialogs are only shown
        // and rejected.
        app::BudgetStatementDialog d(run_->ctx, 1, budget::StatementKind::NetAssets, {});
        d.show();
        save(&d, QStringLiteral("budget-statement-dialog.png"));
        d.reject();
        app::SupplementaryBudgetDialog s(run_->ctx, 1, budget::BudgetTable::NetAssets, {});
        s.show();
        save(&s, QStringLiteral("supplementary-budget-dialog.png"));
        s.reject();
    }

    void previousActualsWindow() {
        app::PreviousActualsWindow w(run_->ctx);
        w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        w.show();
        save(&w, QStringLiteral("previous-actuals-window.png"));
        w.accept();
    }
};

QTEST_MAIN(TestBudgetScreenshots)
#include "tst_budget_screenshots.moc"
