// The budget screen on the 公益 chart: a budget row typed from the keyboard alone changes the
// totals; leaving with typed figures asks first; unit 0 takes no input; the copy asks and reports;
// the print dialogs build the statements, in the activity form under the 令和6年 standard.
#include "app_fixture.h"
#include "budget/budget_model.h"
#include "budget/budget_print_dialogs.h"
#include "budget/budget_window.h"
#include "budget/previous_actuals_window.h"
#include "core/unit_choice.h"
#include "masters/accounting_standard.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "widgets/entry_grid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QtTest>

using namespace koeki;
using namespace koeki::app;
using budget::BudgetTab;

class TestBudgetWindow : public QObject {
    Q_OBJECT

    testing::Installation inst_;
    std::unique_ptr<testing::Run> run_;

    int rowOf(BudgetModel* m, const char* code) {
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->row(r).code == code)
                return r;
        return -1;
    }
    QString cell(BudgetModel* m, const char* code, int column) {
        return m->data(m->index(rowOf(m, code), column), Qt::DisplayRole).toString();
    }
    std::int64_t stored(const char* code, const char* column) {
        auto r = run_->store.queryOne(std::string("SELECT ") + store::Store::quoteIdent(column) +
                                          R"( FROM "AAA"."Mkamoku" WHERE B_ID=1 AND code=?)",
                                      {std::string(code)});
        return store::asInt(r->at(0));
    }

    static bool rowNamed(const reports::Report& r, const char* name) {
        for (const auto& row : r.rows)
            if (!row.cells.empty() && row.cells[0].text == name)
                return true;
        return false;
    }

    // Types into the grid's current cell as a user does: the first key opens the editor, Enter ends.
    static void typeAndEnter(QAbstractItemView* grid, const QString& text) {
        QTest::keyClick(grid, text.at(0).toLatin1());
        QWidget* editor = QApplication::focusWidget();
        if (!editor || editor == grid)
            editor = grid->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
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
        masters::propagateChart(s, run_->session, true);
        s.exec(R"(UPDATE "AAA"."BUMON" SET "F1"=1 WHERE "code"=1)"); // unit 1 is added into the total
        QVERIFY(core::initialiseDataPath(s, run_->session, testing::fixtureToday()));
        core::commitUnitChoice(s, run_->session, 1);
    }

    void typeABudgetRowFromTheKeyboard() {
        BudgetWindow w(run_->ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        auto* grid = w.grid(BudgetTab::NetAssets);
        auto* m = w.model(BudgetTab::NetAssets);
        // The cursor waits in 当初予算 of the first account that takes figures.
        QCOMPARE(grid->currentIndex().row(), rowOf(m, "40110"));
        QCOMPARE(grid->currentIndex().column(), 2);
        grid->setFocus();
        typeAndEnter(grid, QStringLiteral("150000"));
        QCOMPARE(grid->currentIndex().row(), rowOf(m, "40120"));
        QCOMPARE(cell(m, "40110", 7), QStringLiteral("150,000")); // 予算
        QCOMPARE(cell(m, "40100", 7), QStringLiteral("150,000")); // the small-account total
        QCOMPARE(stored("40110", "当初予算"), 150000);

        // The next row: a revision typed to the right with the arrow keys, then Enter.
        typeAndEnter(grid, QStringLiteral("50000"));
        QCOMPARE(cell(m, "40100", 7), QStringLiteral("200,000"));
        QCOMPARE(cell(m, "40990", 7), QStringLiteral("200,000"));
        grid->setCurrentIndex(m->index(rowOf(m, "40110"), 3)); // 補正額１
        typeAndEnter(grid, QStringLiteral("-30000"));
        QCOMPARE(cell(m, "40110", 7), QStringLiteral("120,000"));
        QCOMPARE(cell(m, "40990", 7), QStringLiteral("170,000"));
        QCOMPARE(cell(m, "40110", 3), QStringLiteral("△30,000"));

        // A switched-off revision leaves the sum at the next recomputation, and comes back.
        w.findChild<QCheckBox*>(QStringLiteral("step1"))->setChecked(false);
        w.findChild<QPushButton*>(QStringLiteral("recalculate"))->click();
        QCOMPARE(cell(m, "40990", 7), QStringLiteral("200,000"));
        w.findChild<QCheckBox*>(QStringLiteral("step1"))->setChecked(true);
        w.findChild<QPushButton*>(QStringLiteral("recalculate"))->click();
        QCOMPARE(cell(m, "40990", 7), QStringLiteral("170,000"));

        // Text that is no amount is refused and changes nothing.
        grid->setCurrentIndex(m->index(rowOf(m, "40110"), 2));
        typeAndEnter(grid, QStringLiteral("12x"));
        QVERIFY(run_->messages.contains(QStringLiteral("金額を正しく入力してください。")));
        QCOMPARE(stored("40110", "当初予算"), 150000);
        // Total rows take nothing.
        QVERIFY(!(m->flags(m->index(rowOf(m, "40100"), 2)) & Qt::ItemIsEditable));
        w.accept();
    }

    void leavingWithTypedFiguresAsks() {
        run_->messages.clear();
        BudgetWindow w(run_->ctx);
        auto* m = w.model(BudgetTab::NetAssets);
        QVERIFY(m->setData(m->index(rowOf(m, "40120"), 2), QStringLiteral("7,000"), Qt::EditRole));
        run_->messages.queueAnswer(QMessageBox::Cancel);
        w.reject();
        QCOMPARE(run_->messages.texts().value(0),
                 QStringLiteral("入力されたデータはまだ保存されていませんので、保存します。"));
        QVERIFY(m->anyDirty()); // Cancel stays with the typed figure
        run_->messages.queueAnswer(QMessageBox::Cancel);
        w.tabs()->setCurrentIndex(1);
        QCOMPARE(w.tabs()->currentIndex(), 0); // and on its tab
        QVERIFY(m->anyDirty());
        run_->messages.queueAnswer(QMessageBox::Yes);
        w.reject();
        QCOMPARE(stored("40120", "当初予算"), 7000);
    }

    void unitZeroTakesNoInputAndIsTheSum() {
        BudgetWindow w(run_->ctx);
        w.chooseInternal = [](QWidget*) { return std::optional(budget::InternalAccounts::Include); };
        w.chooseUnit(0);
        w.findChild<QPushButton*>(QStringLiteral("recalculate"))->click();
        auto* m = w.model(BudgetTab::NetAssets);
        QVERIFY(!(m->flags(m->index(rowOf(m, "40110"), 2)) & Qt::ItemIsEditable));
        QCOMPARE(cell(m, "40110", 7), QStringLiteral("120,000"));
        w.chooseUnit(1);
        w.accept();
    }

    void copyIntoFundsAsksAndReports() {
        run_->messages.clear();
        BudgetWindow w(run_->ctx);
        w.tabs()->setCurrentIndex(1);
        run_->messages.queueAnswer(QMessageBox::Yes);
        w.findChild<QPushButton*>(QStringLiteral("copyToFunds"))->click();
        QVERIFY(run_->messages.contains(QStringLiteral("正味財産増減の予算を資金収支に複写します。")));
        QVERIFY(w.statusLabel()->text().contains(QStringLiteral("科目に複写しました。")));
        auto* m = w.model(BudgetTab::Funds);
        int row = -1;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->row(r).sno == 400)
                row = r;
        QCOMPARE(m->data(m->index(row, 7), Qt::DisplayRole).toString(), QStringLiteral("120,000"));
        w.accept();
    }

    void printDialogsBuildTheStatements() {
        std::vector<reports::Report> shown;
        auto show = [&](const reports::Report& r) { shown.push_back(r); };
        {
            BudgetStatementDialog d(run_->ctx, 1, budget::StatementKind::NetAssets, show);
            QVERIFY(d.printB()->isVisibleTo(&d));
            QVERIFY(!d.activityForm()->isVisibleTo(&d)); // 平成20年: the old forms only
            d.print(budget::StatementLayout::A);
            d.statementChoice()->button(2)->click();
            QVERIFY(!d.printB()->isVisibleTo(&d));
            d.accept();
        }
        {
            SupplementaryBudgetDialog d(run_->ctx, 1, budget::BudgetTable::NetAssets, show);
            d.stepChoice()->button(0)->setChecked(true);
            d.run();
            d.reject();
        }
        QCOMPARE(int(shown.size()), 2);
        QCOMPARE(shown[0].heading.title, std::string("収支予算書（正味財産増減）"));
        QCOMPARE(shown[1].heading.title, std::string("第１回収支(正味財産)補正予算書"));

        // Under the 令和6年 standard the net-asset statements are offered in the activity form, ticked.
        masters::setAccountingStandard(run_->store, masters::Standard::R6);
        shown.clear();
        {
            BudgetStatementDialog d(run_->ctx, 1, budget::StatementKind::NetAssets, show);
            QVERIFY(d.activityForm()->isVisibleTo(&d));
            QVERIFY(d.activityForm()->isChecked());
            d.print(budget::StatementLayout::A);
            d.statementChoice()->button(1)->click(); // the fund statement keeps its form
            QVERIFY(!d.activityForm()->isVisibleTo(&d));
            d.print(budget::StatementLayout::A);
            d.accept();
        }
        {
            SupplementaryBudgetDialog d(run_->ctx, 1, budget::BudgetTable::NetAssets, show);
            QVERIFY(d.activityForm()->isChecked());
            d.run();
            d.reject();
        }
        masters::setAccountingStandard(run_->store, masters::Standard::H20);
        QCOMPARE(int(shown.size()), 3);
        QCOMPARE(shown[0].heading.title, std::string("収支予算書"));
        QVERIFY(rowNamed(shown[0], "　　経常収益計"));
        QVERIFY(!rowNamed(shown[1], "　　経常収益計"));
        QCOMPARE(shown[2].heading.title, std::string("第１回収支補正予算書"));
    }

    void previousActualsTypedAndTotalled() {
        PreviousActualsWindow w(run_->ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        auto* m = w.model();
        int row = -1, total = -1;
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->item(r, 0)->text() == "40410")
                row = r;
            if (m->item(r, 0)->text() == "40400")
                total = r;
        }
        w.grid()->setCurrentIndex(m->index(row, 2));
        w.grid()->setFocus();
        typeAndEnter(w.grid(), QStringLiteral("640000"));
        QCOMPARE(m->item(row, 2)->text(), QStringLiteral("640,000"));
        QVERIFY(!m->item(total, 2)->isEditable());
        w.findChild<QPushButton*>(QStringLiteral("recalculate"))->click();
        QCOMPARE(m->item(total, 2)->text(), QStringLiteral("640,000"));
        w.accept();
    }

    // Last: it leaves other figures in unit 1 and unit 2 current.
    // The window opened with the keyboard focus on the unit list while a grid cell looked current:
    // the first typed figures were lost and a Down arrow silently moved on to the next unit, whose
    // budget then took the figures. It opens in the grid; a unit change asks or shows.
    void opensWithTheFocusInTheGrid() {
        run_->messages.clear();
        QWidget menu;
        menu.show();
        const std::int64_t before = stored("40110", "当初予算"), before40120 = stored("40120", "当初予算");
        bool checked = false;
        testing::whenModalOpens([&](QDialog* dialog) {
            // A failed check returns early: the window is closed all the same.
            std::unique_ptr<QDialog, void (*)(QDialog*)> closer(dialog, [](QDialog* d) {
                if (d->isVisible())
                    d->reject();
            });
            auto* w = qobject_cast<BudgetWindow*>(dialog);
            QVERIFY(w);
            QApplication::setActiveWindow(w);
            auto* grid = w->grid(BudgetTab::NetAssets);
            auto* m = w->model(BudgetTab::NetAssets);
            QCOMPARE(w->focusWidget(), static_cast<QWidget*>(grid));
            QCOMPARE(grid->currentIndex().row(), rowOf(m, "40110"));
            typeAndEnter(grid, QStringLiteral("4321"));
            QCOMPARE(stored("40110", "当初予算"), 4321);
            QTest::keyClick(w->focusWidget(), Qt::Key_Down);
            QCOMPARE(w->unit(), 1);

            // A change of unit with figures not yet saved asks first; Cancel stays.
            auto* units = w->findChild<QComboBox*>(QStringLiteral("units"));
            QVERIFY(m->setData(m->index(rowOf(m, "40120"), 2), QStringLiteral("7"), Qt::EditRole));
            units->setFocus();
            run_->messages.queueAnswer(QMessageBox::Cancel);
            QTest::keyClick(units, Qt::Key_Down);
            QCOMPARE(run_->messages.texts().value(0),
                     QStringLiteral("入力されたデータはまだ保存されていませんので、保存します。"));
            QCOMPARE(w->unit(), 1);
            QCOMPARE(units->currentData().toInt(), 1);

            // No drops the typed figure; the change then shows: the title and the status name the unit.
            run_->messages.queueAnswer(QMessageBox::No);
            units->setFocus();
            QTest::keyClick(units, Qt::Key_Down);
            QCOMPARE(w->unit(), 2);
            QVERIFY2(w->windowTitle().contains(QStringLiteral("特別会計")), qPrintable(w->windowTitle()));
            QVERIFY(w->statusLabel()->text().contains(QStringLiteral("特別会計")));
            QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->grid(BudgetTab::NetAssets)));
            checked = true;
            w->accept();
        });
        openBudgetScreen(run_->ctx, &menu);
        QVERIFY(checked);
        core::commitUnitChoice(run_->store, run_->session, 1);
        QVERIFY(before != 4321);
        QCOMPARE(stored("40120", "当初予算"), before40120); // the figure dropped by No
    }
};

QTEST_MAIN(TestBudgetWindow)
#include "tst_budget_window.moc"
