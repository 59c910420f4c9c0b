// "部門及び按分の設定": percentages typed in the grid are stored with their total, totals other than
// 0 or 100 are refused on "計　算" and on every way of closing, locked rows pass keys to the next
// row, and Enter wraps from A20 to A00 of the next row.
#include "app_fixture.h"

#include "masters/ratio_window.h"
#include "masters/ratios.h"
#include "widgets/entry_grid.h"
#include "widgets/program_font.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

using namespace koeki;
using app::RatioWindow;
using Kind = app::RecordingMessageSink::Kind;

namespace {

// Row indices of the five grid rows made from the kamoku inserted in init: 50000, 50100, 50200,
// 50300 and 59000.
enum Row { Heading = 0, Supplies = 1, Postage = 2, Sundry = 3, Total = 4 };

// Units count from 1, so unit 1 is ColFirstUnit and unit 20 is ColFirstUnit + 19.
int unitColumn(int unit) {
    return RatioWindow::ColFirstUnit + unit - 1;
}

// The cell editor being typed into (closed editors linger hidden until they are deleted).
QLineEdit* openEditor(QWidget* grid) {
    for (auto* edit : grid->findChildren<QLineEdit*>())
        if (edit->isVisible())
            return edit;
    // Null means no editor is open; tests use this to assert that a key opened none.
    return nullptr;
}

} // namespace

// window_ is built only when a test calls open(), after init has prepared the store.
class TestRatioWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Installation> install_;
    std::unique_ptr<testing::Run> run_;
    std::unique_ptr<RatioWindow> window_;

    store::Store& store() { return run_->store; }

    // Waits until the window is exposed, so viewport widths and visual rects are real.
    void open() {
        window_ = std::make_unique<RatioWindow>(run_->ctx);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // field is pasted into the SQL text, so only column names are passed. A missing row or NULL
    // gives an invalid QVariant, otherwise the value as qlonglong.
    QVariant stored(const char* code, const char* field) {
        auto r = store().queryOne(std::string("SELECT ") + field + R"( FROM "AAA"."kamoku" WHERE code=?)",
                                  {std::string(code)});
        if (!r || r->isNull(field))
            return {};
        return qlonglong(r->getInt(field));
    }

    // Types the percentages of units 1, 2, … into a row as a user does: digits open the editor, Enter
    // leaves it.
    void typeRow(int row, const QList<int>& percentages) {
        // Starts at unit 1. After each Enter the grid moves on by itself, so the values fill
        // consecutive units.
        app::EntryGrid* grid = window_->grid();
        grid->setCurrentIndex(grid->model()->index(row, unitColumn(1)));
        for (int p : percentages) {
            const QString digits = QString::number(p);
            // The first digit goes to the grid and opens the editor. The remaining digits go to
            // the editor, so a one-digit value sends an empty string.
            QTest::keyClick(grid, digits.at(0).toLatin1());
            QLineEdit* editor = openEditor(grid);
            QVERIFY(editor);
            QTest::keyClicks(editor, digits.mid(1));
            QTest::keyClick(editor, Qt::Key_Return);
        }
    }

    QString cell(int row, int column) { return window_->grid()->model()->index(row, column).data().toString(); }

private slots:
    void initTestCase() { app::applyProgramFont(); }

    void init() {
        install_ = std::make_unique<testing::Installation>();
        install_->prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        QVERIFY(core::openProgramDirectory(run_->store, run_->session, install_->programDirectory()));
        core::readProgramHeader(run_->store, run_->session);
        QVERIFY(core::initialiseDataPath(run_->store, run_->session, testing::fixtureToday()));
        // Unit 0 is named 法人全体, which becomes the title of the total column.
        store().exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='法人全体' WHERE code=0)");
        // Only when screenshots are taken, units 4 and above are named 事業会計 followed by their
        // code.
        if (!qEnvironmentVariable("KOEKI_SCREENSHOT_DIR").isEmpty())
            store().exec(R"(UPDATE "AAA"."BUMON" SET "Bumonmei"='事業会計' || code WHERE code>=4)");
        // 50200 already has 60 in A01 but no A00. 50000 (FlgA 3) and 59000 (FlgA 4) become locked
        // rows, and 10110 (FlgB 1) is not shown.
        store().exec(R"(INSERT INTO "AAA"."kamoku" (code, "科目名", FlgA, FlgB, A01) VALUES
            ('10110', '現金', 0, 1, NULL),
            ('50000', '事業費', 3, 2, NULL),
            ('50100', '消耗品費', 0, 2, NULL),
            ('50200', '通信運搬費', 0, 2, 60),
            ('50300', '雑費', 0, 2, NULL),
            ('59000', '事業費計', 4, 2, NULL))");
    }

    void cleanup() {
        // The window goes first, since it was built from run_->ctx.
        window_.reset();
        run_.reset();
        install_.reset();
    }

    void columnsAreTitledByTheUnits() {
        open();
        const QAbstractItemModel* m = window_->grid()->model();
        QCOMPARE(m->rowCount(), 5); // activity-statement rows only
        auto title = [m](int column) { return m->headerData(column, Qt::Horizontal).toString(); };
        QCOMPARE(title(RatioWindow::ColCode), QStringLiteral("code"));
        QCOMPARE(title(RatioWindow::ColName), QStringLiteral("科目名"));
        QCOMPARE(title(RatioWindow::ColTotal), QStringLiteral("法人全体"));
        QCOMPARE(title(unitColumn(1)), QStringLiteral("一般会計"));
        QCOMPARE(title(unitColumn(3)), QStringLiteral("小計"));
        // An untitled unit column shows a single space, while A20 shows its column name.
        QCOMPARE(title(unitColumn(4)), QStringLiteral(" "));
        QCOMPARE(title(unitColumn(20)), QStringLiteral("A20"));
        // A20 has no unit: shown, never typed into.
        QVERIFY(!(m->flags(m->index(Supplies, unitColumn(20))) & Qt::ItemIsEditable));
        QVERIFY(m->flags(m->index(Supplies, unitColumn(19))) & Qt::ItemIsEditable);
        QCOMPARE(m->index(Supplies, unitColumn(1)).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
                 int(Qt::AlignRight));
    }

    void acceptsPercentagesThatComeTo100() {
        open();
        window_->grid()->setCurrentIndex(window_->grid()->model()->index(Supplies, unitColumn(1)));
        QTest::keyClick(window_->grid(), '1');
        QLineEdit* editor = openEditor(window_->grid());
        QVERIFY(editor);
        QVERIFY(editor->inputMethodHints() & Qt::ImhDigitsOnly);
        QVERIFY(!editor->testAttribute(Qt::WA_InputMethodEnabled));
        // Escape must drop the single typed digit, so A01 of 50100 stays NULL.
        QTest::keyClick(editor, Qt::Key_Escape); // the edit is dropped, the window stays
        QVERIFY(window_->isVisible());
        QCOMPARE(stored("50100", "A01"), QVariant());

        // Typing 33, 33 and 34 leaves the cursor on unit 4, shows 100 as the total and stores A00
        // = 100 and A03 = 34.
        typeRow(Supplies, {33, 33, 34});

        QCOMPARE(window_->grid()->currentIndex(), window_->grid()->model()->index(Supplies, unitColumn(4)));
        QCOMPARE(cell(Supplies, RatioWindow::ColTotal), QStringLiteral("100"));
        QCOMPARE(stored("50100", "A00"), QVariant(100));
        QCOMPARE(stored("50100", "A03"), QVariant(34));

        // 50200 (60 on unit 1) still needs its 40.
        typeRow(Postage, {60, 40});
        // Calculate with Supplies and Postage at 100 and Sundry at 0 records no message and
        // returns the cursor to row 0.
        QTest::mouseClick(window_->calculateButton(), Qt::LeftButton);
        QVERIFY2(run_->messages.messages().isEmpty(), qPrintable(run_->messages.texts().join('\n')));
        QCOMPARE(window_->grid()->currentIndex().row(), 0);
        // An account with nothing typed comes to 0, which is accepted.
        QCOMPARE(stored("50300", "A00"), QVariant(0));

        // With every total valid, the close button hides the window.
        QTest::mouseClick(window_->closeButton(), Qt::LeftButton);
        QVERIFY(!window_->isVisible());
    }

    void refusesATotalOf90OnCalculateAndOnEveryClose() {
        open();
        typeRow(Supplies, {33, 33, 34});
        // Postage comes to 50 + 40 = 90, which the store already holds in A00.
        typeRow(Postage, {50, 40});
        QCOMPARE(stored("50200", "A00"), QVariant(90));

        // Four ways to leave or check: calculate, the close button, Escape on the grid and
        // close().
        const std::function<void()> attempts[] = {
            [&] { QTest::mouseClick(window_->calculateButton(), Qt::LeftButton); },
            [&] { QTest::mouseClick(window_->closeButton(), Qt::LeftButton); },
            [&] { QTest::keyClick(window_->grid(), Qt::Key_Escape); }, [&] { window_->close(); }, // the close box
        };
        for (const auto& attempt : attempts) {
            // Each attempt starts on Sundry's unit 2, so the move back to the faulty row, Postage,
            // can be seen.
            window_->grid()->setCurrentIndex(window_->grid()->model()->index(Sundry, unitColumn(2)));
            run_->messages.clear();
            attempt();
            QCOMPARE(run_->messages.texts(), QStringList{QString::fromUtf8(masters::kMsgNot100)});
            QCOMPARE(run_->messages.messages().first().kind, Kind::Warning);
            QVERIFY(window_->isVisible());
            QCOMPARE(window_->grid()->currentIndex().row(), int(Postage));
        }

        // 60 replaces the 50 in unit 1, making 60 + 40 = 100, so closing now passes without a
        // message.
        typeRow(Postage, {60});
        run_->messages.clear();
        window_->close();
        QVERIFY(run_->messages.messages().isEmpty());
        QVERIFY(!window_->isVisible());
        QCOMPARE(stored("50200", "A00"), QVariant(100));
    }

    void lockedRowsPassKeysToTheNextRow_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("a digit") << int(Qt::Key_5);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }

    // The heading row is locked-coloured and not editable. A digit or Enter on it opens no editor,
    // moves to Supplies in the same column and stores nothing.
    void lockedRowsPassKeysToTheNextRow() {
        QFETCH(int, key);
        open();
        app::EntryGrid* grid = window_->grid();
        const QAbstractItemModel* m = grid->model();
        QCOMPARE(m->index(Heading, RatioWindow::ColName).data(Qt::ForegroundRole), QVariant(app::lockedRowColour()));
        QVERIFY(!(m->flags(m->index(Heading, unitColumn(1))) & Qt::ItemIsEditable));

        grid->setCurrentIndex(m->index(Heading, unitColumn(1)));
        QTest::keyClick(grid, Qt::Key(key), Qt::NoModifier);
        QVERIFY(!openEditor(grid));
        QCOMPARE(grid->currentIndex(), m->index(Supplies, unitColumn(1)));
        QCOMPARE(stored("50000", "A01"), QVariant());
    }

    void enterStoresTheRowAndWrapsFromA20ToA00() {
        open();
        app::EntryGrid* grid = window_->grid();
        const QAbstractItemModel* m = grid->model();
        QCOMPARE(stored("50200", "A00"), QVariant()); // typed elsewhere, never summed
        // Enter on unit 19 moves to unit 20 and stores the row's sum as A00: only the 60 in A01.
        grid->setCurrentIndex(m->index(Postage, unitColumn(19)));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex(), m->index(Postage, unitColumn(20)));
        QCOMPARE(stored("50200", "A00"), QVariant(60));
        // Enter on A20 wraps to the next row's total column (A00), and one more Enter moves on to
        // unit 1.
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex(), m->index(Sundry, RatioWindow::ColTotal));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex(), m->index(Sundry, unitColumn(1)));
    }

    void theCurrentCellIsNeverUnderTheFixedColumns() {
        open();
        app::EntryGrid* grid = window_->grid();
        auto* fixed = grid->findChild<QTableView*>(QStringLiteral("frozenColumns"));
        QVERIFY(fixed);
        QVERIFY(fixed->isVisible());
        // If the grid were wider than its columns, nothing would scroll and the checks below would
        // prove nothing.
        QVERIFY2(grid->viewport()->width() < 1200, "the grid must be narrower than its columns");
        grid->setCurrentIndex(grid->model()->index(Supplies, unitColumn(1)));
        // The scrolling part starts with a whole column: none stands half under the fixed ones
        // (its title's tail showed beside 合計).
        auto inSight = [&] {
            const QRect cell = grid->visualRect(grid->currentIndex());
            QHeaderView* header = grid->horizontalHeader();
            // The column found at the fixed part's right edge. -1 means no column is there.
            const int atEdge = header->logicalIndexAt(fixed->width());
            // The view counts as whole when no column is at the edge, when it starts at or after
            // the edge, or when it is a fixed column before ColFirstUnit.
            const bool whole = atEdge < 0 || header->sectionViewportPosition(atEdge) >= fixed->width() ||
                               atEdge < RatioWindow::ColFirstUnit;
            return whole && cell.left() >= fixed->width() && cell.right() < grid->viewport()->width();
        };
        // Walks right from A01 to A20 and back, checking after every key.
        for (int unit = 2; unit <= 20; ++unit) {
            QTest::keyClick(grid, Qt::Key_Right);
            QVERIFY2(inSight(), qPrintable(QStringLiteral("right to A%1").arg(unit)));
        }
        for (int unit = 19; unit >= 1; --unit) {
            QTest::keyClick(grid, Qt::Key_Left);
            QVERIFY2(inSight(), qPrintable(QStringLiteral("left to A%1").arg(unit)));
        }
        // Dragging the scroll bar lands on a column too.
        for (int step = 1; step < 200; step += 37) {
            grid->horizontalScrollBar()->setValue(step);
            QHeaderView* header = grid->horizontalHeader();
            const int atEdge = header->logicalIndexAt(fixed->width());
            // The column at the edge must start exactly there, unless the bar hit its maximum,
            // where the last column ends flush instead.
            QVERIFY2(header->sectionViewportPosition(atEdge) == fixed->width() ||
                         grid->horizontalScrollBar()->value() == grid->horizontalScrollBar()->maximum(),
                     qPrintable(QStringLiteral("scrolled to %1").arg(step)));
        }
        // From A20 through A00 of the next row back to A01.
        grid->setCurrentIndex(grid->model()->index(Supplies, unitColumn(20)));
        // The first Enter goes from A20 to A00 of Postage, and the second to its A01.
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex(), grid->model()->index(Postage, unitColumn(1)));
        QVERIFY(inSight());
    }

    // For the documentation, on a real display, scrolled to the right:
    //   xvfb-run -a -s "-screen 0 1366x768x24" env KOEKI_SCREENSHOT_DIR=<folder> tests/tst_ratio_window screenshot
    void screenshot() {
        // Runs only when KOEKI_SCREENSHOT_DIR is set; otherwise the test is skipped.
        const QString dir = qEnvironmentVariable("KOEKI_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("KOEKI_SCREENSHOT_DIR is not set");
        open();
        window_->resize(1000, 500);
        app::EntryGrid* grid = window_->grid();
        grid->setCurrentIndex(grid->model()->index(Supplies, unitColumn(1)));
        // Eleven moves to the right bring the cursor to A12.
        for (int unit = 2; unit <= 12; ++unit)
            QTest::keyClick(grid, Qt::Key_Right);
        // Waits 200 ms so the scroll has finished before the grab.
        QTest::qWait(200);
        QVERIFY(window_->grab().save(QDir(dir).filePath(QStringLiteral("ratio-window-scrolled.png"))));
        grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
        QTest::qWait(200);
        QVERIFY(window_->grab().save(QDir(dir).filePath(QStringLiteral("ratio-window-scrolled-end.png"))));
    }

    void exportsTheGrid() {
        open();
        const QString file = install_->path("ratios.xlsx");
        // The file chooser is replaced so no dialog opens and the export goes to a known file. One
        // Information message must follow.
        window_->setFileChooser([&](QWidget*, const QString&) { return file; });
        QTest::mouseClick(window_->exportButton(), Qt::LeftButton);
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(run_->messages.messages().size(), 1);
        QCOMPARE(run_->messages.messages().first().kind, Kind::Information);

        // A name that leads to the open data path database is refused, and the database stays.
        const QString trap = install_->path("trap.xlsx");
        // trap.xlsx is a symbolic link to the open data path database. The export must refuse it
        // with a Warning.
        QVERIFY(QFile::link(install_->path("2016/koeki.db"), trap));
        window_->setFileChooser([&](QWidget*, const QString&) { return trap; });
        QTest::mouseClick(window_->exportButton(), Qt::LeftButton);
        QCOMPARE(run_->messages.messages().size(), 2);
        QCOMPARE(run_->messages.messages().last().kind, Kind::Warning);
        QVERIFY(run_->messages.messages().last().text.contains(QStringLiteral("データベースのファイル")));
        QFile db(install_->path("2016/koeki.db"));
        QVERIFY(db.open(QIODevice::ReadOnly));
        // The first 15 bytes are still the SQLite header text, so the database file was not
        // overwritten.
        QVERIFY(db.read(15) == "SQLite format 3");
    }
};

QTEST_MAIN(TestRatioWindow)
#include "tst_ratio_window.moc"
