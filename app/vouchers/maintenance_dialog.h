#pragma once
// TInput_Work2, "補助作業": the batch operations on stored vouchers. Each operation asks, offers a
// backup, runs as one transaction in the domain and says how many lines it changed.
#include "core/app_context.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace koeki::app {

class DateField;

class MaintenanceDialog : public QDialog {
    Q_OBJECT
public:
    MaintenanceDialog(AppContext& ctx, QWidget* parent = nullptr);

    // Opens the backup window; tests put their own here.
    std::function<void()> offerBackup;
    // Whether some operation changed vouchers: voucher entry starts afresh then.
    bool changedVouchers() const { return changed_; }

    QLineEdit* deleteFirst() const { return deleteFirst_; }
    QLineEdit* deleteLast() const { return deleteLast_; }
    QRadioButton* oneSequenceButton() const { return oneSequence_; }
    QRadioButton* perUnitButton() const { return perUnit_; }
    QLineEdit* taxLow() const { return taxLo_; }
    QLineEdit* taxHigh() const { return taxHi_; }
    QLineEdit* changeFrom() const { return changeFrom_; }
    QLineEdit* changeTo() const { return changeTo_; }
    QLineEdit* subCodeAccount() const { return subAccount_; }

public slots:
    void deleteRange();
    void renumber();
    void openCodeReplacement();
    void openUnitMove();
    void openCsv();
    void bulkSetTax();
    void bulkChangeTax();
    void deleteSubCodes();
    void rebuildLearningBoxes();
    void openVoucherLoad();

protected:
    void done(int result) override;

private:
    // The question, then the backup offer; false when the user did not say Yes.
    bool confirm(const QString& question, QMessageBox::StandardButtons buttons, bool warning = true);
    void report(const std::string& summary);

    AppContext& ctx_;
    bool changed_ = false;
    QLineEdit *deleteFirst_, *deleteLast_;
    QRadioButton *oneSequence_, *perUnit_;
    DateField *taxFrom_, *taxTo_;
    QRadioButton *taxSet_, *taxClear_, *taxClearAll_;
    QLineEdit *taxLo_, *taxHi_, *changeFrom_, *changeTo_;
    QRadioButton *scopeAll_, *scopeUnit_;
    QLineEdit* subAccount_;
};

// "伝票の科目コードの付替": a conversion table of codes, applied to the chosen units and dates.
class CodeReplaceWindow : public QDialog {
    Q_OBJECT
public:
    CodeReplaceWindow(AppContext& ctx, QWidget* parent = nullptr);
    QTableWidget* table() const { return table_; }
    QRadioButton* subCodeMode() const { return subMode_; }
    QLineEdit* accountField() const { return account_; }
    QCheckBox* allUnits() const { return allUnits_; }
    QCheckBox* allDates() const { return allDates_; }
    bool changed() const { return changed_; }

    // The file to write (save) or read; empty when the user cancelled. Tests put their own here.
    using FileChooser = std::function<QString(QWidget* parent, bool save)>;
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

public slots:
    void execute();
    void exportTable(); // "CSV出力"
    void importTable(); // "CSV入力"

private:
    AppContext& ctx_;
    FileChooser chooseFile_;
    bool changed_ = false;
    QTableWidget* table_;
    QRadioButton *accountMode_, *subMode_;
    QLineEdit* account_;
    QComboBox* unit_;
    QCheckBox *allUnits_, *allDates_;
    DateField *from_, *to_;
};

// "伝票の部門一括変更": moves a range of vouchers to another unit.
class UnitMoveWindow : public QDialog {
    Q_OBJECT
public:
    UnitMoveWindow(AppContext& ctx, QWidget* parent = nullptr);
    QComboBox* fromUnit() const { return from_; }
    QComboBox* toUnit() const { return to_; }
    QLineEdit* first() const { return first_; }
    QLineEdit* last() const { return last_; }
    bool changed() const { return changed_; }

public slots:
    void execute();

private:
    AppContext& ctx_;
    bool changed_ = false;
    QComboBox *from_, *to_;
    QLineEdit *first_, *last_;
};

// "伝票の読込": a period's vouchers appended from the data folder still in daily use.
class VoucherLoadWindow : public QDialog {
    Q_OBJECT
public:
    VoucherLoadWindow(AppContext& ctx, QWidget* parent = nullptr);
    using FolderPicker = std::function<QString(QWidget* parent, const QString& start)>;
    void setFolderPicker(FolderPicker picker) { pickFolder_ = std::move(picker); }
    QLineEdit* folderField() const { return folder_; }
    DateField* fromField() const { return from_; }
    DateField* toField() const { return to_; }
    bool changed() const { return changed_; }

public slots:
    void execute();

protected:
    void done(int result) override;

private:
    AppContext& ctx_;
    FolderPicker pickFolder_;
    bool changed_ = false;
    QLineEdit* folder_;
    DateField *from_, *to_;
};

} // namespace koeki::app
