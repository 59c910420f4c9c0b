// The cash and deposit book keyed from the keyboard alone (three rows, a picker, the running
// figures), its compound rows opened in voucher entry from the main menu's book, a searched line
// opened on the entry page of voucher entry, Enter on the search's code fields, and the journal
// print dialogs (unit 0 as a selection of units, choices kept).
#include "app_fixture.h"

#include "core/main_window.h"
#include "core/startup_controller.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/picker_account.h"
#include "masters/units.h"
#include "vouchers/cash_book.h"
#include "compute/total_dialog.h"
#include "masters/picker_sub_account.h"
#include "vouchers/cash_book_window.h"
#include "vouchers/journal_print_dialogs.h"
#include "vouchers/voucher_entry_window.h"
#include "vouchers/voucher_pages.h"
#include "vouchers/voucher_store.h"
#include "widgets/date_field.h"
#include "widgets/entry_grid.h"
#include "widgets/program_font.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

using namespace koeki;
using app::CashBookWindow;

namespace {

void type(QWidget* w, const QString& text) {
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

} // namespace

class TestCashBook : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Installation> install_;
    std::unique_ptr<testing::Run> run_;
    store::Store& db() { return run_->store; }

    QWidget* window_ = nullptr;
    // Keys go where the window's focus is, as they would from the keyboard.
    QWidget* focus() { return window_->focusWidget(); }
    // Each key goes where the focus is: the first one opens the cell's editor.
    void enter(const QString& text = {}) {
        for (QChar ch : text)
            type(focus(), QString(ch));
        QTest::keyClick(focus(), Qt::Key_Return);
    }

private slots:
    void initTestCase() { app::applyProgramFont(); }

    void init() {
        install_ = std::make_unique<testing::Installation>();
        install_->prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        QVERIFY(core::openProgramDirectory(db(), run_->session, install_->programDirectory()));
        core::readProgramHeader(db(), run_->session);
        QVERIFY(core::initialiseDataPath(db(), run_->session, testing::fixtureToday()));
        masters::executeUnitRegistration(db(), install_->programDirectory(), 1);
        masters::propagateChart(db(), run_->session, true);
        core::commitUnitChoice(db(), run_->session, 1);
        run_->messages.clear();
    }

    void cleanup() {
        run_.reset();
        install_.reset();
    }

    void threeRowsFromTheKeyboard() {
        CashBookWindow w(run_->ctx);
        window_ = &w;
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.selection().account, std::string("10110"));
        w.grid()->setFocus();

        // F5 starts a voucher; Enter moves date → counter account → amount → descriptions.
        QTest::keyClick(focus(), Qt::Key_F5);
        QCOMPARE(w.grid()->currentIndex().column(), int(CashBookWindow::Date));
        enter("2016/04/10");
        QCOMPARE(w.grid()->currentIndex().column(), int(CashBookWindow::Counter));
        enter("40410"); // a receipt account: the cursor goes to 収入金額
        QCOMPARE(w.grid()->currentIndex().column(), int(CashBookWindow::Receipt));
        enter("300000");
        enter(QStringLiteral("会費"));
        enter(); // 摘要名２: the row is stored and a new voucher starts below
        QCOMPARE(w.grid()->currentIndex().row(), 1);
        QCOMPARE(w.grid()->currentIndex().column(), int(CashBookWindow::Date));

        enter(); // the date of the row above
        // Part of a code opens the account picker near it.
        testing::whenModalOpens([](QDialog* dialog) {
            auto* picker = qobject_cast<app::AccountPicker*>(dialog);
            QVERIFY2(picker, "not the account picker");
            QTest::keyClicks(picker->list(), "50190");
            QTest::keyClick(picker->list(), Qt::Key_Return);
            QTest::keyClick(picker->list(), Qt::Key_Return);
        });
        enter("5");
        // The offscreen platform does not give the activation back when the picker closes.
        QApplication::setActiveWindow(&w);
        QCOMPARE(w.model()->item(1, CashBookWindow::Counter)->text(), QStringLiteral("50190"));
        QCOMPARE(w.grid()->currentIndex().column(), int(CashBookWindow::Payment));
        enter("5000");
        QCOMPARE(w.model()->item(1, CashBookWindow::Payment)->text(), QStringLiteral("5,000"));
        enter(QStringLiteral("文具"));
        enter();

        QCOMPARE(w.grid()->currentIndex(), w.model()->index(2, CashBookWindow::Date));
        enter("2016/04/20");
        QCOMPARE(w.grid()->currentIndex(), w.model()->index(2, CashBookWindow::Counter));
        enter("50190");
        enter("12000");
        enter(QStringLiteral("コピー用紙"));
        enter();

        QVERIFY2(run_->messages.texts().isEmpty(), qPrintable(run_->messages.texts().join("|")));
        const auto& rows = w.rows();
        QCOMPARE(int(rows.size()), 4); // three stored rows and the new one
        QCOMPARE(rows[0].number, 10001);
        QCOMPARE(rows[2].number, 10003);
        auto stored = vouchers::readVoucher(db(), 10002);
        QCOMPARE(int(stored.size()), 1);
        QCOMPARE(stored[0].line.debit.code, std::string("50190"));
        QCOMPARE(stored[0].line.credit.code, std::string("10110"));
        QCOMPARE(stored[0].line.credit.amount->yen(), std::int64_t(5000));
        QCOMPARE(w.figure("receipts")->text().trimmed(), QStringLiteral("300,000"));
        QCOMPARE(w.figure("payments")->text().trimmed(), QStringLiteral("17,000"));
        QCOMPARE(w.figure("balance")->text().trimmed(), QStringLiteral("283,000"));
        w.done(QDialog::Accepted); // the empty new row is not stored
        QVERIFY(!w.isVisible());
    }

    // A compound voucher's line is a blue row the book does not edit; Enter or a double click opens
    // it in voucher entry over the book, and the book shows the voucher as entry left it.
    void compoundRowsOpenInVoucherEntryFromTheMenu() {
        db().exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT) VALUES
                     (10001, 1, 20160410, '10110', '40410', 50000, 50000, '会費', 1),
                     (10002, 1, 20160420, '50190', '10110', 10000, 12000, '事務用品', 1),
                     (10002, 2, 20160420, '50160', NULL, 2000, NULL, '事務用品', 1),
                     (10003, 1, 20160425, '50190', '10110', 800, 800, '文具', 1))");
        // The main menu of a started program, unit 1 chosen with the mouse.
        run_ = std::make_unique<testing::Run>();
        app::MainWindow menu(run_->ctx);
        menu.show();
        QApplication::setActiveWindow(&menu);
        app::StartupController startup(run_->ctx, menu, install_->programDirectory());
        startup.presetLogin = QStringLiteral("4817");
        QCOMPARE(startup.run(), app::StartupController::Outcome::Ready);
        QTreeWidget* units = menu.unitList();
        QTest::mouseClick(units->viewport(), Qt::LeftButton, {}, units->visualItemRect(units->topLevelItem(1)).center());
        QCoreApplication::processEvents();

        bool bookChecked = false;
        int openedByEnter = 0, openedByClick = 0;
        testing::whenModalOpens([&](QDialog* dialog) {
            auto* book = qobject_cast<CashBookWindow*>(dialog);
            QVERIFY2(book, "not the cash book");
            QCOMPARE(book->selection().unit, 1); // the unit clicked on the menu
            QCOMPARE(int(book->rows().size()), 3);
            const int compound = 1;
            const auto& row = book->rows()[compound];
            QCOMPARE(row.number, 10002);
            QVERIFY(row.readOnly);
            auto* model = book->model();
            QCOMPARE(model->item(compound, CashBookWindow::CounterName)->text(), QStringLiteral("諸口"));
            QCOMPARE(model->item(compound, CashBookWindow::Payment)->text(), QStringLiteral("12,000"));
            for (int c = 0; c < CashBookWindow::ColumnCount; ++c) {
                QVERIFY(!(model->item(compound, c)->flags() & Qt::ItemIsEditable));
                QCOMPARE(model->item(compound, c)->foreground().color(), app::lockedRowColour());
            }
            QVERIFY(model->item(0, CashBookWindow::Desc1)->flags() & Qt::ItemIsEditable);
            QVERIFY(book->scopeNote()->text().contains(QStringLiteral("自動按分（共通）の伝票は含みません")));
            // The figures under the grid are what the rows add up to.
            QCOMPARE(book->figure("receipts")->text().trimmed(), QStringLiteral("50,000"));
            QCOMPARE(book->figure("payments")->text().trimmed(), QStringLiteral("12,800"));

            // Typing on the blue row changes nothing; Delete is refused with a message.
            auto* grid = book->grid();
            QApplication::setActiveWindow(book);
            grid->setFocus();
            grid->setCurrentIndex(model->index(compound, CashBookWindow::Payment));
            QTest::keyClick(grid, Qt::Key_9);
            QCOMPARE(model->item(compound, CashBookWindow::Payment)->text(), QStringLiteral("12,000"));
            book->button("delete")->click();
            QVERIFY(run_->messages.contains(QStringLiteral("10002-1") + QString::fromUtf8(vouchers::kMsgReadOnlyRow)));
            run_->messages.clear();

            // Enter opens the voucher in correction mode; a description changed there is in the book after.
            testing::whenModalOpens([&](QDialog* d) {
                auto* entry = qobject_cast<app::VoucherEntryWindow*>(d);
                QVERIFY2(entry, "not voucher entry");
                ++openedByEnter;
                QVERIFY(entry->windowState() & Qt::WindowMaximized);
                QCOMPARE(entry->voucherNumber(), 10002);
                QVERIFY(entry->mode() == app::VoucherEntryWindow::Mode::Correction);
                QLineEdit* desc = entry->field(0, app::EntryField::Description1);
                QApplication::setActiveWindow(entry);
                desc->setFocus();
                desc->selectAll();
                type(desc, QStringLiteral("事務用品一式"));
                QTest::keyClick(desc, Qt::Key_F7);
                QVERIFY2(run_->messages.texts().isEmpty(), qPrintable(run_->messages.texts().join("|")));
                entry->findChild<QPushButton*>(QStringLiteral("close"))->click();
            });
            QTest::keyClick(grid, Qt::Key_Return);
            QCOMPARE(openedByEnter, 1);
            QApplication::setActiveWindow(book);
            QCOMPARE(book->rows()[compound].description1, std::string("事務用品一式"));
            QCOMPARE(model->item(compound, CashBookWindow::Desc1)->text(), QStringLiteral("事務用品一式"));
            QCOMPARE(grid->currentIndex().row(), compound);

            // A double click opens it as well.
            testing::whenModalOpens([&](QDialog* d) {
                auto* entry = qobject_cast<app::VoucherEntryWindow*>(d);
                QVERIFY2(entry, "not voucher entry");
                ++openedByClick;
                QCOMPARE(entry->voucherNumber(), 10002);
                entry->reject();
            });
            const QRect cell = grid->visualRect(model->index(compound, CashBookWindow::Date));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QCOMPARE(openedByClick, 1);
            QApplication::setActiveWindow(book);

            // A simple row edited and the book closed: only that row is written.
            grid->setCurrentIndex(model->index(2, CashBookWindow::Desc1));
            model->item(2, CashBookWindow::Desc1)->setText(QStringLiteral("ボールペン"));
            bookChecked = true;
            book->button("close")->click();
        });
        menu.menuButton(QStringLiteral("cashEntry"))->click();
        QVERIFY(bookChecked);
        QVERIFY2(run_->messages.texts().isEmpty(), qPrintable(run_->messages.texts().join("|")));
        auto compound = vouchers::readVoucher(db(), 10002);
        QCOMPARE(int(compound.size()), 2);
        QCOMPARE(compound[0].line.debit.amount->yen(), std::int64_t(10000));
        QCOMPARE(compound[0].line.credit.amount->yen(), std::int64_t(12000));
        QCOMPARE(compound[0].line.description1, std::string("事務用品一式"));
        QCOMPARE(vouchers::readVoucher(db(), 10003)[0].line.description1, std::string("ボールペン"));

        // The menu still answers: the next button opens its screen.
        QString opened;
        testing::whenModalOpens([&](QDialog* dialog) {
            opened = QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        });
        menu.menuButton(QStringLiteral("voucherEntry"))->click();
        QCOMPARE(opened, QStringLiteral("koeki::app::VoucherEntryWindow"));
    }

    void searchedLineOpensInTheEntryPage() {
        db().exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT) VALUES
                     (10001, 1, 20160410, '50190', '10110', 1200, 1200, '文具 10%引', 1),
                     (10002, 1, 20160411, '10110', '40410', 5000, 5000, '会費', 1))");
        app::VoucherEntryWindow w(run_->ctx);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.pages()->setCurrentIndex(2);
        auto* page = w.searchPage();
        type(page->field("text"), QStringLiteral("10%"));
        page->search();
        QCOMPARE(page->model()->rowCount(), 1);
        QCOMPARE(page->model()->text(0, 0), QStringLiteral("10001"));
        auto* view = page->view();
        const QRect cell = view->visualRect(page->model()->index(0, 2));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(w.pages()->currentIndex(), 0);
        QCOMPARE(w.voucherNumber(), 10001);
        QVERIFY(w.mode() == app::VoucherEntryWindow::Mode::Correction);
        QCOMPARE(w.field(0, app::EntryField::DebitCode)->text(), QStringLiteral("50190"));

        // Simple lines are corrected in place: a bad amount is refused with a message and changes
        // nothing; a good one and a new description are stored on "変更確定".
        page->field("text")->clear();
        type(page->field("text"), QStringLiteral("会費"));
        page->search();
        QCOMPARE(page->model()->rowCount(), 1);
        auto* model = page->model();
        const auto amountCell = model->index(0, app::VoucherSearchPage::LAmount);
        QVERIFY(!model->setData(amountCell, QStringLiteral("12x"), Qt::EditRole));
        QVERIFY(run_->messages.contains(QStringLiteral("金額が正しくありません。")));
        QCOMPARE(model->text(0, app::VoucherSearchPage::LAmount), QStringLiteral("5,000"));
        QVERIFY(model->setData(amountCell, QStringLiteral("6000"), Qt::EditRole));
        QVERIFY(model->setData(model->index(0, app::VoucherSearchPage::Desc1), QStringLiteral("年会費"), Qt::EditRole));
        QCOMPARE(model->text(0, app::VoucherSearchPage::RAmount), QStringLiteral("6,000"));
        QVERIFY(!(model->flags(model->index(0, app::VoucherSearchPage::LName)) & Qt::ItemIsEditable));
        run_->messages.queueAnswer(QMessageBox::Yes);
        QVERIFY(page->commitEdits());
        auto corrected = vouchers::readVoucher(db(), 10002);
        QCOMPARE(corrected[0].line.debit.amount->yen(), std::int64_t(6000));
        QCOMPARE(corrected[0].line.credit.amount->yen(), std::int64_t(6000));
        QCOMPARE(corrected[0].line.description1, std::string("年会費"));

        // The journal list shows every line of the unit; the check finds nothing wrong.
        w.pages()->setCurrentIndex(1);
        w.journalPage()->showAll(0);
        QCOMPARE(w.journalPage()->model()->rowCount(), 2);
        w.pages()->setCurrentIndex(3);
        w.checkPage()->check();
        QVERIFY(run_->messages.contains(QString::fromUtf8(vouchers::kMsgCheckClean)));
    }


    void searchCodeFieldsTakeEnterAsInEntry() {
        app::VoucherEntryWindow w(run_->ctx);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.pages()->setCurrentIndex(2);
        auto* page = w.searchPage();
        window_ = &w;
        // A short code opens the picker at the nearest account; the choice and its name are taken.
        page->field("debitCode")->setFocus();
        testing::whenModalOpens([](QDialog* dialog) {
            auto* picker = qobject_cast<app::AccountPicker*>(dialog);
            QVERIFY2(picker, "not the account picker");
            QTest::keyClick(picker->list(), Qt::Key_Return);
        });
        enter(QStringLiteral("5019"));
        QCOMPARE(page->field("debitCode")->text(), QStringLiteral("50190"));
        QVERIFY(!page->nameLabel("debitCode")->text().isEmpty());
        QCOMPARE(focus(), page->field("creditCode"));
        // Five characters are looked up: a name, or "該当なし".
        enter(QStringLiteral("99999"));
        QCOMPARE(page->nameLabel("creditCode")->text(), QString::fromUtf8(vouchers::kMsgNoSuchCode));
        QCOMPARE(focus(), page->field("text"));
        enter();
        QCOMPARE(focus(), page->field("amountFrom"));
        enter();
        QCOMPARE(focus(), page->field("amountTo"));
        // Emptied, the name goes too.
        page->field("creditCode")->clear();
        page->field("creditCode")->setFocus();
        enter();
        QVERIFY(page->nameLabel("creditCode")->text().isEmpty());
        // A sub-account code opens the sub-account picker of the same side's account.
        page->field("debitCode")->setText(QStringLiteral("10120"));
        page->field("debitSub")->setFocus();
        bool opened = false;
        testing::whenModalOpens([&opened](QDialog* dialog) {
            opened = qobject_cast<app::SubAccountPicker*>(dialog) != nullptr;
            dialog->reject();
        });
        enter(QStringLiteral("1"));
        QVERIFY(opened);
        QCOMPARE(focus(), page->field("debitSub")); // closed without a choice: the focus stays
        QVERIFY2(run_->messages.texts().isEmpty(), qPrintable(run_->messages.texts().join("|")));
    }

    void journalPrintOfUnitZeroAsASelection() {
        db().exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT) VALUES
                     (10001, 1, 20160410, '50190', '10110', 1200, 1200, '文具', 1),
                     (990001, 1, 20160411, '50190', '10110', 100, 100, '共通', 0))");
        reports::Report shown;
        {
            app::JournalPrintDialog dialog(run_->ctx);
            dialog.showReport = [&](const reports::Report& r) { shown = r; };
            dialog.fromDate()->setDate(util::Date::fromYmd(2016, 4, 1));
            dialog.toDate()->setDate(util::Date::fromYmd(2017, 3, 31));
            // Unit 0 asks which units to print; the common lines are left out this time.
            testing::whenModalOpens([](QDialog* d) {
                auto* selection = qobject_cast<app::JournalUnitDialog*>(d);
                QVERIFY2(selection, "not the unit selection");
                selection->model()->item(0, 1)->setText(QStringLiteral("1")); // unit 1 goes with the total
                selection->includeCommon()->setChecked(false);
                selection->accept();
            });
            dialog.unitList()->setCurrentIndex(0);
            emit dialog.unitList()->activated(0);
            QVERIFY(!run_->session.includeCommonLines);
            dialog.dailyButton()->setChecked(true);
            dialog.run();
            QCOMPARE(shown.rows.back().cells[4].value, std::optional<std::int64_t>(1200));
            dialog.accept();
        }
        // The page-break choice is there again next time.
        app::JournalPrintDialog again(run_->ctx);
        QVERIFY(again.dailyButton()->isChecked());

        // The voucher print keeps its choices too; a bad font size is refused with a message.
        {
            app::VoucherPrintDialog dialog(run_->ctx);
            dialog.showReport = [&](const reports::Report& r) { shown = r; };
            dialog.layoutList()->setCurrentIndex(2);
            QVERIFY(dialog.receiptButton()->isVisibleTo(&dialog));
            dialog.byNumberButton()->setChecked(true);
            dialog.fromNumber()->setText(QStringLiteral("10001"));
            dialog.toNumber()->setText(QStringLiteral("10001"));
            dialog.fontSize()->setText(QStringLiteral("99"));
            dialog.run();
            QVERIFY(run_->messages.contains(QString::fromUtf8(vouchers::kMsgBadFontSize)));
            dialog.fontSize()->setText(QStringLiteral("10"));
            dialog.run();
            QCOMPARE(shown.columns.back().font, 10.0);
            dialog.reject();
        }
        app::VoucherPrintDialog next(run_->ctx);
        QCOMPARE(next.layoutList()->currentIndex(), 2);
        QVERIFY(next.byNumberButton()->isChecked());
        QCOMPARE(next.fromNumber()->text(), QStringLiteral("10001"));
        QCOMPARE(next.fontSize()->text(), QStringLiteral("10"));
        next.layoutList()->setCurrentIndex(0);
        QVERIFY(!next.receiptButton()->isVisibleTo(&next));
    }

    // Pictures for docs/ (only when KOEKI_SCREENSHOT_DIR is set; run under xvfb-run).
    void screenshots() {
        const QString dir = QString::fromLocal8Bit(qgetenv("KOEKI_SCREENSHOT_DIR"));
        if (dir.isEmpty())
            QSKIP("KOEKI_SCREENSHOT_DIR is not set");
        db().exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2, FlgT) VALUES
                     (10001, 1, 20160405, '10110', '40410', 300000, 300000, '正会員会費', '4月分', 1),
                     (10002, 1, 20160412, '50190', '10110', 8640, 8640, 'コピー用紙', '', 1),
                     (10003, 1, 20160420, '50160', '10110', 3200, 3200, '切手代', '', 1),
                     (10004, 1, 20160425, '50190', '10110', 10000, 12000, '事務用品', '', 1),
                     (10004, 2, 20160425, '50160', NULL, 2000, NULL, '事務用品', '', 1),
                     (10005, 1, 20160428, '10110', '99999', 5000, 5000, '削除された科目', '', 1))");
        {
            CashBookWindow w(run_->ctx);
            w.resize(1280, 600);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.grab().save(dir + "/cash-book.png"));
        }
        app::VoucherEntryWindow w(run_->ctx);
        w.resize(1280, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.pages()->setCurrentIndex(1);
        w.journalPage()->showAll(0);
        QCoreApplication::processEvents();
        QVERIFY(w.grab().save(dir + "/voucher-journal-list.png"));
        w.pages()->setCurrentIndex(2);
        w.searchPage()->field("debitCode")->setFocus();
        type(w.searchPage()->field("debitCode"), QStringLiteral("50190"));
        QTest::keyClick(w.searchPage()->field("debitCode"), Qt::Key_Return);
        type(w.searchPage()->field("text"), QStringLiteral("事務"));
        w.searchPage()->search();
        QCoreApplication::processEvents();
        QVERIFY(w.grab().save(dir + "/voucher-search.png"));
        w.pages()->setCurrentIndex(3);
        w.checkPage()->check();
        QCoreApplication::processEvents();
        QVERIFY(w.grab().save(dir + "/voucher-check.png"));
        {
            app::VoucherPrintDialog print(run_->ctx);
            print.layoutList()->setCurrentIndex(2);
            print.show();
            QVERIFY(QTest::qWaitForWindowExposed(&print));
            QVERIFY(print.grab().save(dir + "/voucher-print-dialog.png"));
            print.reject();
        }
        app::JournalPrintDialog journal(run_->ctx);
        journal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&journal));
        QVERIFY(journal.grab().save(dir + "/journal-print-dialog.png"));
    }
};

QTEST_MAIN(TestCashBook)
#include "tst_cash_book.moc"
