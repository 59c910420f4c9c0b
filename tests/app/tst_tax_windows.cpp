// The consumption-tax windows on a unit with a 2016 year of specified income: the period window
// runs, the result window opens on the computation page, the method choice recomputes, the
// spreadsheet button hides on the computation page, every page prints; the simplified window
// offers the 2割特例 only for its years.
//   Screenshot: KOEKI_SCREENSHOT_DIR=<folder> xvfb-run -a tests/tst_tax_windows
#include "app_fixture.h"

#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "tax/tax_windows.h"
#include "widgets/program_font.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

using namespace koeki;
using namespace koeki::app;

// Every test here shares one data path, set up once in initTestCase. The tax method set on the
// session in one test stays set for the tests that follow it.
class TestTaxWindows : public QObject {
    Q_OBJECT

    testing::Installation inst_;
    std::unique_ptr<testing::Run> run_;

    // Returns column 2 of the row whose column 1 matches the caption. "?" marks a missing caption,
    // so a renamed row fails in the comparison instead of matching an empty figure.
    static QString figure(QTableView* view, const QString& caption) {
        auto* m = view->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 1).data().toString() == caption)
                return m->index(r, 2).data().toString();
        return "?";
    }

    // Clicks "run" with the window's default period and returns the aggregate passed to
    // showResult. If nothing was shown, the messages are logged and a default aggregate comes
    // back, which the caller's date check then fails on.
    tax::GeneralAggregate runPeriodWindow() {
        TaxPeriodWindow window(run_->ctx);
        tax::GeneralAggregate captured;
        bool shown = false;
        window.showResult = [&](const tax::GeneralAggregate& a) {
            captured = a;
            shown = true;
        };
        window.findChild<QPushButton*>("run")->click();
        if (!shown)
            qWarning() << run_->messages.texts();
        return captured;
    }

private slots:
    void initTestCase() {
        // The program font is applied before any window is built.
        app::applyProgramFont();
        inst_.prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        auto& s = run_->store;
        QVERIFY(core::openProgramDirectory(s, run_->session, inst_.programDirectory()));
        core::readProgramHeader(s, run_->session);
        QVERIFY(core::initialiseDataPath(s, run_->session, testing::fixtureToday()));
        masters::executeUnitRegistration(s, inst_.programDirectory(), 1);
        masters::propagateChart(s, run_->session, true);
        // The flag columns class each posting for the tax: RflgS 0 to 4 on the income lines and
        // LflgS 1 and 2 on the purchases, as the descriptions name them.
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, LflgS, RflgS,
                  tekiyou1, FlgT) VALUES
                  (10001, 1, 20160601, '10110', '40410', 2000000, 2000000, NULL, 0, '非課税売上', 1),
                  (10002, 1, 20160601, '10110', '40420', 10800000, 10800000, NULL, 1, '課税売上', 1),
                  (10003, 1, 20160601, '10110', '40510', 1080000, 1080000, NULL, 2, '特定収入', 1),
                  (10004, 1, 20160601, '10110', '40810', 540000, 540000, NULL, 3, '使途特定', 1),
                  (10005, 1, 20160601, '10110', '40910', 3000000, 3000000, NULL, 4, '使途不特定', 1),
                  (10006, 1, 20160601, '50110', '10110', 5400000, 5400000, 1, NULL, '課税仕入', 1),
                  (10007, 1, 20160601, '50150', '10110', 2160000, 2160000, 2, NULL, '個別対応仕入', 1))");
        // The unit is chosen last, after its chart and postings are in place.
        core::commitUnitChoice(s, run_->session, 1);
    }

    void generalMethodComputesAndPrintsEveryPage() {
        auto a = runPeriodWindow();
        // The default period starts at the year's start, April 2016.
        QCOMPARE(a.from, util::Date::fromYmd(2016, 4, 1));
        TaxResultWindow window(run_->ctx, a);
        // The result window opens on tab 2, the computation page.
        QCOMPARE(window.tabs()->currentIndex(), 2);
        QCOMPARE(window.tabs()->tabText(2), QStringLiteral("消費税計算"));
        QVERIFY(window.excelButton()->isHidden());
        auto* sheet = window.view(2);
        // 10,800,000 of taxable sales including the 8% tax is 10,000,000 without it.
        QCOMPARE(figure(sheet, QStringLiteral("(1b) 課税売上（税抜）")), QStringLiteral("10,000,000"));
        // Taxable sales of 10,000,000 against 10,000,000 + 2,000,000 non-taxable give 83.333%,
        // shown to five places.
        QCOMPARE(figure(sheet, QStringLiteral("課税売上割合(X)")), QStringLiteral("83.33000%"));
        QCOMPARE(figure(sheet, QStringLiteral("⑧　消費税合計額　　⑥+⑦")), QStringLiteral("506,600"));
        // The method choice recomputes the same sheet in place, so the view read before shows the
        // new totals.
        window.methodChoice()->button(1)->click();
        QCOMPARE(figure(sheet, QStringLiteral("⑧　消費税合計額　　⑥+⑦")), QStringLiteral("496,000"));
        QCOMPARE(figure(sheet, QStringLiteral("②b 個別対応の部分")), QStringLiteral("126,000"));

        std::vector<std::string> titles;
        window.showReport = [&](const reports::Report& r) { titles.push_back(r.heading.title); };
        // Pages are printed starting from the computation page; the expected titles follow this
        // order, and pages 0 and 1 both print as "消費税計算".
        for (int page : {2, 0, 1, 3, 4}) {
            window.tabs()->setCurrentIndex(page);
            // The spreadsheet button is hidden on the computation page only.
            QCOMPARE(window.excelButton()->isHidden(), page == 2);
            window.findChild<QPushButton*>("print")->click();
        }
        QCOMPARE(titles, (std::vector<std::string>{"消費税本則計算", "消費税計算", "消費税計算", "仕訳明細書（１）",
                                                   "仕訳明細書（２）"}));
        // The income page lists the accounts with a default class and totals every income account.
        QVERIFY(window.view(0)->model()->rowCount() >= 1);
    }

    void impossibleDateNamesTheRow() {
        TaxPeriodWindow window(run_->ctx);
        bool shown = false;
        window.showResult = [&](const tax::GeneralAggregate&) { shown = true; };
        // Spins 1 and 2 set the start's month and day to 2 and 31, a date that does not exist.
        window.period()->spin(1)->setValue(2);
        window.period()->spin(2)->setValue(31);
        // Cleared so the count below holds only this run's messages.
        run_->messages.clear();
        window.findChild<QPushButton*>("run")->click();
        QVERIFY(!shown);
        QCOMPARE(run_->messages.messages().size(), 1);
        // The one message names the 自 row, the period's start.
        QVERIFY(run_->messages.texts().first().contains(QStringLiteral("自")));
    }

    void simplifiedWindowOffersTwoTenthsOnlyForItsYears() {
        // The menu opens this window on a simplified-method data path.
        run_->ctx.session.taxMethod = 1;
        // In the default years the 2割特例 box is disabled, and a reason is shown beside it.
        SimplifiedTaxWindow window(run_->ctx);
        QVERIFY(!window.twoTenths()->isEnabled());
        QVERIFY(!window.twoTenthsReason()->text().isEmpty());
        // Spins 0 and 3 are the start and end years. Moving them to 2024 and 2025 enables the
        // special rule and clears the reason.
        window.period()->spin(0)->setValue(2024);
        window.period()->spin(3)->setValue(2025);
        QVERIFY(window.twoTenths()->isEnabled());
        QVERIFY(window.twoTenthsReason()->text().isEmpty());
        window.period()->spin(0)->setValue(2016);
        window.period()->spin(3)->setValue(2017);
        reports::Report printed;
        window.showReport = [&](const reports::Report& r) { printed = r; };
        // The first choice prints report (１); after switching to button 1, the same run prints
        // (２).
        window.findChild<QPushButton*>("run")->click();
        QCOMPARE(printed.heading.title, std::string("簡易消費税計算（１）"));
        window.choice()->button(1)->click();
        window.findChild<QPushButton*>("run")->click();
        QCOMPARE(printed.heading.title, std::string("簡易消費税計算（２）"));
    }

    // Opened modally as the menu opens it: 納税額の計算 shows every way of taking the deemed ratios
    // and the 参考 accounts in the window and in the printed report. On the 2016 lines read as
    // business classes, 第一種 10,000,000 of 14,277,778 without tax (70 %) is below 75 %; with 第二種
    // (1,000,000, 77 %) or 第四種 (2,777,778, 89.5 %) it passes, so those special rules are offered
    // beside the weighted ratio; the purchases (50110, 50150) are no sales.
    void simplifiedWindowShowsWaysAndReferences() {
        run_->ctx.session.taxMethod = 1;
        SimplifiedTaxWindow window(run_->ctx);
        reports::Report printed;
        window.showReport = [&](const reports::Report& r) { printed = r; };
        QString shown;
        // The callback runs once exec opens the window modally. It drives that window and closes
        // it with Escape, so exec returns and the checks below run.
        testing::whenModalOpens([&](QDialog* d) {
            auto* w = qobject_cast<SimplifiedTaxWindow*>(d);
            QVERIFY(w);
            w->choice()->button(2)->click();
            QTest::mouseClick(w->findChild<QPushButton*>("run"), Qt::LeftButton);
            shown = w->result()->text();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        window.exec();
        QVERIFY2(shown.contains(QStringLiteral("原則計算（みなし仕入率の加重平均）")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("特例計算：第一種と第二種で75%以上")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("【採用】")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("（50110）")) && shown.contains(QStringLiteral("（50150）")),
                 qPrintable(shown));
        bool way = false, reference = false;
        for (const auto& row : printed.rows) {
            // rfind with position 0 tests whether the first cell starts with the prefix.
            way = way || row.cells[0].text.rfind("特例計算：第一種と第二種", 0) == 0;
            reference = reference || row.cells[0].text == tax::kReferenceCaption;
        }
        QVERIFY(way);
        QVERIFY(reference);
    }

    void screenshot() {
        const QString dir = QString::fromLocal8Bit(qgetenv("KOEKI_SCREENSHOT_DIR"));
        if (dir.isEmpty())
            QSKIP("KOEKI_SCREENSHOT_DIR is not set");
        TaxResultWindow window(run_->ctx, runPeriodWindow());
        window.methodChoice()->button(1)->click();
        // The window fills the primary screen's available area for the screenshot.
        window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200);
        QVERIFY(window.grab().save(QDir(dir).filePath("tax-computation-page.png")));
    }
};

QTEST_MAIN(TestTaxWindows)
#include "tst_tax_windows.moc"
