// The chart window on a data path under the 令和6年 standard (template chart Data3): the columns
// 財源区分 and 活動計算書区分 show the flag in force (an unset one in grey as the default), a pick in
// the combo is stored with the row and reaches the statements, a flag on a balance-sheet account is
// refused with the domain's message, and under the 平成20年 standard the columns stay hidden. Opened
// from the menu, the 控除対象区分 of an asset is picked and stored, one on a net-asset account refused.
// With KOEKI_SCREENSHOT_DIR set it saves the window.
#include "app_fixture.h"

#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "masters/accounting_standard.h"
#include "masters/chart.h"
#include "masters/chart_models.h"
#include "masters/chart_propagation.h"
#include "core/main_window.h"
#include "masters/chart_window.h"
#include "masters/deduction_kinds.h"
#include "masters/units.h"
#include "masters/chart_reports.h"
#include "render/report_painter.h"
#include "reports/report.h"
#include "statements/activity_statement.h"
#include "widgets/entry_grid.h"
#include "widgets/program_font.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace koeki;
using app::AccountModel;
using app::ChartWindow;

// Qt Test runs the private slots in declaration order on one shared data path, so later cases see
// what earlier ones stored, and each case that changes the standard puts R6 back before it ends.
class TestChartWindowR6 : public QObject {
    Q_OBJECT

    testing::Installation inst_;
    // Built in initTestCase rather than with the object, since the data path must be prepared by
    // inst_ first; it carries the store, session, ctx and messages every case uses.
    std::unique_ptr<testing::Run> run_;

    store::Store& db() { return run_->store; }

    // Linear scan of the Code column; returns -1 when no row carries the code, which the first
    // case checks before using the row.
    static int rowOf(QAbstractItemModel* m, const QString& code) {
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, AccountModel::Code).data().toString() == code)
                return r;
        return -1;
    }

    // Opens the combo of a cell and picks `choice`, as a user does.
    static void pick(app::EntryGrid* grid, int row, int column, const QString& choice) {
        // Making the cell current and focusing the grid before edit() opens the editor on that
        // exact cell, as a click would.
        const QModelIndex at = grid->model()->index(row, column);
        grid->setCurrentIndex(at);
        grid->setFocus();
        // Qualified with the base class so the view's own edit entry point is called, whatever
        // EntryGrid declares under that name.
        grid->QAbstractItemView::edit(at);
        auto* combo = qobject_cast<QComboBox*>(grid->indexWidget(at));
        // QVERIFY returns only from this helper, so a failure here is recorded while the calling
        // case goes on.
        QVERIFY2(combo, "no combo editor");
        const int i = combo->findText(choice);
        QVERIFY(i >= 0);
        combo->setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so it is emitted by hand to reproduce a pick.
        emit combo->activated(i);
        // Lets the handlers of the pick run before the caller presses post.
        QCoreApplication::processEvents();
    }

    // Reads the account back from the store, not the model, so a match proves the value was
    // written; empty when the account is missing or has no source.
    std::optional<int> storedSource(const char* code) {
        auto a = masters::account(db(), code);
        return a ? a->fundSource : std::nullopt;
    }

private slots:
    void initTestCase() {
        app::applyProgramFont();
        inst_.prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        auto& s = db();
        QVERIFY(core::openProgramDirectory(s, run_->session, inst_.programDirectory()));
        core::readProgramHeader(s, run_->session);
        // The data path is initialised before units are registered and again once the standard,
        // activity and chart are set; both runs must succeed.
        QVERIFY(core::initialiseDataPath(s, run_->session, testing::fixtureToday()));
        masters::openUnitRegistration(s);
        masters::executeUnitRegistration(s, inst_.programDirectory(), 3);
        masters::setAccountingStandard(s, masters::Standard::R6);
        masters::setUnitActivity(s, 1, "公1");
        masters::propagateChart(s, run_->session, true);
        QVERIFY(core::initialiseDataPath(s, run_->session, testing::fixtureToday()));
        // 正会員受取会費 without its source: the default shows.
        s.exec(R"(UPDATE "AAA"."kamoku" SET FlgI=NULL WHERE code='40410')");
        // One voucher of 300000 from 10110 to 40410, dated 2016-04-10, which falls inside the
        // period computed in the first case, so 40410 carries 300000 there.
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT, FlgW)
                  VALUES (10001, 1, 20160410, '10110', '40410', 300000, 300000, 1, 0))");
        // Unit 1 is the one given activity 公1 above.
        core::commitUnitChoice(s, run_->session, 1);
    }

    void flagsShowAndAPickIsStored() {
        ChartWindow w(run_->ctx);
        w.show();
        QVERIFY(w.showsActivityFlags());
        auto* grid = w.accountGrid();
        auto* model = static_cast<AccountModel*>(grid->model());
        QVERIFY(!grid->isColumnHidden(AccountModel::Source) && !grid->isColumnHidden(AccountModel::Line));

        const int fees = rowOf(model, QStringLiteral("40410"));
        QVERIFY(fees >= 0);
        // Unset source: the model still shows 一般, and isDefault marks it so the grid greys it out.
        QCOMPARE(model->index(fees, AccountModel::Source).data().toString(), QStringLiteral("一般"));
        QVERIFY(model->isDefault(fees, AccountModel::Source));
        QCOMPARE(model->index(fees, AccountModel::Line).data().toString(), QStringLiteral("受取会費"));
        QVERIFY(!model->isDefault(fees, AccountModel::Line));
        // 10110 is a balance-sheet account, so its source cell is empty rather than a default.
        QCOMPARE(model->index(rowOf(model, QStringLiteral("10110")), AccountModel::Source).data().toString(),
                 QString());

        pick(grid, fees, AccountModel::Source, QStringLiteral("指定"));
        // Posting writes the edited row; without it the pick stays in the model only.
        w.findChild<QPushButton*>(QStringLiteral("navPost"))->click();
        // The choice 指定 is stored as 2.
        QCOMPARE(storedSource("40410"), std::optional<int>(2));
        QVERIFY(!model->isDefault(fees, AccountModel::Source));

        // The statements read the source from the chart: the fees count as designated.
        auto result = compute::runComputation(db(), run_->session, util::Date::fromYmd(2016, 4, 1),
                                              util::Date::fromYmd(2017, 3, 31));
        QVERIFY2(result.ok, result.message.c_str());
        const auto figures = statements::loadActivityFigures(db(), run_->session);
        auto it = std::find_if(figures.accounts.begin(), figures.accounts.end(),
                               [](const statements::ActivityAccount& a) { return a.code == "40410"; });
        QVERIFY(it != figures.accounts.end());
        QCOMPARE(it->source, 2);
        QCOMPARE(it->current.at(0), std::int64_t(300000));

        // Back to the default.
        pick(grid, fees, AccountModel::Source, QStringLiteral("既定"));
        w.findChild<QPushButton*>(QStringLiteral("navPost"))->click();
        QCOMPARE(storedSource("40410"), std::nullopt);
        QVERIFY(model->isDefault(fees, AccountModel::Source));

        // The printed list carries the two columns, a default marked.
        std::vector<reports::Report> shown;
        // Replacing showReport captures the report instead of displaying it.
        w.showReport = [&](const reports::Report& r) { shown.push_back(r); };
        w.findChild<QPushButton*>(QStringLiteral("printAccounts"))->click();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(shown[0].columns.at(10).caption), QStringLiteral("財源区分"));
        // Report rows follow the grid's order, so the model row indexes them; column 10 is the
        // source, column 11 the line, and the trailing ＊ marks a default.
        QCOMPARE(QString::fromStdString(shown[0].rows.at(static_cast<std::size_t>(fees)).cells.at(10).text),
                 QStringLiteral("一般＊"));
        QCOMPARE(QString::fromStdString(shown[0].rows.at(static_cast<std::size_t>(fees)).cells.at(11).text),
                 QStringLiteral("受取会費"));
        w.reject();
    }

    void aFlagOnABalanceSheetAccountIsRefused() {
        ChartWindow w(run_->ctx);
        w.show();
        auto* grid = w.accountGrid();
        const int cash = rowOf(grid->model(), QStringLiteral("10110"));
        run_->messages.clear();
        // Cash is a balance-sheet account, so an activity line on it must be refused on post.
        pick(grid, cash, AccountModel::Line, QStringLiteral("経常費用"));
        w.findChild<QPushButton*>(QStringLiteral("navPost"))->click();
        QVERIFY(run_->messages.contains(QString::fromUtf8(masters::kMsgActivityFlagsNotHere)));
        // After the refusal the row is still being edited, so the user can change the pick or
        // cancel.
        QCOMPARE(static_cast<AccountModel*>(grid->model())->editingRow(), cash);
        // Cancel drops the pending edit, leaving the stored account without an activity line.
        w.findChild<QPushButton*>(QStringLiteral("navCancel"))->click();
        QVERIFY(!masters::account(db(), "10110")->activityLine);
        w.reject();
    }

    void deductionKindIsPickedFromTheMenu() {
        app::MainWindow menu(run_->ctx);
        menu.show();
        // What start-up does once the data path is bound: the buttons that need it come alive.
        QVERIFY(menu.initialiseDataPath(false));
        menu.showPage(app::MainWindow::SetupPage);
        QPushButton* chart = menu.menuButton(QStringLiteral("chartOfAccounts"));
        QVERIFY(chart);
        int opened = 0;
        // The callback runs while the dialog's modal loop is active, so chart->click() returns
        // only after dialog->reject().
        testing::whenModalOpens([&](QDialog* dialog) {
            ++opened;
            auto* w = qobject_cast<ChartWindow*>(dialog);
            QVERIFY2(w, "not the chart window");
            auto* grid = w->accountGrid();
            QVERIFY(!grid->isColumnHidden(AccountModel::Deduction));
            const int building = rowOf(grid->model(), QStringLiteral("11310"));
            // 11310 is an asset; 1号 is stored as 1 and shown again after posting.
            pick(grid, building, AccountModel::Deduction, QStringLiteral("1号"));
            w->findChild<QPushButton*>(QStringLiteral("navPost"))->click();
            QCOMPARE(masters::deductionKind(db(), "11310"), std::optional<int>(1));
            QCOMPARE(grid->model()->index(building, AccountModel::Deduction).data().toString(), QStringLiteral("1号"));

            const int general = rowOf(grid->model(), QStringLiteral("30200"));
            run_->messages.clear();
            // 30200 is a net-asset account, so a deduction kind on it is refused with the domain's
            // message and nothing is stored.
            pick(grid, general, AccountModel::Deduction, QStringLiteral("予備財産"));
            w->findChild<QPushButton*>(QStringLiteral("navPost"))->click();
            QVERIFY(run_->messages.contains(QString::fromUtf8(masters::kMsgDeductionNotHere)));
            w->findChild<QPushButton*>(QStringLiteral("navCancel"))->click();
            QCOMPARE(masters::deductionKind(db(), "30200"), std::nullopt);
            dialog->reject();
        });
        chart->click();
        QCOMPARE(opened, 1);
        // The menu still answers: the same button opens the window again.
        testing::whenModalOpens([&](QDialog* dialog) {
            ++opened;
            dialog->reject();
        });
        chart->click();
        QCOMPARE(opened, 2);
    }

    void hiddenUnderTheEarlierStandard() {
        // Switching to H20 hides both activity columns.
        masters::setAccountingStandard(db(), masters::Standard::H20);
        {
            ChartWindow w(run_->ctx);
            QVERIFY(!w.showsActivityFlags());
            QVERIFY(w.accountGrid()->isColumnHidden(AccountModel::Source));
            QVERIFY(w.accountGrid()->isColumnHidden(AccountModel::Line));
            w.reject();
        }
        masters::setAccountingStandard(db(), masters::Standard::R6);
    }

    void screenshot() {
        const QString dir = QString::fromLocal8Bit(qgetenv("KOEKI_SCREENSHOT_DIR"));
        // Without the variable the case is skipped, not failed.
        if (dir.isEmpty())
            QSKIP("KOEKI_SCREENSHOT_DIR is not set");
        // Two accounts left to their defaults, which show in grey.
        db().exec(R"(UPDATE "AAA"."kamoku" SET FlgK=NULL WHERE code='60230')");
        db().exec(R"(UPDATE "AAA"."kamoku" SET FlgI=NULL WHERE code='70110')");
        ChartWindow w(run_->ctx);
        // Filling the available screen area lets as many columns as possible fit in the image.
        w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        w.show();
        auto* grid = w.accountGrid();
        const int row = rowOf(grid->model(), QStringLiteral("60230"));
        grid->setCurrentIndex(grid->model()->index(row, AccountModel::Code));
        // Centring row 60230 keeps one of the grey defaults in view.
        grid->scrollTo(grid->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The extra wait gives the exposed window time to finish painting before the grab.
        QTest::qWait(200);
        QVERIFY(w.grab().save(QDir(dir).filePath(QStringLiteral("chart-window-r6.png"))));
        w.reject();
        // The account list is written as a PDF next to the image, read straight from the store
        // without the window.
        render::writePdf(masters::accountListReport(db(), run_->session, true),
                         QDir(dir).filePath(QStringLiteral("account-list-r6.pdf")));
    }
};

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestChartWindowR6)
#include "tst_chart_window_r6.moc"
