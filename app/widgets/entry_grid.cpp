/*
 * A table view where Enter never opens an editor. Both the grid's keyPressEvent and the delegate's
 * editor filter send Enter to handleEnter. handleEnter offers it to enterPressed listeners first.
 * If no listener takes it, advance moves to the next column that is neither skipped nor hidden.
 */
#include "widgets/entry_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace koeki::app {

namespace {
// Enter inside a cell editor commits the cell and then does what Enter does in the grid.
class EntryDelegate : public QStyledItemDelegate {
public:
    explicit EntryDelegate(EntryGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                auto* editor = qobject_cast<QWidget*>(object);
                // The typed value reaches the model and the editor closes before handleEnter, so
                // listeners and the move see the committed value.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                grid_->handleEnter();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    EntryGrid* grid_;
};
} // namespace

EntryGrid::EntryGrid(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new EntryDelegate(this));
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
}

void EntryGrid::advance() {
    auto* m = model();
    if (!m)
        return;
    QModelIndex at = currentIndex();
    // Without a current cell the search starts just before column 0 of row 0, so the first usable
    // cell is chosen.
    int row = at.isValid() ? at.row() : 0, col = at.isValid() ? at.column() : -1;
    // Bounded to two full rows plus one step, so the search ends even when every column is skipped
    // or hidden.
    for (int tries = 0; tries < m->columnCount() * 2 + 1; ++tries) {
        ++col;
        if (col >= m->columnCount()) {
            col = 0;
            ++row;
        }
        // Past the last row there is nowhere to go, and the cursor stays where it was.
        if (row >= m->rowCount())
            return;
        if (!skipped_.contains(col) && !isColumnHidden(col))
            break;
    }
    setCurrentIndex(m->index(row, col));
}

void EntryGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        handleEnter();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void EntryGrid::handleEnter() {
    bool handled = false;
    emit enterPressed(currentIndex(), &handled);
    if (!handled)
        advance();
}

bool EntryGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Enter is ours; it never opens an editor.
    if (event && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning false keeps Enter from opening an editor under AnyKeyPressed and leaves it to
        // keyPressEvent.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

} // namespace koeki::app
