#pragma once
// "決  算  書" (Tkessansyo1): the four statements of the last computation run, the zero-row
// filter, the footnote editor (Tcyuki), the print dialog (TkessansyoPForm) with its five layouts of
// the receipts-and-payments statement, the spreadsheet copy and the property inventory.
#ifndef Q_MOC_RUN // moc stumbles over the standard library's C++20 headers these pull in
#include "statements/financial_statements.h"
#endif
#include "core/app_context.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace koeki::app {

class StatementsWindow : public QDialog {
    Q_OBJECT
public:
    StatementsWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Shows a finished report (the preview); tests replace it.
    std::function<void(const reports::Report&)> showReport;
    // Opens the property inventory; the main window sets it, tests may replace it.
    std::function<void()> openPropertyInventory;
    // Open the notes window and the 決算書一式 dialog; the main window sets them.
    std::function<void()> openNotes, openPackage;

    statements::Statement currentStatement() const;
    QTabWidget* tabs() const { return tabs_; }
    QTableView* view(statements::Statement s) const;
    QRadioButton* hideZeroButton() const { return hideZero_; }
    void reload();

private:
    void fill(statements::Statement s);
    void editFootnotes();
    void print();
    void exportCurrent();

    AppContext& ctx_;
    QTabWidget* tabs_;
    QTableView* views_[4];
    QStandardItemModel* models_[4];
    QLabel* period_;
    QRadioButton *showZero_, *hideZero_;
};

// "決算書の脚注（注記）": the unit's footnotes as typed; saved to the unit's file on closing.
class FootnoteEditor : public QDialog {
    Q_OBJECT
public:
    FootnoteEditor(AppContext& ctx, QWidget* parent = nullptr);
    QPlainTextEdit* editor() const { return text_; }

protected:
    void done(int result) override;

private:
    AppContext& ctx_;
    QPlainTextEdit* text_;
};

// "決算書の印刷": statement choice, options (Regist row 201) and the print buttons.
class StatementPrintDialog : public QDialog {
    Q_OBJECT
public:
    StatementPrintDialog(AppContext& ctx, statements::Statement statement,
                         std::function<void(const reports::Report&)> showReport, QWidget* parent = nullptr);
    ~StatementPrintDialog() override;
    void printLayout(statements::FundLayout layout);
    void setStatement(statements::Statement s);
    QPushButton* printButton(statements::FundLayout layout) const;
    statements::StatementPrintOptions options() const;

protected:
    void done(int result) override;

private:
    void updateVisibility();

    AppContext& ctx_;
    std::function<void(const reports::Report&)> showReport_;
    struct Controls;
    Controls* c_; // owned; moc cannot read <memory> under C++20
};

} // namespace koeki::app
