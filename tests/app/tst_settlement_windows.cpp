// The notes window and the 決算書一式 dialog from the main menu, as the menu opens them through the
// 決算書 window (平成20年) and the 令和6年決算書 window: a note's text typed and saved, another marked
// 該当なし, the check listing the notes still missing, the set saved as one PDF; a bad 理事会 date is
// refused with a message; the chart window's cash-flow classes saved. After each the main menu still
// answers. With KOEKI_SCREENSHOT_DIR set it saves the two windows.
#include "desk.h"

#include "compute/period_dialog.h"
#include "masters/cash_flow_class_dialog.h"
#include "masters/cash_flow_classes.h"
#include "masters/chart_window.h"
#include "statements/activity_window.h"
#include "statements/notes_window.h"
#include "statements/settlement_package_dialog.h"
#include "statements/statements_window.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>

using namespace koeki;
using namespace koeki::app;
using testing::Desk;
using testing::focusIn;
using testing::ModalScript;

namespace {

// Scripted GUI tests that start at the main menu through a Desk and answer each window that opens
// with a step queued on a ModalScript. Steps are queued in the order the windows are expected to
// come, each bound to a window type and a label, and desk.click on a menu button starts the chain;
// s.finished() and s.report() then tell whether all ran. Inside steps DESK_CHECK records failures
// on the script. workNotes and workPackage queue the same note and package steps for two
// statements windows, and the helpers here find buttons, read a note's state, save screenshots
// when KOEKI_SCREENSHOT_DIR is set and check the written PDF.
QPushButton* namedButton(QWidget* w, const char* name) {
    return w->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Finds the row whose first column holds the note number and returns its third column, the state
// text.
QString stateOf(NotesWindow* w, const QString& number) {
    auto* list = w->list();
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->item(r, 0)->text() == number)
            return list->item(r, 2)->text();
    // A readable value when no row matches, so the failed check prints it.
    return QStringLiteral("<none>");
}

// Does nothing unless KOEKI_SCREENSHOT_DIR is set; the image is saved under that folder with the
// given file name.
void screenshot(QWidget* w, const char* name) {
    const QByteArray dir = qgetenv("KOEKI_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QString::fromUtf8(dir) + "/" + QString::fromLatin1(name));
}

// Notes: note 2 typed and saved, note 6 (4.(4) under 令和6年) marked 該当なし, closed.
void workNotes(ModalScript& s, const QString& notApplicable) {
    // `s` is captured by reference, so the script must outlive the step; the note number is
    // copied, as the step runs after workNotes returns.
    s.then<NotesWindow>(QStringLiteral("注記"), [&s, notApplicable](NotesWindow* w) {
        w->selectNote(QStringLiteral("2"));
        // Before typing, note 2 must hold its standard wording, which selectAll and the typing
        // then replace.
        DESK_CHECK(s, w->editor()->toPlainText().contains(QStringLiteral("償却原価法")), "no standard wording");
        w->editor()->setFocus();
        w->editor()->selectAll();
        testing::typeText(w->editor(), QStringLiteral("有形固定資産は定額法による。"));
        QTest::mouseClick(namedButton(w, "save"), Qt::LeftButton);
        DESK_CHECK(s, stateOf(w, QStringLiteral("2")) == QStringLiteral("記入済"), stateOf(w, QStringLiteral("2")));
        w->selectNote(notApplicable);
        QTest::mouseClick(namedButton(w, "notApplicable"), Qt::LeftButton);
        DESK_CHECK(s, stateOf(w, notApplicable) == QStringLiteral("該当なし"), stateOf(w, notApplicable));
        // Note 1 is left untouched and stays unwritten, giving the package check a missing note to
        // list.
        DESK_CHECK(s, stateOf(w, QStringLiteral("1")) == QStringLiteral("未記入"), "note 1");
        screenshot(w, "notes-window.png");
        QTest::mouseClick(namedButton(w, "close"), Qt::LeftButton);
    });
}

// The package: a bad date refused, then checked and saved as a PDF.
void workPackage(ModalScript& s, Desk& desk, const QString& pdf) {
    // The PDF path is copied into the step, which runs only once the dialog opens, after
    // workPackage has returned.
    s.then<SettlementPackageDialog>(QStringLiteral("決算書一式"), [&s, &desk, pdf](SettlementPackageDialog* d) {
        d->setFileChooser([pdf](QWidget*, const QString&) { return pdf; });
        auto* date = d->findChild<QLineEdit*>(QStringLiteral("boardDate"));
        date->setFocus();
        // Counting messages beforehand lets the refusal of the bad date be measured as exactly one
        // more.
        const auto before = desk.run().messages.messages().size();
        // February 30 does not exist, so the check must refuse it.
        testing::typeText(date, QStringLiteral("2017/02/30"));
        QTest::mouseClick(namedButton(d, "check"), Qt::LeftButton);
        DESK_CHECK(s, desk.run().messages.messages().size() == before + 1, "a bad date was taken");
        date->selectAll();
        testing::typeText(date, QStringLiteral("2017/05/25"));
        // Enter in the date field runs the check as the check button does.
        QTest::keyClick(date, Qt::Key_Return); // Enter checks
        auto items = d->problems()->findItems(QStringLiteral("未記入"), Qt::MatchContains);
        DESK_CHECK(s, !items.isEmpty(), "the check lists no missing note");
        // An entry naming 重要な会計方針 here is what the failure text treats as a written note listed as
        // missing.
        DESK_CHECK(s, d->problems()->findItems(QStringLiteral("重要な会計方針"), Qt::MatchContains).isEmpty(),
                   "a written note listed as missing");
        screenshot(d, "settlement-package-dialog.png");
        QTest::mouseClick(namedButton(d, "pdf"), Qt::LeftButton); // the sink answers Yes to go on
        QTest::mouseClick(namedButton(d, "close"), Qt::LeftButton);
    });
}

bool isPdf(const QString& file) {
    QFile f(file);
    // Both the header and a size above 50000 bytes are required; a file that cannot be opened
    // counts as no PDF.
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-" && f.size() > 50000;
}

} // namespace

class TestSettlementWindows : public QObject {
    Q_OBJECT

private slots:
    // Applied once before all test functions, so screenshots use the program font.
    void initTestCase() { app::applyProgramFont(); }

    void notesAndPackageFromTheStatementsWindow() {
        Desk desk;
        QVERIFY(desk.ready());
        desk.chooseUnit(1);
        const QString pdf = desk.path(QStringLiteral("package.pdf"));
        ModalScript s;
        // Enter on the focused widget accepts the period dialog as it opens, with its preset
        // period.
        s.then<PeriodDialog>(QStringLiteral("期間の指定"),
                             [](PeriodDialog* d) { QTest::keyClick(focusIn(d), Qt::Key_Return); });
        s.then<StatementsWindow>(QStringLiteral("決算書"),
                                 [](StatementsWindow* w) { QTest::mouseClick(namedButton(w, "notes"), Qt::LeftButton); });
        workNotes(s, QStringLiteral("6"));
        s.then<StatementsWindow>(QStringLiteral("決算書から一式へ"), [](StatementsWindow* w) {
            QTest::mouseClick(namedButton(w, "package"), Qt::LeftButton);
        });
        workPackage(s, desk, pdf);
        s.then<StatementsWindow>(QStringLiteral("決算書を閉じる"),
                                 [](StatementsWindow* w) { QTest::mouseClick(namedButton(w, "close"), Qt::LeftButton); });
        // Clicking the menu button opens the windows the queued steps answer.
        desk.click(QStringLiteral("statements"), s);
        // On failure prints where the script stopped together with every message the run recorded.
        QVERIFY2(s.finished(), qPrintable(s.report() + " / " + desk.run().messages.texts().join(" | ")));
        QVERIFY2(isPdf(pdf), qPrintable(desk.run().messages.texts().join(" | ")));
        // menuResponds gives an empty string while the main menu still answers after the windows
        // closed.
        QCOMPARE(desk.menuResponds(), QString());
    }

    void notesAndPackageFromTheR6Window() {
        Desk desk(3);
        QVERIFY(desk.ready());
        desk.chooseUnit(2);
        const QString pdf = desk.path(QStringLiteral("package-r6.pdf"));
        ModalScript s;
        s.then<PeriodDialog>(QStringLiteral("期間の指定"),
                             [](PeriodDialog* d) { QTest::keyClick(focusIn(d), Qt::Key_Return); });
        s.then<ActivityWindow>(QStringLiteral("令和6年決算書"),
                               [](ActivityWindow* w) { QTest::mouseClick(namedButton(w, "notes"), Qt::LeftButton); });
        // Under 令和6年 the note marked 該当なし is numbered 4.(4) instead of 6.
        workNotes(s, QStringLiteral("4.(4)"));
        s.then<ActivityWindow>(QStringLiteral("令和6年決算書から一式へ"), [](ActivityWindow* w) {
            QTest::mouseClick(namedButton(w, "package"), Qt::LeftButton);
        });
        workPackage(s, desk, pdf);
        s.then<ActivityWindow>(QStringLiteral("令和6年決算書を閉じる"),
                               [](ActivityWindow* w) { QTest::mouseClick(namedButton(w, "close"), Qt::LeftButton); });
        desk.click(QStringLiteral("activityStatements"), s);
        QVERIFY2(s.finished(), qPrintable(s.report() + " / " + desk.run().messages.texts().join(" | ")));
        QVERIFY2(isPdf(pdf), qPrintable(desk.run().messages.texts().join(" | ")));
        QCOMPARE(desk.menuResponds(), QString());
    }

    // The chart window's list of cash-flow classes: 定期預金 set to 投資活動 and saved.
    void cashFlowClassesFromTheChartWindow() {
        Desk desk;
        QVERIFY(desk.ready());
        ModalScript s;
        s.then<ChartWindow>(QStringLiteral("勘定科目の設定"), [](ChartWindow* w) {
            QTest::mouseClick(namedButton(w, "cashFlowClasses"), Qt::LeftButton);
        });
        s.then<CashFlowClassDialog>(QStringLiteral("キャッシュ・フロー区分"), [&s](CashFlowClassDialog* d) {
            auto* grid = d->grid();
            int row = -1;
            // Ends at -1 when no row holds account 10140, which the check below reports.
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 0)->text() == QStringLiteral("10140"))
                    row = r;
            DESK_CHECK(s, row >= 0, "no 10140");
            // Column 2 of the grid holds a combo box for each row.
            auto* combo = static_cast<QComboBox*>(grid->cellWidget(row, 2));
            // Before the change the account is in its default class, whose text starts with the
            // label given here.
            DESK_CHECK(s, combo->currentText().startsWith(QStringLiteral("既定（現金及び現金同等物）")),
                       combo->currentText());
            combo->setCurrentIndex(combo->findText(QStringLiteral("投資活動")));
            QTest::mouseClick(namedButton(d, "save"), Qt::LeftButton);
        });
        s.then<ChartWindow>(QStringLiteral("勘定科目の設定を閉じる"),
                            [](ChartWindow* w) { QTest::mouseClick(namedButton(w, "close"), Qt::LeftButton); });
        desk.click(QStringLiteral("chartOfAccounts"), s);
        QVERIFY2(s.finished(), qPrintable(s.report() + " / " + desk.run().messages.texts().join(" | ")));
        bool found = false;
        // Read back from the store after the dialog closed: the class must be investing and no
        // longer the default.
        for (const auto& c : masters::cashFlowClasses(desk.run().store))
            if (c.code == "10140") {
                found = true;
                QCOMPARE(c.cls, int(masters::kCashFlowInvesting));
                QVERIFY(!c.isDefault);
            }
        QVERIFY(found);
        QCOMPARE(desk.menuResponds(), QString());
    }
};

QTEST_MAIN(TestSettlementWindows)
#include "tst_settlement_windows.moc"
