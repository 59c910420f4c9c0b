// The prompts of start-up: the password prompt, "法人名登録", and the data path dialog that a
// missing data path brings up before the first page is shown.
#include "app_fixture.h"

#include "core/corporation_name_dialog.h"
#include "core/data_path_dialog.h"
#include "core/login_dialog.h"
#include "core/main_window.h"
#include "core/startup_controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace koeki;

namespace {

// Tests of the start-up prompts: the password dialog, the corporation name dialog with a
// data-driven case, and a first start run by StartupController. typeText sends each character as
// its own key event with Qt::Key_unknown, carrying characters that keyClicks would not type, and
// storedCorporationName reads the name back from the store. In the first start, one answer
// function handles each modal dialog as it opens and records its object name, so the test sees
// which prompts came and in what order.
void typeText(QWidget* w, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

std::string storedCorporationName(store::Store& store) {
    // Gives an empty string when no row comes back, which the blanks-only case expects.
    auto row = store.queryOne(R"(SELECT "法人名" FROM "HM"."headM")");
    return row ? store::asText(row->at(0)) : "";
}

} // namespace

class TestStartupDialogs : public QObject {
    Q_OBJECT

private slots:
    void passwordPromptTakesFiveDigitsAndEnter() {
        app::LoginDialog dialog;
        dialog.show();
        auto* field = dialog.findChild<QLineEdit*>("password");
        QCOMPARE(field->text(), QStringLiteral("4817"));
        QCOMPARE(field->echoMode(), QLineEdit::Password);

        // The view-only password has five digits; a sixth is not taken.
        field->clear();
        // Six digits typed, only the first five kept.
        QTest::keyClicks(field, "246801");
        QCOMPARE(dialog.typedText(), QStringLiteral("24680"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void corporationName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("stored");
        // Full-width and half-width spaces are removed before the name is stored; blanks alone
        // keep the dialog open and store nothing.
        QTest::newRow("name") << "公益財団法人　みどり 会" << true << "公益財団法人みどり会";
        QTest::newRow("blanks only") << "　 　" << false << "";
    }

    void corporationName() {
        QFETCH(QString, typed);
        QFETCH(bool, closes);
        QFETCH(QString, stored);
        testing::Installation install;
        testing::Run run;
        // The program directory must be opened first so the dialog has a store and session to
        // write to.
        QVERIFY(core::openProgramDirectory(run.store, run.session, install.programDirectory()));

        app::CorporationNameDialog dialog(run.ctx);
        dialog.show();
        typeText(dialog.nameEdit(), typed);
        dialog.okButton()->click();
        QCOMPARE(dialog.isVisible(), !closes);
        // The name must reach both the installation's setup store and the running session.
        QCOMPARE(QString::fromStdString(storedCorporationName(install.setupStore())), stored);
        QCOMPARE(QString::fromStdString(run.session.corporationName), stored);

        if (!closes) {
            dialog.cancelButton()->click(); // "中　　断" leaves without a check
            QVERIFY(!dialog.isVisible());
        }
    }

    // A new installation: the corporation name is asked for, then the data path; the first page
    // shown is the set-up page.
    void firstStartAsksForNameAndDataPath() {
        testing::Installation install;
        testing::Run run;
        app::MainWindow window(run.ctx);
        window.show();
        app::StartupController startup(run.ctx, window, install.programDirectory());
        startup.presetLogin = QStringLiteral("4817");

        QStringList opened;
        std::function<void(QDialog*)> answer = [&](QDialog* dialog) {
            opened << dialog->objectName();
            if (auto* name = qobject_cast<app::CorporationNameDialog*>(dialog)) {
                typeText(name->nameEdit(), QStringLiteral("一般社団法人あおば会"));
                name->okButton()->click();
                // Registers itself again so the next modal, the data path dialog, is answered too.
                testing::whenModalOpens(answer);
            } else if (auto* path = qobject_cast<app::DataPathDialog*>(dialog)) {
                // Accepting the proposed data path, which the session then holds as "2016/".
                path->okButton()->click();
            }
        };
        testing::whenModalOpens(answer);

        QCOMPARE(startup.run(), app::StartupController::Outcome::Ready);
        // Exactly two prompts, the name before the data path, each known by its object name.
        QCOMPARE(opened, (QStringList{"CorporationNameDialog", "TDataPath"}));
        QVERIFY2(run.messages.messages().isEmpty(), qPrintable(run.messages.texts().join('\n')));
        QCOMPARE(window.findChild<QLabel*>("bannerCorporation")->text(), QStringLiteral("一般社団法人あおば会"));
        QCOMPARE(window.pages()->currentIndex(), int(app::MainWindow::SetupPage));
        QCOMPARE(run.session.dataPath, std::string("2016/"));
        QCOMPARE(window.pathLabel()->text(), QStringLiteral("データパス名【2016/】"));
    }
};

QTEST_MAIN(TestStartupDialogs)
#include "tst_startup_dialogs.moc"
