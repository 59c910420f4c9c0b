// The carry-forward window: two typed opening balances change the total rows and the check figures;
// a subtotal unit cannot be chosen; sub-account balances make their account's balance; unit 0 is the
// sum of the units; printing builds the opening balance sheet.
#include "app_fixture.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "core/unit_choice.h"
#include "yearend/carry_forward.h"
#include "yearend/carry_forward_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

using namespace koeki;
using namespace koeki::app;

// Private slots run in declaration order on one store, so balances typed in one slot are still
// there in the next. For example, unit 0 later adds unit 1's 500,000 on 10110.
class TestCarryForwardWindow : public QObject {
    Q_OBJECT

    testing::Installation inst_;
    std::unique_ptr<testing::Run> run_;

    // Reads column 2 of the first row whose column 0 holds the code. An empty cell reads as an
    // empty string, which is how 19000 is checked before anything is typed; "?" means no such row.
    QString cell(CarryForwardWindow& w, const QString& code) {
        for (int r = 0; r < w.model()->rowCount(); ++r)
            if (w.model()->item(r, 0)->text() == code)
                return w.model()->item(r, 2)->text();
        return QStringLiteral("?");
    }

private slots:
    void initTestCase() {
        inst_.prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        auto& s = run_->store;
        QVERIFY(core::openProgramDirectory(s, run_->session, inst_.programDirectory()));
        core::readProgramHeader(s, run_->session);
        QVERIFY(core::initialiseDataPath(s, run_->session, testing::fixtureToday()));
        masters::openUnitRegistration(s); // names unit 0
        masters::executeUnitRegistration(s, inst_.programDirectory(), 1);
        QVERIFY(core::initialiseDataPath(s, run_->session, testing::fixtureToday()));
        masters::propagateChart(s, run_->session, true);
        // Units 1 and 2 both get F1=1, and unit 0 is later expected to be their sum.
        s.exec(R"(UPDATE "AAA"."BUMON" SET F1=1 WHERE code IN (1, 2))");
    }

    void twoBalancesChangeTotalsAndChecks() {
        CarryForwardWindow window(run_->ctx);
        // No unit was committed in initTestCase, yet the window opens on unit 1 and the session
        // agrees.
        QCOMPARE(window.unit(), 1);
        QCOMPARE(run_->session.currentUnit, 1);
        // The totals show "0", while the total row for 19000 shows an empty cell.
        QCOMPARE(window.debitTotal()->text(), QStringLiteral("0"));
        QCOMPARE(window.creditTotal()->text(), QStringLiteral("0"));
        QCOMPARE(cell(window, "19000"), QString());

        // One typed balance on 10110 reaches the debit total and both total rows above it, 10100
        // and 19000, at the same 500,000.
        window.enterBalance(QStringLiteral("10110"), QStringLiteral("500,000"));
        QCOMPARE(window.debitTotal()->text(), QStringLiteral("500,000"));
        QCOMPARE(window.creditTotal()->text(), QStringLiteral("0"));
        QCOMPARE(cell(window, "10100"), QStringLiteral("500,000"));
        QCOMPARE(cell(window, "19000"), QStringLiteral("500,000"));
        // Enter moved on to the next row.
        QCOMPARE(window.model()->item(window.grid()->currentIndex().row(), 0)->text(), QStringLiteral("10120"));

        // The second one typed into the grid's editor, Enter posting it.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int row = -1;
        for (int r = 0; r < window.model()->rowCount(); ++r)
            if (window.model()->item(r, 0)->text() == QStringLiteral("30200"))
                row = r;
        QVERIFY(row >= 0);
        window.grid()->setCurrentIndex(window.model()->index(row, 2));
        // Opens the editor directly instead of through a key press, then types into the QLineEdit
        // found under the grid.
        window.grid()->edit(window.grid()->currentIndex());
        auto* editor = window.grid()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("500000"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Polls until no QLineEdit remains under the grid, so the checks that follow see the
        // posted figure.
        QTRY_COMPARE(window.grid()->findChild<QLineEdit*>(), nullptr); // the editor posts and closes        QCOMPARE(window.creditTotal()->text(), QStringLiteral("500,000"));
        // With 500,000 typed on each side, the debit and credit totals must match.
        QCOMPARE(window.debitTotal()->text(), window.creditTotal()->text());
        QCOMPARE(cell(window, "30990"), QStringLiteral("500,000"));

        // Total rows cannot be typed into; a bad amount is refused and the figure kept.
        window.enterBalance(QStringLiteral("19000"), QStringLiteral("1"));
        QCOMPARE(cell(window, "19000"), QStringLiteral("500,000"));
        window.enterBalance(QStringLiteral("10120"), QStringLiteral("12x"));
        QVERIFY(run_->messages.texts().contains(QStringLiteral("金額が正しくありません。")));
        QCOMPARE(cell(window, "10120"), QString());
    }

    // Unit 3 is refused with the subtotal-unit message, and the window stays on unit 1.
    void subtotalUnitIsRefused() {
        run_->messages.clear();
        CarryForwardWindow window(run_->ctx);
        window.chooseUnit(3);
        QVERIFY(run_->messages.contains(QString::fromUtf8(core::kMsgSubtotalUnit)));
        QCOMPARE(window.unit(), 1);
    }

    void subAccountsMakeTheirAccountsBalance() {
        CarryForwardWindow window(run_->ctx);
        int row = -1;
        for (int r = 0; r < window.model()->rowCount(); ++r)
            if (window.model()->item(r, 0)->text() == QStringLiteral("11100"))
                row = r;
        QVERIFY(row >= 0);
        window.grid()->setCurrentIndex(window.model()->index(row, 2));
        // The sub-account button is expected to be visible while 11100 is current.
        QVERIFY(!window.subAccountButton()->isHidden());
        // The hook fills the dialog's first two rows, one with separators and one without, and
        // accepts. The window then shows 300,000 + 200,000 = 500,000 on 11100 and the first row's
        // 300,000 on 30191.
        testing::whenModalOpens([](QDialog* d) {
            auto* dialog = qobject_cast<SubAccountBalanceDialog*>(d);
            QVERIFY(dialog);
            dialog->model()->item(0, 2)->setText(QStringLiteral("300,000"));
            dialog->model()->item(1, 2)->setText(QStringLiteral("200000"));
            dialog->accept();
        });
        window.subAccountButton()->click();
        QCOMPARE(cell(window, "11100"), QStringLiteral("500,000"));
        QCOMPARE(cell(window, "30191"), QStringLiteral("300,000"));
    }

    void unitZeroIsTheSumAndPrints() {
        // Stored directly for unit 2. Together with unit 1's 500,000 from the first slot, unit 0
        // must show 500,000 + 70,000 = 570,000 after recalculate.
        yearend::setOpeningBalance(run_->store, 2, "10110", util::Money(70000));
        CarryForwardWindow window(run_->ctx);
        std::vector<reports::Report> shown;
        window.showReport = [&](const reports::Report& r) { shown.push_back(r); };
        window.chooseUnit(0);
        window.recalculate();
        QCOMPARE(cell(window, "10110"), QStringLiteral("570,000"));
        // In unit 0 even the first row takes no input.
        QVERIFY(!(window.model()->item(0, 2)->flags() & Qt::ItemIsEditable));
        // The print options dialog is answered by clicking printA and is then rejected, which
        // still leaves exactly one report.
        testing::whenModalOpens([](QDialog* d) {
            d->findChild<QPushButton*>(QStringLiteral("printA"))->click();
            d->reject();
        });
        window.print();
        QCOMPARE(shown.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(shown[0].heading.title).endsWith(QStringLiteral("開始貸借対照表")));
        // Commits unit 1 again so that the screenshot slot after this one starts from it.
        core::commitUnitChoice(run_->store, run_->session, 1);
    }

    // KOEKI_SCREENSHOT_DIR=<dir>: saves the window as it looks at 1366×768.
    void screenshot() {
        QString dir = qEnvironmentVariable("KOEKI_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("screenshots only on request");
        QApplication::setFont(QFont(QStringLiteral("IPAexGothic"), 10));
        // Four opening balances for unit 1, with 10110 again at 500,000, so the grab shows filled
        // rows.
        for (auto [code, yen] : {std::pair{"10110", 500000}, std::pair{"10120", 2500000}, std::pair{"20100", 100000},
                                 std::pair{"30200", 2900000}})
            yearend::setOpeningBalance(run_->store, 1, code, util::Money(yen));
        CarryForwardWindow window(run_->ctx);
        window.resize(1366, 740);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.grid()->setCurrentIndex(window.model()->index(4, 2));
        QTest::qWait(200);
        QVERIFY(window.grab().save(dir + "/carry-forward-window.png"));

        SubAccountBalanceDialog subs(run_->ctx, 1, "11100", QStringLiteral("基本財産土地"), &window);
        subs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&subs));
        QVERIFY(subs.grab().save(dir + "/carry-forward-sub-accounts.png"));
        subs.reject();
        // The print options dialog is shown with no report callback and is left open until it is
        // destroyed at the end of the slot.
        OpeningSheetPrintDialog options(run_->ctx, 1, {}, &window);
        options.show();
        QVERIFY(QTest::qWaitForWindowExposed(&options));
        QVERIFY(options.grab().save(dir + "/opening-sheet-options.png"));
    }
};

QTEST_MAIN(TestCarryForwardWindow)
#include "tst_carry_forward_window.moc"
