/*
 * PickerModel shows a vector of PickerRow through the configured columns, with each column's
 * function giving the cell text and the column giving its alignment. PickerDialog puts that model
 * in a read-only table with single-row selection, inside a vertical body layout that subclasses
 * add texts to. Key presses on the list are caught by the event filter and passed, with the
 * current row and the jump text, to masters::pickerKey. The PickerAction that comes back either
 * does nothing, moves the current row, or stores the row in chosen_ and accepts the dialog.
 * runModal clears chosen_ before exec, and it returns the row only when the dialog was accepted.
 */
#include "masters/picker_dialog.h"

#include "widgets/entry_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace koeki::app {

using masters::PickerAction;
using masters::PickerKey;
using masters::PickerRow;

PickerModel::PickerModel(std::vector<PickerColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void PickerModel::setRows(std::vector<PickerRow> rows) {
    // A model reset drops the view's current index, so setRows in the dialog always calls moveTo
    // afterwards.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int PickerModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has child rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PickerModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant PickerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const PickerRow& row = rows_[static_cast<std::size_t>(index.row())];
    const PickerColumn& column = columns_[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tooltip repeats the cell text, so a cut-off name can still be read in full.
        return column.text(row);
    case Qt::TextAlignmentRole:
        return int(column.alignment);
    case Qt::ForegroundRole:
        // An account with sub-accounts is red even when it cannot be chosen.
        if (row.hasSubAccounts)
            return subAccountRowColour();
        // This is reached only for rows without sub-accounts.
        if (!row.choosable)
            return lockedRowColour();
        // An empty variant leaves the palette's default text colour.
        return {};
    default:
        return {};
    }
}

QVariant PickerModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the horizontal header gets titles; the vertical header is hidden.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return columns_[static_cast<std::size_t>(section)].title;
    if (role == Qt::TextAlignmentRole)
        return int(columns_[static_cast<std::size_t>(section)].alignment);
    return {};
}

PickerDialog::PickerDialog(AppContext& ctx, const QString& caption, std::vector<PickerColumn> columns, Keys keys,
                           QWidget* parent)
    : QDialog(parent), ctx_(ctx), keys_(keys) {
    setWindowTitle(caption);
    setModal(true);

    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(14, 12, 14, 12);
    body_->setSpacing(8);

    model_ = new PickerModel(std::move(columns), this);
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("list"));
    list_->setModel(model_);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAlternatingRowColors(true);
    list_->setTabKeyNavigation(false);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    // Row height is the font height plus 8 pixels.
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 8);
    list_->horizontalHeader()->setHighlightSections(false);
    const auto& cols = model_->columns();
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
        // A positive width fixes the column at that many pixels; 0 lets it stretch over the space
        // left.
        if (cols[static_cast<std::size_t>(c)].width > 0) {
            list_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
            list_->setColumnWidth(c, cols[static_cast<std::size_t>(c)].width);
        } else {
            list_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
        }
    }
    // The filter sees the list's key presses before the list handles them.
    list_->installEventFilter(this);
    body_->addWidget(list_, 1);

    connect(list_, &QTableView::doubleClicked, this, &PickerDialog::onDoubleClick);
}

int PickerDialog::listIndexInBody() const {
    return body_->indexOf(list_);
}

std::optional<PickerRow> PickerDialog::currentRow() const {
    const int r = list_->currentIndex().row();
    // The row is -1 when the list has no current index.
    if (r < 0 || r >= static_cast<int>(rows().size()))
        return std::nullopt;
    return rows()[static_cast<std::size_t>(r)];
}

void PickerDialog::setRows(std::vector<PickerRow> rows, std::size_t current) {
    model_->setRows(std::move(rows));
    moveTo(current);
}

void PickerDialog::moveTo(std::size_t row) {
    // With rows, an index past the end is clamped: 10 rows and moveTo(25) land on row 9.
    if (rows().empty())
        return;
    const int r = static_cast<int>(std::min(row, rows().size() - 1));
    const QModelIndex at = model_->index(r, 0);
    // A jump out of sight lands in the middle of the list, with its neighbours around it.
    const bool inSight = list_->viewport()->rect().contains(list_->visualRect(at));
    list_->setCurrentIndex(at);
    list_->scrollTo(at, inSight ? QAbstractItemView::EnsureVisible : QAbstractItemView::PositionAtCenter);
}

std::optional<PickerRow> PickerDialog::runModal() {
    chosen_.reset();
    const int result = exec();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return chosen_;
}

void PickerDialog::apply(const PickerAction& action) {
    switch (action.kind) {
    case PickerAction::Stay:
        break;
    case PickerAction::MoveTo:
        moveTo(action.row);
        break;
    case PickerAction::Choose:
        // The row is checked against the current rows before it is stored.
        if (action.row < rows().size()) {
            chosen_ = rows()[action.row];
            accept();
        }
        break;
    }
}

bool PickerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_ || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // With no current row (-1), the key is applied as if row 0 were current.
    const std::size_t current = static_cast<std::size_t>(std::max(0, list_->currentIndex().row()));

    if (keys_ == Keys::EnterOnly) {
        // Returning false passes the key on to the list, so arrows and paging still work.
        if (!enter)
            return false;
        std::string noJump; // this list collects no digits
        apply(masters::pickerKey(rows(), current, noJump, PickerKey::Enter));
        return true;
    }

    if (enter) {
        apply(masters::pickerKey(rows(), current, jumpText_, PickerKey::Enter));
        return true;
    }
    // Only typed characters count; arrows, paging, Tab and Esc keep their usual meaning.
    const QString text = key->text();
    // A single printable character counts with or without Shift; Ctrl, Alt or Meta make it a
    // shortcut, and it is left to the list.
    const bool typed = text.size() == 1 && text.at(0).isPrint() &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!typed)
        return false;
    const QChar ch = text.at(0);
    if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
        apply(masters::pickerKey(rows(), current, jumpText_, PickerKey::Digit, ch.toLatin1()));
    else
        apply(masters::pickerKey(rows(), current, jumpText_, PickerKey::Other));
    // Each typed character is consumed here and never reaches the list.
    return true;
}

void PickerDialog::onDoubleClick(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const auto r = static_cast<std::size_t>(index.row());
    // A double-click on a row that cannot be chosen does nothing, and unlike Enter it never moves
    // to another row.
    if (r < rows().size() && rows()[r].choosable)
        apply({PickerAction::Choose, r});
}

} // namespace koeki::app
