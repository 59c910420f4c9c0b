// The main window after start-up: the unit choice, which buttons a unit leaves visible and usable,
// the refusals of start-up, and the commit of a clicked unit before a button's work.
#include "app_fixture.h"

#include "widgets/enter_clicks.h"

#include "core/backup.h"
#include "core/main_window.h"
#include "core/passwords.h"
#include "core/startup_controller.h"
#include "core/unit_choice.h"
#include "vouchers/unit_data_window.h"
#include "widgets/program_font.h"

#ifndef Q_MOC_RUN
#include "vouchers/unit_data.h"
#endif

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace koeki;
using app::MainWindow;
using app::StartupController;

namespace {

// Buttons whose screens exist; every other menu button is shown but disabled for now.
const QStringList kWorkingButtons = {"dataPath",     "pathRegistry",     "backup",          "repair",
                                     "tablePack",    "unitRegistration", "chartOfAccounts", "apportionment",
                                     "fiscalHeader", "trialBalance",     "voucherEntry",    "carryForward",
                                     "newFiscalYear", "budget", "previousYear", "statements", "quarterlyReport",
                                     "unitDataInOut", "conversionExport", "cashEntry", "totalProcessing", "breakdown",
                                     "monthlyTotals", "generalLedger", "fundLedger", "consumptionTax"};

// The 26 menu buttons the tests walk through. As the two lists stand, each of them also appears in
// kWorkingButtons. The enabled check after choosing unit 1 therefore expects all 26 enabled.
const QStringList kAllMenuButtons = {
    "voucherEntry",     "cashEntry",       "generalLedger",    "fundLedger",      "trialBalance",  "statements",
    "monthlyTotals",    "quarterlyReport", "consumptionTax",   "totalProcessing", "breakdown",     "backup",
    "pathRegistry",     "dataPath",        "unitRegistration", "chartOfAccounts", "apportionment", "fiscalHeader",
    "carryForward",     "budget",          "previousYear",     "newFiscalYear",   "unitDataInOut", "repair",
    "conversionExport", "tablePack"};

// Shown with a unit chosen and hidden on entry 0.
const QStringList kBookButtons = {"generalLedger", "fundLedger", "trialBalance", "statements", "monthlyTotals"};

// Filters out only FocusOut events on the watched object, so a list keeps the focus state it had
// while every other event passes through.
class FocusOutBlocker : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::FocusOut; }
};

} // namespace

// Each test gets a new installation in init(). cleanup() destroys the window first, then the run
// whose context it uses, then the installation. The store edits of one test never reach the next.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Installation> install_;
    std::unique_ptr<testing::Run> run_;
    std::unique_ptr<MainWindow> window_;

    // Replaces any earlier run and window. The window is shown and made active so clicks and focus
    // changes behave as on screen. presetLogin answers the login prompt, so startup runs without
    // user input.
    StartupController::Outcome start(const QString& login) {
        run_ = std::make_unique<testing::Run>();
        window_ = std::make_unique<MainWindow>(run_->ctx);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        StartupController startup(run_->ctx, *window_, install_->programDirectory());
        startup.presetLogin = login;
        return startup.run();
    }

    // A missing name aborts the whole test run with qFatal instead of failing later on a null
    // pointer.
    QPushButton* button(const QString& name) {
        QPushButton* b = window_->menuButton(name);
        if (!b)
            qFatal("no button %s", qPrintable(name));
        return b;
    }

    // Clicks entry k of the unit choice as a user would and lets the check run.
    void clickEntry(int k) {
        // Clicks at the centre of the item's rectangle, in viewport coordinates as mouse events on
        // a tree view need. processEvents lets the check that follows the click finish. The focus
        // stays in the list, so nothing is committed yet.
        QTreeWidget* list = window_->unitList();
        const QRect rect = list->visualItemRect(list->topLevelItem(k));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::processEvents();
    }

private slots:
    // The program font is applied once before any window exists, so size checks measure with it.
    void initTestCase() { app::applyProgramFont(); }

    // Fresh installation per test, so edits such as the BUMON rename, PM1 or the Regist row do not
    // leak.
    void init() {
        install_ = std::make_unique<testing::Installation>();
        install_->prepareDataPath();
    }

    void cleanup() {
        window_.reset();
        run_.reset();
        install_.reset();
    }

    void startupShowsTheDataPathAndTwentyUnits() {
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        QVERIFY2(run_->messages.messages().isEmpty(), qPrintable(run_->messages.texts().join('\n')));
        QCOMPARE(window_->pages()->currentIndex(), int(MainWindow::MainMenuPage));
        QCOMPARE(window_->pathLabel()->text(), QStringLiteral("データパス名【2016/】"));
        QCOMPARE(window_->findChild<QLabel*>("bannerCorporation")->text(), QStringLiteral("公益財団法人みどり会"));

        QTreeWidget* list = window_->unitList();
        // Entry 0 comes first, followed by units 1 to 19, twenty entries in all.
        QCOMPARE(list->topLevelItemCount(), 20);
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("1"));
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("一般会計"));
        QCOMPARE(list->topLevelItem(19)->text(0), QStringLiteral("19"));
        QVERIFY(list->selectedItems().isEmpty());
        // -1 means no unit is current yet.
        QCOMPARE(run_->session.currentUnit, -1);

        // Before any unit is chosen the menu is as designed: no total, no breakdown.
        for (const QString& name : QStringList{"voucherEntry", "cashEntry"} + kBookButtons)
            QVERIFY2(!button(name)->isHidden(), qPrintable(name));
        QVERIFY(button("totalProcessing")->isHidden());
        QVERIFY(button("breakdown")->isHidden());
    }

    void fitsOnA1366x768Screen() {
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        // Room left for a title bar and a panel.
        const QSize needed = window_->minimumSizeHint();
        // 80 pixels are kept free for a title bar and a panel.
        QVERIFY2(needed.width() <= 1366 && needed.height() <= 768 - 80,
                 qPrintable(QStringLiteral("%1x%2").arg(needed.width()).arg(needed.height())));
        QVERIFY(window_->width() <= 1366 && window_->height() <= 768 - 80);
        QVERIFY(window_->width() >= needed.width() && window_->height() >= needed.height());
    }

    void unitOneShowsTheEntryAndBookButtons() {
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        clickEntry(1);
        QVERIFY(run_->messages.messages().isEmpty());
        QCOMPARE(window_->unitList()->selectedItems().size(), 1);

        for (const QString& name : QStringList{"voucherEntry", "cashEntry"} + kBookButtons)
            QVERIFY2(!button(name)->isHidden(), qPrintable(name));
        QVERIFY(button("totalProcessing")->isHidden());
        QVERIFY(button("breakdown")->isHidden());
        // tablePack stays hidden until its corner is double-clicked.
        QVERIFY(button("tablePack")->isHidden());

        for (const QString& name : kAllMenuButtons)
            QVERIFY2(button(name)->isEnabled() == kWorkingButtons.contains(name), qPrintable(name));
        QVERIFY(window_->findChild<QPushButton*>("close")->isEnabled());

        // The unit becomes current when the focus leaves the list.
        QCOMPARE(run_->session.currentUnit, -1);
        // Moving the focus to a button makes the list lose it, which commits the clicked unit.
        button("pathRegistry")->setFocus();
        QCOMPARE(run_->session.currentUnit, 1);
        QCOMPARE(run_->session.currentUnitName, std::string("一般会計"));
    }

    // Unit 1 is chosen before entry 0, so the checks also cover switching from a unit to the total
    // entry.
    void entryZeroOffersOnlyTheTotal() {
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        clickEntry(1);
        clickEntry(0);
        QVERIFY(!button("totalProcessing")->isHidden());
        for (const QString& name : QStringList{"voucherEntry", "cashEntry", "breakdown"} + kBookButtons)
            QVERIFY2(button(name)->isHidden(), qPrintable(name));

        // Back to a unit: the entry and book buttons return.
        clickEntry(2);
        QVERIFY(!button("voucherEntry")->isHidden());
        QVERIFY(!button("generalLedger")->isHidden());
        QVERIFY(button("totalProcessing")->isHidden());
    }

    // "合計処理": the dialog, then the merges; afterwards unit 0 offers its books and the breakdown,
    // until another unit is chosen.
    void totalProcessingOpensTheBooksOfUnitZero() {
        // Renames unit 0 in the setup store before start-up reads it. The rename to 「法人全体」 on the
        // list then comes from the total processing itself.
        install_->setupStore().exec(R"(UPDATE "AAA"."BUMON" SET Bumonmei='合　計' WHERE code=0)");
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        clickEntry(0);
        button("pathRegistry")->setFocus();
        QCOMPARE(run_->session.currentUnit, 0);
        // Puts 1 in column 1 of the dialog model's first two rows and names the total before
        // pressing ok. The final message names both merged units.
        testing::whenModalOpens([](QDialog* dialog) {
            auto* model = dialog->findChild<QStandardItemModel*>();
            model->item(0, 1)->setText("1");
            model->item(1, 1)->setText("1");
            dialog->findChild<QLineEdit*>("totalName")->setText(QStringLiteral("法人全体"));
            dialog->findChild<QPushButton*>("ok")->click();
        });
        button("totalProcessing")->click();
        QVERIFY2(run_->session.totalDone, qPrintable(run_->messages.texts().join("|")));
        // The merge used to end without a word: it says that it has run and what it added up.
        QCOMPARE(run_->messages.texts(),
                 QStringList{QStringLiteral("「法人全体」の合計処理が終了しました。\n合計した会計：一般会計、特別会計")});
        QCOMPARE(window_->unitList()->topLevelItem(0)->text(1), QStringLiteral("法人全体"));
        QVERIFY(!button("trialBalance")->isHidden());
        QVERIFY(!button("breakdown")->isHidden());
        // Choosing and committing another unit clears totalDone.
        clickEntry(1);
        button("pathRegistry")->setFocus();
        QVERIFY(!run_->session.totalDone);
    }

    // Voucher entry and the budget were both titled 「データパス名【2016/】」 and could not be told
    // apart in the task bar: each title names the unit and the screen.
    void windowsCanBeToldApartByTheirTitles() {
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        clickEntry(1);
        button("pathRegistry")->setFocus();
        QStringList titles;
        // Each call arms a handler that records the next dialog's title and rejects it, so title()
        // comes before each click that should open one.
        auto title = [&] {
            testing::whenModalOpens([&](QDialog* dialog) {
                titles << dialog->windowTitle();
                dialog->reject();
            });
        };
        title();
        button("voucherEntry")->click();
        title();
        // The budget button is clicked with the setup page showing.
        window_->showPage(MainWindow::SetupPage);
        button("budget")->click();
        QCOMPARE(titles, (QStringList{QStringLiteral("データパス名【2016/】一般会計 － 振替仕訳入力"),
                                      QStringLiteral("データパス名【2016/】一般会計 － 予算設定")}));
        // The menu still answers afterwards.
        window_->showPage(MainWindow::MainMenuPage);
        title();
        button("pathRegistry")->click();
        // A third title proves the menu still opens dialogs after the two screens were closed.
        QCOMPARE(titles.size(), 3);
    }

    // A unit folder whose voucher line holds the amount 'abc' used to be stored as it was: the
    // window opened from the menu shows the importer's message naming the line and field, the
    // data path keeps its vouchers, and the menu answers afterwards.
    void unitImportFromTheMenuShowsTheRefusalOfABadFolder() {
        // PM1 = 1 is the numbering mode that menuFollowsTheInstallationSwitches shows keeps the
        // unit data panel visible.
        install_->setupStore().exec(R"(UPDATE "AAA"."head" SET "PM1"=1)");
        install_->setupStore().exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku,
                                       Rkingaku, tekiyou1, tekiyou2, FlgT, FlgW)
                                       VALUES (10001, 1, 20160501, '50110', '10110', 1000, 1000, 'x', '', 1, 0))");
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        QTemporaryDir folder;
        const std::string dir = folder.path().toStdString() + "/";
        vouchers::exportUnitData(run_->store, run_->session, dir, {1});
        {
            store::Store f;
            f.attach(store::Db::AAA, dir, true);
            f.exec(R"(UPDATE "AAA"."denpyou1" SET Lkingaku='abc' WHERE SNo=10001)");
        }
        auto vouchers = [&] {
            return install_->setupStore().query(R"(SELECT * FROM "AAA"."denpyou1" ORDER BY SNo, Sub_No)").size();
        };
        const auto before = vouchers();

        window_->showPage(MainWindow::AuxiliaryPage);
        bool opened = false;
        testing::whenModalOpens([&](QDialog* dialog) {
            auto* w = qobject_cast<app::UnitDataWindow*>(dialog);
            opened = w != nullptr;
            if (!w) {
                dialog->reject();
                return;
            }
            w->folderField()->setText(QString::fromStdString(dir));
            w->mark(1, true);
            // Answers are used in queue order: Yes to the import question, then No to the backup
            // offer.
            run_->messages.queueAnswer(QMessageBox::Yes); // import
            run_->messages.queueAnswer(QMessageBox::No);  // no backup first
            w->findChild<QPushButton*>("import")->click();
            w->reject();
        });
        button("unitDataInOut")->click();
        QVERIFY(opened);
        const QString all = run_->messages.texts().join("|");
        QVERIFY2(all.contains(QStringLiteral("伝票番号 10001・番号 1の「Lkingaku」の値「abc」が正しくありません"
                                             "（金額は整数で書いてください）。")),
                 qPrintable(all));
        // The refused import leaves the setup store's voucher count and the original 1000
        // untouched.
        QCOMPARE(vouchers(), before);
        QCOMPARE(store::asInt(install_->setupStore()
                                  .queryOne(R"(SELECT Lkingaku FROM "AAA"."denpyou1" WHERE SNo=10001)")
                                  ->at(0)),
                 1000);

        // The menu still answers.
        window_->showPage(MainWindow::MainMenuPage);
        bool next = false;
        testing::whenModalOpens([&](QDialog* dialog) {
            next = true;
            dialog->reject();
        });
        button("pathRegistry")->click();
        QVERIFY(next);
    }

    void subtotalUnitIsRefused() {
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        // Entry 3 is refused with the subtotal message, and the selection is cleared.
        clickEntry(3);
        QCOMPARE(run_->messages.texts(), QStringList{QString::fromUtf8(core::kMsgSubtotalUnit)});
        QVERIFY(window_->unitList()->selectedItems().isEmpty());

        // The refused entry is never committed, whichever way the focus goes next.
        button("pathRegistry")->setFocus();
        // Moving the focus after a refusal must not commit the refused entry.
        QCOMPARE(run_->session.currentUnit, -1);
    }

    // "決  算  書" asks for the statement period first; cancelling it opens nothing. "四半期報告書"
    // opens its window directly, modal (a window shown before exec() used to stay modeless).
    void statementButtonsOpenTheirWindows() {
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        clickEntry(1);
        QStringList opened;
        testing::whenModalOpens([&](QDialog* dialog) {
            opened << dialog->windowTitle();
            dialog->reject();
        });
        // Only the period dialog opens. Rejecting it must stop the statements window from opening.
        button("statements")->click();
        QCOMPARE(opened, QStringList{QStringLiteral("集計期間")});
        testing::whenModalOpens([&](QDialog* dialog) {
            opened << dialog->windowTitle();
            dialog->reject();
        });
        button("quarterlyReport")->click();
        QCOMPARE(opened.size(), 2);
        // The quarterly report opens as a modal dialog whose title starts with the data path name.
        QVERIFY2(opened[1].startsWith(QStringLiteral("データパス名【")), qPrintable(opened[1]));
        QVERIFY(run_->messages.messages().isEmpty());
    }

    void clickedUnitIsCommittedBeforeTheButtonRuns() {
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        clickEntry(2);
        // Focus-out events are held back, so what the registry sees is the button's own commit
        // (a button can be reached without the list losing the focus first).
        FocusOutBlocker blocker;
        // Installed after clickEntry so the click itself is not affected. The focus-out commit
        // cannot happen, which leaves the button's own handler as the only commit.
        window_->unitList()->installEventFilter(&blocker);
        // -2 differs from -1 (no unit), so a handler that never ran is told apart from one that
        // saw no unit.
        int unitSeenByRegistry = -2;
        testing::whenModalOpens([&](QDialog* dialog) {
            unitSeenByRegistry = run_->session.currentUnit;
            dialog->reject();
        });
        button("pathRegistry")->click(); // no focus change: the handler itself commits
        QCOMPARE(unitSeenByRegistry, 2);

        // The registry is followed by data-path initialisation: no unit, nothing selected.
        QCOMPARE(run_->session.currentUnit, -1);
        QVERIFY(window_->unitList()->selectedItems().isEmpty());
        QCOMPARE(window_->unitList()->topLevelItem(2)->text(1), QStringLiteral("特別会計"));
    }

    void startupRefusals_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << true << "1234" << QString::fromUtf8(core::kMsgWrongPassword);
        // An extra digit after an accepted login is still refused with the wrong-password message.
        QTest::newRow("five wrong digits") << true << "48170" << QString::fromUtf8(core::kMsgWrongPassword);
        // With an empty folder as program directory, start-up quits with the no-environment
        // message.
        QTest::newRow("no headM") << false << "4817" << QString::fromUtf8(core::kMsgNoEnvironment);
    }

    void startupRefusals() {
        QFETCH(bool, installed);
        QFETCH(QString, login);
        QFETCH(QString, message);
        // start() always uses the installation's program directory, so the uninstalled case builds
        // the run and window itself and points startup at an empty temporary folder.
        if (!installed) {
            QTemporaryDir empty;
            run_ = std::make_unique<testing::Run>();
            window_ = std::make_unique<MainWindow>(run_->ctx);
            StartupController startup(run_->ctx, *window_, empty.path().toStdString() + "/");
            startup.presetLogin = login;
            QCOMPARE(startup.run(), StartupController::Outcome::Quit);
        } else {
            QCOMPARE(start(login), StartupController::Outcome::Quit);
        }
        // Each refusal shows exactly one message, its own.
        QCOMPARE(run_->messages.texts(), QStringList{message});
    }

    // Behind the login prompt nothing that needs the data path can be pressed yet.
    void beforeStartUpOnlyTheDataPathWindowsWork() {
        run_ = std::make_unique<testing::Run>();
        window_ = std::make_unique<MainWindow>(run_->ctx);
        // The window is never started, and only the two data path buttons are enabled.
        for (const QString &name : kAllMenuButtons)
            QVERIFY2(button(name)->isEnabled() == (name == "dataPath" || name == "pathRegistry"), qPrintable(name));
    }

    void viewOnlyLoginBlocksTheDataPathButtons() {
        // Registers a view-only login in the setup store before start-up.
        core::setPassword(install_->setupStore(), core::PasswordKind::ViewOnly, "24680");
        QCOMPARE(start("24680"), StartupController::Outcome::Ready);
        QVERIFY(run_->session.viewOnly);
        // Reading stays possible: the reports only fill the work tables.
        const QStringList readers = {"trialBalance", "statements",      "quarterlyReport", "totalProcessing",
                                     "breakdown",    "monthlyTotals",   "generalLedger",   "fundLedger",
                                     "consumptionTax"};
        // Exactly the nine readers stay enabled. Every other menu button is disabled under a
        // view-only login.
        for (const QString& name : kAllMenuButtons)
            QVERIFY2(button(name)->isEnabled() == readers.contains(name), qPrintable(name));
        QVERIFY(window_->findChild<QPushButton*>("close")->isEnabled());
    }

    void menuFollowsTheInstallationSwitches_data() {
        // -1 inserts no Regist row 400. P1 = 1 hides the cash book button and 0 shows it.
        QTest::addColumn<int>("cashSwitch"); // Regist 400 P1; -1: no row
        QTest::addColumn<int>("numberingMode");
        QTest::addColumn<bool>("cashVisible");
        QTest::addColumn<bool>("panelVisible");
        QTest::newRow("defaults") << -1 << 1 << true << true;
        QTest::newRow("cash book switched off") << 1 << 1 << false << true;
        QTest::newRow("cash book switched on") << 0 << 1 << true << true;
        // numberingMode 0 hides the unit data panel.
        QTest::newRow("one voucher sequence") << -1 << 0 << true << false;
    }

    void menuFollowsTheInstallationSwitches() {
        QFETCH(int, cashSwitch);
        QFETCH(int, numberingMode);
        QFETCH(bool, cashVisible);
        QFETCH(bool, panelVisible);
        if (cashSwitch >= 0)
            install_->setupStore().exec(R"(INSERT INTO "HM"."Regist" ("ID", "P1") VALUES (400, ?))",
                                        {std::int64_t(cashSwitch)});
        install_->setupStore().exec(R"(UPDATE "AAA"."head" SET "PM1"=?)", {std::int64_t(numberingMode)});

        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        QCOMPARE(!button("cashEntry")->isHidden(), cashVisible);
        QCOMPARE(!window_->unitDataPanel()->isHidden(), panelVisible);
        // Without the cash book button the voucher entry button takes its place too.
        QPushButton* voucher = button("voucherEntry");
        // Without the cash book button, voucher entry must be more than half again as tall as the
        // ledger button. With a 30-pixel ledger button it must exceed 45 pixels.
        QCOMPARE(voucher->height() > button("generalLedger")->height() * 3 / 2, !cashVisible);

        // Choosing a unit must not bring back a cash book button the installation hides.
        clickEntry(1);
        QCOMPARE(!button("cashEntry")->isHidden(), cashVisible);
    }

    void doubleClickInTheCornerRevealsTablePack() {
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        window_->showPage(MainWindow::AuxiliaryPage);
        QPushButton* pack = button("tablePack");
        QVERIFY(pack->isHidden());
        // A double-click on this corner widget is what reveals the pack button.
        QWidget* corner = window_->findChild<QWidget*>("packHotSpot");
        QVERIFY(corner);
        QTest::mouseDClick(corner, Qt::LeftButton);
        QVERIFY(!pack->isHidden());
        QVERIFY(pack->isEnabled());
    }

    void maintenanceButtonsOpenTheirWindows_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("backup") << "backup"
                                << "TdataBackUpB";
        QTest::newRow("table pack") << "tablePack"
                                    << "TTablePack";
    }

    void maintenanceButtonsOpenTheirWindows() {
        // The local QString named button hides the member function, hence this->button below.
        QFETCH(QString, button);
        QFETCH(QString, window);
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        QString opened;
        testing::whenModalOpens([&](QDialog* dialog) {
            opened = dialog->objectName();
            dialog->reject();
        });
        // The dialog's objectName identifies which window the button opened.
        this->button(button)->click();
        QCOMPARE(opened, window);
        QVERIFY(run_->messages.messages().isEmpty());
    }

    // For the documentation, on a real display:
    //   xvfb-run -a -s "-screen 0 1366x768x24" env KOEKI_SCREENSHOT_DIR=<folder> tests/tst_main_window screenshot
    void screenshot() {
        const QString dir = qEnvironmentVariable("KOEKI_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("KOEKI_SCREENSHOT_DIR is not set");
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        clickEntry(1);
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QTest::qWait(200);
        QVERIFY(window_->grab().save(QDir(dir).filePath(QStringLiteral("main-window.png"))));
    }

    // Enter on a focused menu button did nothing (only Space clicked it).
    void enterClicksTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }

    void enterClicksTheFocusedButton() {
        QFETCH(int, key);
        // Hooks Enter handling into the application before the window is created.
        app::installEnterClicksButtons(*qApp);
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        QString opened;
        testing::whenModalOpens([&](QDialog* dialog) {
            opened = dialog->objectName();
            // Enter on the dialog's own focused Cancel button closes it as a click would.
            auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancel"));
            if (cancel) {
                cancel->setFocus();
                QTest::keyClick(cancel, Qt::Key_Return);
            }
            if (dialog->isVisible())
                dialog->reject();
        });
        button("backup")->setFocus();
        // Keypad Enter is sent with KeypadModifier, as a real keypad press carries it.
        QTest::keyClick(button("backup"), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(opened, QStringLiteral("TdataBackUpB"));
        QVERIFY(run_->messages.messages().isEmpty());
    }

    // The banner named a date of another program's release; it names this build.
    void bannerShowsTheVersionAndBuildDate() {
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        auto* release = window_->findChild<QLabel*>(QStringLiteral("bannerRelease"));
        QVERIFY(release);
        // The label must match the version and build-date pattern exactly, from start to end.
        QVERIFY2(QRegularExpression(QStringLiteral("^Koeki バージョン \\d+\\.\\d+.*（ビルド日 \\d{4}年\\d{2}月\\d{2}日）$"))
                     .match(release->text())
                     .hasMatch(),
                 qPrintable(release->text()));
        QVERIFY(!release->text().contains(QStringLiteral("2016年05月26日")));
    }

    // WKTBL0 numbered 3, 7, 12 shows whether the repair ran: it numbers them 1, 2, 3.
    void repairAsksFirstAndRunsOnlyOnYes() {
        QCOMPARE(start("4817"), StartupController::Outcome::Ready);
        // Inserted after start-up in unsorted order 12, 3, 7. Renumbering shows up as 1, 2, 3 in
        // renNo order.
        install_->setupStore().exec(
            R"(INSERT INTO "WWW"."WKTBL0" (renNo, code1, F) VALUES (12, '50300', 0), (3, '50100', 1), (7, '50200', 0))");
        auto numbers = [&] {
            QStringList out;
            for (const auto& r : install_->setupStore().query(R"(SELECT renNo FROM "WWW"."WKTBL0" ORDER BY renNo)"))
                out << QString::fromStdString(store::asText(r.at(0)));
            return out;
        };
        using Kind = app::RecordingMessageSink::Kind;
        const QString question = QString::fromUtf8(core::kRepairConfirmation);

        // No to the confirmation: only the question is shown, and the rows keep 3, 7, 12.
        run_->messages.queueAnswer(QMessageBox::No);
        button("repair")->click();
        QCOMPARE(run_->messages.messages().size(), 1);
        QCOMPARE(run_->messages.messages().first().kind, Kind::Question);
        QCOMPARE(run_->messages.texts().first(), question);
        QCOMPARE(numbers(), (QStringList{"3", "7", "12"}));

        // Cleared so the second list holds only the second run's question and its done message.
        run_->messages.clear();
        run_->messages.queueAnswer(QMessageBox::Yes);
        button("repair")->click();
        QCOMPARE(run_->messages.texts(), (QStringList{question, QString::fromUtf8(core::kMsgRepairDone)}));
        QCOMPARE(run_->messages.messages().last().kind, Kind::Information);
        QCOMPARE(numbers(), (QStringList{"1", "2", "3"}));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
