#pragma once
// "会計別名称変更": the sub-account names of one account as each unit calls them (Mhojokamoku).
// Choosing a unit in the selector makes it the current unit of the session.
#include "core/app_context.h"

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QTableView;

namespace koeki::app {

class UnitNamesModel;

class UnitNamesWindow : public QDialog {
    Q_OBJECT
public:
    UnitNamesWindow(AppContext& ctx, const std::string& accountCode, const QString& accountName,
                    QWidget* parent = nullptr);

    QComboBox* unitSelector() const { return units_; }
    QTableView* grid() const { return grid_; }
    int shownUnit() const { return shownUnit_; } // -1: none

    void done(int result) override;

private:
    void chooseUnit(int index);
    void showUnit(int unit);

    AppContext& ctx_;
    std::string accountCode_;
    std::vector<int> unitCodes_; // the selector's entries
    int shownUnit_ = -1;
    UnitNamesModel* model_;
    QComboBox* units_;
    QTableView* grid_;
    QPushButton* close_;
};

} // namespace koeki::app
