// The year's closing in the windows, from the main menu as the menu opens each screen: the budget
// typed in, the total of the units, the statements printed to a PDF through the preview and its file
// dialog, the consumption tax computed and printed, the new fiscal year; after each the main menu
// still answers.
#include "desk.h"

#include "budget/budget_window.h"
#include "compute/period_dialog.h"
#include "compute/total_dialog.h"
#include "store/store.h"
#include "widgets/entry_grid.h"
#include "yearend/new_fiscal_year_window.h"
#include "statements/statements_window.h"
#include "tax/tax_windows.h"
#include "widgets/report_view.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QStandardItemModel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

using namespace koeki;
using namespace koeki::app;
using testing::Desk;
using testing::focusIn;
using testing::ModalScript;

namespace {

QPushButton* namedButton(QWidget* w, const char* name) {
    return w->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Clicks a toolbar action of the preview with the mouse.
void clickAction(ReportView* view, const char* name) {
    auto* action = view->findChild<QAction*>(QString::fromLatin1(name));
    QWidget* button = action ? view->findChild<QToolBar*>()->widgetForAction(action) : nullptr;
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
}

// The preview saves a PDF: "PDF保存", the file name typed into the file dialog, Enter; then Esc
// closes the preview.
void savePdfFromPreview(ModalScript& s, const QString& file) {
    s.then<ReportView>(QStringLiteral("プレビュー"), [](ReportView* v) { clickAction(v, "pdfAction"); });
    s.then<QFileDialog>(QStringLiteral("PDF保存のファイル名"), [file](QFileDialog* d) {
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->selectAll();
        testing::typeText(name, file);
        QTest::keyClick(name, Qt::Key_Return);
    });
    s.then<ReportView>(QStringLiteral("プレビューを閉じる"),
                       [](ReportView* v) { QTest::keyClick(focusIn(v), Qt::Key_Escape); });
}

bool isPdf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-" && f.size() > 10000;
}

} // namespace

class TestWorkflowYear : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::applyProgramFont(); }

    void statementsPrintToPdf() {
        Desk desk;
        QVERIFY(desk.ready());
        desk.chooseUnit(1);
        const QString pdf = desk.path(QStringLiteral("balance-sheet.pdf"));
        ModalScript s;
        s.then<PeriodDialog>(QStringLiteral("期間の指定"),
                             [](PeriodDialog* d) { QTest::keyClick(focusIn(d), Qt::Key_Return); });
        s.then<StatementsWindow>(QStringLiteral("決算書"),
                                 [](StatementsWindow* w) { QTest::mouseClick(namedButton(w, "print"), Qt::LeftButton); });
        s.then<StatementPrintDialog>(QStringLiteral("決算書の印刷"), [](StatementPrintDialog* d) {
            QTest::mouseClick(namedButton(d, "printA"), Qt::LeftButton);
        });
        savePdfFromPreview(s, pdf);
        s.then<StatementPrintDialog>(QStringLiteral("決算書の印刷を閉じる"),
                                     [](StatementPrintDialog* d) { QTest::keyClick(focusIn(d), Qt::Key_Escape); });
        s.then<StatementsWindow>(QStringLiteral("決算書を閉じる"), [](StatementsWindow* w) {
            QTest::mouseClick(namedButton(w, "close"), Qt::LeftButton);
        });
        desk.click(QStringLiteral("statements"), s);
        QVERIFY2(s.finished(), qPrintable(s.report()));
        QVERIFY2(isPdf(pdf), qPrintable(desk.run().messages.texts().join(" | ")));
        QCOMPARE(desk.menuResponds(), QString());
    }

    // The budget typed into the grid the window opens in, saved by Enter, closed with the button.
    void budgetTypedByKeys() {
        Desk desk;
        QVERIFY(desk.ready());
        desk.chooseUnit(1);
        ModalScript s;
        s.then<BudgetWindow>(QStringLiteral("予算設定"), [&](BudgetWindow* w) {
            QWidget* grid = w->focusWidget();
            DESK_CHECK(s, qobject_cast<EntryGrid*>(grid), "the keyboard is not in the grid");
            auto* view = static_cast<EntryGrid*>(grid);
            const auto index = view->currentIndex();
            DESK_CHECK(s, view->model()->index(index.row(), 0).data().toString() == QStringLiteral("40110"),
                       view->model()->index(index.row(), 0).data().toString());
            for (QChar ch : QStringLiteral("4321")) // the first key opens the cell's editor
                testing::typeText(focusIn(w), QString(ch));
            QTest::keyClick(focusIn(w), Qt::Key_Return);
            QTest::mouseClick(namedButton(w, "close"), Qt::LeftButton);
        });
        desk.click(QStringLiteral("budget"), s);
        QVERIFY2(s.finished(), qPrintable(s.report() + " / " + desk.run().messages.texts().join(" | ")));
        auto stored = desk.run().store.queryOne(
            R"(SELECT "当初予算" FROM "AAA"."Mkamoku" WHERE B_ID=1 AND code='40110')");
        QCOMPARE(store::asInt(stored->at(0)), 4321);
        QCOMPARE(desk.menuResponds(), QString());
    }

    // 合計処理 by keys: 1 typed against each unit, OK; it says it has finished, and the statements
    // of the total print.
    void totalOfTheUnitsThenItsStatements() {
        Desk desk;
        QVERIFY(desk.ready());
        desk.chooseUnit(0);
        ModalScript s;
        s.then<TotalDialog>(QStringLiteral("合計処理"), [&](TotalDialog* d) {
            DESK_CHECK(s, d->focusWidget() == d->grid(), "the keyboard is not in the list");
            d->grid()->setCurrentIndex(d->model()->index(0, TotalDialog::Choice));
            for (int unit = 1; unit <= 3; ++unit) {
                testing::typeText(d->grid(), QStringLiteral("1"));
                QTest::keyClick(focusIn(d), Qt::Key_Return);
            }
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        desk.click(QStringLiteral("totalProcessing"), s);
        QVERIFY2(s.finished(), qPrintable(s.report()));
        QVERIFY2(desk.run().session.totalDone, qPrintable(desk.run().messages.texts().join(" | ")));
        QVERIFY2(desk.run().messages.texts().join("").contains(QStringLiteral("合計処理が終了しました")),
                 qPrintable(desk.run().messages.texts().join(" | ")));
        QVERIFY(!desk.button(QStringLiteral("breakdown"))->isHidden());

        const QString pdf = desk.path(QStringLiteral("total.pdf"));
        ModalScript print;
        print.then<PeriodDialog>(QStringLiteral("期間の指定"),
                                 [](PeriodDialog* d) { QTest::keyClick(focusIn(d), Qt::Key_Return); });
        print.then<StatementsWindow>(QStringLiteral("合計の決算書"), [](StatementsWindow* w) {
            QTest::mouseClick(namedButton(w, "print"), Qt::LeftButton);
        });
        print.then<StatementPrintDialog>(QStringLiteral("決算書の印刷"), [](StatementPrintDialog* d) {
            QTest::mouseClick(namedButton(d, "printA"), Qt::LeftButton);
        });
        savePdfFromPreview(print, pdf);
        print.then<StatementPrintDialog>(QStringLiteral("決算書の印刷を閉じる"),
                                         [](StatementPrintDialog* d) { QTest::keyClick(focusIn(d), Qt::Key_Escape); });
        print.then<StatementsWindow>(QStringLiteral("決算書を閉じる"), [](StatementsWindow* w) {
            QTest::keyClick(focusIn(w), Qt::Key_Escape);
        });
        desk.click(QStringLiteral("statements"), print);
        QVERIFY2(print.finished(), qPrintable(print.report()));
        QVERIFY(isPdf(pdf));
        QCOMPARE(desk.menuResponds(), QString());
    }

    // 新年度更新処理 proposes 2017/, runs after the two questions and leaves the menu on the new path.
    void newFiscalYear() {
        Desk desk;
        QVERIFY(desk.ready());
        ModalScript s;
        s.then<NewFiscalYearWindow>(QStringLiteral("新年度更新処理"), [&](NewFiscalYearWindow* w) {
            auto* path = w->findChild<QLineEdit*>(QStringLiteral("newPath"));
            DESK_CHECK(s, path && path->text() == QStringLiteral("2017/"), path ? path->text() : QString());
            desk.run().messages.queueAnswer(QMessageBox::Yes); // 実行しますか
            desk.run().messages.queueAnswer(QMessageBox::No);  // no backup first
            QTest::mouseClick(namedButton(w, "execute"), Qt::LeftButton);
        });
        desk.click(QStringLiteral("newFiscalYear"), s);
        QVERIFY2(s.finished(), qPrintable(s.report()));
        QVERIFY2(desk.window().pathLabel()->text() == QStringLiteral("データパス名【2017/】"),
                 qPrintable(desk.window().pathLabel()->text() + " / " + desk.run().messages.texts().join(" | ")));
        QCOMPARE(desk.menuResponds(), QString());
    }

    void consumptionTaxComputesAndPrints() {
        Desk desk;
        QVERIFY(desk.ready());
        desk.chooseUnit(1);
        const QString pdf = desk.path(QStringLiteral("tax.pdf"));
        ModalScript s;
        s.then<QDialog>(QStringLiteral("消費税の計算期間"), [&](QDialog* w) {
            DESK_CHECK(s, qobject_cast<TaxPeriodWindow*>(w) || qobject_cast<SimplifiedTaxWindow*>(w),
                       w->metaObject()->className());
            QTest::mouseClick(namedButton(w, "run"), Qt::LeftButton);
        });
        s.then<TaxResultWindow>(QStringLiteral("消費税の計算結果"), [](TaxResultWindow* w) {
            QTest::mouseClick(namedButton(w, "print"), Qt::LeftButton);
        });
        savePdfFromPreview(s, pdf);
        s.then<TaxResultWindow>(QStringLiteral("計算結果を閉じる"), [](TaxResultWindow* w) {
            QTest::mouseClick(namedButton(w, "close"), Qt::LeftButton);
        });
        s.then<TaxPeriodWindow>(QStringLiteral("計算期間を閉じる"),
                                [](TaxPeriodWindow* w) { QTest::keyClick(focusIn(w), Qt::Key_Escape); });
        desk.click(QStringLiteral("consumptionTax"), s);
        QVERIFY2(s.finished(), qPrintable(s.report() + " / " + desk.run().messages.texts().join(" | ")));
        QVERIFY(isPdf(pdf));
        QCOMPARE(desk.menuResponds(), QString());
    }
};

QTEST_MAIN(TestWorkflowYear)
#include "tst_workflow_year.moc"
