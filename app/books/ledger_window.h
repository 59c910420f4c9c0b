#pragma once
// "勘定元帳" (Tmotocho): one account's or sub-account's ledger with its running balance, the jump
// into voucher entry to correct a line, the print choices, the spreadsheet copy and the CSV export.
#ifndef Q_MOC_RUN // moc stumbles over the standard library's C++20 headers these pull in
#include "books/general_ledger.h"
#endif
#include "compute/period_dialog.h"
#include "core/app_context.h"
#include "widgets/grid_export.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace koeki::app {

// The grid's rows, read from the listing on demand (a busy account has tens of thousands).
class LedgerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The fund ledger's columns: 伝票番号, 枝番号, 日付, 摘要名, 借方金額, 貸方金額, 残高.
    void setFundColumns(bool fund) { fund_ = fund; }
    void setListing(books::LedgerListing listing);
    const books::LedgerListing& listing() const { return listing_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The rows whose text in `column` may be the widest, for fitting the column to its content.
    std::vector<int> widestRows(int column) const;

private:
    books::LedgerListing listing_;
    bool fund_ = false;
};

class LedgerWindow : public QDialog {
    Q_OBJECT
public:
    LedgerWindow(AppContext& ctx, PeriodChoices& periodChoices, QWidget* parent = nullptr);

    // Shows a finished report (the preview); tests replace it.
    std::function<void(const reports::Report&)> showReport;
    // Opens voucher entry on a voucher and returns when it closes; tests may replace it.
    std::function<void(int voucher)> editVoucher;
    // Where the CSV export goes; tests replace the file dialog.
    FileChooser chooseCsvFile;
    // The account picker opens when the window is first shown (as designed); tests may switch it off.
    bool pickOnFirstShow = true;

    void showAccount(const std::string& code);
    void showSubAccount(const std::string& code, const std::string& sub);
    void chooseAccount();
    void chooseSubAccount();
    void correctVoucher(); // "伝票の訂正": the voucher of the current row
    void print();
    void exportExcel();
    void exportAllExcel();
    QString exportCsv();

    QTableView* grid() const { return grid_; }
    LedgerModel* model() const { return model_; }
    QLabel* countLabel() const { return count_; }
    QLabel* totalLabel(int which) const { return totals_[which]; }
    QPushButton* button(const QString& objectName) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild(int keepSno = -1);
    void updateFooter();
    void updatePeriod();
    void changePeriod();

    AppContext& ctx_;
    PeriodChoices& periodChoices_;
    LedgerModel* model_;
    QTableView* grid_;
    QLineEdit *accountName_, *subAccountName_, *period_;
    QLabel *count_, *totals_[3], *csvReveal_;
    QPushButton* csvButton_;
    QWidget* correctionPanel_;
    std::string code_, sub_;
    bool shownOnce_ = false;
};

// "資金収支元帳" (Tmotocyou2): one fund line's ledger, the printing of a range or all fund lines.
class FundLedgerWindow : public QDialog {
    Q_OBJECT
public:
    FundLedgerWindow(AppContext& ctx, PeriodChoices& periodChoices, QWidget* parent = nullptr);

    std::function<void(const reports::Report&)> showReport;
    bool pickOnFirstShow = true;

    void showFundLine(int sno);
    void chooseFundLine();
    void print();
    // What "印　　刷" prints; from/to are fund-line SNo bounds (nullopt: all).
    void printRange(bool screenOnly, std::optional<int> from, std::optional<int> to,
                    const books::LedgerPrintOptions& options);

    QTableView* grid() const { return grid_; }
    LedgerModel* model() const { return model_; }
    QLabel* countLabel() const { return count_; }
    QLabel* totalLabel(int which) const { return totals_[which]; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void changePeriod();
    void updatePeriod();

    AppContext& ctx_;
    PeriodChoices& periodChoices_;
    LedgerModel* model_;
    QTableView* grid_;
    QLineEdit *name_, *period_;
    QLabel *count_, *totals_[3];
    int sno_ = -1;
    bool shownOnce_ = false;
};

// "総勘定元帳の印刷" (Tmotocyou_P): what to print and how.
class LedgerPrintDialog : public QDialog {
    Q_OBJECT
public:
    enum Range { Screen = 0, AccountRange, SubAccountRange, AllAccounts, AllSubAccounts };
    LedgerPrintDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~LedgerPrintDialog() override;
    Range range() const;
    books::LedgerPrintOptions options() const;
    std::string from() const;
    std::string to() const;
    void setRange(Range r);
    void setBounds(const std::string& from, const std::string& to);

private:
    void pick(bool start);
    void updateVisibility();
    AppContext& ctx_;
    struct Controls;
    Controls* c_; // owned; moc cannot read <memory> under C++20
};

} // namespace koeki::app
