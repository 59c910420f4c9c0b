// "科目表示選択": the unit titles, the double click that toggles a mark where the rules allow it,
// the bulk settings behind their confirmations, the CSV round trip and "伝票入力時" kept on close.
#include "app_fixture.h"

#include "masters/display_marks_window.h"
#include "masters/pickers.h"
#include "widgets/entry_grid.h"
#include "widgets/program_font.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace koeki;
using app::DisplayMarksWindow;

namespace {

// Row numbers in the grid, one per account that init inserts, in code order: 10000, 10110, 10200,
// 50100.
enum Row { Heading = 0, Cash = 1, Receivable = 2, Supplies = 3 };

// Gives the grid column that holds the mark of one unit. Units 0 to 4 map to five consecutive
// columns, so unit 2 is ColFirstMark + 2.
int markColumn(int unit) {
    return DisplayMarksWindow::ColFirstMark + unit;
}

} // namespace

class TestDisplayMarksWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Installation> install_;
    std::unique_ptr<testing::Run> run_;
    std::unique_ptr<DisplayMarksWindow> window_;

    // The run's store, which both the window and the checks below read and write.
    store::Store& store() { return run_->store; }

    // Waits until the window is exposed, so that the positions computed in doubleClick fall on
    // visible cells.
    void open() {
        window_ = std::make_unique<DisplayMarksWindow>(run_->ctx);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // The stored marks of B00 … B04 of one account, "1" or ".".
    QString marks(const char* code) {
        // Scans the stored mark rows for the code and builds one character per unit, position i
        // for B0i. For example, only unit 2 set gives "..1..". A code that is not found gives an
        // empty QString.
        for (const auto& r : masters::displayMarkRows(store()))
            if (r.code == code) {
                QString m;
                for (int i = 0; i <= 4; ++i)
                    m += r.marks[std::size_t(i)] ? '1' : '.';
                return m;
            }
        return {};
    }

    void doubleClick(int row, int column) {
        app::EntryGrid* grid = window_->grid();
        const QModelIndex at = grid->model()->index(row, column);
        // The cell is scrolled into view first, so that visualRect yields a point inside the
        // viewport.
        grid->scrollTo(at);
        // A real double click: press and release, then the double click.
        const QPoint centre = grid->visualRect(at).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
    }

private slots:
    void initTestCase() { app::applyProgramFont(); }

    // Each test starts from a freshly initialised data path with the four accounts below and no
    // marks set.
    void init() {
        install_ = std::make_unique<testing::Installation>();
        install_->prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        QVERIFY(core::openProgramDirectory(run_->store, run_->session, install_->programDirectory()));
        core::readProgramHeader(run_->store, run_->session);
        QVERIFY(core::initialiseDataPath(run_->store, run_->session, testing::fixtureToday()));
        // Cash is a fund account (FlgG 1), supplies carry ratios (A00 100), the receivable neither.
        store().exec(R"(INSERT INTO "AAA"."kamoku" (code, "科目名", FlgA, FlgB, FlgC, FlgG, A00) VALUES
            ('10000', '資産の部', 9, 1, 1, NULL, 0),
            ('10110', '現金', 0, 1, 1, 1, 0),
            ('10200', '未収金', 0, 1, 1, NULL, 0),
            ('50100', '消耗品費', 0, 2, 5, NULL, 100))");
    }

    void cleanup() {
        window_.reset();
        run_.reset();
        install_.reset();
    }

    void opensWithTheUnitTitles() {
        // With stored choice 1, the 伝票入力時 radio opens checked.
        masters::setDisplayChoice(store(), 1);
        open();
        const QAbstractItemModel* m = window_->grid()->model();
        auto title = [m](int column) { return m->headerData(column, Qt::Horizontal).toString(); };
        QCOMPARE(title(DisplayMarksWindow::ColLevel), QStringLiteral("FlgA"));
        // Columns take the unit names: unit 0 is 自動按分科目, unit 2 is 特別会計. Unit 4 has no name, so
        // its title is a single space.
        QCOMPARE(title(markColumn(0)), QStringLiteral("自動按分科目"));
        QCOMPARE(title(markColumn(2)), QStringLiteral("特別会計"));
        QCOMPARE(title(markColumn(4)), QStringLiteral(" "));
        QCOMPARE(window_->unitNameField()->text(), QStringLiteral("自動按分科目"));
        QVERIFY(window_->entryOnButton()->isChecked());

        // Entering a column shows its title.
        window_->grid()->setCurrentIndex(m->index(Cash, markColumn(1)));
        QCOMPARE(window_->unitNameField()->text(), QStringLiteral("一般会計"));
        QCOMPARE(m->index(Heading, DisplayMarksWindow::ColName).data(Qt::ForegroundRole),
                 QVariant(app::lockedRowColour()));
    }

    void doubleClickTogglesWhereTheRulesAllow() {
        open();
        // A double click on an allowed cell writes the store and the grid at once, and a second
        // double click clears it again.
        doubleClick(Receivable, markColumn(2));
        QCOMPARE(marks("10200"), QStringLiteral("..1.."));
        QCOMPARE(window_->grid()->model()->index(Receivable, markColumn(2)).data().toString(), QStringLiteral("1"));
        doubleClick(Receivable, markColumn(2));
        QCOMPARE(marks("10200"), QStringLiteral("....."));

        // These four double clicks check the rules. Headings never change. The unit 0 column
        // accepts only accounts with ratios (A00) or fund accounts (FlgG 1), so only Supplies and
        // Cash gain a mark.
        doubleClick(Heading, markColumn(1));    // a heading
        doubleClick(Receivable, markColumn(0)); // no ratios, not a fund account
        doubleClick(Supplies, markColumn(0));   // has ratios
        doubleClick(Cash, markColumn(0));       // a fund account
        QCOMPARE(marks("10000"), QStringLiteral("....."));
        QCOMPARE(marks("10200"), QStringLiteral("....."));
        QCOMPARE(marks("50100"), QStringLiteral("1...."));
        QCOMPARE(marks("10110"), QStringLiteral("1...."));
        QVERIFY(run_->messages.messages().isEmpty());
    }

    void bulkSettingsAskFirst() {
        open();
        // With Cancel queued, the confirmation is shown and no mark changes.
        run_->messages.queueAnswer(QMessageBox::Cancel);
        QTest::mouseClick(window_->bulkAllButton(), Qt::LeftButton);
        QCOMPARE(run_->messages.texts(), QStringList{QString::fromUtf8(masters::kMsgConfirmBulkAll)});
        QCOMPARE(marks("10200"), QStringLiteral("....."));

        // Units 1 to 3 are named: columns 0 … 3 are set where the rules allow.
        QTest::mouseClick(window_->bulkAllButton(), Qt::LeftButton);
        QCOMPARE(marks("10000"), QStringLiteral("....."));
        QCOMPARE(marks("10110"), QStringLiteral("1111."));
        QCOMPARE(marks("10200"), QStringLiteral(".111."));
        QCOMPARE(marks("50100"), QStringLiteral("1111."));
        QCOMPARE(window_->grid()->model()->index(Cash, markColumn(3)).data().toString(), QStringLiteral("1"));
        QCOMPARE(window_->grid()->currentIndex().row(), 0);

        // One column cleared, headings included.
        window_->grid()->setCurrentIndex(window_->grid()->model()->index(Supplies, markColumn(2)));
        QTest::mouseClick(window_->clearButton(), Qt::LeftButton);
        run_->messages.clear();
        QTest::mouseClick(window_->bulkColumnButton(), Qt::LeftButton);
        QCOMPARE(run_->messages.texts(), QStringList{QString::fromUtf8(masters::kMsgConfirmBulkColumn)});
        QCOMPARE(marks("10110"), QStringLiteral("11.1."));
        QCOMPARE(marks("50100"), QStringLiteral("11.1."));
        // The name field follows the column the bulk action worked on.
        QCOMPARE(window_->unitNameField()->text(), QStringLiteral("特別会計"));
    }

    void csvRoundTripAndTheEntryChoiceOnClose() {
        open();
        const QString file = install_->path("marks.CSV");
        QStringList asked;
        // The chooser stands in for the file dialog. It logs whether it was asked to save or open
        // and the suggested file name, and always answers the same file.
        window_->setCsvChooser([&](QWidget*, bool save, const QString& suggested) {
            asked << QString("%1 %2").arg(save ? "save" : "open", QFileInfo(suggested).fileName());
            return file;
        });
        // Export runs with unit 1 marked for the receivable. The mark is then removed, and import
        // must bring it back in both the store and the grid.
        doubleClick(Receivable, markColumn(1));
        QTest::mouseClick(window_->csvExportButton(), Qt::LeftButton);
        QVERIFY(QFileInfo::exists(file));
        doubleClick(Receivable, markColumn(1));
        QCOMPARE(marks("10200"), QStringLiteral("....."));
        QTest::mouseClick(window_->csvImportButton(), Qt::LeftButton);
        QCOMPARE(marks("10200"), QStringLiteral(".1..."));
        QCOMPARE(window_->grid()->model()->index(Receivable, markColumn(1)).data().toString(), QStringLiteral("1"));
        // Both directions suggest the same file name.
        QCOMPARE(asked, (QStringList{"save 科目選択設定.CSV", "open 科目選択設定.CSV"}));

        // Clicking the radio changes only the window. The stored choice changes to 1 when the
        // window closes.
        QTest::mouseClick(window_->entryOnButton(), Qt::LeftButton);
        QCOMPARE(masters::displayChoice(store()), 0); // kept until the window closes
        QTest::mouseClick(window_->closeButton(), Qt::LeftButton);
        QVERIFY(!window_->isVisible());
        QCOMPARE(masters::displayChoice(store()), 1);
        // No step, the CSV export and import included, may raise a message.
        QVERIFY2(run_->messages.messages().isEmpty(), qPrintable(run_->messages.texts().join('\n')));
    }
};

QTEST_MAIN(TestDisplayMarksWindow)
#include "tst_display_marks_window.moc"
