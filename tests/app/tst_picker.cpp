// The pickers: what Enter, digits and letters do in the list, that only choosable rows close a
// picker, that Esc and the close box choose nothing, the shared "表示選択" and the fund-line jump.
#include "app_fixture.h"

#include "masters/picker_account.h"
#include "masters/picker_fund_line.h"
#include "masters/picker_sub_account.h"
#include "widgets/entry_grid.h"
#include "widgets/program_font.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

using namespace koeki;
using app::AccountPicker;
using app::FundLinePicker;
using app::PickerDialog;
using app::SubAccountList;
using app::SubAccountPicker;

namespace {

// What a picker looked like when the keys had been typed.
struct Seen {
    // Whether the picker's dialog was still visible after the keys.
    bool open = false;
    QString current; // code of the current row (SNo for fund lines)
};

// Fund-line rows carry an sno and are keyed by it, other rows by their code. No row gives an empty
// string.
QString keyOf(const std::optional<masters::PickerRow>& row) {
    if (!row)
        return {};
    return row->sno ? QString::number(*row->sno) : QString::fromStdString(row->code);
}

// Keys: 'E' Enter, 'Q' Esc, anything else is typed as it is.
void type(QWidget* target, const QString& keys) {
    // Because 'E' and 'Q' are reserved, this helper cannot type those two letters; lower-case
    // letters such as 'a' go through as themselves.
    for (QChar k : keys) {
        if (k == 'E')
            QTest::keyClick(target, Qt::Key_Return);
        else if (k == 'Q')
            QTest::keyClick(target, Qt::Key_Escape);
        else
            QTest::keyClick(target, k.toLatin1());
    }
}

// Types `keys` into the list of the picker once it is open and records what it then shows; a
// picker still open afterwards is closed without a choice.
void typeWhenOpen(PickerDialog& picker, const QString& keys, Seen& seen) {
    // keys is captured by value, but picker and seen by reference, so both must outlive the
    // dialog. Registered before choose() is called, the callback acts on the dialog that choose()
    // opens.
    testing::whenModalOpens([&picker, keys, &seen](QDialog* dialog) {
        type(picker.list(), keys);
        seen.open = dialog->isVisible();
        seen.current = keyOf(picker.currentRow());
        // Rejecting leaves choose() without a result, which the cases that stay open check.
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

class TestPicker : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Installation> install_;
    std::unique_ptr<testing::Run> run_;

    store::Store& store() { return run_->store; }

private slots:
    // The program font is applied once for the whole class, before any picker is built.
    void initTestCase() { app::applyProgramFont(); }

    void init() {
        install_ = std::make_unique<testing::Installation>();
        install_->prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        QVERIFY(core::openProgramDirectory(run_->store, run_->session, install_->programDirectory()));
        core::readProgramHeader(run_->store, run_->session);
        QVERIFY(core::initialiseDataPath(run_->store, run_->session, testing::fixtureToday()));

        // The working copy of one unit: headings, a role-110 account, balance-sheet link targets
        // (905) and ordinary expenses; FlgJ marks the accounts of the short list.
        store().exec(R"(INSERT INTO "WWW"."kamoku" (code, "科目名", FlgA, FlgB, FlgD, FlgG, FlgJ) VALUES
            ('10000', '資産の部', 9, 1, NULL, NULL, NULL),
            ('10110', '現金', 0, 1, NULL, NULL, 1),
            ('12100', '基本財産', 0, 1, NULL, 905, NULL),
            ('12200', '特定資産', 0, 1, 1, 905, NULL),
            ('30100', '一般正味財産増減', 0, 2, NULL, 110, NULL),
            ('50000', '事業費', 3, 2, NULL, NULL, NULL),
            ('50100', '消耗品費', 0, 2, NULL, NULL, 1),
            ('50200', '旅費交通費', 0, 2, 1, NULL, NULL),
            ('51100', '通信運搬費', 0, 2, NULL, NULL, NULL),
            ('51200', '会議費', 0, 2, NULL, NULL, 1))");
        // Two sub-accounts under 50200 and one under 51100. The sub-account picker and list tests
        // read these.
        store().exec(R"(INSERT INTO "WWW"."hojokamoku" (kamoku_CD, hojo_CD, "補助科目名") VALUES
            ('50200', '001', '東京'), ('50200', '002', '大阪'), ('51100', '001', '切手'))");
        // Fund lines are keyed by SNo. 100 is a heading (FlgA 9), and 300 and 400 are the lines
        // coded #0020 and #1020.
        store().exec(R"(INSERT INTO "AAA"."kamoku2" (SNo, "科目名", FlgA, code) VALUES
            (100, '事業活動収入', 9, NULL), (200, '会費収入', 0, '41100'),
            (300, '前期繰越収支差額', 0, '#0020'), (400, '次期繰越収支差額', 0, '#1020'),
            (500, '消耗品費支出', 0, '50100'), (1200, '通信運搬費支出', 0, '51100'))");
    }

    void cleanup() {
        run_.reset();
        install_.reset();
    }

    // Each row gives the start passed to choose(), the keys typed, and then the expected open
    // state and code.
    void accountPickerKeys_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("current"); // where the list stands (the chosen account when closed)
        // 50000 has FlgA 3, so Enter moves on to 50100 instead of choosing it.
        QTest::newRow("Enter on a heading moves on") << "50000"
                                                     << "E" << true << "50100";
        // 30100 has FlgG 110, so Enter passes to the next row, 50000.
        QTest::newRow("Enter on the role-110 account moves on") << "30100"
                                                                << "E" << true << "50000";
        // 12100 has FlgG 905, so Enter moves to 12200.
        QTest::newRow("Enter on a 905 balance-sheet account moves on") << "12100"
                                                                       << "E" << true << "12200";
        QTest::newRow("Enter on an expense chooses it") << "50100"
                                                        << "E" << false << "50100";
        // "51" jumps to 51100, the first code starting with 51. The first Enter only confirms the
        // jump.
        QTest::newRow("5 1 Enter jumps and stays open") << "10000"
                                                        << "51E" << true << "51100";
        QTest::newRow("a second Enter then chooses") << "10000"
                                                     << "51EE" << false << "51100";
        // "9" lies past every code, so the list stops on 51200, the last row.
        QTest::newRow("a jump past the last code stops on the last") << "10000"
                                                                     << "9E" << true << "51200";
        // A letter moves one row down, from 10110 to 12100.
        QTest::newRow("a letter moves on") << "10110"
                                           << "a" << true << "12100";
        // A typed start stopped on a heading: it stops on the first account that can be chosen.
        QTest::newRow("a typed start stops on the first choosable code at or after it") << "5"
                                                                                      << "" << true << "50100";
        // A complete code is kept even when it is a heading, unlike the partial start "5" above.
        QTest::newRow("a whole code is the start itself") << "50000"
                                                          << "" << true << "50000";
    }

    void accountPickerKeys() {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(bool, open);
        QFETCH(QString, current);

        AccountPicker picker(run_->ctx);
        Seen seen;
        typeWhenOpen(picker, keys, seen);
        // choose() returns only once the dialog has closed, so seen has been filled by then.
        const auto chosen = picker.choose(start);

        QCOMPARE(seen.open, open);
        if (open) {
            QCOMPARE(seen.current, current);
            QVERIFY(!chosen); // closed without a choice afterwards
        } else {
            QVERIFY(chosen);
            QCOMPARE(QString::fromStdString(chosen->code), current);
        }
        // None of these key paths may record a message.
        QVERIFY(run_->messages.messages().isEmpty());
    }

    // Esc after "5" chooses nothing, yet the picker keeps "5" as its jump text.
    void closingWithoutAChoiceKeepsTheJumpText() {
        AccountPicker picker(run_->ctx);
        Seen seen;
        typeWhenOpen(picker, "5Q", seen);
        QVERIFY(!picker.choose("10000"));
        QVERIFY(!seen.open);
        QCOMPARE(picker.jumpText(), std::string("5"));

        // The close box is a cancel as well; the digits typed before still count.
        testing::whenModalOpens([&](QDialog* dialog) {
            // "1" follows the kept "5", making 51, so the list jumps to 51100.
            type(picker.list(), "1E");
            seen.current = keyOf(picker.currentRow());
            dialog->close();
        });
        // choose() is called here without a start code.
        QVERIFY(!picker.choose());
        QCOMPARE(seen.current, QStringLiteral("51100"));
        // After a jump confirmed by Enter the jump text is cleared, unlike after Esc above.
        QVERIFY(picker.jumpText().empty());
    }

    // Rows are found by their code in column 0, and the colour is read from column 1.
    void rowsAreColouredByTheRules() {
        AccountPicker picker(run_->ctx);
        picker.show();
        const QAbstractItemModel* model = picker.list()->model();
        // Each case pairs a code with the foreground it must have. An invalid QVariant means no
        // colour is set.
        const struct {
            const char* code;
            QVariant colour;
        } cases[] = {
            {"10000", app::lockedRowColour()},     // heading
            {"12100", app::lockedRowColour()},     // not postable
            {"12200", app::subAccountRowColour()}, // red over blue
            {"50200", app::subAccountRowColour()}, {"50100", QVariant()},
        };
        // A code that is not found leaves row at -1, and QVERIFY2 then fails naming it.
        for (const auto& c : cases) {
            int row = -1;
            for (int r = 0; r < model->rowCount(); ++r)
                if (model->index(r, 0).data().toString() == QLatin1String(c.code))
                    row = r;
            QVERIFY2(row >= 0, c.code);
            QCOMPARE(model->index(row, 1).data(Qt::ForegroundRole), c.colour);
        }
    }

    // The MarkedOnly choice is stored before the picker is built, so the picker opens on the short
    // list. Whatever is checked when it closes is stored back.
    void displayChoiceIsSharedAndKeepsThePosition() {
        masters::setDisplayChoice(store(), AccountPicker::MarkedOnly);
        AccountPicker picker(run_->ctx);
        QStringList shown;
        bool markedChecked = false;
        Seen afterAll, afterMarked;
        testing::whenModalOpens([&](QDialog* dialog) {
            // Read at open, so this reflects the stored choice.
            markedChecked = picker.markedButton()->isChecked();
            for (const auto& r : picker.rows())
                shown << QString::fromStdString(r.code);
            // Back to every account: the list stays on the same account.
            QTest::mouseClick(picker.allButton(), Qt::LeftButton);
            afterAll.current = keyOf(picker.currentRow());
            // afterAll.open is reused here to record that all ten kamoku rows are listed.
            afterAll.open = picker.rows().size() == 10;
            // 50200 is not marked: the short list stands on the next account it lists.
            type(picker.list(), "a");
            QTest::mouseClick(picker.markedButton(), Qt::LeftButton);
            afterMarked.current = keyOf(picker.currentRow());
            // Switching back to all before rejecting makes AllAccounts the choice stored on close,
            // which is checked last.
            QTest::mouseClick(picker.allButton(), Qt::LeftButton);
            dialog->reject();
        });
        // The callback rejects the dialog, so nothing is chosen even though 50100 is listed.
        QVERIFY(!picker.choose("50100"));

        QVERIFY(markedChecked);
        // Headings stay; only the marked posting accounts are listed.
        QCOMPARE(shown, (QStringList{"10000", "10110", "50000", "50100", "51200"}));
        QVERIFY(afterAll.open);
        QCOMPARE(afterAll.current, QStringLiteral("50100"));
        QCOMPARE(afterMarked.current, QStringLiteral("51200"));
        // Closing stores the choice for the next use and for "科目表示選択".
        QCOMPARE(masters::displayChoice(store()), int(AccountPicker::AllAccounts));
    }

    // choose(300) opens on the #0020 line. Enter moves off each carry-forward line instead of
    // choosing it.
    void fundPickerRefusesTheCarryForwardLines() {
        FundLinePicker picker(run_->ctx);
        Seen seen;
        QString jumpText;
        bool jumpHasFocus = false;
        testing::whenModalOpens([&](QDialog* dialog) {
            // The jump field is filled with the start SNo and holds the focus when the dialog
            // opens.
            jumpText = picker.jumpField()->text();
            jumpHasFocus = dialog->focusWidget() == picker.jumpField();
            type(picker.list(), "E"); // on #0020
            seen.current = keyOf(picker.currentRow());
            type(picker.list(), "EE"); // on #1020, then on an ordinary line
            seen.open = dialog->isVisible();
            if (dialog->isVisible())
                dialog->reject();
        });
        // The Enters go 300 to 400, then 400 to 500, and the third Enter chooses 500.
        const auto chosen = picker.choose(300);
        QCOMPARE(jumpText, QStringLiteral("300"));
        QVERIFY(jumpHasFocus);
        // 400 shows that the first Enter moved exactly one row.
        QCOMPARE(seen.current, QStringLiteral("400"));
        QVERIFY(!seen.open);
        QVERIFY(chosen);
        QCOMPARE(*chosen->sno, 500);
        QCOMPARE(chosen->code, std::string("50100"));
    }

    // choose(100) opens on the heading line.
    void fundPickerJumpsBySequenceNumber() {
        FundLinePicker picker(run_->ctx);
        QString afterField, afterList;
        bool listHasFocus = false, open = false;
        testing::whenModalOpens([&](QDialog* dialog) {
            // As numbers, not as text: 1000 comes after 500.
            picker.jumpField()->setText(QStringLiteral("1000"));
            // Enter in the field jumps to SNo 1200 and moves focus to the list.
            QTest::keyClick(picker.jumpField(), Qt::Key_Return);
            afterField = keyOf(picker.currentRow());
            listHasFocus = dialog->focusWidget() == picker.list();
            // After 2, 5, 0 and Enter the list stands on 300 and the dialog is still open.
            type(picker.list(), "250E");
            afterList = keyOf(picker.currentRow());
            open = dialog->isVisible();
            dialog->reject();
        });
        // The callback rejects the dialog, so nothing is chosen.
        QVERIFY(!picker.choose(100));
        QCOMPARE(afterField, QStringLiteral("1200"));
        QVERIFY(listHasFocus);
        QCOMPARE(afterList, QStringLiteral("300"));
        QVERIFY(open);
    }

    // Only 50200's two sub-accounts are listed, and the list starts on 002. Enter chooses it and
    // closes the dialog.
    void subAccountPickerListsOneAccount() {
        SubAccountPicker picker(run_->ctx);
        QStringList titles;
        int rows = 0;
        QString current;
        testing::whenModalOpens([&](QDialog*) {
            const QAbstractItemModel* m = picker.list()->model();
            for (int c = 0; c < m->columnCount(); ++c)
                titles << m->headerData(c, Qt::Horizontal).toString();
            rows = m->rowCount();
            current = keyOf(picker.currentRow());
            // The dialog is not rejected here: this Enter closes it with a choice.
            type(picker.list(), "E");
        });
        const auto chosen = picker.choose("50200", "002");
        QCOMPARE(titles, (QStringList{"コード", "補助科目名"}));
        QCOMPARE(rows, 2);
        QCOMPARE(current, QStringLiteral("002"));
        QVERIFY(chosen);
        QCOMPARE(chosen->code, std::string("002"));
        QCOMPARE(chosen->name, std::string("大阪"));
    }

    // The list shows the sub-accounts of every account in four columns, starting with 50200/001.
    void subAccountListJumpsOnTheAccountCode() {
        SubAccountList list(run_->ctx);
        QStringList titles, firstRow;
        Seen seen;
        testing::whenModalOpens([&](QDialog* dialog) {
            const QAbstractItemModel* m = list.list()->model();
            for (int c = 0; c < m->columnCount(); ++c) {
                titles << m->headerData(c, Qt::Horizontal).toString();
                firstRow << m->index(0, c).data().toString();
            }
            // "51" jumps on the account code to 51100's sub-account. This Enter leaves the dialog
            // open, and the next one chooses.
            type(list.list(), "51E");
            seen.open = dialog->isVisible();
            type(list.list(), "E");
        });
        const auto chosen = list.choose();
        QCOMPARE(titles, (QStringList{"科目code", "科目名", "補助code", "補助科目名"}));
        QCOMPARE(firstRow, (QStringList{"50200", "旅費交通費", "001", "東京"}));
        QVERIFY(seen.open);
        QVERIFY(chosen);
        // key holds the account code and code the sub-account code. The two static helpers return
        // the account and sub-account names.
        QCOMPARE(chosen->key, std::string("51100"));
        QCOMPARE(chosen->code, std::string("001"));
        QCOMPARE(SubAccountList::accountName(*chosen), QStringLiteral("通信運搬費"));
        QCOMPARE(SubAccountList::subAccountName(*chosen), QStringLiteral("切手"));
    }
};

QTEST_MAIN(TestPicker)
#include "tst_picker.moc"
