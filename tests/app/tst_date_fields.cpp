// Dates on the screens: a date field takes a typed day by keys and refuses an impossible one with
// the old day kept; the cash book, voucher entry and its maintenance dialog, opened from the menu on a
// 2016 data path years later, offer days inside the fiscal year; the menu answers afterwards.
#include "app_fixture.h"

#include "core/main_window.h"
#include "core/startup_controller.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "vouchers/cash_book_window.h"
#include "vouchers/maintenance_dialog.h"
#include "vouchers/voucher_entry_window.h"
#include "widgets/date_field.h"
#include "widgets/program_font.h"

#ifndef Q_MOC_RUN
#include "vouchers/maintenance.h"
#endif

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

using namespace koeki;
using app::DateField;

namespace {

// Long after the 2016 data path's year (2016-04-01 to 2017-03-31).
util::Date lateToday() {
    return util::Date::fromYmd(2026, 12, 13);
}

// Each character as the keyboard sends it (QTest::keyClicks refuses non-ASCII text).
void type(QWidget* w, const QString& text) {
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Select all, type, Enter: what a user does to replace a date.
void retype(QWidget* field, const QString& text) {
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    type(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

class TestDateFields : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Installation> install_;
    std::unique_ptr<testing::Run> run_;
    std::unique_ptr<app::MainWindow> window_;

    QPushButton* button(const QString& name) { return window_->menuButton(name); }

    // The main window after start-up with unit 1 chosen, and today set late.
    void startOnUnitOne() {
        run_ = std::make_unique<testing::Run>();
        window_ = std::make_unique<app::MainWindow>(run_->ctx);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        app::StartupController startup(run_->ctx, *window_, install_->programDirectory());
        startup.presetLogin = QStringLiteral("4817");
        QCOMPARE(startup.run(), app::StartupController::Outcome::Ready);
        run_->ctx.today = lateToday;
        QTreeWidget* list = window_->unitList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
        QCoreApplication::processEvents();
    }

    // The menu still opens a window after one closed: the voucher entry opens and is closed again.
    void menuStillAnswers() {
        QVERIFY(!QApplication::activeModalWidget());
        bool opened = false;
        testing::whenModalOpens([&](QDialog* d) {
            opened = qobject_cast<app::VoucherEntryWindow*>(d) != nullptr;
            d->reject();
        });
        button("voucherEntry")->click();
        QVERIFY(opened);
    }

private slots:
    void initTestCase() { app::applyProgramFont(); }

    void init() {
        install_ = std::make_unique<testing::Installation>();
        install_->prepareDataPath();
        // The chart for unit 1, a receipt in the year and one dated the day after it ended.
        testing::Run setup;
        QVERIFY(core::openProgramDirectory(setup.store, setup.session, install_->programDirectory()));
        core::readProgramHeader(setup.store, setup.session);
        QVERIFY(core::initialiseDataPath(setup.store, setup.session, testing::fixtureToday()));
        masters::executeUnitRegistration(setup.store, install_->programDirectory(), 1);
        masters::propagateChart(setup.store, setup.session, true);
        setup.store.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT)
                            VALUES (10001, 1, 20160402, '10110', '40410', 500, 500, 1),
                                   (10002, 1, 20170401, '10110', '40410', 70000, 70000, 1))");
    }

    void cleanup() {
        window_.reset();
        run_.reset();
        install_.reset();
    }

    void typedDates_data() {
        QTest::addColumn<int>("yearMode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("date"); // 0: refused, the old day kept
        QTest::addColumn<QString>("shown");
        QTest::newRow("slashes") << 1 << "2016/4/1" << 20160401 << "2016/04/01";
        QTest::newRow("digits") << 1 << "20160401" << 20160401 << "2016/04/01";
        QTest::newRow("hyphens") << 1 << "2016-04-01" << 20160401 << "2016/04/01";
        QTest::newRow("full width") << 1 << "２０１６／４／１" << 20160401 << "2016/04/01";
        QTest::newRow("30 February") << 1 << "2016/02/30" << 0 << "2016/05/01";
        QTest::newRow("13th month") << 1 << "20161301" << 0 << "2016/05/01";
        QTest::newRow("era on a western path") << 1 << "R7/4/1" << 0 << "2016/05/01";
        QTest::newRow("blank") << 1 << " " << 0 << "2016/05/01";
        QTest::newRow("era letter") << 0 << "R7/4/1" << 20250401 << "令和07年04月01日";
        QTest::newRow("era kanji") << 0 << "令和元年5月1日" << 20190501 << "令和01年05月01日";
        QTest::newRow("western on an era path") << 0 << "2016/4/1" << 20160401 << "平成28年04月01日";
        QTest::newRow("before Reiwa began") << 0 << "R1/4/1" << 0 << "平成28年05月01日";
    }

    // Ctrl+A, the text, Enter: the day is taken and the focus moves on; a refused text leaves the
    // old day, says why, and puts the focus back with the text selected.
    void typedDates() {
        QFETCH(int, yearMode);
        QFETCH(QString, typed);
        QFETCH(int, date);
        QFETCH(QString, shown);
        run_ = std::make_unique<testing::Run>();
        run_->session.yearDisplayMode = yearMode;
        QDialog dialog;
        auto* field = new DateField(run_->ctx, &dialog);
        auto* next = new QLineEdit(&dialog);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(field);
        layout->addWidget(next);
        field->setDate(util::Date::fromYmd(2016, 5, 1));
        int changes = 0;
        connect(field, &DateField::dateChanged, [&] { ++changes; });
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        field->setFocus();
        retype(field, typed);
        QCOMPARE(field->text(), shown);
        if (date) {
            QCOMPARE(field->date(), util::Date::fromInt(date));
            QCOMPARE(changes, 1);
            QCOMPARE(dialog.focusWidget(), next);
            QVERIFY(run_->messages.messages().isEmpty());
        } else {
            QCOMPARE(field->date(), util::Date::fromYmd(2016, 5, 1));
            QCOMPARE(changes, 0);
            QCOMPARE(run_->messages.messages().size(), 1);
            QVERIFY2(run_->messages.texts().first().contains(QStringLiteral("正しい日付ではありません")) ||
                         run_->messages.texts().first().contains(QStringLiteral("日付が入っていません")),
                     qPrintable(run_->messages.texts().first()));
            QTRY_COMPARE(dialog.focusWidget(), field);
            QCOMPARE(field->selectedText(), shown);
        }
    }

    // Home and the new day replace the shown day; so does typing after a click into the field.
    void typingReplacesWhereverTheCursorIs() {
        run_ = std::make_unique<testing::Run>();
        run_->session.yearDisplayMode = 1;
        DateField field(run_->ctx);
        field.setDate(util::Date::fromYmd(2026, 10, 14));
        field.show();
        QApplication::setActiveWindow(&field);
        field.setFocus();
        QTest::keyClick(&field, Qt::Key_Home);
        type(&field, QStringLiteral("2016/04/01"));
        QVERIFY(field.commit());
        QCOMPARE(field.date(), util::Date::fromYmd(2016, 4, 1));
        // Moving inside the text edits it in place.
        QTest::keyClick(&field, Qt::Key_End);
        QTest::keyClick(&field, Qt::Key_Backspace);
        type(&field, QStringLiteral("5"));
        QVERIFY(field.commit());
        QCOMPARE(field.date(), util::Date::fromYmd(2016, 4, 5));
    }

    // Opened from the menu ten years on, the book showed 2026/10/14–2026/12/13 of a 2016 path, and its
    // 繰越金 took in a voucher dated after the year; typed dates were not taken.
    void cashBookOpensInsideTheFiscalYear() {
        startOnUnitOne();
        bool seen = false;
        testing::whenModalOpens([&](QDialog* d) {
            auto* book = qobject_cast<app::CashBookWindow*>(d);
            QVERIFY2(book, "not the cash book");
            QCOMPARE(book->fromDate()->text(), QStringLiteral("2017/01/30"));
            QCOMPARE(book->toDate()->text(), QStringLiteral("2017/03/31"));
            QCOMPARE(book->findChild<QLabel*>("carried")->text().trimmed(), QStringLiteral("500"));

            // The whole year, typed.
            book->fromDate()->setFocus();
            retype(book->fromDate(), QStringLiteral("20160401"));
            QCOMPARE(book->selection().from, util::Date::fromYmd(2016, 4, 1));
            QCOMPARE(d->focusWidget(), book->toDate());
            QCOMPARE(book->findChild<QLabel*>("carried")->text().trimmed(), QStringLiteral("0"));
            QCOMPARE(book->findChild<QLabel*>("receipts")->text().trimmed(), QStringLiteral("500"));

            // An impossible day: said, and the period stays.
            retype(book->toDate(), QStringLiteral("2017/02/30"));
            QCOMPARE(run_->messages.messages().size(), 1);
            QCOMPARE(book->selection().to, util::Date::fromYmd(2017, 3, 31));
            QTRY_COMPARE(d->focusWidget(), book->toDate());
            retype(book->toDate(), QStringLiteral("2016/4/30"));
            QCOMPARE(book->selection().to, util::Date::fromYmd(2016, 4, 30));
            seen = true;
            book->findChild<QPushButton*>("close")->click();
        });
        button("cashEntry")->click();
        QVERIFY(seen);
        menuStillAnswers();
    }

    // Voucher entry dated a new voucher today, and maintenance 8. and the code replacement offered
    // today, all outside the year; 一括設定 with no classes spoke of 一括変更; closing the code
    // replacement after a change closed 補助作業 as well.
    void voucherEntryAndMaintenanceOfferDaysInTheYear() {
        startOnUnitOne();
        bool maintenanceSeen = false, replaceSeen = false, stillOpen = false;
        testing::whenModalOpens([&](QDialog* d) {
            auto* entry = qobject_cast<app::VoucherEntryWindow*>(d);
            QVERIFY2(entry, "not voucher entry");
            QCOMPARE(entry->yearField()->text(), QStringLiteral("2017"));
            QCOMPARE(entry->monthField()->text(), QStringLiteral("3"));
            QCOMPARE(entry->dayField()->text(), QStringLiteral("31"));
            testing::whenModalOpens([&](QDialog* d2) {
                auto* m = qobject_cast<app::MaintenanceDialog*>(d2);
                QVERIFY2(m, "not the maintenance dialog");
                m->offerBackup = [] {};
                auto* from = m->findChild<DateField*>("taxFrom");
                auto* to = m->findChild<DateField*>("taxTo");
                QCOMPARE(from->text(), QStringLiteral("2016/04/01"));
                QCOMPARE(to->text(), QStringLiteral("2017/03/31"));
                to->setFocus();
                retype(to, QStringLiteral("2016/9/30"));
                QCOMPARE(to->date(), util::Date::fromYmd(2016, 9, 30));
                to->setFocus();
                retype(to, QStringLiteral("2016/9/31"));
                QCOMPARE(to->date(), util::Date::fromYmd(2016, 9, 30));
                QCOMPARE(run_->messages.messages().size(), 1);
                run_->messages.clear();
                m->findChild<QPushButton*>("taxBulkSet")->click();
                QCOMPARE(run_->messages.texts(), QStringList{QString::fromUtf8(vouchers::kMsgTaxClassesMissingForSet)});
                maintenanceSeen = true;

                testing::whenModalOpens([&](QDialog* d3) {
                    auto* w = qobject_cast<app::CodeReplaceWindow*>(d3);
                    QVERIFY2(w, "not the code replacement");
                    QCOMPARE(w->findChild<DateField*>("from")->text(), QStringLiteral("2017/03/31"));
                    QCOMPARE(w->findChild<DateField*>("to")->text(), QStringLiteral("2017/03/31"));
                    w->table()->setItem(0, 0, new QTableWidgetItem(QStringLiteral("40410")));
                    w->table()->setItem(0, 1, new QTableWidgetItem(QStringLiteral("40420")));
                    run_->messages.queueAnswer(QMessageBox::Yes);
                    w->findChild<QPushButton*>("execute")->click();
                    QVERIFY(w->changed());
                    replaceSeen = true;
                    w->findChild<QPushButton*>("close")->click();
                    // Back in 補助作業, which stays open until its own close.
                    QTimer::singleShot(50, m, [&, m] {
                        stillOpen = m->isVisible() && QApplication::activeModalWidget() == m;
                        m->findChild<QPushButton*>("close")->click();
                    });
                });
                m->findChild<QPushButton*>("codeReplacement")->click();
            });
            entry->findChild<QPushButton*>("maintenance")->click();
            d->reject();
        });
        button("voucherEntry")->click();
        QVERIFY(maintenanceSeen);
        QVERIFY(replaceSeen);
        QVERIFY(stillOpen);
        menuStillAnswers();
    }
};

QTEST_MAIN(TestDateFields)
#include "tst_date_fields.moc"
