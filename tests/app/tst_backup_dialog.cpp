// "データのバックアップ": the final destination shown for each mode and edit, the copy into the
// folder on screen, refusals that keep the window open, and the settings kept on every close.
#include "app_fixture.h"

#include "core/backup.h"
#include "core/backup_dialog.h"
#include "widgets/program_font.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace koeki;
using app::BackupDialog;
using core::BackupMode;
using Kind = app::RecordingMessageSink::Kind;

namespace {

// Every timestamp falls on 2016-05-26; at(14, 5) gives the folder name 2016年05月26日14時05分 seen in
// the expected destinations.
core::Timestamp at(int hour, int minute) {
    return {util::Date::fromYmd(2016, 5, 26), hour, minute};
}

} // namespace

// init builds a fresh installation and run before each test, and cleanup drops them, so settings
// stored by one test never reach the next.
class TestBackupDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Installation> install_;
    std::unique_ptr<testing::Run> run_;
    // The dialog's clock returns this member each time it is asked, so a test moves it to show at
    // which moment the time stamp is taken.
    core::Timestamp now_ = at(14, 5);

    // Settings go in through the installation's own store on the program directory, which the
    // dialog reads when open builds it, so a test stores before it opens.
    void store(const std::string& destination, BackupMode mode) {
        core::saveBackupSettings(install_->setupStore(), {destination, mode});
    }

    // The clock is set before show; the first final destination already carries now_'s time,
    // 14時05分 in the tests.
    std::unique_ptr<BackupDialog> open() {
        auto dialog = std::make_unique<BackupDialog>(run_->ctx);
        dialog->setClock([this] { return now_; });
        dialog->show();
        return dialog;
    }

private slots:
    void initTestCase() { app::applyProgramFont(); }

    // The run opens the program directory the installation prepared and initialises 2016/; now_
    // goes back to 14:05 because tests move it.
    void init() {
        install_ = std::make_unique<testing::Installation>();
        install_->prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        QVERIFY(core::openProgramDirectory(run_->store, run_->session, install_->programDirectory()));
        core::readProgramHeader(run_->store, run_->session);
        QVERIFY(core::initialiseDataPath(run_->store, run_->session, testing::fixtureToday()));
        now_ = at(14, 5);
    }

    void cleanup() {
        // The run, whose store works on files in the installation's temporary folder, is dropped
        // before that folder is deleted along with install_.
        run_.reset();
        install_.reset();
    }

    // Mode 0 is time series, which appends a 年月日時分 folder to the edit; mode 1 overwrites, and its
    // final destination is the edit without its trailing slash. With nothing stored, the edit
    // proposes defaultBackupDestination.
    void opensWithTheStoredSettings_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("final");
        QTest::newRow("time series") << "/mnt/backup/" << 0 << "/mnt/backup/"
                                     << "/mnt/backup/2016年05月26日14時05分";
        QTest::newRow("overwrite") << "/mnt/backup/" << 1 << "/mnt/backup/"
                                   << "/mnt/backup";
        const QString proposed = QString::fromStdString(core::defaultBackupDestination());
        // chopped(1) drops the proposal's trailing slash, the same way overwrite mode does for a
        // stored destination.
        QTest::newRow("nothing stored yet") << "" << 1 << proposed << proposed.chopped(1);
    }

    void opensWithTheStoredSettings() {
        QFETCH(QString, stored);
        QFETCH(int, mode);
        QFETCH(QString, edit);
        QFETCH(QString, final);
        store(stored.toStdString(), BackupMode(mode));
        auto dialog = open();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("データのバックアップ"));
        QCOMPARE(dialog->dataPathField()->text(), QStringLiteral("2016/"));
        QCOMPARE(dialog->destinationEdit()->text(), edit);
        QCOMPARE(dialog->overwriteButton()->isChecked(), mode == 1);
        QCOMPARE(dialog->timeSeriesButton()->isChecked(), mode == 0);
        QCOMPARE(dialog->finalDestinationField()->text(), final);
        QVERIFY(dialog->finalDestinationField()->isReadOnly());
        // The destination edit takes no input-method composition.
        QVERIFY(!dialog->destinationEdit()->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(run_->messages.messages().isEmpty());
    }

    // The time stamp is taken when the edit changes or a mode is clicked, not later.
    void finalDestinationFollowsTheEditAndTheModeButtons() {
        store("/mnt/backup/", BackupMode::TimeSeries);
        auto dialog = open();
        QLineEdit* final = dialog->finalDestinationField();

        // Moving the clock alone changes nothing: the field keeps the 14時05分 it opened with until
        // the next edit or mode click.
        now_ = at(14, 6);
        QCOMPARE(final->text(), QStringLiteral("/mnt/backup/2016年05月26日14時05分"));
        QTest::mouseClick(dialog->overwriteButton(), Qt::LeftButton);
        QCOMPARE(final->text(), QStringLiteral("/mnt/backup"));
        // Going back to time series stamps again, now with 14時06分.
        QTest::mouseClick(dialog->timeSeriesButton(), Qt::LeftButton);
        QCOMPARE(final->text(), QStringLiteral("/mnt/backup/2016年05月26日14時06分"));

        now_ = at(9, 30);
        dialog->destinationEdit()->setFocus();
        QTest::keyClick(dialog->destinationEdit(), Qt::Key_End);
        // Deleting the trailing slash still yields /mnt/backup/ before the stamp, so a slash is
        // supplied when the edit lacks one.
        QTest::keyClick(dialog->destinationEdit(), Qt::Key_Backspace);
        QCOMPARE(final->text(), QStringLiteral("/mnt/backup/2016年05月26日09時30分"));
        // A programmatic setText counts as an edit and restamps with the current clock.
        dialog->destinationEdit()->setText(QStringLiteral("/srv/kaikei"));
        QCOMPARE(final->text(), QStringLiteral("/srv/kaikei/2016年05月26日09時30分"));

        // The browse button puts the chosen folder into the edit.
        dialog->setFolderPicker([](QWidget*, const QString& start) {
            return start == QStringLiteral("/srv/kaikei") ? QStringLiteral("/media/usb") : QString();
        });
        dialog->browseButton()->click();
        QCOMPARE(dialog->destinationEdit()->text(), QStringLiteral("/media/usb/"));
        QCOMPARE(final->text(), QStringLiteral("/media/usb/2016年05月26日09時30分"));
    }

    void executeCopiesIntoTheFolderOnScreenAndCloses() {
        QTemporaryDir dest;
        store(dest.path().toStdString() + "/", BackupMode::TimeSeries);
        auto dialog = open();
        const QString shown = dialog->finalDestinationField()->text();
        QCOMPARE(shown, dest.path() + QStringLiteral("/2016年05月26日14時05分"));

        now_ = at(14, 9); // the copy still goes where the field says
        QTest::mouseClick(dialog->executeButton(), Qt::LeftButton);

        // The data path 2016/ with its koeki.db lands under the time-stamped folder, and that
        // folder is the only one made in the destination.
        QVERIFY(QFileInfo::exists(shown + QStringLiteral("/2016/koeki.db")));
        QCOMPARE(QDir(dest.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        QCOMPARE(run_->messages.messages().size(), 1);
        QCOMPARE(run_->messages.messages().first().kind, Kind::Information);
        QCOMPARE(run_->messages.messages().first().text,
                 QStringLiteral("データのバックアップは終わりました。\r\n保存先は　") + shown +
                     QStringLiteral("　のフォルダの中です。"));
        QVERIFY(!dialog->isVisible());
        // A successful copy closes the dialog as accepted, after the single information message.
        QCOMPARE(dialog->result(), int(QDialog::Accepted));

        // Overwrite mode copies straight into the destination, again and again.
        run_->messages.clear();
        store(dest.path().toStdString() + "/", BackupMode::Overwrite);
        // Twice into the same folder: the second copy meets the first one's files and must still
        // report success.
        for (int i = 0; i < 2; ++i) {
            auto again = open();
            QTest::mouseClick(again->executeButton(), Qt::LeftButton);
            QCOMPARE(run_->messages.messages().last().kind, Kind::Information);
        }
        QVERIFY(QFileInfo::exists(dest.path() + QStringLiteral("/2016/koeki.db")));
    }

    void refusedBackupKeepsTheWindowOpen_data() {
        // "D" and "/" are refused with the check-destination message, while a destination inside
        // the 2016/ data path gets the message that the backup could not be made.
        QTest::addColumn<QString>("destination"); // "@" stands for the program directory
        QTest::addColumn<QString>("message");     // a prefix of the message
        QTest::newRow("one character") << "D" << QString::fromUtf8(core::kMsgCheckDestination);
        QTest::newRow("root only") << "/" << QString::fromUtf8(core::kMsgCheckDestination);
        QTest::newRow("inside the data path")
            << "@2016/backup/" << QStringLiteral("データのバックアップが出来ませんでした。");
    }

    void refusedBackupKeepsTheWindowOpen() {
        QFETCH(QString, destination);
        QFETCH(QString, message);
        // "@" becomes the program directory, which ends in a slash, so "@2016/backup/" lies inside
        // the data path.
        destination.replace(QLatin1Char('@'), QString::fromStdString(install_->programDirectory()));
        auto dialog = open();
        // Overwrite mode, so the final destination is the typed path itself with no time-stamped
        // folder below it.
        QTest::mouseClick(dialog->overwriteButton(), Qt::LeftButton);
        dialog->destinationEdit()->setText(destination);
        QTest::mouseClick(dialog->executeButton(), Qt::LeftButton);

        // Exactly one warning; the window stays open, execute can be pressed again, the text is
        // left as typed and focus returns to the edit for correction.
        QCOMPARE(run_->messages.messages().size(), 1);
        QCOMPARE(run_->messages.messages().first().kind, Kind::Warning);
        QVERIFY2(run_->messages.texts().first().startsWith(message), qPrintable(run_->messages.texts().first()));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->executeButton()->isEnabled());
        QCOMPARE(dialog->destinationEdit()->text(), destination);
        QCOMPARE(dialog->focusWidget(), dialog->destinationEdit());
    }

    void closingStoresTheDestinationAndTheMode_data() {
        QTest::addColumn<int>("storedMode");
        QTest::addColumn<QString>("closeBy");
        // storedMode is the mode saved before opening; the test then clicks the other one.
        QTest::newRow("time series, cancel") << 1 << "cancel";
        QTest::newRow("overwrite, cancel") << 0 << "cancel";
        QTest::newRow("time series, Esc") << 1 << "escape";
        QTest::newRow("overwrite, Esc") << 0 << "escape";
    }

    // A destination that never took a verified copy used to be stored all the same ("/" after a
    // refused backup became the next proposal): closing keeps the mode, and the destination only
    // once a backup into it was verified.
    void closingStoresTheDestinationAndTheMode() {
        QFETCH(int, storedMode);
        QFETCH(QString, closeBy);
        store("/mnt/old/", BackupMode(storedMode));
        auto dialog = open();
        // The other mode is chosen and the destination typed over.
        QTest::mouseClick(storedMode == 0 ? dialog->overwriteButton() : dialog->timeSeriesButton(), Qt::LeftButton);
        dialog->destinationEdit()->setText(QStringLiteral("/mnt/新しい/"));
        if (closeBy == QStringLiteral("cancel"))
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());

        const auto settings = core::loadBackupSettings(install_->setupStore());
        // The typed /mnt/新しい/ never took a copy, so the old destination remains, while the newly
        // clicked mode is kept.
        QCOMPARE(settings.destination, std::string("/mnt/old/"));
        QCOMPARE(int(settings.mode), 1 - storedMode);
        QVERIFY(run_->messages.messages().isEmpty());

        // A refused one leaves it too; a verified one is kept.
        auto again = open();
        // "/" is refused with a warning and Esc then closes the window; the stored destination
        // must still be /mnt/old/.
        again->destinationEdit()->setText(QStringLiteral("/"));
        QTest::mouseClick(again->executeButton(), Qt::LeftButton);
        QTest::keyClick(again.get(), Qt::Key_Escape);
        QCOMPARE(core::loadBackupSettings(install_->setupStore()).destination, std::string("/mnt/old/"));
        QTemporaryDir dest;
        auto third = open();
        // A real temporary folder takes a verified copy, and its path, trailing slash included,
        // becomes the stored destination.
        third->destinationEdit()->setText(dest.path() + QStringLiteral("/"));
        QTest::mouseClick(third->executeButton(), Qt::LeftButton);
        QCOMPARE(core::loadBackupSettings(install_->setupStore()).destination, dest.path().toStdString() + "/");
    }
};

QTEST_MAIN(TestBackupDialog)
#include "tst_backup_dialog.moc"
