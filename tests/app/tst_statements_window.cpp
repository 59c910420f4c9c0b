// The statements screen on a computed unit: the four tabs and the zero filter, the footnote editor
// saving the unit's file, the print dialog building each statement and layout and keeping its
// options, and the property inventory window keeping a typed note.
#include "app_fixture.h"
#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "statements/property_inventory_window.h"
#include "statements/quarterly_window.h"
#include "statements/statements_window.h"
#include "widgets/entry_grid.h"

#include <QButtonGroup>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <fstream>
#include <sstream>

using namespace koeki;
using namespace koeki::app;
using statements::FundLayout;
using statements::Statement;

// Every test here shares one data path prepared once in initTestCase, and Qt Test runs the slots
// in declaration order. Later tests therefore see what earlier ones stored, such as the footnote
// file read by the print dialog test.
class TestStatementsWindow : public QObject {
    Q_OBJECT

    testing::Installation inst_;
    // Created in initTestCase and kept for the whole run; every window below is built from
    // run_->ctx.
    std::unique_ptr<testing::Run> run_;

    static QString cell(QTableView* view, const QString& code, int column) {
        auto* m = view->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == code)
                return m->index(r, column).data().toString();
        return QStringLiteral("<none>");
    }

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
        // Opening balances of 500,000 on 10110 and 30200 give the balance sheet a starting figure
        // for the cash account.
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=500000 WHERE B_ID=1 AND code IN ('10110', '30200'))");
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "予算"=400000 WHERE B_ID=1 AND code='40410')");
        // Three postings: 300,000 of income into 10110, then 12,000 and 80,000 paid out of it.
        // 10110 ends at 500,000 + 300,000 − 12,000 − 80,000 = 708,000.
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
                  (10001, 1, 20160410, '10110', '40410', 300000, 300000, 1),
                  (10002, 1, 20160415, '50190', '10110', 12000, 12000, 1),
                  (10003, 1, 20160420, '11340', '10110', 80000, 80000, 1))");
        // Unit 1 is chosen before the computation, since the windows below read the chosen unit's
        // figures.
        core::commitUnitChoice(s, run_->session, 1);
        // The computed year, April 2016 to March 2017, holds all three postings; the windows only
        // have figures once this has run.
        QVERIFY(
            compute::runComputation(s, run_->session, util::Date::fromYmd(2016, 4, 1), util::Date::fromYmd(2017, 3, 31))
                .ok);
    }

    void tabsAndZeroFilter() {
        StatementsWindow window(run_->ctx);
        QCOMPARE(window.tabs()->count(), 4);
        QCOMPARE(window.tabs()->tabText(1), QStringLiteral("正味財産増減計算書（実績差異）"));
        auto* bs = window.view(Statement::BalanceSheet);
        // 708,000 is the cash balance traced from the postings in initTestCase.
        QCOMPARE(cell(bs, "10110", 2), QStringLiteral("708,000"));
        // The balance sheet's second figure is last year's, captioned as the print has it (it read 前残高).
        QCOMPARE(bs->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("前年度"));
        // The 12,000 on 50190 shows in column 4 written with △ as its minus sign.
        QCOMPARE(cell(window.view(Statement::NetAssetsBudget), "50190", 4), QStringLiteral("△12,000"));
        // The row count before filtering, so the check below proves the filter removes some rows
        // but not all.
        int all = bs->model()->rowCount();
        window.hideZeroButton()->setChecked(true);
        int shown = bs->model()->rowCount();
        QVERIFY(shown > 0 && shown < all);
        // 10130 carries no balance, so with zeros hidden its row is gone and cell returns the
        // marker.
        QCOMPARE(cell(bs, "10130", 2), QStringLiteral("<none>"));
    }

    void footnotesSaveToTheUnitsFile() {
        // The footnote file is kept per unit; unit 1 is the one chosen in initTestCase.
        const std::string path = statements::footnotePath(run_->session, 1);
        {
            // The editor lives only in this block, so the file is read after the dialog is gone.
            FootnoteEditor editor(run_->ctx);
            // A fresh unit has no footnotes yet, so the editor opens empty.
            QCOMPARE(editor.editor()->toPlainText(), QString());
            editor.editor()->setPlainText(QStringLiteral("１．重要な会計方針\n（１）棚卸資産はない。"));
            // Accepting writes the text out. The raw file is then compared whole, which shows
            // nothing is added around the text.
            editor.accept();
        }
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        QCOMPARE(QString::fromStdString(text.str()), QStringLiteral("１．重要な会計方針\n（１）棚卸資産はない。"));
        // A second editor opens with the saved text, so the file is where the editor reads from.
        FootnoteEditor again(run_->ctx);
        QCOMPARE(again.editor()->toPlainText(), QStringLiteral("１．重要な会計方針\n（１）棚卸資産はない。"));
        // Rejecting leaves the saved file as it is.
        again.reject();
    }

    // Reports are collected here instead of going to a printer, in the order they are built.
    void printDialogBuildsEveryLayout() {
        std::vector<reports::Report> shown;
        StatementPrintDialog dialog(run_->ctx, Statement::BalanceSheet,
                                    [&](const reports::Report& r) { shown.push_back(r); });
        // The visible layout buttons depend on the statement: the balance sheet offers A but not
        // C.
        QVERIFY(dialog.printButton(FundLayout::A)->isVisibleTo(&dialog));
        QVERIFY(!dialog.printButton(FundLayout::C)->isVisibleTo(&dialog));
        dialog.printLayout(FundLayout::A);
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(shown[0].jobTitle), QStringLiteral("決算書（貸借対照表）"));
        // The closing text carries the footnotes saved by footnotesSaveToTheUnitsFile, so this
        // test depends on running after it.
        QVERIFY(QString::fromStdString(shown[0].closingText).contains(QStringLiteral("重要な会計方針")));

        // Switching the statement updates the layout buttons in the open dialog; for funds, D
        // becomes visible.
        dialog.setStatement(Statement::Funds);
        QVERIFY(dialog.printButton(FundLayout::D)->isVisibleTo(&dialog));
        for (auto layout : {FundLayout::A, FundLayout::B, FundLayout::B2, FundLayout::C, FundLayout::D})
            dialog.printLayout(layout);
        // One balance-sheet report plus five fund layouts make six.
        QCOMPARE(shown.size(), std::size_t(6));
        QCOMPARE(shown.back().columns.size(), std::size_t(7)); // layout D
        // shown[2] is the funds statement in layout B, the second of the five just printed.
        QCOMPARE(QString::fromStdString(shown[2].columns.back().caption), QStringLiteral("科目注記"));

        // The range option is chosen by its radio button's text, as a user would choose it.
        for (auto* b : dialog.findChildren<QRadioButton*>())
            if (b->text() == QStringLiteral("大区分以上"))
                b->setChecked(true);
        // The options are stored even though the dialog is rejected; "大区分以上" is stored as range 2.
        dialog.reject();
        QCOMPARE(statements::loadStatementOptions(run_->store).range, 2);
    }

    void inventoryKeepsATypedNote() {
        // The window sits in its own block so its edits are stored when it closes and can be read
        // back from a second window.
        std::vector<reports::Report> shown;
        {
            PropertyInventoryWindow window(run_->ctx);
            window.showReport = [&](const reports::Report& r) { shown.push_back(r); };
            auto* m = window.model();
            int equipment = -1;
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->item(r, 0)->text() == QStringLiteral("11340"))
                    equipment = r;
            QVERIFY(equipment >= 0);
            // The equipment bought for 80,000 in initTestCase appears with that amount in column
            // 4.
            QCOMPARE(m->item(equipment, 4)->text(), QStringLiteral("80,000"));
            // Columns 2 and 3 take the typed note and purpose that are checked after reopening.
            m->item(equipment, 2)->setText(QStringLiteral("複合機（事務所）"));
            m->item(equipment, 3)->setText(QStringLiteral("管理業務に使用"));
            // The last row is net assets: 708,000 cash plus 80,000 equipment gives 788,000.
            QCOMPARE(m->item(m->rowCount() - 1, 1)->text(), QStringLiteral("正味財産"));
            QCOMPARE(m->item(m->rowCount() - 1, 4)->text(), QStringLiteral("788,000"));

            // A new line is stored once it has a code; a taken code is refused and nothing changes.
            window.grid()->setCurrentIndex(m->index(0, 0));
            // The inserted line becomes row 0, the current row, and the edits below fill it in.
            window.insertLine();
            m->item(0, 0)->setText(QStringLiteral("10110"));
            // Code 10110 is already used, so the window refuses it and reports through the
            // recording message sink.
            QVERIFY(run_->messages.contains(QStringLiteral("このコードは既に使われています。")));
            // A free code is accepted, and the name and note set next are stored with the new
            // line.
            m->item(0, 0)->setText(QStringLiteral("A1"));
            m->item(0, 1)->setText(QStringLiteral("預け金"));
            m->item(0, 2)->setText(QStringLiteral("敷金"));

            // Choosing the second notes option also moves the zero-with-note choice to id 1.
            window.notesChoice()->button(1)->click();
            QCOMPARE(window.zeroWithNoteChoice()->checkedId(), 1);
            window.print();
            QCOMPARE(shown.size(), std::size_t(1));
            // With that choice, the printed inventory has two columns.
            QCOMPARE(shown[0].columns.size(), std::size_t(2));
        }
        // A fresh window opens after the first one has closed and stored its edits.
        PropertyInventoryWindow reopened(run_->ctx);
        // The lines are read from the store directly, not through the window, to show the edits
        // were saved.
        auto lines = statements::propertyLines(run_->store);
        bool noted = false, added = false;
        for (const auto& l : lines) {
            noted = noted || (l.code == "11340" && l.note == "複合機（事務所）" && l.purpose == "管理業務に使用");
            added = added || (l.code == "A1" && l.name == "預け金" && l.note == "敷金");
        }
        QVERIFY(noted);
        QVERIFY(added);
    }

    void quarterlyWindowComputesAndPrints() {
        std::vector<reports::Report> shown;
        QuarterlyWindow window(run_->ctx);
        window.showReport = [&](const reports::Report& r) { shown.push_back(r); };
        // Printing before a computation produces no report.
        window.printWith({});
        QVERIFY(shown.empty()); // nothing before "計算実行"
        window.compute();
        QVERIFY(window.computed());
        // Column 4 is the first quarter's movement: the three April postings net to 300,000 −
        // 12,000 − 80,000 = 208,000.
        QCOMPARE(cell(window.view(0), "10110", 4), QStringLiteral("208,000")); // 当四半期② of the first quarter
        window.quarterChoice()->button(2)->click();
        // Changing the quarter discards the earlier result and empties the view until compute runs
        // again.
        QVERIFY(!window.computed());
        QCOMPARE(window.view(0)->model()->rowCount(), 0);
        window.compute();
        QCOMPARE(cell(window.view(0), "10110", 4), QString()); // nothing in the third quarter
        // Column 7 still holds the balance 500,000 + 208,000 = 708,000, though the quarter itself
        // has no postings.
        QCOMPARE(cell(window.view(0), "10110", 7), QStringLiteral("708,000"));
        // Tab 2 is the statement whose print heading is checked below.
        window.tabs()->setCurrentIndex(2);
        window.printWith({});
        QCOMPARE(shown.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(shown[0].heading.title), QStringLiteral("定期報告書　　収支計算書"));
    }

    // KOEKI_SCREENSHOT_DIR=<dir>: the screen, the footnote editor and the inventory at 1366×768.
    void screenshot() {
        QString dir = qEnvironmentVariable("KOEKI_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("screenshots only on request");
        // A fixed font makes the screenshots independent of the system's default font.
        QApplication::setFont(QFont(QStringLiteral("IPAexGothic"), 10));
        {
            StatementsWindow window(run_->ctx);
            window.resize(1366, 740);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTest::qWait(200);
            QVERIFY(window.grab().save(dir + "/statements-window.png"));
            // An empty callback: the dialog is only shown, not printed from.
            StatementPrintDialog dialog(run_->ctx, Statement::Funds, {});
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QTest::qWait(100);
            QVERIFY(dialog.grab().save(dir + "/statements-print-dialog.png"));
            dialog.reject();
        }
        {
            FootnoteEditor editor(run_->ctx);
            editor.editor()->setPlainText(QStringLiteral(
                "１．重要な会計方針\n（１）固定資産の減価償却の方法\n　　什器備品は定額法によっている。\n"
                "２．基本財産及び特定資産の増減額及びその残高\n　　該当なし"));
            editor.resize(1366, 500);
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            QTest::qWait(100);
            QVERIFY(editor.grab().save(dir + "/statements-footnotes.png"));
            editor.reject();
        }
        {
            PropertyInventoryWindow inventory(run_->ctx);
            inventory.show();
            QVERIFY(QTest::qWaitForWindowExposed(&inventory));
            QTest::qWait(100);
            QVERIFY(inventory.grab().save(dir + "/property-inventory-window.png"));
        }
        // The quarterly window is computed for the quarter behind button 1 before it is shown, so
        // the screenshot has figures.
        QuarterlyWindow quarterly(run_->ctx);
        quarterly.resize(1366, 740);
        quarterly.quarterChoice()->button(1)->click();
        quarterly.compute();
        quarterly.show();
        QVERIFY(QTest::qWaitForWindowExposed(&quarterly));
        QTest::qWait(200);
        QVERIFY(quarterly.grab().save(dir + "/quarterly-window.png"));
    }
};

QTEST_MAIN(TestStatementsWindow)
#include "tst_statements_window.moc"
