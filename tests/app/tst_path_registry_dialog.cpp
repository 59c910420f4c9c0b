// "データパス名の記録": positioning on the current data path, writing grid edits (also when the
// window closes with an editor open), adding, deleting after the question, and choosing a row.
#include "app_fixture.h"

#include "core/data_paths.h"
#include "core/path_registry_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace koeki;
using app::PathRegistryDialog;

namespace {

// Japanese text cannot go through keyClicks: one key event per character.
void typeText(QWidget* w, const QString& text) {
    // Iterating a QString gives one QChar per UTF-16 unit, and each becomes its own key event. The
    // key code stays Qt::Key_unknown, so only the event's text carries the character.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

} // namespace

// init builds a new Installation and Run for every test and cleanup drops them, so rows added by
// one test never reach the next.
class TestPathRegistryDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Installation> install_;
    std::unique_ptr<testing::Run> run_;

    // Writes straight into "HM"."PathRec" of the setup store, bypassing the dialog, so rows exist
    // before the dialog is built. No is bound as a 64-bit integer.
    void addRow(int no, const char* year, const char* folder) {
        install_->setupStore().exec(R"(INSERT INTO "HM"."PathRec" ("No", "会計年度", "データパス名") VALUES (?, ?, ?))",
                                    {std::int64_t(no), std::string(year), std::string(folder)});
    }

    // Reads the rows back from the setup store, so the assertions check what was written and not
    // only what the grid shows.
    std::vector<core::PathRecRow> stored() { return core::pathRecRows(install_->setupStore()); }

    // The dialog is shown and made the active window so focus and key events reach it as they
    // would for a user. The unique_ptr destroys it at the end of each test.
    std::unique_ptr<PathRegistryDialog> open() {
        auto dialog = std::make_unique<PathRegistryDialog>(run_->ctx);
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        return dialog;
    }

private slots:
    // The data path 2016/ is prepared before the program directory is opened and its header read.
    // The first test expects that path to appear as the previous path.
    void init() {
        install_ = std::make_unique<testing::Installation>();
        install_->prepareDataPath(); // data path 2016/
        run_ = std::make_unique<testing::Run>();
        QVERIFY(core::openProgramDirectory(run_->store, run_->session, install_->programDirectory()));
        core::readProgramHeader(run_->store, run_->session);
    }

    // Releases Run before Installation, the reverse of the order init created them.
    void cleanup() {
        run_.reset();
        install_.reset();
    }

    // With rows for 2015/, 2016/ and 2017/ and the current path 2016/, the dialog must show 2016/
    // as the previous path and put the cursor on row index 1, the second row.
    void opensOnTheRowOfTheCurrentDataPath() {
        addRow(1, "2015年度会計", "2015/");
        addRow(2, "2016年度会計", "2016/");
        addRow(3, "2017年度会計", "2017/");
        auto dialog = open();
        QCOMPARE(dialog->previousPath()->text(), QStringLiteral("2016/"));
        QCOMPARE(dialog->table()->rowCount(), 3);
        QCOMPARE(dialog->table()->currentRow(), 1);
        QCOMPARE(dialog->table()->item(2, PathRegistryDialog::ColFiscalYear)->text(), QStringLiteral("2017年度会計"));
    }

    // Starts from an empty table. Pressing add must create a row with No 1 and leave a QLineEdit
    // focused in it for typing.
    void addedRowIsWrittenWhenTheWindowClosesWithItsEditorOpen() {
        auto dialog = open();
        QCOMPARE(dialog->table()->rowCount(), 0);
        dialog->addButton()->click();
        QCOMPARE(dialog->table()->rowCount(), 1);
        QCOMPARE(dialog->table()->item(0, PathRegistryDialog::ColNo)->text(), QStringLiteral("1"));

        // "追　　加" leaves the user typing the fiscal year; Cancel still keeps what was typed.
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(editor));
        typeText(editor, QStringLiteral("２０１６年度会計"));
        // Cancel is clicked while the editor is still open, yet both No 1 and the full-width text
        // must be in the store afterwards.
        dialog->cancelButton()->click();

        const auto rows = stored();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].no, 1);
        QCOMPARE(rows[0].fiscalYear, std::string("２０１６年度会計"));
    }

    // The cell text is set directly, with no editor and no button. The store must hold it at once
    // while the dialog stays open.
    void committedCellIsWrittenAtOnce() {
        addRow(1, "", "");
        auto dialog = open();
        dialog->table()->item(0, PathRegistryDialog::ColFolder)->setText(QStringLiteral("2016/"));
        const auto rows = stored();
        QCOMPARE(rows[0].folder, std::string("2016/"));
        QVERIFY(dialog->isVisible());
    }

    // Pairs each answer to the delete question with the number of rows expected to remain out of
    // two. Only Yes deletes.
    void deleteAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
        QTest::newRow("no") << int(QMessageBox::No) << 2;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << 2;
    }

    void deleteAsksFirst() {
        QFETCH(int, answer);
        QFETCH(int, rowsLeft);
        addRow(1, "2015年度会計", "2015/");
        addRow(2, "2016年度会計", "2016/");
        auto dialog = open();
        // The cursor stands on row 0 (No 1), so in the Yes case the survivor must be No 2.
        dialog->table()->setCurrentCell(0, PathRegistryDialog::ColFiscalYear);
        // The answer is queued before the click because the question is asked during it; the
        // recording sink hands it back then.
        run_->messages.queueAnswer(QMessageBox::StandardButton(answer));
        dialog->deleteButton()->click();

        // Whatever the answer, exactly one message is recorded: the question.
        QCOMPARE(run_->messages.texts(), QStringList{QStringLiteral("カーソルポインタがあるレコードを削除します。")});
        QCOMPARE(run_->messages.messages().first().kind, app::RecordingMessageSink::Kind::Question);
        QCOMPARE(int(stored().size()), rowsLeft);
        QCOMPARE(dialog->table()->rowCount(), rowsLeft);
        if (rowsLeft == 1)
            QCOMPARE(stored()[0].no, 2); // the row under the cursor went
    }

    // Row 1 is refused with a message, row 3 with empty fields is ignored silently, and row 2 is
    // accepted.
    void choosingARow() {
        addRow(1, "2015年度会計", "2015/"); // folder missing
        addRow(2, "2016年度会計", "2016/");
        addRow(3, "", "");                // nothing to choose
        // Changing the session path makes the dialog open on row 0 instead of row 1.
        run_->session.dataPath = "2015/"; // as if an old path were current
        auto dialog = open();
        QCOMPARE(dialog->table()->currentRow(), 0);

        // Choosing row 0 must show kMsgCannotSelect, keep the dialog open and leave the session
        // path as it was.
        dialog->selectButton()->click();
        QCOMPARE(run_->messages.texts(), QStringList{QString::fromUtf8(core::kMsgCannotSelect)});
        QVERIFY(dialog->isVisible());
        QCOMPARE(run_->session.dataPath, std::string("2015/"));

        // Messages are cleared so the empty check below only covers the next click.
        run_->messages.clear();
        dialog->table()->setCurrentCell(2, PathRegistryDialog::ColFolder);
        dialog->selectButton()->click();
        QVERIFY(run_->messages.messages().isEmpty());
        QVERIFY(dialog->isVisible());

        // Row 2 holds 2016/. Choosing it accepts and hides the dialog and makes 2016/ the
        // session's data path.
        dialog->table()->setCurrentCell(1, PathRegistryDialog::ColFolder);
        dialog->selectButton()->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(run_->session.dataPath, std::string("2016/"));
    }
};

QTEST_MAIN(TestPathRegistryDialog)
#include "tst_path_registry_dialog.moc"
