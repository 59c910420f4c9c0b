/*
 * Implements the budget grid model. The constructor fixes the tab's column list, and each column
 * names its kind, the budget figure slot it shows and whether it is editable; every later query
 * reads through that list. All rows stay in rows_, while visible_ maps each grid row to an index
 * in rows_ after the side filter, so edits and dirty marks stay tied to the underlying row when
 * the filter changes. setRows and setSide rebuild visible_ inside a model reset. setData parses
 * typed text into a row and marks it dirty, and takeForPosting recomputes that row with the step
 * switches and clears its mark.
 */
#include "budget/budget_model.h"

#include "util/cp932.h"
#include "util/money.h"
#include "widgets/entry_grid.h"

#include <QColor>
#include <QFont>

namespace koeki::app {

using budget::BudgetRow;
using budget::BudgetTab;

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// Code and name always come first, so figures start at column 2, which firstAmountColumn returns.
// The editable flags decide readOnlyColumns, flags and the computed background tint.
BudgetModel::BudgetModel(BudgetTab tab, QObject* parent) : QAbstractTableModel(parent), tab_(tab) {
    using K = Column::Kind;
    columns_.push_back({QStringLiteral("code"), K::Code, 0, false});
    columns_.push_back({QStringLiteral("科目名"), K::Name, 0, false});
    if (!budget::isNextYear(tab)) {
        columns_.push_back({QStringLiteral("当初予算"), K::Amount, budget::kInitial, true});
        columns_.push_back({QStringLiteral("補正額１"), K::Amount, budget::kStep1, true});
        columns_.push_back({QStringLiteral("補正額２"), K::Amount, budget::kStep2, true});
        columns_.push_back({QStringLiteral("補正額３"), K::Amount, budget::kStep3, true});
        columns_.push_back({QStringLiteral("補正額４"), K::Amount, budget::kStep4, true});
        // The budget total column is computed, so it takes no edits.
        columns_.push_back({QStringLiteral("予    算"), K::Amount, budget::kBudget, false});
        columns_.push_back({QStringLiteral("前年度予算"), K::Amount, budget::kPreviousBudget, true});
        columns_.push_back({QStringLiteral("予算増減額"), K::Amount, budget::kBudgetChange, false});
        columns_.push_back({QStringLiteral("科目注記"), K::Note, 0, true});
    } else {
        // On the next-year tab only the next-year figure and the second note are editable; the
        // current figures are shown for comparison only.
        columns_.push_back({QStringLiteral("次年度予算"), K::Amount, budget::kNextBudget, true});
        columns_.push_back({QStringLiteral("当年度予算"), K::Amount, budget::kBudget, false});
        columns_.push_back({QStringLiteral("予算増減額"), K::Amount, budget::kNextChange, false});
        columns_.push_back({QStringLiteral("当初予算"), K::Amount, budget::kInitial, false});
        columns_.push_back({QStringLiteral("科目注記"), K::Note2, 0, true});
    }
}

// Every dirty mark is dropped because dirty_ holds positions in the old rows_, which no longer
// mean anything once the rows are replaced.
void BudgetModel::setRows(std::vector<BudgetRow> rows, bool locked) {
    beginResetModel();
    rows_ = std::move(rows);
    locked_ = locked;
    dirty_.clear();
    refilter();
    endResetModel();
}

// dirty_ is kept across a side change because it indexes rows_, not the visible rows that are
// being rebuilt here.
void BudgetModel::setSide(Side side) {
    beginResetModel();
    side_ = side;
    refilter();
    endResetModel();
}

void BudgetModel::refilter() {
    visible_.clear();
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        // A row with no nature gets -1, so it shows only under Side::All. Credit keeps nature 1
        // and Debit keeps nature 0; for example, a row with nature 1 is skipped under Debit.
        int nature = rows_[i].nature.value_or(-1);
        if ((side_ == Side::Credit && nature != 1) || (side_ == Side::Debit && nature != 0))
            continue;
        visible_.push_back(i);
    }
}

const BudgetRow& BudgetModel::row(int visibleRow) const {
    // Both lookups use at(), so a bad visible row throws std::out_of_range instead of reading out
    // of bounds.
    return rows_.at(visible_.at(visibleRow));
}

bool BudgetModel::isDirty(int visibleRow) const {
    // Unlike row(), an out-of-range index returns false here instead of throwing.
    return visibleRow >= 0 && visibleRow < rowCount() && dirty_.contains(visible_[visibleRow]);
}

BudgetRow BudgetModel::takeForPosting(int visibleRow) {
    int i = visible_.at(visibleRow);
    // The recomputation can change the computed columns as well as the edited one, which is why
    // dataChanged below covers the whole row.
    budget::recomputeEnteredRow(rows_[i], tab_, switches_);
    dirty_.remove(i);
    emit dataChanged(index(visibleRow, 0), index(visibleRow, columnCount() - 1));
    // Returns a copy of the recomputed row, taken after the dirty mark is cleared.
    return rows_[i];
}

// For the current-year tab this yields 0, 1, 7 and 9 (code, name, budget, change); for the
// next-year tab it yields 0, 1, 3, 4 and 5.
QList<int> BudgetModel::readOnlyColumns() const {
    QList<int> out;
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c)
        if (!columns_[c].editable)
            out << c;
    return out;
}

bool BudgetModel::isRowEnterable(int visibleRow) const {
    // A row is enterable only when the model is unlocked and the domain rule for this tab allows
    // it.
    return !locked_ && budget::isEnterable(row(visibleRow), tab_);
}

int BudgetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int BudgetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant BudgetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const BudgetRow& r = row(index.row());
    const Column& c = columns_[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (c.kind) {
        case Column::Code:
            return qs(r.code);
        case Column::Name:
            return qs(r.name);
        case Column::Note:
            return qs(r.note);
        case Column::Note2:
            return qs(r.note2);
        case Column::Amount: {
            // The column's figure number is cast back to a BudgetColumn to pick the slot; an empty
            // slot shows as a blank cell in both roles.
            const auto& a = r.at(static_cast<budget::BudgetColumn>(c.figure));
            if (!a)
                return QString();
            // Typing starts from the plain figure; the grid shows it as the statements print it.
            if (role == Qt::EditRole)
                return QString::number(a->yen());
            // Formats the amount with the triangle negative style.
            return qs(util::formatAmount(*a, util::NegativeStyle::Triangle));
        }
        }
        return {};
    case Qt::TextAlignmentRole:
        return c.kind == Column::Amount ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                        : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // The domain rule colours every cell of a row that takes no figures, the note included,
        // even though flags still lets its note be edited.
        if (!budget::isEnterable(r, tab_))
            return lockedRowColour();
        return {};
    case Qt::BackgroundRole:
        // Code and name get one tint and computed figures another; editable cells keep the view's
        // default.
        if (c.kind == Column::Code || c.kind == Column::Name)
            return QColor(238, 243, 250);
        if (!c.editable)
            return QColor(255, 250, 225); // computed
        return {};
    case Qt::FontRole:
        // Rows at levels 2 to 8 are bold; a row with no level or a level outside that range stays
        // normal.
        if (r.level && *r.level >= 2 && *r.level <= 8) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ToolTipRole:
        if (c.kind == Column::Name)
            return qs(r.name);
        return {};
    default:
        return {};
    }
}

QVariant BudgetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(columns_.size()))
        return columns_[section].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags BudgetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Column& c = columns_[index.column()];
    // When locked, or on a computed column, the cell can still be selected but never edited.
    if (locked_ || !c.editable)
        return f;
    // The note column is always open; the figures only on rows that take them.
    if (c.kind == Column::Note || c.kind == Column::Note2 || budget::isEnterable(row(index.row()), tab_))
        f |= Qt::ItemIsEditable;
    return f;
}

bool BudgetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The check goes through flags, so a direct call obeys the same lock and row rules as a view
    // does.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    int i = visible_.at(index.row());
    BudgetRow& r = rows_[i];
    const Column& c = columns_[index.column()];
    // Surrounding spaces are removed before the length check and the amount parse.
    std::string text = value.toString().trimmed().toStdString();
    if (c.kind == Column::Note || c.kind == Column::Note2) {
        // The limit is counted in CP932 bytes, not in characters: 20 full-width or 40 half-width
        // characters fit. Longer text is reported and not stored.
        if (util::cp932Width(text) > 40) {
            if (onBadInput)
                onBadInput(QStringLiteral("科目注記は全角20文字（40バイト）までです。"));
            return false;
        }
        (c.kind == Column::Note ? r.note : r.note2) = text;
    } else {
        budget::Amount amount;
        // Blank text stores a default-constructed Amount instead of failing the parse.
        if (!text.empty()) {
            auto m = util::parseAmount(text);
            if (!m) {
                if (onBadInput)
                    onBadInput(QStringLiteral("金額を正しく入力してください。"));
                return false;
            }
            amount = *m;
        }
        r.at(static_cast<budget::BudgetColumn>(c.figure)) = amount;
    }
    // The row is marked dirty even when the new value equals the old one.
    dirty_.insert(i);
    emit dataChanged(index, index);
    return true;
}

} // namespace koeki::app
