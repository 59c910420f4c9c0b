// The period dialogs: an impossible date names its row and changes nothing; OK stores the period
// and the choices and runs the computation; the monthly dialog always starts at the fiscal start.
#include "app_fixture.h"
#include "compute/computation_run.h"
#include "compute/period_dialog.h"
#include "core/unit_choice.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using namespace koeki;
using koeki::app::PeriodChoices;
using koeki::app::PeriodDialog;

// Each test builds its own Installation and Run on the stack, so nothing carries over from one
// test to the other.
class TestPeriodDialog : public QObject {
    Q_OBJECT
private slots:
    void impossibleDateNamesItsRow() {
        testing::Installation inst;
        inst.prepareDataPath();
        testing::Run run;
        QVERIFY(core::openProgramDirectory(run.store, run.session, inst.programDirectory()));
        core::readProgramHeader(run.store, run.session);
        // fixtureToday drives the initialisation; the stored default end that the refused run must
        // leave untouched, 2017-03-31, comes from it.
        QVERIFY(core::initialiseDataPath(run.store, run.session, testing::fixtureToday()));
        // Unit choice 1 is committed before the dialog is built.
        core::commitUnitChoice(run.store, run.session, 1);
        PeriodChoices choices;
        PeriodDialog dialog(run.ctx, PeriodDialog::Kind::Ledger, choices);
        dialog.setFrom(util::Date::fromYmd(2016, 4, 1));
        dialog.setTo(util::Date::fromYmd(2016, 4, 30));
        // Three spin boxes per date. The test treats index 5 as the day of "至", so setting 31
        // gives the impossible 2016-04-31.
        auto spins = dialog.findChildren<QSpinBox*>();
        QCOMPARE(spins.size(), 6);
        spins[5]->setValue(31); // 2016-04-31
        QVERIFY(dialog.dateMessage()->text().contains(QStringLiteral("「至」")));
        // The refused run records one message naming 「至」, keeps the run button enabled, leaves
        // result at 0 and does not touch the stored period.
        dialog.runButton()->click();
        QCOMPARE(run.messages.messages().size(), 1);
        QVERIFY(run.messages.texts().first().contains(QStringLiteral("「至」")));
        QVERIFY(dialog.runButton()->isEnabled());
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(compute::periodDefaults(run.store).to, util::Date::fromYmd(2017, 3, 31)); // unchanged

        // Day 30 makes the "至" date valid again.
        spins[5]->setValue(30);
        auto radios = dialog.findChildren<QRadioButton*>();
        radios[2]->setChecked(true); // 整理伝票のみ
        // The accepted run copies radio index 2 into choices.adjustment and into the session, and
        // stores 2016-04-30 as the default end.
        dialog.runButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(choices.adjustment, 2);
        QCOMPARE(run.session.adjustmentChoice, 2);
        QCOMPARE(compute::periodDefaults(run.store).to, util::Date::fromYmd(2016, 4, 30));
    }

    void monthlyStartsAtTheFiscalStart() {
        testing::Installation inst;
        inst.prepareDataPath();
        testing::Run run;
        QVERIFY(core::openProgramDirectory(run.store, run.session, inst.programDirectory()));
        core::readProgramHeader(run.store, run.session);
        QVERIFY(core::initialiseDataPath(run.store, run.session, testing::fixtureToday()));
        // The work period starts at 2016-06-01, yet the monthly dialog's "自" month spin box shows
        // 4.
        compute::setWorkPeriod(run.store, util::Date::fromYmd(2016, 6, 1), util::Date::fromYmd(2016, 9, 30));
        PeriodChoices choices;
        PeriodDialog dialog(run.ctx, PeriodDialog::Kind::Monthly, choices);
        auto spins = dialog.findChildren<QSpinBox*>();
        QCOMPARE(spins[1]->value(), 4); // "自" shows the fiscal start
        // Month 7 is set, yet after the run the stored start is still 2016-04-01, while the end
        // keeps the 2016-09-30 of the work period.
        spins[1]->setValue(7);
        dialog.runButton()->click();
        QCOMPARE(compute::periodDefaults(run.store).from, util::Date::fromYmd(2016, 4, 1));
        QCOMPARE(compute::periodDefaults(run.store).to, util::Date::fromYmd(2016, 9, 30));
    }
};

QTEST_MAIN(TestPeriodDialog)
#include "tst_period_dialog.moc"
