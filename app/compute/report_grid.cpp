/*
 * Turns a report into a read-only Qt table. fillFromReport rebuilds a QStandardItemModel from the
 * report's columns and rows, makeReportGrid builds a table view over such a model, and
 * fitColumnsToHeaders then widens columns to fit their captions. Fill the model before fitting,
 * because the header's size hints come from the captions the fill sets.
 */
#include "compute/report_grid.h"

#include <QHeaderView>

#include <algorithm>
#include <QStandardItemModel>
#include <QTableView>

namespace koeki::app {

void fillFromReport(QStandardItemModel& model, const reports::Report& report) {
    // clear() removes the rows and the header items too, so each call starts from an empty model.
    model.clear();
    QStringList captions{QStringLiteral("コード")};
    for (const auto& c : report.columns)
        captions << QString::fromStdString(c.caption); // a two-line caption keeps its break
    model.setColumnCount(captions.size());
    model.setHorizontalHeaderLabels(captions);
    for (const auto& row : report.rows) {
        QList<QStandardItem*> items;
        auto* code = new QStandardItem(QString::fromStdString(row.code));
        items << code;
        for (std::size_t c = 0; c < report.columns.size(); ++c) {
            // A row with fewer cells than the report has columns gets empty cells at the end. For
            // example, 3 columns and 2 cells give an empty third item. Cells beyond the last
            // column are never read.
            auto* item = new QStandardItem(c < row.cells.size() ? QString::fromStdString(row.cells[c].text) : QString());
            if (report.columns[c].amount)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        // Bold applies to every item in the row, the code included.
        for (auto* item : items) {
            item->setEditable(false);
            if (row.bold) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            }
        }
        model.appendRow(items);
    }
}

QTableView* makeReportGrid(QStandardItemModel* model, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(22);
    // These are only starting widths; fitColumnsToHeaders can widen a column but never narrows it.
    view->horizontalHeader()->setDefaultSectionSize(110);
    return view;
}

void fitColumnsToHeaders(QTableView* view) {
    auto* header = view->horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
        view->setColumnWidth(c, std::max(view->columnWidth(c), header->sectionSizeHint(c)));
}

} // namespace koeki::app
