// Screenshots of voucher entry for the documentation, on a real display:
//   xvfb-run -a -s "-screen 0 1366x768x24" env KOEKI_SCREENSHOT_HOME=<installation>
//       KOEKI_SCREENSHOT_DIR=<folder> tests/tst_voucher_screenshots
// Skipped unless both variables are set (the installation needs a data path with the 公益 chart
// and unit 1).
#include "app_fixture.h"

#include "core/unit_choice.h"
#include "masters/picker_account.h"
#include "vouchers/account_popup.h"
#include "vouchers/dictionary_dialog.h"
#include "vouchers/learning_box.h"
#include "vouchers/template_dialog.h"
#include "vouchers/voucher_entry_window.h"
#include "widgets/program_font.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>

using namespace koeki;
using F = app::EntryField;

class TestVoucherScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Run> run_;
    QString dir_;

    void save(QWidget* w, const QString& name) {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::qWait(200);
        QVERIFY(w->grab().save(QDir(dir_).filePath(name)));
    }

    static void type(QWidget* w, const QString& text) {
        for (QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    // Keys one line into the window as a user would, every code typed whole.
    static void keyLine(app::VoucherEntryWindow& w, int row, const char* debit, const char* amount, const char* credit,
                        const QString& d1, const QString& d2) {
        w.field(row, F::DebitCode)->setFocus();
        auto enter = [&w](const QString& text) {
            type(w.focusWidget(), text);
            QTest::keyClick(w.focusWidget(), Qt::Key_Return);
        };
        enter(debit);
        enter(amount);
        if (w.focusWidget() == w.field(row, F::DebitClass))
            enter({});
        enter(credit);
        enter({}); // the credit amount follows the debit amount
        if (w.focusWidget() == w.field(row, F::CreditClass))
            enter({});
        enter(d1);
        enter(d2);
    }

private slots:
    void initTestCase() {
        const QByteArray home = qgetenv("KOEKI_SCREENSHOT_HOME");
        dir_ = QString::fromLocal8Bit(qgetenv("KOEKI_SCREENSHOT_DIR"));
        if (home.isEmpty() || dir_.isEmpty())
            QSKIP("KOEKI_SCREENSHOT_HOME and KOEKI_SCREENSHOT_DIR are not set");
        app::applyProgramFont();
        run_ = std::make_unique<testing::Run>();
        QVERIFY(core::openProgramDirectory(run_->store, run_->session, home.toStdString()));
        core::readProgramHeader(run_->store, run_->session);
        QVERIFY(core::initialiseDataPath(run_->store, run_->session, util::Date::today()));
        core::commitUnitChoice(run_->store, run_->session, 1);
        run_->ctx.today = [] { return util::Date::fromYmd(2016, 4, 20); };
    }

    void entryWindow() {
        app::VoucherEntryWindow w(run_->ctx);
        w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        keyLine(w, 0, "50590", "128000", "10120", QStringLiteral("事務用パソコン　１台"),
                QStringLiteral("株式会社みどり電機"));
        keyLine(w, 1, "50570", "1840", "10110", QStringLiteral("郵便切手"), QString());
        w.field(1, F::Description2)->setFocus();
        save(&w, QStringLiteral("voucher-entry.png"));

        w.popupBox()->setChecked(true);
        w.field(2, F::DebitCode)->setFocus();
        type(w.focusWidget(), QStringLiteral("50550"));
        QTest::keyClick(w.focusWidget(), Qt::Key_Return);
        // The popup is a window of its own: the screen shows both.
        QTest::qWait(200);
        QVERIFY(w.accountPopup()->isVisible());
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(dir_).filePath("voucher-entry-popup.png")));
        QTest::keyClick(w.focusWidget(), Qt::Key_Escape);

        w.openVoucher(10001);
        save(&w, QStringLiteral("voucher-entry-correction.png"));

        // The voucher shown becomes a template.
        testing::whenModalOpens([this](QDialog* d) {
            auto* dialog = qobject_cast<app::TemplateDialog*>(d);
            QVERIFY(dialog);
            type(dialog->nameField(), QStringLiteral("理事会の会議費"));
            save(d, QStringLiteral("voucher-template-register.png"));
            QTest::keyClick(dialog->nameField(), Qt::Key_Return);
        });
        w.openTemplates();
    }

    // Totals that differ show their difference in red while the amount is typed; an unknown code
    // stays typed with the reason in the status line.
    void entryDifference() {
        app::VoucherEntryWindow w(run_->ctx);
        w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        keyLine(w, 0, "50590", "128000", "10120", QStringLiteral("事務用パソコン　１台"), QString());
        w.field(0, F::CreditAmount)->setFocus();
        w.field(0, F::CreditAmount)->selectAll();
        type(w.focusWidget(), QStringLiteral("120000"));
        w.field(2, F::DebitCode)->setFocus();
        type(w.focusWidget(), QStringLiteral("59999"));
        QTest::keyClick(w.focusWidget(), Qt::Key_Return);
        save(&w, QStringLiteral("voucher-entry-difference.png"));
    }

    void learningBox() {
        app::AccountPicker picker(run_->ctx);
        app::LearningBox box(run_->ctx, picker, app::LearningBox::Side::Debit);
        testing::whenModalOpens([this](QDialog* d) {
            save(d, QStringLiteral("voucher-learning-box.png"));
            d->reject();
        });
        box.choose();
    }

    void dictionary() {
        app::DictionaryDialog dictionary(run_->ctx);
        testing::whenModalOpens([this](QDialog* d) {
            save(d, QStringLiteral("voucher-dictionary.png"));
            d->reject();
        });
        dictionary.choose("50570", "10110", "1");
    }

    void templates() {
        app::TemplateDialog dialog(run_->ctx, app::TemplateDialog::Mode::Read);
        dialog.show();
        save(&dialog, QStringLiteral("voucher-templates.png"));
    }
};

QTEST_MAIN(TestVoucherScreenshots)
#include "tst_voucher_screenshots.moc"
