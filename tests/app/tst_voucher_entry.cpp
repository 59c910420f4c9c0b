// "伝票入力": a voucher keyed from the keyboard alone and found again in the store and in correction
// mode; refused accounts, the learning box, the credit amount copy, refused saves and date fields;
// browsing, correcting and deleting; the closing question; the description dictionary, templates,
// the row copy and amount keys, the account popup, row insertion at the limit and the subtotal unit.
#include "app_fixture.h"

#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/picker_account.h"
#include "masters/units.h"
#include "vouchers/account_popup.h"
#include "vouchers/dictionary_dialog.h"
#include "vouchers/entry.h"
#include "vouchers/learning.h"
#include "vouchers/learning_box.h"
#include "vouchers/template_dialog.h"
#include "vouchers/voucher_templates.h"
#include "vouchers/voucher_entry_window.h"
#include "vouchers/voucher_grid.h"
#include "vouchers/voucher_store.h"
#include "widgets/program_font.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

using namespace koeki;
using app::EntryField;
using app::VoucherEntryWindow;
using F = app::EntryField;

namespace {

// Types text the way a user does, Japanese included (keyClicks asserts on non-ASCII).
void type(QWidget* w, const QString& text) {
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Answers the account picker the way a user does: the code's digits jump, Enter chooses.
void pickAccountWhenOpen(const QString& code) {
    testing::whenModalOpens([code](QDialog* dialog) {
        auto* picker = qobject_cast<app::AccountPicker*>(dialog);
        QVERIFY2(picker, "not the account picker");
        QTest::keyClicks(picker->list(), code);
        QTest::keyClick(picker->list(), Qt::Key_Return); // jump
        QTest::keyClick(picker->list(), Qt::Key_Return); // choose
    });
}

QString qs(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

class TestVoucherEntry : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Installation> install_;
    std::unique_ptr<testing::Run> run_;
    std::unique_ptr<VoucherEntryWindow> w_;

    store::Store& db() { return run_->store; }
    app::RecordingMessageSink& messages() { return run_->messages; }

    VoucherEntryWindow& open() {
        w_ = std::make_unique<VoucherEntryWindow>(run_->ctx);
        w_->show();
        QApplication::setActiveWindow(w_.get());
        QCoreApplication::processEvents();
        return *w_;
    }

    // Keys go where the window's focus is, as they would from the keyboard.
    QWidget* focus() { return w_->focusWidget(); }
    void press(Qt::Key key) { QTest::keyClick(focus(), key); }
    void typeHere(const QString& text) { type(focus(), text); }
    void enter(const QString& text) {
        typeHere(text);
        press(Qt::Key_Return);
    }
    QString shown(int row, F f) { return w_->field(row, f)->text(); }

    // A line keyed with full codes: debit code, amount, (class), credit code, credit amount and a
    // description; without one the cursor stops in description 1 (Enter there opens the dictionary).
    void keyLine(int row, const QString& debit, const QString& amount, const QString& credit,
                 const QString& creditAmount, const QString& description) {
        w_->field(row, F::DebitCode)->setFocus();
        enter(debit);
        enter(amount);
        if (focus() == w_->field(row, F::DebitClass))
            press(Qt::Key_Return);
        enter(credit);
        enter(creditAmount);
        if (focus() == w_->field(row, F::CreditClass))
            press(Qt::Key_Return);
        if (description.isEmpty())
            return;
        enter(description);
        press(Qt::Key_Return);
    }

private slots:
    void initTestCase() { app::applyProgramFont(); }

    // The 公益 template chart, units 1 (一般会計) and 2 (特別会計), unit 3 a subtotal; unit 1 current.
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
        messages().clear();
    }

    void cleanup() {
        w_.reset();
        run_.reset();
        install_.reset();
    }

    void keysAVoucherAndOpensItAgain() {
        auto& w = open();
        QCOMPARE(w.modeLabel()->text(), qs(vouchers::kModeNew));
        QCOMPARE(w.numberField()->text(), QStringLiteral("10001"));
        QCOMPARE(focus(), w.dayField());
        QCOMPARE(w.yearField()->text() + "/" + w.monthField()->text(), QStringLiteral("2016/5"));

        enter("10");
        QCOMPARE(focus(), w.field(0, F::DebitCode));
        // A part of a code opens the picker near it.
        pickAccountWhenOpen("50550");
        enter("5");
        QCOMPARE(shown(0, F::DebitCode), QStringLiteral("50550"));
        QCOMPARE(shown(0, F::DebitName), qs("管理費／会議費"));
        QCOMPARE(focus(), w.field(0, F::DebitAmount));
        // "/" stands for 000; the account's default class goes into the class field.
        enter("3/");
        QCOMPARE(focus(), w.field(0, F::DebitClass));
        QCOMPARE(shown(0, F::DebitClass), QStringLiteral("1"));
        QCOMPARE(shown(0, F::DebitAmount), QStringLiteral("3,000"));
        press(Qt::Key_Return);
        QCOMPARE(focus(), w.field(0, F::CreditCode));
        QCOMPARE(shown(0, F::DebitClassName), qs("課　税"));
        enter("10110");
        QCOMPARE(shown(0, F::CreditName), qs("現金"));
        // Enter on the empty credit amount takes the debit amount.
        press(Qt::Key_Return);
        QCOMPARE(shown(0, F::CreditAmount), QStringLiteral("3,000"));
        QCOMPARE(focus(), w.field(0, F::Description1));
        enter(qs("会議費　お茶代"));
        QCOMPARE(focus(), w.field(0, F::Description2));
        press(Qt::Key_Return);
        QCOMPARE(focus(), w.field(1, F::DebitCode));

        enter("50570");
        enter("1500");
        press(Qt::Key_Return);
        enter("10110");
        press(Qt::Key_Return);
        enter(qs("切手代"));
        press(Qt::Key_Return);
        QCOMPARE(w.grid()->debitTotal()->text(), QStringLiteral("4,500"));
        QCOMPARE(w.grid()->creditTotal()->text(), QStringLiteral("4,500"));

        press(Qt::Key_F7);
        QVERIFY2(messages().messages().isEmpty(), qPrintable(messages().texts().join(" | ")));
        QVERIFY(w.savedLabel()->isVisible());
        // A new voucher follows, on the same date.
        QCOMPARE(w.mode(), VoucherEntryWindow::Mode::New);
        QCOMPARE(w.numberField()->text(), QStringLiteral("10002"));
        QCOMPARE(w.dayField()->text(), QStringLiteral("10"));
        QVERIFY(shown(0, F::DebitCode).isEmpty());
        QCOMPARE(w.countLabel()->text(), QStringLiteral("1"));

        const auto lines = vouchers::readVoucher(db(), 10001);
        QCOMPARE(lines.size(), std::size_t(2));
        QCOMPARE(lines[0].date, util::Date::fromYmd(2016, 5, 10));
        QCOMPARE(lines[0].unit, 1);
        QCOMPARE(lines[0].line.debit.code, std::string("50550"));
        QCOMPARE(lines[0].line.debit.amount, std::optional(util::Money(3000)));
        QCOMPARE(lines[0].line.debit.taxClass, std::optional(1));
        QCOMPARE(lines[0].line.credit.code, std::string("10110"));
        QCOMPARE(lines[0].line.credit.amount, std::optional(util::Money(3000)));
        QCOMPARE(lines[0].line.description1, std::string("会議費　お茶代"));
        QCOMPARE(lines[1].line.subNo, 2);
        QCOMPARE(lines[1].line.debit.code, std::string("50570"));
        QCOMPARE(lines[1].line.credit.amount, std::optional(util::Money(1500)));
        QCOMPARE(lines[1].line.description1, std::string("切手代"));

        // Leaving the code fields learnt the accounts, the latest first.
        const auto debits = vouchers::debitBox(db());
        QVERIFY(debits.size() >= 2);
        QCOMPARE(debits[0].code, std::string("50570"));
        QCOMPARE(debits[1].code, std::string("50550"));
        QCOMPARE(vouchers::creditBox(db(), "50550").at(0).code, std::string("10110"));

        w.openVoucher(10001);
        QCOMPARE(w.mode(), VoucherEntryWindow::Mode::Correction);
        QCOMPARE(w.modeLabel()->text(), qs(vouchers::kModeCorrection));
        QCOMPARE(w.numberField()->text(), QStringLiteral("10001"));
        QCOMPARE(w.dayField()->text(), QStringLiteral("10"));
        QCOMPARE(shown(0, F::DebitCode), QStringLiteral("50550"));
        QCOMPARE(shown(0, F::DebitAmount), QStringLiteral("3,000"));
        QCOMPARE(shown(0, F::Description1), qs("会議費　お茶代"));
        QCOMPARE(shown(1, F::DebitName), qs("管理費／通信運搬費"));
        QCOMPARE(shown(1, F::CreditAmount), QStringLiteral("1,500"));
        QVERIFY(shown(2, F::DebitCode).isEmpty());
        QVERIFY(w.button("deleteVoucher")->isVisible());
    }

    // A refused code used to be cleared silently: it stays typed and selected, and the status line
    // says why.
    void accountLookup_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name"); // empty: refused
        QTest::addColumn<int>("next");
        QTest::addColumn<QString>("why");
        QTest::newRow("a posting account") << "50550" << qs("管理費／会議費") << int(F::DebitAmount) << QString();
        QTest::newRow("with sub-accounts: the sub-account is next")
            << "11100" << qs("基本財産土地") << int(F::DebitSub) << QString();
        QTest::newRow("FlgA 1 (a total of small accounts)")
            << "50100" << QString() << int(F::DebitCode) << qs(vouchers::kMsgHeadingAccount);
        QTest::newRow("a heading") << "50000" << QString() << int(F::DebitCode) << qs(vouchers::kMsgHeadingAccount);
        QTest::newRow("a code not in the chart")
            << "99999" << QString() << int(F::DebitCode) << qs(vouchers::kMsgUnknownAccountCode);
    }

    void accountLookup() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(int, next);
        QFETCH(QString, why);
        auto& w = open();
        w.field(0, F::DebitCode)->setFocus();
        enter(code);
        QCOMPARE(shown(0, F::DebitCode), code);
        QCOMPARE(shown(0, F::DebitName), name);
        QCOMPARE(focus(), w.field(0, static_cast<F>(next)));
        QCOMPARE(w.buffer().rows()[0].debit.code, name.isEmpty() ? std::string() : code.toStdString());
        QCOMPARE(w.statusLine()->text(), why);
        if (!why.isEmpty())
            QCOMPARE(w.field(0, F::DebitCode)->selectedText(), code);
        QVERIFY(messages().messages().isEmpty());
        // Typing over it takes the corrected code and clears the reason.
        if (!why.isEmpty()) {
            enter("50550");
            QCOMPARE(shown(0, F::DebitName), qs("管理費／会議費"));
            QVERIFY(w.statusLine()->text().isEmpty());
        }
    }

    // A typed start of a code opened the picker on a heading; it starts on the first account that can
    // be chosen at or after it.
    void pickerStartsOnAChoosableAccount() {
        auto& w = open();
        w.field(0, F::DebitCode)->setFocus();
        std::optional<masters::PickerRow> startedOn;
        testing::whenModalOpens([&](QDialog* dialog) {
            auto* picker = qobject_cast<app::AccountPicker*>(dialog);
            QVERIFY(picker);
            startedOn = picker->currentRow();
            QTest::keyClick(picker->list(), Qt::Key_Escape);
        });
        enter("5");
        QVERIFY(startedOn);
        QVERIFY(startedOn->choosable);
        QVERIFY(startedOn->code >= "5");
        QCOMPARE(startedOn->code, std::string("50110"));
    }

    // A sub-account code the account does not have was stored with a blank name (the computation
    // stopped on it later): it is refused at the field, and the cursor stays there.
    void unknownSubAccountIsRefusedAtTheField() {
        auto& w = open();
        w.field(0, F::DebitCode)->setFocus();
        enter("11100");
        QCOMPARE(focus(), w.field(0, F::DebitSub));
        enter("500");
        QCOMPARE(messages().texts(), QStringList{qs(vouchers::kMsgBadSubAccountCode)});
        QCOMPARE(focus(), w.field(0, F::DebitSub));
        QCOMPARE(w.field(0, F::DebitSub)->selectedText(), QStringLiteral("500"));
        QVERIFY(w.buffer().rows()[0].debit.subCode.empty());

        // Leaving the field another way refuses it too, and the save stops there.
        messages().clear();
        w.field(0, F::DebitAmount)->setFocus();
        QTest::qWait(20);
        QCOMPARE(messages().texts(), QStringList{qs(vouchers::kMsgBadSubAccountCode)});
        QCOMPARE(focus(), w.field(0, F::DebitSub));
        QVERIFY(w.buffer().rows()[0].debit.subCode.empty());
        messages().clear();
        QVERIFY(!w.save());
        QTest::qWait(20);
        QCOMPARE(messages().texts(), QStringList{qs(vouchers::kMsgBadSubAccountCode)});
        QCOMPARE(focus(), w.field(0, F::DebitSub));

        messages().clear();
        w.field(0, F::DebitSub)->selectAll();
        enter("921");
        QVERIFY(messages().messages().isEmpty());
        QCOMPARE(shown(0, F::DebitSubName), qs("指定正味財産充当分"));
        QCOMPARE(focus(), w.field(0, F::DebitAmount));
    }

    // The difference of the totals was not shown: it stands beside them in red while they differ,
    // following the amount as it is typed.
    void totalsDifferenceFollowsTyping() {
        auto& w = open();
        QLabel* difference = w.grid()->totalsDifference();
        QVERIFY(difference->text().isEmpty());
        w.field(0, F::DebitCode)->setFocus();
        enter("50550");
        typeHere("1500");
        QCOMPARE(difference->text(), qs("貸借差額　1,500"));
        QCOMPARE(difference->palette().color(QPalette::WindowText), QColor(200, 0, 0));
        press(Qt::Key_Return);
        if (focus() == w.field(0, F::DebitClass))
            press(Qt::Key_Return);
        enter("10110");
        w.field(0, F::CreditAmount)->selectAll();
        typeHere("1200");
        QCOMPARE(difference->text(), qs("貸借差額　300"));
        w.field(0, F::CreditAmount)->selectAll();
        typeHere("1500");
        QVERIFY(difference->text().isEmpty());
    }

    // An account with sub-accounts: Enter on the empty sub-account opens the account's sub-accounts;
    // closing the picker keeps what the field held.
    void subAccountLookup() {
        auto& w = open();
        w.field(0, F::DebitCode)->setFocus();
        enter("11100");
        QCOMPARE(focus(), w.field(0, F::DebitSub));
        testing::whenModalOpens([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        press(Qt::Key_Return);
        QCOMPARE(focus(), w.field(0, F::DebitSub));
        QVERIFY(shown(0, F::DebitSub).isEmpty());

        QString caption;
        testing::whenModalOpens([&caption](QDialog* dialog) {
            caption = dialog->windowTitle();
            QTest::keyClick(qobject_cast<app::PickerDialog*>(dialog)->list(), Qt::Key_Return);
        });
        press(Qt::Key_Return);
        QCOMPARE(caption, qs("補助科目選択"));
        QCOMPARE(shown(0, F::DebitSub), QStringLiteral("921"));
        QCOMPARE(shown(0, F::DebitSubName), qs("指定正味財産充当分"));
        QCOMPARE(focus(), w.field(0, F::DebitAmount));
    }

    void learningBox_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("code");
        QTest::newRow("Esc takes nothing") << int(Qt::Key_Escape) << "";
        QTest::newRow("Enter takes the line") << int(Qt::Key_Return) << "50570";
    }

    void learningBox() {
        QFETCH(int, key);
        QFETCH(QString, code);
        vouchers::learnDebit(db(), "50550");
        vouchers::learnDebit(db(), "50570");
        auto& w = open();
        w.field(0, F::DebitCode)->setFocus();
        QString opened;
        testing::whenModalOpens([&opened, key](QDialog* dialog) {
            opened = dialog->objectName();
            auto* box = qobject_cast<app::LearningBox*>(dialog);
            QVERIFY(box);
            QCOMPARE(box->list()->rowCount(), 2);
            QTest::keyClick(box->list(), static_cast<Qt::Key>(key));
        });
        press(Qt::Key_Return);
        QCOMPARE(opened, QStringLiteral("debitLearningBox"));
        QCOMPARE(shown(0, F::DebitCode), code);
        QCOMPARE(w.buffer().rows()[0].debit.code, code.toStdString());
        QCOMPARE(focus(), w.field(0, code.isEmpty() ? F::DebitCode : F::DebitAmount));
    }

    void creditAmountCopy_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("debitCode");
        QTest::addColumn<QString>("creditAmount");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<QString>("message");
        QTest::newRow("an empty credit amount takes the debit amount") << 1 << "50550"
                                                                       << ""
                                                                       << "5,000"
                                                                       << "";
        QTest::newRow("nothing to take without a debit code") << 1 << ""
                                                              << ""
                                                              << ""
                                                              << "";
        QTest::newRow("a compound line is refused in 自動按分") << 0 << "50550"
                                                                << "4000"
                                                                << "4000" << qs(vouchers::kMsgCommonCompoundLine);
    }

    void creditAmountCopy() {
        QFETCH(int, unit);
        QFETCH(QString, debitCode);
        QFETCH(QString, creditAmount);
        QFETCH(QString, shownAfter);
        QFETCH(QString, message);
        auto& w = open();
        if (unit == 0) {
            w.unitList()->setFocus();
            QTest::keyClick(w.unitList(), Qt::Key_Up);
            QCOMPARE(w.entryUnit(), 0);
        }
        if (!debitCode.isEmpty()) {
            w.field(0, F::DebitCode)->setFocus();
            enter(debitCode);
            typeHere("5000");
        }
        w.field(0, F::CreditCode)->setFocus();
        enter("10110");
        QCOMPARE(focus(), w.field(0, F::CreditAmount));
        enter(creditAmount);
        QCOMPARE(shown(0, F::CreditAmount), shownAfter);
        if (message.isEmpty()) {
            QVERIFY(messages().messages().isEmpty());
        } else {
            QCOMPARE(messages().texts(), QStringList{message});
            QCOMPARE(focus(), w.field(0, F::CreditAmount)); // nothing else happened
        }
    }

    // What a refused save says, that nothing is stored, and where the cursor goes.
    void refusedSaves_data() {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("debitCode");
        QTest::addColumn<QString>("debitAmount");
        QTest::addColumn<QString>("creditAmount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("errorIcon");
        QTest::addColumn<QString>("focusName"); // where the cursor is afterwards
        QTest::newRow("unbalanced") << "2016"
                                    << "50550"
                                    << "1000"
                                    << "900" << qs(vouchers::kMsgIncomplete) + QStringLiteral("\n貸借差額：100")
                                    << true << "r2f0";
        QTest::newRow("a code without an amount") << "2016"
                                                  << "50550"
                                                  << ""
                                                  << "900" << qs(vouchers::kMsgIncomplete) << true << "r1f4";
        QTest::newRow("before the fiscal start") << "2015"
                                                 << "50550"
                                                 << "1000"
                                                 << "" << qs(vouchers::kMsgBeforeFiscalStart) << false << "year";
        QTest::newRow("an account with sub-accounts but none chosen")
            << "2016"
            << "11100"
            << "1000"
            << "" << qs("【11100】に補助科目がありませんので登録できません。") << false << "r1f2";
    }

    void refusedSaves() {
        QFETCH(QString, year);
        QFETCH(QString, debitCode);
        QFETCH(QString, debitAmount);
        QFETCH(QString, creditAmount);
        QFETCH(QString, message);
        QFETCH(bool, errorIcon);
        QFETCH(QString, focusName);
        auto& w = open();
        w.yearField()->setFocus();
        w.yearField()->selectAll();
        enter(year);
        w.field(0, F::DebitCode)->setFocus();
        enter(debitCode);
        w.field(0, F::DebitAmount)->setFocus();
        typeHere(debitAmount);
        w.field(0, F::CreditCode)->setFocus();
        enter("10110");
        enter(creditAmount);
        w.field(1, F::DebitCode)->setFocus();
        press(Qt::Key_F7);

        QCOMPARE(messages().texts(), QStringList{message});
        QCOMPARE(messages().messages().front().kind,
                 errorIcon ? app::RecordingMessageSink::Kind::Error : app::RecordingMessageSink::Kind::Warning);
        QVERIFY(vouchers::readVoucher(db(), 10001).empty());
        QVERIFY(!w.savedLabel()->isVisible());
        QCOMPARE(w.numberField()->text(), QStringLiteral("10001"));
        QCOMPARE(shown(0, F::DebitCode), debitCode); // the voucher stays on screen
        QCOMPARE(focus()->objectName(), focusName);
    }

    void dateFieldRefusals_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("a year above 3000") << "year"
                                           << "3001" << qs(vouchers::kMsgYearTooLate);
        QTest::newRow("month 13") << "month"
                                  << "13" << qs(vouchers::kMsgMonthAgain);
        QTest::newRow("month 0") << "month"
                                 << "0" << qs(vouchers::kMsgMonthAgain);
    }

    void dateFieldRefusals() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto& w = open();
        auto* edit = w.findChild<QLineEdit*>(field);
        edit->setFocus();
        edit->selectAll();
        enter(typed);
        QCoreApplication::processEvents();
        QCOMPARE(messages().texts(), QStringList{message});
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(focus(), edit);
    }

    void browsingCorrectingAndDeleting() {
        for (int n : {10001, 10002}) {
            vouchers::Voucher v;
            v.number = n;
            v.date = util::Date::fromYmd(2016, 4, n - 10000);
            v.unit = 1;
            vouchers::Line line;
            line.subNo = 1;
            line.debit = {"50550", "", util::Money(1000 * (n - 10000)), 1};
            line.credit = {"10110", "", util::Money(1000 * (n - 10000)), std::nullopt};
            v.lines = {line};
            QCOMPARE(vouchers::saveVoucher(db(), v, false, 1), n);
        }
        auto& w = open();
        QCOMPARE(w.countLabel()->text(), QStringLiteral("2"));
        // From a new voucher Page Up goes to the last one, then back and no further.
        for (int expected : {10002, 10001, 10001}) {
            press(Qt::Key_PageUp);
            QCOMPARE(w.voucherNumber(), expected);
        }
        QCOMPARE(w.mode(), VoucherEntryWindow::Mode::Correction);
        press(Qt::Key_PageDown);
        QCOMPARE(w.numberField()->text(), QStringLiteral("10002"));
        QCOMPARE(shown(0, F::DebitAmount), QStringLiteral("2,000"));

        w.searchField()->setFocus();
        enter("10001");
        QCOMPARE(w.voucherNumber(), 10001);
        QCOMPARE(w.dayField()->text(), QStringLiteral("1"));

        // A correction keeps its number.
        w.field(0, F::DebitAmount)->setFocus();
        w.field(0, F::DebitAmount)->selectAll();
        typeHere("1500");
        w.field(0, F::CreditAmount)->setFocus();
        w.field(0, F::CreditAmount)->selectAll();
        typeHere("1500");
        press(Qt::Key_F7);
        QVERIFY(messages().messages().isEmpty());
        QCOMPARE(w.mode(), VoucherEntryWindow::Mode::Correction);
        QCOMPARE(w.voucherNumber(), 10001);
        QCOMPARE(vouchers::readVoucher(db(), 10001).at(0).line.credit.amount, std::optional(util::Money(1500)));
        QCOMPARE(shown(0, F::DebitAmount), QStringLiteral("1,500"));

        // Deleting asks first; the list then shows the voucher at the same place.
        messages().queueAnswer(QMessageBox::No);
        w.button("deleteVoucher")->click();
        QCOMPARE(vouchers::readVoucher(db(), 10001).size(), std::size_t(1));
        w.button("deleteVoucher")->click();
        QCOMPARE(messages().texts(), (QStringList{qs(vouchers::kMsgConfirmDelete), qs(vouchers::kMsgConfirmDelete)}));
        QVERIFY(vouchers::readVoucher(db(), 10001).empty());
        QCOMPARE(w.voucherNumber(), 10002);
        QCOMPARE(w.countLabel()->text(), QStringLiteral("1"));
    }

    void closingAsksAboutUnsavedInput_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("open");
        QTest::newRow("Yes saves and closes") << int(QMessageBox::Yes) << true << false;
        QTest::newRow("No closes without saving") << int(QMessageBox::No) << false << false;
        QTest::newRow("Cancel stays") << int(QMessageBox::Cancel) << false << true;
    }

    void closingAsksAboutUnsavedInput() {
        QFETCH(int, answer);
        QFETCH(bool, stored);
        QFETCH(bool, open);
        auto& w = this->open();
        keyLine(0, "50550", "1000", "10110", "", qs("会議費"));
        messages().queueAnswer(static_cast<QMessageBox::StandardButton>(answer));
        w.button("close")->click();
        QCOMPARE(messages().texts(), QStringList{qs(vouchers::kMsgUnsaved)});
        QCOMPARE(vouchers::readVoucher(db(), 10001).size(), std::size_t(stored ? 1 : 0));
        QCOMPARE(w.isVisible(), open);
    }

    void descriptionDictionary() {
        auto& w = open();
        keyLine(0, "50630", "5000", "10110", "", QString());
        QCOMPARE(focus(), w.field(0, F::Description1));
        // An empty description 1: the dictionary of the pair; a new description is inserted and taken.
        testing::whenModalOpens([](QDialog* dialog) {
            auto* dictionary = qobject_cast<app::DictionaryDialog*>(dialog);
            QVERIFY(dictionary);
            QCOMPARE(dictionary->list()->rowCount(), 1); // the blank line only
            dictionary->insertButton()->click();
            auto* editor = dictionary->list()->viewport()->findChild<QLineEdit*>();
            QVERIFY(editor);
            type(editor, qs("水道代／６月分"));
            QTest::keyClick(editor, Qt::Key_Return);
        });
        press(Qt::Key_Return);
        QCOMPARE(shown(0, F::Description1), qs("水道代／"));
        QCOMPARE(focus(), w.field(0, F::Description2));

        // The next time it is offered; Enter takes it.
        keyLine(1, "50630", "6000", "10110", "", QString());
        testing::whenModalOpens([](QDialog* dialog) {
            auto* dictionary = qobject_cast<app::DictionaryDialog*>(dialog);
            QVERIFY(dictionary);
            QCOMPARE(dictionary->list()->item(0, 0)->text(), qs("水道代／"));
            QTest::keyClick(dictionary->list(), Qt::Key_Return);
        });
        press(Qt::Key_Return);
        QCOMPARE(shown(1, F::Description1), qs("水道代／"));
        QVERIFY(messages().messages().isEmpty());
    }

    void templatesRoundTrip() {
        auto& w = open();
        keyLine(0, "50550", "3000", "10110", "", qs("理事会"));
        press(Qt::Key_F7);
        w.openVoucher(10001);
        // "雛型登録" in correction mode keeps the lines under a name.
        QCOMPARE(w.button("templates")->text(), QStringLiteral("雛型登録"));
        testing::whenModalOpens([](QDialog* dialog) {
            auto* templates = qobject_cast<app::TemplateDialog*>(dialog);
            QVERIFY(templates);
            type(templates->nameField(), qs("理事会の会議費"));
            QTest::keyClick(templates->nameField(), Qt::Key_Return);
        });
        w.button("templates")->click();
        const auto stored = vouchers::voucherTemplates(db());
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(stored[0].name, std::string("理事会の会議費"));
        QCOMPARE(stored[0].lines, 1);

        // "雛型読出" in new-entry mode puts them on the screen.
        press(Qt::Key_F5);
        QCOMPARE(w.button("templates")->text(), QStringLiteral("雛型読出"));
        testing::whenModalOpens([](QDialog* dialog) {
            auto* templates = qobject_cast<app::TemplateDialog*>(dialog);
            QVERIFY(templates);
            QCOMPARE(templates->preview()->rowCount(), 1);
            QTest::keyClick(templates->templateList(), Qt::Key_Return);
        });
        w.button("templates")->click();
        QCOMPARE(w.mode(), VoucherEntryWindow::Mode::New);
        QCOMPARE(shown(0, F::DebitCode), QStringLiteral("50550"));
        QCOMPARE(shown(0, F::CreditAmount), QStringLiteral("3,000"));
        QCOMPARE(shown(0, F::Description1), qs("理事会"));
        QCOMPARE(w.grid()->debitTotal()->text(), QStringLiteral("3,000"));
        QVERIFY(messages().messages().isEmpty());
    }

    void rowCopyAndAmountKeys() {
        auto& w = open();
        keyLine(0, "50550", "1.2/", "10110", "", qs("会議費"));
        QCOMPARE(shown(0, F::DebitAmount), QStringLiteral("12,000")); // "." ignored, "/" is 000
        QCOMPARE(focus(), w.field(1, F::DebitCode));
        typeHere("*");
        QCOMPARE(focus(), w.field(1, F::Description1));
        QCOMPARE(shown(1, F::DebitCode), QStringLiteral("50550"));
        QCOMPARE(shown(1, F::CreditAmount), QStringLiteral("12,000"));
        QCOMPARE(shown(1, F::Description1), qs("会議費"));
        QCOMPARE(w.grid()->creditTotal()->text(), QStringLiteral("24,000"));
        // On the first row there is nothing to copy, and "*" is no part of a code.
        w.field(0, F::DebitCode)->setFocus();
        w.field(0, F::DebitCode)->selectAll();
        typeHere("*");
        QCOMPARE(shown(0, F::DebitCode), QStringLiteral("50550"));
        QCOMPARE(focus(), w.field(0, F::DebitCode));
    }

    void accountPopup() {
        auto& w = open();
        w.popupBox()->setChecked(true);
        w.field(0, F::DebitCode)->setFocus();
        enter("50550");
        QVERIFY(w.accountPopup()->isVisible());
        QCOMPARE(w.accountPopup()->accountLabel()->text(), qs("50550　管理費／会議費"));
        QCOMPARE(focus(), w.field(0, F::DebitAmount)); // typing goes on in the grid
        press(Qt::Key_Escape);
        QVERIFY(!w.accountPopup()->isVisible());
        QVERIFY(w.isVisible()); // Esc closed the popup, not the window
        // Leaving the field after the accepted code closes it as well.
        w.field(0, F::CreditCode)->setFocus();
        enter("10110");
        QVERIFY(w.accountPopup()->isVisible());
        press(Qt::Key_Right);
        QVERIFY(!w.accountPopup()->isVisible());
    }

    void insertingRows() {
        auto& w = open();
        w.field(0, F::DebitCode)->setFocus();
        enter("50550");
        // Row 1 goes down one row; the new empty row takes the cursor.
        w.field(0, F::DebitCode)->setFocus();
        w.button("insertRow")->click();
        QVERIFY(shown(0, F::DebitCode).isEmpty());
        QCOMPARE(shown(1, F::DebitCode), QStringLiteral("50550"));
        QCOMPARE(focus(), w.field(0, F::DebitCode));
        QVERIFY(messages().messages().isEmpty());

        // With row 20 used there is no room, whatever the current row.
        w.field(19, F::DebitCode)->setFocus();
        enter("50570");
        for (int row : {19, 0}) {
            messages().clear();
            w.field(row, F::DebitCode)->setFocus();
            w.button("insertRow")->click();
            QCOMPARE(messages().texts(), QStringList{qs(vouchers::kMsgNoMoreRows)});
        }
        QCOMPARE(shown(19, F::DebitCode), QStringLiteral("50570"));
        QCOMPARE(shown(1, F::DebitCode), QStringLiteral("50550"));
    }

    void subtotalUnitIsRefused() {
        auto& w = open();
        w.unitList()->setFocus();
        QTest::keyClick(w.unitList(), Qt::Key_Down);
        QCOMPARE(w.entryUnit(), 2);
        QCOMPARE(run_->session.currentUnit, 2);
        QCOMPARE(w.numberField()->text(), QStringLiteral("20001"));
        QVERIFY(messages().messages().isEmpty());

        QTest::keyClick(w.unitList(), Qt::Key_Down);
        QCOMPARE(messages().texts(), QStringList{qs(core::kMsgSubtotalUnit)});
        QCOMPARE(w.unitList()->currentIndex(), 2);
        QCOMPARE(w.entryUnit(), 2);
        QCOMPARE(run_->session.currentUnit, 2);
    }
};

QTEST_MAIN(TestVoucherEntry)
#include "tst_voucher_entry.moc"
