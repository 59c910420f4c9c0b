#pragma once
// A read-only grid showing the rows of a report model: the screens of the breakdown and of the
// monthly totals show exactly what they print.
#ifndef Q_MOC_RUN
#include "reports/report.h"
#endif

class QStandardItemModel;
class QTableView;

namespace koeki::app {

// Replaces the model's rows and captions with the report's (codes in the first column, then the
// printed columns; amounts right-aligned, bold rows bold).
void fillFromReport(QStandardItemModel& model, const reports::Report& report);

// A grid set up for such a model: read-only, alternating rows, the code and name columns fixed width.
QTableView* makeReportGrid(QStandardItemModel* model, QWidget* parent);

// Widens the columns whose header caption (one or two lines) would be cut.
void fitColumnsToHeaders(QTableView* view);

} // namespace koeki::app
