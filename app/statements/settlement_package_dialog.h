#pragma once
// "決算書一式": the whole set the board receives as one PDF (or printed): the 理事会 date for the
// cover, under the 令和6年 standard whether the 財産目録 goes in (note 4.(2) may stand for it), and
// the check before printing, which lists what is missing or does not close.
#ifndef Q_MOC_RUN
#include "statements/settlement_package.h"
#endif
#include "core/app_context.h"
#include "widgets/grid_export.h" // FileChooser

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace koeki::app {

class SettlementPackageDialog : public QDialog {
    Q_OBJECT
public:
    SettlementPackageDialog(AppContext& ctx, QWidget* parent = nullptr);

    // Replaces the save-file dialog (tests).
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    QListWidget* problems() const { return problems_; }
    // "点　検": builds the set and lists what it finds; false when the date is not a date.
    bool check();
    // "ＰＤＦ出力": the set as one PDF; returns the file written, or empty.
    QString savePdf();
    void print();

private:
    std::optional<statements::SettlementPackage> build();

    AppContext& ctx_;
    FileChooser chooseFile_;
    QLineEdit* boardDate_;
    QCheckBox* inventory_;
    QListWidget* problems_;
};

} // namespace koeki::app
