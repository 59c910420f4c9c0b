// "データパス名の設定": accepting a folder, refusing one while staying open, no way out but OK,
// and the browse button's relative names.
#include "app_fixture.h"

#include "core/data_path_dialog.h"
#include "core/data_paths.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace koeki;
using app::DataPathDialog;

class TestDataPathDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Installation> install_;
    std::unique_ptr<testing::Run> run_;

    // Builds the dialog on the run's context and shows it without exec, so the test can click it
    // and read its state afterwards. The caller owns the dialog through the returned pointer.
    std::unique_ptr<DataPathDialog> open() {
        auto dialog = std::make_unique<DataPathDialog>(run_->ctx);
        dialog->show();
        return dialog;
    }

    // Reads PathName1 from HM.headM through the installation's setup store rather than
    // run_->store. It returns an empty string when the table has no row.
    std::string storedPathName1() {
        auto row = install_->setupStore().queryOne(R"(SELECT "PathName1" FROM "HM"."headM")");
        return row ? store::asText(row->at(0)) : "";
    }

private slots:
    void init() {
        install_ = std::make_unique<testing::Installation>();
        run_ = std::make_unique<testing::Run>();
        // If the program directory does not open, the test fails here in init, before any dialog
        // is built.
        QVERIFY(core::openProgramDirectory(run_->store, run_->session, install_->programDirectory()));
    }

    // run_ is released before install_, the reverse of the order init creates them.
    void cleanup() {
        run_.reset();
        install_.reset();
    }

    void proposesTheFiscalYearAndCreatesItsFolder() {
        // 1 May 2016 lies in the fiscal year 2016.
        auto dialog = open();
        QCOMPARE(dialog->folderEdit()->text(), QStringLiteral("2016/"));
        QCOMPARE(dialog->findChild<QLabel*>("relativeExample")->text(), QStringLiteral("(例１) 2016/"));
        QCOMPARE(dialog->findChild<QLabel*>("absoluteExample")->text(), QStringLiteral("(例２) /home/…/2016/"));
        QCOMPARE(dialog->findChild<QLabel*>("networkExample")->text(), QStringLiteral("(例３) /mnt/kyouyu/2016/"));
        QCOMPARE(dialog->findChild<QLabel*>("programDirectory")->text(),
                 QString::fromStdString(install_->programDirectory()));

        // One click on OK, with the proposed text unchanged, both creates the folder 2016 under
        // the installation and sets session.dataPath to "2016/" with its trailing slash.
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!dialog->isVisible());
        QVERIFY(QDir(install_->path("2016")).exists());
        QCOMPARE(run_->session.dataPath, std::string("2016/"));
        QVERIFY(run_->messages.messages().isEmpty());
    }

    void refusedFolderKeepsTheWindowAndTheText() {
        QVERIFY(QDir().mkpath(install_->path("empty")));
        auto dialog = open();
        dialog->folderEdit()->setText(QStringLiteral("empty"));
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);

        // Exactly one message, the not-a-data-directory text, is expected for an existing folder
        // that is empty.
        QCOMPARE(run_->messages.texts(), QStringList{QString::fromUtf8(core::kMsgNotDataDirectory)});
        QVERIFY(dialog->isVisible());
        // The typed "empty" comes back with a slash appended, and PathName1 already holds "empty/"
        // even though the folder was refused.
        QCOMPARE(dialog->folderEdit()->text(), QStringLiteral("empty/"));
        QCOMPARE(storedPathName1(), std::string("empty/"));

        // An empty text is refused without a word.
        run_->messages.clear();
        dialog->folderEdit()->clear();
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QVERIFY(run_->messages.messages().isEmpty());
    }

    void onlyOkClosesTheWindow() {
        auto dialog = open();
        // The window has no close button, and neither Escape nor close() hides it.
        QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        dialog->close();
        QVERIFY(dialog->isVisible());
    }

    void browsedFolderInsideTheProgramDirectoryBecomesRelative_data() {
        // In the outside row the absolute path is kept and gets a slash. In the cancelled row the
        // picker returns an empty string, and the proposed "2016/" stays.
        QTest::addColumn<QString>("picked"); // relative to the temporary folder; "/" marks an outside path
        QTest::addColumn<QString>("shown");
        QTest::newRow("inside") << "2015"
                                << "2015/";
        QTest::newRow("outside") << "/srv/koeki/2015"
                                 << "/srv/koeki/2015/";
        QTest::newRow("cancelled") << ""
                                   << "2016/";
    }

    void browsedFolderInsideTheProgramDirectoryBecomesRelative() {
        QFETCH(QString, picked);
        QFETCH(QString, shown);
        // Only a relative pick is turned into an absolute path under the installation. An empty
        // string or a path starting with '/' passes through unchanged.
        const QString absolute = picked.isEmpty() || picked.startsWith('/') ? picked : install_->path(picked);
        auto dialog = open();
        QString startedAt;
        // The picker stands in for the folder browser. It records the start folder it was given
        // and answers with the prepared path.
        dialog->setFolderPicker([&](QWidget*, const QString& start) {
            startedAt = start;
            return absolute;
        });
        dialog->browseButton()->click();
        QCOMPARE(dialog->folderEdit()->text(), shown);
        // "2016/" is resolved against the installation to give this start folder.
        QCOMPARE(startedAt, install_->path("2016/")); // the browser opens at the folder typed so far
    }
};

QTEST_MAIN(TestDataPathDialog)
#include "tst_data_path_dialog.moc"
