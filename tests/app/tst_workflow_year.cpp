// The year's closing in the windows, from the main menu as the menu opens each screen: the
// statements printed to a PDF through the preview and its file dialog, the consumption tax computed
// and printed; after each the main menu still answers.
#include "desk.h"

#include "compute/period_dialog.h"
#include "statements/statements_window.h"
#include "tax/tax_windows.h"
#include "widgets/report_view.h"

#include <QFile>
#include <QFileDialog>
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
