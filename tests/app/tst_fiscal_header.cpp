// "初期設定１": what "ＯＫ" stores and refreshes in the session, the refusals with their focus,
// passwords kept only as hashes (empty keeps, "解除" clears), seal captions cut to eight bytes, and
// the permission window behind the hidden area.
#include "app_fixture.h"

#include "core/passwords.h"
#include "core/startup.h"
#include "masters/fiscal_header.h"
#include "masters/fiscal_header_window.h"
#include "masters/permission_window.h"
#include "masters/units.h"
#include "store/schema.h"
#include "widgets/entry_grid.h"
#include "widgets/hot_spot.h"
#include "widgets/program_font.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace koeki;
using app::FiscalHeaderWindow;

namespace {

// Sends each character as a key event whose text is that character. This is how the kanji seal
// caption gets typed, since keyClicks is used only for ASCII.
void type(QWidget* w, const QString& text) {
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

} // namespace

class TestFiscalHeader : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Installation> install_;
    std::unique_ptr<testing::Run> run_;

    // The run's store, read both by the window and by the checks after OK.
    store::Store& db() { return run_->store; }

    // Shows the window without exec and makes it active, so the tests can read focusWidget and
    // click buttons directly.
    std::unique_ptr<FiscalHeaderWindow> open() {
        auto w = std::make_unique<FiscalHeaderWindow>(run_->ctx);
        w->show();
        QApplication::setActiveWindow(w.get());
        return w;
    }

private slots:
    void initTestCase() { app::applyProgramFont(); }

    // Initialising the data path with the fixture's date gives the header a stored fiscal start
    // and year display for the window to load.
    void init() {
        install_ = std::make_unique<testing::Installation>();
        install_->prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        QVERIFY(core::openProgramDirectory(db(), run_->session, install_->programDirectory()));
        core::readProgramHeader(db(), run_->session);
        QVERIFY(core::initialiseDataPath(db(), run_->session, testing::fixtureToday()));
    }

    void cleanup() {
        run_.reset();
        install_.reset();
    }

    void opensWithTheStoredValues() {
        const masters::FiscalHeader h = masters::loadFiscalHeader(db());
        auto w = open();
        // The title carries the data path in brackets.
        QCOMPARE(w->windowTitle(), QString("データパス名【2016/】会計期首"));
        QCOMPARE(util::Date::fromYmd(w->startYear()->value(), w->startMonth()->value(), w->startDay()->value()),
                 h.fiscalStart);
        // The western radio is checked exactly when the stored yearDisplay is 1.
        QCOMPARE(w->westernDisplay()->isChecked(), h.yearDisplay == 1);
        QVERIFY(w->userPassword()->text().isEmpty());
        QCOMPARE(w->userPassword()->echoMode(), QLineEdit::Password);
        QCOMPARE(w->focusWidget(), w->startYear());
    }

    // "ＯＫ" stores the new fiscal start, year display and tax method, and the session follows at
    // once (no unit needs to be chosen again).
    void okStoresAndRefreshesTheSession() {
        // Each control maps to one stored field. The era radio stores yearDisplay 0, the
        // simplified tax radio stores taxMethod 1, and the hidden-entry box stores
        // cashEntryHidden.
        auto w = open();
        w->startYear()->setValue(2017);
        w->startMonth()->setValue(4);
        w->startDay()->setValue(1);
        w->eraDisplay()->click();
        w->taxSimplified()->click();
        w->cashEntryHidden()->click();
        w->okButton()->click();
        QVERIFY(run_->messages.texts().isEmpty());
        QCOMPARE(w->result(), int(QDialog::Accepted));

        const masters::FiscalHeader h = masters::loadFiscalHeader(db());
        QCOMPARE(h.fiscalStart, util::Date::fromYmd(2017, 4, 1));
        QCOMPARE(h.yearDisplay, 0);
        QCOMPARE(h.taxMethod, 1);
        QVERIFY(h.cashEntryHidden);
        // The session takes the new display mode and fiscal start straight after OK, without
        // reloading.
        QCOMPARE(run_->session.yearDisplayMode, 0);
        QCOMPARE(run_->session.fiscalStart, util::Date::fromYmd(2017, 4, 1));
    }

    // A refusal names the field, puts the cursor there, and stores nothing.
    void refusals_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Each row breaks exactly one rule, so exactly one message is expected. A user password
        // must be four digits: three digits or a letter are refused.
        QTest::newRow("3-digit user password") << "123"
                                               << "" << 4 << 1 << masters::kMsgUserPasswordDigits << "userPassword";
        QTest::newRow("user password not a number")
            << "12a4"
            << "" << 4 << 1 << masters::kMsgUserPasswordDigits << "userPassword";
        // A four-digit view password is refused with its own message.
        QTest::newRow("4-digit view password") << ""
                                               << "1234" << 4 << 1 << masters::kMsgViewPasswordDigits << "viewPassword";
        // With both passwords empty, the only fault is the impossible start day, and the cursor
        // goes to startDay.
        QTest::newRow("30 February") << ""
                                     << "" << 2 << 30 << masters::kMsgBadFiscalStart << "startDay";
    }

    void refusals() {
        QFETCH(QString, user);
        QFETCH(QString, view);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        const masters::FiscalHeader before = masters::loadFiscalHeader(db());
        auto w = open();
        QTest::keyClicks(w->userPassword(), user);
        QTest::keyClicks(w->viewPassword(), view);
        w->startMonth()->setValue(month);
        w->startDay()->setValue(day);
        // A display change is made as well, so that a refusal can be seen to store nothing at all.
        w->westernDisplay()->click();
        w->okButton()->click();
        QCOMPARE(run_->messages.texts(), QStringList{message});
        QVERIFY(w->isVisible());
        // Focus is compared by object name. A missing focus widget gives an empty name, which no
        // row expects.
        QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), focus);
        QCOMPARE(masters::loadFiscalHeader(db()).fiscalStart, before.fiscalStart);
        // No user password may have been written by a refused OK.
        QVERIFY(!core::hasPassword(db(), core::PasswordKind::User));
    }

    // The user password: typed digits replace it, an empty field keeps it, "解除" clears it.
    void userPassword_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("clear");
        // A password that core::login must accept after OK.
        QTest::addColumn<QString>("accepted"); // a login that works afterwards
        QTest::newRow("new password") << "1234" << false << "1234";
        QTest::newRow("empty keeps it") << "" << false << "5555";
        // After 解除, the default user password is the one that logs in.
        QTest::newRow("解除") << "" << true << QString(core::kDefaultUserPassword);
    }

    void userPassword() {
        QFETCH(QString, typed);
        QFETCH(bool, clear);
        QFETCH(QString, accepted);
        // A known password is set before opening, so that the empty row can show it is kept.
        core::setPassword(db(), core::PasswordKind::User, "5555");
        auto w = open();
        QTest::keyClicks(w->userPassword(), typed);
        if (clear)
            w->clearUserPassword()->click();
        // 解除 disables the password field; in the other rows the field stays enabled.
        QVERIFY(w->userPassword()->isEnabled() != clear);
        w->okButton()->click();
        QVERIFY2(run_->messages.texts().isEmpty(), qPrintable(run_->messages.texts().join("|")));
        // Logs in on a copy of the session, so the run's own session is left as it was.
        core::Session s = run_->session;
        QVERIFY(core::login(db(), s, accepted.toStdString()).accepted);
        QCOMPARE(core::hasPassword(db(), core::PasswordKind::User), !clear);
        // PM5 must be null, or the header row absent, whatever password was set or cleared.
        const auto head = db().queryOne(R"(SELECT PM5 FROM "HM"."headM")");
        QVERIFY(!head || store::isNull(head->at(0))); // never in the clear
    }

    // Seal captions are cut to eight CP932 bytes as they are typed.
    void sealsAreCutToEightBytes() {
        // The cut counts CP932 bytes. Each kanji takes two bytes, so four fill the eight and the
        // fifth is dropped. ASCII letters take one byte each, so eight remain.
        auto w = open();
        w->seal(0)->clear();
        w->seal(0)->setFocus();
        type(w->seal(0), "理事長決裁");
        QCOMPARE(w->seal(0)->text(), QString("理事長決"));
        w->seal(1)->clear();
        QTest::keyClicks(w->seal(1), "ABCDEFGHIJ");
        QCOMPARE(w->seal(1)->text(), QString("ABCDEFGH"));
        w->okButton()->click();
        // After OK the cut caption is what is stored, not the typed one.
        QCOMPARE(masters::loadFiscalHeader(db()).seals[0], std::string("理事長決"));
    }

    // The hidden area opens "権限設定": a unit password typed masked is stored as a hash and
    // shown only as "設定済"; the switch is stored on closing, and the session follows.
    void permissionWindowBehindTheHiddenArea() {
        // A double click on the hidden spot opens the permission window modally, and the callback
        // below drives it while it is open.
        auto w = open();
        bool seen = false;
        testing::whenModalOpens([&](QDialog* dialog) {
            auto* permissions = qobject_cast<app::PermissionWindow*>(dialog);
            QVERIFY(permissions);
            seen = true;
            app::EntryGrid* grid = permissions->grid();
            // Row 0 holds unit 1, as the checks on BUMON code 1 and unitHasPassword[1] after
            // closing show. Its password column starts empty, under a masked header.
            const QModelIndex cell = grid->model()->index(0, app::PermissionWindow::Password);
            QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(), QString("*****"));
            QVERIFY(cell.data().toString().isEmpty());
            grid->setCurrentIndex(cell);
            // Calls the base class's edit directly, opening the cell's editor without a key press.
            grid->QAbstractItemView::edit(cell);
            auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
            QVERIFY(editor);
            QCOMPARE(editor->echoMode(), QLineEdit::Password);
            QTest::keyClicks(editor, "123");
            QTest::keyClick(editor, Qt::Key_Return);
            // The display role shows only 設定済, and the edit role stays empty, so the typed digits
            // are not kept in the model.
            QCOMPARE(cell.data().toString(), QString("設定済"));
            QCOMPARE(cell.data(Qt::EditRole).toString(), QString());
            // The switch turned on here is written when the window closes. After that, the store,
            // the session's switch and the unit's password flag all show it.
            permissions->permissionOn()->click();
            permissions->closeButton()->click();
        });
        QTest::mouseDClick(w->permissionSpot(), Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(masters::unitPermissionOn(db()));
        QCOMPARE(run_->session.unitPermissionSwitch, 1);
        QVERIFY(run_->session.unitHasPassword[1]);
        // The unit's row holds a hash that verifies against "123", and F2 is left null.
        const auto row = db().queryOne(std::string(R"(SELECT )") + store::schema::kUnitPassHash +
                                       R"(, F2 FROM "AAA"."BUMON" WHERE code=1)");
        QVERIFY(row);
        QVERIFY(core::verifyPassword("123", store::asText(row->at(0))));
        QVERIFY(store::isNull(row->at(1)));
    }
};

QTEST_MAIN(TestFiscalHeader)
#include "tst_fiscal_header.moc"
