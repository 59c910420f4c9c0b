#pragma once
// The grid model of the budget screen: one tab's columns over the unit's budget rows (held in
// memory, written back row by row), with the side filter, the per-row editing rule of the domain
// and the blue of rows that take no figures.
#ifndef Q_MOC_RUN
#include "budget/budget.h"
#endif

#include <QAbstractTableModel>
#include <QSet>

#include <functional>
#include <vector>

namespace koeki::app {

class BudgetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Side { All, Credit, Debit };
    explicit BudgetModel(budget::BudgetTab tab, QObject* parent = nullptr);

    // New rows (after a load or a recomputation); `locked` makes every cell read-only.
    void setRows(std::vector<budget::BudgetRow> rows, bool locked);
    void setSide(Side side);
    void setSwitches(const budget::StepSwitches& switches) { switches_ = switches; }

    budget::BudgetTab tab() const { return tab_; }
    const budget::BudgetRow& row(int visibleRow) const;
    // The row's own figures after Enter; returns whether it changed since it was last posted.
    bool isDirty(int visibleRow) const;
    bool anyDirty() const { return !dirty_.isEmpty(); }
    // Recomputes the row's own figures and returns it for posting; clears its dirty mark.
    budget::BudgetRow takeForPosting(int visibleRow);
    QList<int> readOnlyColumns() const;
    int firstAmountColumn() const { return 2; }
    bool isRowEnterable(int visibleRow) const;

    // Told about typed text that is not an amount or a note that is too long.
    std::function<void(const QString&)> onBadInput;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    struct Column {
        QString caption;
        enum Kind { Code, Name, Amount, Note, Note2 } kind;
        int figure; // budget::BudgetColumn for Amount
        bool editable;
    };
    void refilter();

    budget::BudgetTab tab_;
    std::vector<Column> columns_;
    std::vector<budget::BudgetRow> rows_;
    std::vector<int> visible_; // indexes into rows_
    QSet<int> dirty_;          // indexes into rows_
    Side side_ = Side::All;
    bool locked_ = false;
    budget::StepSwitches switches_;
};

} // namespace koeki::app
