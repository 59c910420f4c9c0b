// The 令和6年 statements window on unit 0 of a small corporation on the 令和6年 chart: the tabs show
// the activity statement closing on the net assets and the expenses by activity, the earlier years
// typed in reach the discipline figures, a bad amount is refused with a message, printing hands
// the current tab's report to the preview, and the note on assets and liabilities shows the texts
// typed in the property inventory it opens. With KOEKI_SCREENSHOT_DIR set it saves the window.
#include "app_fixture.h"
#include "compute/computation_run.h"
#include "compute/consolidation.h"
#include "core/unit_choice.h"
#include "masters/accounting_standard.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "statements/activity_window.h"
#include "statements/property_inventory.h"
#include "widgets/program_font.h"

#include <QDir>
#include <QHeaderView>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace koeki;
using namespace koeki::app;

// One data path is built in initTestCase and shared by every test, each of which opens its own
// ActivityWindow on it; the inventory texts saved in assetLiabilityNoteTakesTheInventorysTexts
// stay in the store for the tests that run after it.
class TestActivityWindow : public QObject {
    Q_OBJECT

    testing::Installation inst_;
    // Built in initTestCase once the installation's data path is prepared; its store, session and
    // recording sink serve every test and every window.
    std::unique_ptr<testing::Run> run_;

    static QString cellOf(QTableView* view, const QString& name, int column) {
        auto* m = view->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 1).data().toString() == name)
                return m->index(r, column).data().toString();
        return QStringLiteral("<none>");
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
        masters::openUnitRegistration(s); // unit 0 gets its name, so its rows
        masters::executeUnitRegistration(s, inst_.programDirectory(), 3);
        masters::setAccountingStandard(s, masters::Standard::R6);
        // Only units with F1 = 1 are summed into unit 0: units 1 and 2 here, while unit 3 keeps
        // the F1 = 2 that prepareDataPath gave it and stays out of the total.
        s.exec(R"(UPDATE "AAA"."BUMON" SET F1=1 WHERE code IN (1, 2))");
        // Unit 1 is the 公1 unit and unit 2 the corporation's own, which matches the checks below:
        // unit 1's 120,000 feeds the public-benefit ratio and unit 2's 30,000 shows as 管理費.
        masters::setUnitActivity(s, 1, "公1");
        masters::setUnitActivity(s, 2, "法人");
        masters::propagateChart(s, run_->session, true);
        QVERIFY(core::initialiseDataPath(s, run_->session, testing::fixtureToday()));
        // 500,000 on each of codes 10110 and 30200 in both totalled units gives unit 0 the
        // 1,000,000 opening balance that the expected closing figure starts from.
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=500000 WHERE B_ID IN (1, 2) AND code IN ('10110', '30200'))");
        // Cash 10110 takes 300,000 from 40410 and 200,000 from 70210 and pays out 120,000 (FlgT 1)
        // and 30,000 (FlgT 2), closing at 1,000,000 + 500,000 − 150,000 = 1,350,000, the amount
        // the asset note expects.
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT, FlgW) VALUES
                  (10001, 1, 20160410, '10110', '40410', 300000, 300000, 1, 0),
                  (10002, 1, 20160415, '50110', '10110', 120000, 120000, 1, 0),
                  (10003, 1, 20160420, '50190', '10110', 30000, 30000, 2, 0),
                  (10004, 1, 20160501, '10110', '70210', 200000, 200000, 1, 0))");
        // Unit 0 is the committed choice before the processing below, so the figures computed are
        // those of the total the window shows.
        core::commitUnitChoice(s, run_->session, 0);
        // What the statement period dialog does for unit 0; the window adds the breakdown.
        compute::runTotalProcessing(s, run_->session);
        // The period is the whole fiscal year from 2016-04-01 to 2017-03-31, so all four slips,
        // the 20160501 one included, count.
        auto result =
            compute::runComputation(s, run_->session, util::Date::fromYmd(2016, 4, 1), util::Date::fromYmd(2017, 3, 31));
        QVERIFY2(result.ok, result.message.c_str());
    }

    void tabsShowTheStatementAndNotes() {
        ActivityWindow window(run_->ctx);
        // Of the seven tabs, tab 3 prints as 事業費・管理費の形態別区分, tab 4 holds the discipline figures,
        // tab 5 the restricted assets and tab 6 the note on assets and liabilities.
        QCOMPARE(window.tabs()->count(), 7);
        auto* face = window.view(0);
        QCOMPARE(cellOf(face, QStringLiteral("　　経常費用計"), 2), QStringLiteral("150,000"));
        // The 150,000 total is 120,000 + 30,000; only unit 2's 30,000 lands in 管理費.
        QCOMPARE(cellOf(face, QStringLiteral("　　管理費"), 2), QStringLiteral("30,000"));
        // 1,000,000 opening + 300,000 fees + 200,000 designated donation − 150,000 expenses.
        QCOMPARE(cellOf(face, QStringLiteral("　　純資産期末残高"), 2), QStringLiteral("1,350,000"));
        // Column 3 of tab 1 carries only the 200,000 that came from 70210, the designated
        // donation.
        QCOMPARE(cellOf(window.view(1), QStringLiteral("　　当期純資産増減額"), 3), QStringLiteral("200,000"));

        // One amount is typed with a thousands separator and one without; the first comes back on
        // tab 4 as 1,000.
        window.earlierBalance(0)->setText(QStringLiteral("1,000"));
        window.earlierExpenses(1)->setText(QStringLiteral("90000"));
        window.findChild<QPushButton*>(QStringLiteral("recalculate"))->click();
        QCOMPARE(cellOf(window.view(4), QStringLiteral("　２年前の事業年度"), 2), QStringLiteral("1,000"));
        // Without deemed costs the ratio is the 公 unit's 120,000 over all 150,000 of expenses,
        // 80.00%; the earlier-year amounts typed above leave it unchanged.
        QCOMPARE(cellOf(window.view(4), QStringLiteral("　公益目的事業比率（⑤÷⑧）"), 2), QStringLiteral("80.00%"));
        // みなし費用 30,000 on top of the 公 unit's 120,000: 150,000 ÷ (150,000 + 30,000).
        auto* deemed = window.findChild<QLineEdit*>(QStringLiteral("deemedCosts"));
        QVERIFY(deemed);
        deemed->setText(QStringLiteral("30,000"));
        window.findChild<QPushButton*>(QStringLiteral("recalculate"))->click();
        QCOMPARE(cellOf(window.view(4), QStringLiteral("　④みなし費用額"), 2), QStringLiteral("30,000"));
        QCOMPARE(cellOf(window.view(4), QStringLiteral("　公益目的事業比率（⑤÷⑧）"), 2), QStringLiteral("83.33%"));

        // The count is taken before the click, so the check is that the non-numeric amount adds
        // exactly one message.
        const auto before = run_->messages.messages().size();
        window.earlierBalance(2)->setText(QStringLiteral("abc"));
        window.findChild<QPushButton*>(QStringLiteral("recalculate"))->click();
        QCOMPARE(run_->messages.messages().size(), before + 1);

        std::vector<std::string> shown;
        // The hook stands in for the preview, so the test only records which report the print
        // button hands over.
        window.showReport = [&](const reports::Report& r) { shown.push_back(r.heading.title); };
        // With tab 3 current, the one report printed must be that tab's.
        window.tabs()->setCurrentIndex(3);
        window.findChild<QPushButton*>(QStringLiteral("print"))->click();
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(shown[0]), QStringLiteral("事業費・管理費の形態別区分"));
    }

    void assetLiabilityNoteTakesTheInventorysTexts() {
        ActivityWindow window(run_->ctx);
        auto* note = window.view(6);
        // With no liabilities, total assets and net assets both equal the 1,350,000 of cash traced
        // in initTestCase.
        QCOMPARE(cellOf(note, QStringLiteral("資産合計"), 4), QStringLiteral("1,350,000"));
        QCOMPARE(cellOf(note, QStringLiteral("純資産"), 4), QStringLiteral("1,350,000"));
        auto* texts = window.findChild<QPushButton*>(QStringLiteral("propertyInventory"));
        QVERIFY(!texts->isEnabled()); // nothing opens it yet, and another tab is shown
        int opened = 0;
        // The hook stands in for the property inventory window: it stores for cash 10110 what
        // typing into the grid would, then returns control to the window.
        window.openPropertyInventory = [&] {
            ++opened;
            // What typing into the inventory's grid stores.
            statements::refreshPropertyInventory(run_->store);
            for (auto l : statements::propertyLines(run_->store))
                if (l.code == "10110") {
                    l.note = "金庫";
                    l.purpose = "運転資金として";
                    statements::savePropertyLine(run_->store, run_->session, l.code, l);
                }
        };
        // The button becomes enabled only once tab 6 is current and the hook is set.
        window.tabs()->setCurrentIndex(6);
        QVERIFY(texts->isEnabled());
        texts->click();
        // Once the hook has run, the note's model already shows the saved texts in columns 2 and 3
        // beside the unchanged amount, with no other refresh.
        QCOMPARE(opened, 1);
        auto* m = note->model();
        int cash = -1;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == QStringLiteral("10110"))
                cash = r;
        QVERIFY(cash >= 0);
        QCOMPARE(m->index(cash, 2).data().toString(), QStringLiteral("金庫"));
        QCOMPARE(m->index(cash, 3).data().toString(), QStringLiteral("運転資金として"));
        QCOMPARE(m->index(cash, 4).data().toString(), QStringLiteral("1,350,000"));
    }

    // The last two captions of 使途拘束資産 showed as 「定純資産 からの」 and 「般純資産 からの」: the two
    // lines were joined into one and cut at the column's fixed width.
    void restrictedAssetCaptionsShowWhole() {
        ActivityWindow window(run_->ctx);
        window.tabs()->setCurrentIndex(5);
        auto* view = window.view(5);
        auto* header = view->horizontalHeader();
        const auto* m = view->model();
        QCOMPARE(m->headerData(m->columnCount() - 2, Qt::Horizontal).toString(),
                 QStringLiteral("うち指定純資産\nからの充当額"));
        QCOMPARE(m->headerData(m->columnCount() - 1, Qt::Horizontal).toString(),
                 QStringLiteral("うち一般純資産\nからの充当額"));
        // Each column is at least as wide as its header's size hint, so neither line of a two-line
        // caption is cut; the failing column's index is reported.
        for (int c = 0; c < m->columnCount(); ++c)
            QVERIFY2(view->columnWidth(c) >= header->sectionSizeHint(c), qPrintable(QString::number(c)));
        // The header is at least two text lines tall, so the line break inside each caption shows
        // as a second line.
        QVERIFY(header->sizeHint().height() >= 2 * header->fontMetrics().height());
    }

    void screenshots() {
        const QString dir = QString::fromLocal8Bit(qgetenv("KOEKI_SCREENSHOT_DIR"));
        if (dir.isEmpty())
            QSKIP("KOEKI_SCREENSHOT_DIR is not set");
        ActivityWindow window(run_->ctx);
        window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200);
        QVERIFY(window.grab().save(QDir(dir).filePath(QStringLiteral("activity-window.png"))));
        window.tabs()->setCurrentIndex(3);
        QTest::qWait(100);
        QVERIFY(window.grab().save(QDir(dir).filePath(QStringLiteral("activity-window-by-nature.png"))));
        // Set before switching to tab 6, because the inventory button is enabled only with the
        // hook set, so the image shows it enabled.
        window.openPropertyInventory = [] {}; // as the main window sets it
        window.tabs()->setCurrentIndex(6);
        QTest::qWait(100);
        QVERIFY(window.grab().save(QDir(dir).filePath(QStringLiteral("activity-window-asset-liability.png"))));
        window.tabs()->setCurrentIndex(5);
        QTest::qWait(100);
        QVERIFY(window.grab().save(QDir(dir).filePath(QStringLiteral("activity-window-restricted-assets.png"))));
    }
};

QTEST_MAIN(TestActivityWindow)
#include "tst_activity_window.moc"
