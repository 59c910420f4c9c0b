#pragma once
// The grid every entry screen uses: Enter commits the cell and moves to the next column (from the
// last column to the first column of the next row), never to a default button; a screen may take
// Enter over for a column by answering enterPressed. Rows are coloured by their model
// (Qt::ForegroundRole / BackgroundRole), so the meaning of a colour stays with the rules.
#include <QTableView>

namespace koeki::app {

class EntryGrid : public QTableView {
    Q_OBJECT
public:
    explicit EntryGrid(QWidget* parent = nullptr);

    // Columns Enter skips (read-only or fixed ones).
    void setSkippedColumns(QList<int> columns) { skipped_ = std::move(columns); }
    // Moves to the next column as Enter does.
    void advance();
    // What Enter does, whether the cell was being typed into or not.
    void handleEnter();

signals:
    // Emitted before the cursor moves; set *handled to stop the default move.
    void enterPressed(const QModelIndex& index, bool* handled);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    QList<int> skipped_;
};

// The message colours of the grids: rows that cannot be chosen or edited, and accounts with
// sub-accounts.
inline QColor lockedRowColour() {
    return QColor(0, 0, 200);
}
inline QColor subAccountRowColour() {
    return QColor(200, 0, 0);
}

} // namespace koeki::app
