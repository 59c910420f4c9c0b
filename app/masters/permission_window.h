#pragma once
// "権限設定": a password per unit (stored only as a hash and never shown back) and the switch that
// makes the unit passwords count at the unit choice.
#include "core/app_context.h"

#include <QDialog>

class QPushButton;
class QRadioButton;

namespace koeki::app {

class EntryGrid;
class PermissionModel;

class PermissionWindow : public QDialog {
    Q_OBJECT
public:
    enum Column { Code, Name, Password };
    explicit PermissionWindow(AppContext& ctx, QWidget* parent = nullptr);

    EntryGrid* grid() const { return grid_; }
    QRadioButton* permissionOff() const { return off_; }
    QRadioButton* permissionOn() const { return on_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* closeButton() const { return close_; }

    void done(int result) override; // stores the switch whichever way the window closes

private:
    AppContext& ctx_;
    PermissionModel* model_;
    EntryGrid* grid_;
    QRadioButton* off_;
    QRadioButton* on_;
    QPushButton* clear_;
    QPushButton* close_;
};

} // namespace koeki::app
