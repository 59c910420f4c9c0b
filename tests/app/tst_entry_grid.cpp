// Enter in the shared grid commits the cell and moves to the next column, skipping fixed columns,
// and wraps to the next row.
#include "widgets/entry_grid.h"

#include <QStandardItemModel>
#include <QtTest>

using koeki::app::EntryGrid;

class TestEntryGrid : public QObject {
    Q_OBJECT
private slots:
    void enterMovesAndCommits() {
        QStandardItemModel model(2, 3);
        EntryGrid grid;
        grid.setModel(&model);
        grid.setSkippedColumns({1});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setFocus();
        grid.setCurrentIndex(model.index(0, 0));

        QTest::keyClick(&grid, '4'); // the first key opens an editor
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != &grid);
        QTest::keyClicks(editor, "2");
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(model.item(0, 0)->text(), QString("42"));
        QCOMPARE(grid.currentIndex(), model.index(0, 2)); // column 1 is skipped

        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(grid.currentIndex(), model.index(1, 0));
    }

    void screenMayTakeEnterOver() {
        QStandardItemModel model(2, 2);
        EntryGrid grid;
        grid.setModel(&model);
        connect(&grid, &EntryGrid::enterPressed, this, [](const QModelIndex&, bool* handled) { *handled = true; });
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(model.index(0, 0));
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(grid.currentIndex(), model.index(0, 0));
    }
};

QTEST_MAIN(TestEntryGrid)
#include "tst_entry_grid.moc"
