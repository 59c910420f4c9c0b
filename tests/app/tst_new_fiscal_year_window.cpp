// The new fiscal year window: the proposed boundary and paths, a refusal that changes nothing, and a
// run that switches the installation with its stages shown.
#include "app_fixture.h"
#include "core/data_paths.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "yearend/new_fiscal_year.h"
#include "yearend/new_fiscal_year_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProgressBar>
#include <QSpinBox>
#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace koeki;
using namespace koeki::app;

class TestNewFiscalYearWindow : public QObject {
    Q_OBJECT

    testing::Installation inst_;
    std::unique_ptr<testing::Run> run_;

private slots:
    void initTestCase() {
        inst_.prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        auto& s = run_->store;
        QVERIFY(core::openProgramDirectory(s, run_->session, inst_.programDirectory()));
        core::readProgramHeader(s, run_->session);
        QVERIFY(core::initialiseDataPath(s, run_->session, testing::fixtureToday()));
        masters::executeUnitRegistration(s, inst_.programDirectory(), 1);
        QVERIFY(core::initialiseDataPath(s, run_->session, testing::fixtureToday()));
        masters::propagateChart(s, run_->session, true);
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=500000 WHERE B_ID=1 AND code IN ('10110', '30200'))");
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
                  (1, 1, 20160410, '10110', '40410', 300000, 300000, 1),
                  (2, 1, 20170402, '50190', '10110', 12000, 12000, 1))");
    }

    // The window proposed the current data path as the new one and refused it only after both
    // questions. It proposes the next year's folder and checks a typed path before asking.
    void proposesTheNextYearAndChecksThePathFirst() {
        NewFiscalYearWindow window(run_->ctx);
        QCOMPARE(window.previousPath()->text(), QStringLiteral("2016/"));
        QCOMPARE(window.newPath()->text(), QStringLiteral("2017/"));
        QCOMPARE(window.yearField()->value(), 2017);
        QCOMPARE(window.monthField()->value(), 3);
        QCOMPARE(window.dayField()->value(), 31);
        run_->messages.clear();
        bool stayed = false;
        testing::whenModalOpens([&](QDialog* dialog) {
            std::unique_ptr<QDialog, void (*)(QDialog*)> closer(dialog, [](QDialog* d) {
                if (d->isVisible())
                    d->reject();
            });
            QApplication::setActiveWindow(dialog);
            auto* path = window.newPath();
            QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(path));
            path->selectAll();
            QTest::keyClicks(path, "2016/");
            window.findChild<QPushButton*>(QStringLiteral("execute"))->click();
            stayed = dialog->isVisible() && dialog->focusWidget() == path;
            dialog->reject();
        });
        window.exec();
        QVERIFY(stayed);
        QCOMPARE(run_->messages.texts(), QStringList{QString::fromUtf8(yearend::kMsgFolderExists)});
        QVERIFY(!window.succeeded());
        QCOMPARE(core::pathRecRows(run_->store).size(), std::size_t(0));
    }

    void proposedPaths_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("year") << "2016/" << "2017/";
        QTest::newRow("year in a name") << "/srv/みどり会2016/" << "/srv/みどり会2017/";
        QTest::newRow("last folder's year") << "2015/kaikei2016/" << "2015/kaikei2017/";
        QTest::newRow("no year") << "kaikei/" << "kaikei2017/";
        QTest::newRow("longer number") << "data12345/" << "data123452017/";
    }

    void proposedPaths() {
        QFETCH(QString, current);
        QFETCH(QString, proposed);
        QCOMPARE(QString::fromStdString(
                     yearend::proposedNewDataPath(current.toStdString(), util::Date::fromYmd(2016, 4, 1))),
                 proposed);
    }

    // The folder a killed run left was refused like somebody's data, without a word of where it
    // came from. The window names it and removes it only when the user says so.
    void offersToRemoveTheFolderOfAnInterruptedRun() {
        const std::string folder = inst_.programDirectory() + "2017";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/" + yearend::kUnfinishedMark) << "x";
        std::ofstream(folder + "/koeki.db") << "partial";
        NewFiscalYearWindow window(run_->ctx);
        window.offerBackup = [] {};
        run_->messages.clear();
        bool keptOnNo = false, stayedOnNo = false;
        testing::whenModalOpens([&](QDialog* dialog) {
            std::unique_ptr<QDialog, void (*)(QDialog*)> closer(dialog, [](QDialog* d) {
                if (d->isVisible())
                    d->reject();
            });
            auto* path = window.newPath();
            path->selectAll();
            QTest::keyClicks(path, "2017");
            auto* execute = window.findChild<QPushButton*>(QStringLiteral("execute"));
            run_->messages.queueAnswer(QMessageBox::No); // keep the folder
            execute->click();
            keptOnNo = std::filesystem::exists(folder + "/koeki.db");
            stayedOnNo = dialog->isVisible() && dialog->focusWidget() == path;
            run_->messages.queueAnswer(QMessageBox::Yes); // remove it
            run_->messages.queueAnswer(QMessageBox::No);  // but do not run the processing now
            execute->click();
        });
        window.exec();
        QVERIFY(keptOnNo);
        QVERIFY(stayedOnNo);
        const auto& first = run_->messages.messages().front();
        QCOMPARE(first.kind, RecordingMessageSink::Kind::Question);
        QVERIFY2(first.text.contains(QStringLiteral("中断した新年度更新処理")), qPrintable(first.text));
        QVERIFY(!std::filesystem::exists(folder));
        QVERIFY(!window.succeeded());
        QCOMPARE(core::pathRecRows(run_->store).size(), std::size_t(0));
    }

    void runsEveryStageAndSwitches() {
        NewFiscalYearWindow window(run_->ctx);
        bool backupOffered = false;
        window.offerBackup = [&] { backupOffered = true; };
        QStringList stages;
        window.hooks.progress = [&](yearend::NewYearStage, int, int) {
            if (stages.isEmpty() || stages.last() != window.stageLabel()->text())
                stages << window.stageLabel()->text();
        };
        window.newPath()->setText(QStringLiteral("2017"));
        run_->messages.clear();
        run_->messages.queueAnswer(QMessageBox::Yes);
        run_->messages.queueAnswer(QMessageBox::Yes);
        window.execute();
        QVERIFY2(window.succeeded(), qPrintable(run_->messages.texts().join("\n")));
        QVERIFY(backupOffered);
        QCOMPARE(stages.size(), 6);
        QCOMPARE(stages.last(), QString::fromUtf8(yearend::stageCaption(yearend::NewYearStage::Switch)));
        QCOMPARE(window.progress()->value(), window.progress()->maximum());
        QCOMPARE(run_->session.dataPath, std::string("2017/"));
        auto rows = core::pathRecRows(run_->store);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].fiscalYear, std::string("2017 年度会計"));
    }

    // KOEKI_SCREENSHOT_DIR=<dir>: the window as it opens.
    void screenshot() {
        QString dir = qEnvironmentVariable("KOEKI_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("screenshots only on request");
        QApplication::setFont(QFont(QStringLiteral("IPAexGothic"), 10));
        NewFiscalYearWindow window(run_->ctx);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200);
        QVERIFY(window.grab().save(dir + "/new-fiscal-year-window.png"));
    }
};

QTEST_MAIN(TestNewFiscalYearWindow)
#include "tst_new_fiscal_year_window.moc"
