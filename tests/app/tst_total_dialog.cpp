// The total dialog (Theigou) and the journal's unit selection (Theigou4): what they store when
// closed, their refusals, and the screenshot of the total dialog.
//   Screenshot: KOEKI_SCREENSHOT_DIR=<folder> xvfb-run -a tests/tst_total_dialog
#include "app_fixture.h"

#include "compute/consolidation.h"
#include "compute/total_dialog.h"
#include "core/unit_choice.h"
#include "widgets/entry_grid.h"
#include "widgets/program_font.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

using namespace koeki;
using app::JournalUnitDialog;
using app::TotalDialog;

// init rebuilds the installation and run before every test, so no unit selection carries over from
// one test to the next.
class TestTotalDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Installation> inst_;
    std::unique_ptr<testing::Run> run_;

    // Reads the BUMON F1 column for a unit code. NULL comes back as an empty string, so an unset
    // unit compares equal to QString().
    QString f1(int code) {
        auto r = run_->store.queryOne(R"(SELECT ifnull(F1, '') FROM "AAA"."BUMON" WHERE code=?)", {std::int64_t(code)});
        return QString::fromStdString(store::asText(r->at(0)));
    }

private slots:
    void initTestCase() { app::applyProgramFont(); }

    // Runs before each test, unlike initTestCase, because every test here changes the stored
    // selection.
    void init() {
        inst_ = std::make_unique<testing::Installation>();
        inst_->prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        QVERIFY(core::openProgramDirectory(run_->store, run_->session, inst_->programDirectory()));
        core::readProgramHeader(run_->store, run_->session);
        QVERIFY(core::initialiseDataPath(run_->store, run_->session, testing::fixtureToday()));
        // Unit 0 is the chosen unit when each dialog opens.
        core::commitUnitChoice(run_->store, run_->session, 0);
    }

    void okStoresTheSelectionAndTheName() {
        TotalDialog dialog(run_->ctx);
        auto* m = dialog.model();
        QCOMPARE(m->rowCount(), 19);
        QCOMPARE(m->item(0, TotalDialog::Name)->text(), QStringLiteral("一般会計"));
        QCOMPARE(f1(0), QStringLiteral("1")); // opening the dialog puts unit 0 in
        m->item(0, TotalDialog::Choice)->setText("1");
        m->item(1, TotalDialog::Choice)->setText("1");
        m->item(2, TotalDialog::Hidden)->setText("1");
        dialog.totalName()->setText(QStringLiteral("法人全体"));
        dialog.okButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // After OK, units 1 and 2 store 1 and unit 3 stores 2, from the choice and hidden entries
        // set above.
        QCOMPARE(f1(1) + f1(2) + f1(3), QStringLiteral("112"));
        QCOMPARE(run_->session.currentUnitName, std::string("法人全体"));
        QCOMPARE(run_->session.unitNames[0], std::string("法人全体"));
        // loadTotalColumns reads the stored selection back; its third column carries the hidden
        // mark.
        auto columns = compute::loadTotalColumns(run_->store);
        QCOMPARE(columns.count(), 4);
        QVERIFY(columns.columns[2].hidden);
    }

    void aBadChoiceKeepsTheDialogOpen() {
        TotalDialog dialog(run_->ctx);
        dialog.show();
        // A choice of "5" is refused when OK is pressed.
        dialog.model()->item(1, TotalDialog::Choice)->setText("5");
        dialog.okButton()->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(run_->messages.texts(), QStringList{QString::fromUtf8(compute::kMsgBadChoice)});
        // The grid's current row moves to the refused row, row 1.
        QCOMPARE(dialog.grid()->currentIndex().row(), 1);
        // Cancel still applies the total name, but not the rows.
        dialog.totalName()->setText(QStringLiteral("合計（取消）"));
        dialog.cancelButton()->click();
        QVERIFY(!dialog.isVisible());
        // On cancel, the rows are not stored, so unit 2 still has no F1.
        QCOMPARE(f1(2), QString());
        QCOMPARE(run_->session.unitNames[0], std::string("合計（取消）"));
    }

    void doubleClickCopiesTheName() {
        TotalDialog dialog(run_->ctx);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Double-clicking a name cell copies that unit's name into the total name.
        emit dialog.grid()->doubleClicked(dialog.model()->index(1, TotalDialog::Name));
        QCOMPARE(dialog.totalName()->text(), QStringLiteral("特別会計"));
        dialog.reject();
    }

    void journalSelection() {
        JournalUnitDialog dialog(run_->ctx);
        // Units other than 0 and the subtotal column 3.
        QCOMPARE(dialog.model()->rowCount(), 18);
        QVERIFY(dialog.includeCommon()->isChecked());
        // Row 0 is the first unit after 0; marking it stores F1 as 1 on unit 1 when the dialog is
        // accepted.
        dialog.model()->item(0, 1)->setText("1");
        dialog.includeCommon()->setChecked(false);
        dialog.accept();
        QCOMPARE(f1(1), QStringLiteral("1"));
        // Unchecking the box clears includeCommonLines on the session.
        QVERIFY(!run_->session.includeCommonLines);
    }

    void screenshot() {
        const QString dir = QString::fromLocal8Bit(qgetenv("KOEKI_SCREENSHOT_DIR"));
        if (dir.isEmpty())
            QSKIP("KOEKI_SCREENSHOT_DIR is not set");
        // Units 1 and 2 are preselected so the screenshot shows chosen rows.
        run_->store.exec(R"(UPDATE "AAA"."BUMON" SET F1=1 WHERE code IN (1, 2))");
        TotalDialog dialog(run_->ctx);
        dialog.totalName()->setText(QStringLiteral("法人全体"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(150);
        QVERIFY(dialog.grab().save(QDir(dir).filePath("total-dialog.png")));
        dialog.reject();
    }
};

QTEST_MAIN(TestTotalDialog)
#include "tst_total_dialog.moc"
