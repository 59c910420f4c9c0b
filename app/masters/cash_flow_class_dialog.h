#pragma once
// "キャッシュ・フロー区分": every balance-sheet posting account with the section of the cash-flow
// statement its change goes to; "既定" follows the chart (shown in grey italics beside it). Saved
// in one transaction.
#include "core/app_context.h"

#include <QDialog>

class QTableWidget;

namespace koeki::app {

class CashFlowClassDialog : public QDialog {
    Q_OBJECT
public:
    CashFlowClassDialog(AppContext& ctx, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    bool save(); // false when refused (the message is shown)

private:
    AppContext& ctx_;
    QTableWidget* grid_;
};

} // namespace koeki::app
