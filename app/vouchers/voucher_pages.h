#pragma once
// The three list pages of voucher entry: "仕訳一覧表" (the journal, read page by page as it
// scrolls), "仕訳検索" (conditions, in-place correction of simple lines) and "仕訳点検" (broken
// account references). A chosen row asks the window to open its voucher.
#include "core/app_context.h"

#include <QAbstractTableModel>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "vouchers/voucher_search.h"
#endif

#include <functional>
#include <map>
#include <vector>

class QComboBox;
class QLabel;
class QByteArray;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace koeki::app {

class AccountPicker;
class SubAccountPicker;
class SubAccountList;

// The journal lines of a filter, fetched in blocks when the view asks for them.
class JournalListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    JournalListModel(AppContext& ctx, QObject* parent = nullptr);
    void setFilter(const vouchers::JournalFilter& filter);
    const vouchers::JournalFilter& filter() const { return filter_; }
    const vouchers::JournalLine* line(int row) const;
    std::vector<vouchers::JournalLine> allLines() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    static constexpr int kBlock = 256;
    AppContext& ctx_;
    vouchers::JournalFilter filter_;
    int count_ = 0;
    mutable std::map<int, std::vector<vouchers::JournalLine>> blocks_;
};

// What the pages need of the entry window.
struct PageHost {
    std::function<int()> entryUnit;
    std::function<util::Date()> entryDate;
    std::function<void(int number)> openVoucher;         // shows it on the entry page now
    std::function<void(int number, int unit)> chooseRow; // the voucher to open later; the row's unit
    std::function<void()> clearChoice;                   // no voucher to open; the entry unit again
};

class JournalListPage : public QWidget {
    Q_OBJECT
public:
    JournalListPage(AppContext& ctx, PageHost host, QWidget* parent = nullptr);
    void entered();      // the page became active
    void today();        // "当日絞込"
    void showAll(int order); // "すべての一覧表": 0 伝票番号, 1 日　付
    QTableView* view() const { return view_; }
    JournalListModel* model() const { return model_; }

private:
    void print();
    AppContext& ctx_;
    PageHost host_;
    JournalListModel* model_;
    QTableView* view_;
    QComboBox* order_;
};

class SearchResultsModel;

class VoucherSearchPage : public QWidget {
    Q_OBJECT
public:
    enum Column { SNo, SubNo, Date, Adj, Unset, LAmount, RAmount, LCode, LName, LSub, LSubName,
                  RCode, RName, RSub, RSubName, Desc1, Desc2, ColumnCount };
    VoucherSearchPage(AppContext& ctx, PageHost host, QWidget* parent = nullptr);

    void search();       // "検索実行"
    bool commitEdits();  // "変更確定"; false when the user cancelled or the store refused
    QLineEdit* field(const char* name) const;
    QLabel* nameLabel(const char* field) const; // the name beside a code field
    QTableView* view() const { return view_; }
    SearchResultsModel* model() const { return model_; }
    QComboBox* unitChoice() const { return unitScope_; }
    AccountPicker* accountPicker() const { return accountPicker_; }
    SubAccountPicker* subAccountPicker() const { return subPicker_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QLabel* totals() const { return totals_; }
    const std::vector<vouchers::JournalLine>& results() const { return results_; }

private:
    void showResults();
    // A cell typed over: true when taken into the line, false (with a message) when refused.
    bool edited(int row, int column, const QString& text);
    void print();
    // Enter on a condition field: code fields are looked up or picked, then the focus moves on.
    void enterOn(const QByteArray& name);
    bool accountEntered(const char* name);                              // false: picker closed
    bool subAccountEntered(const char* name, const char* accountField); // false: picker closed
    AppContext& ctx_;
    PageHost host_;
    AccountPicker* accountPicker_ = nullptr;
    SubAccountPicker* subPicker_ = nullptr;
    SubAccountList* subAccountList_ = nullptr;
    std::vector<vouchers::JournalLine> results_;
    std::vector<bool> changed_;
    SearchResultsModel* model_;
    QTableView* view_;
    QComboBox* unitScope_;
    QComboBox* kind_;
    QComboBox* order_;
    QLabel* totals_;
    QPushButton* commit_;
};

// The found lines as the search page shows them; cells are made when the view asks for them, so a
// search that finds a hundred thousand lines shows its first screen at once.
class SearchResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Editor = std::function<bool(int row, int column, const QString& text)>;
    SearchResultsModel(const std::vector<vouchers::JournalLine>& lines, Editor editor, QObject* parent = nullptr);
    void reset();             // the lines were replaced
    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    const std::vector<vouchers::JournalLine>& lines_;
    Editor editor_;
};

class VoucherCheckPage : public QWidget {
    Q_OBJECT
public:
    VoucherCheckPage(AppContext& ctx, PageHost host, QWidget* parent = nullptr);
    void check(); // "仕訳の点検"
    QTableView* view() const { return view_; }
    QStandardItemModel* model() const { return model_; }

private:
    AppContext& ctx_;
    PageHost host_;
    std::vector<vouchers::CheckFinding> findings_;
    QStandardItemModel* model_;
    QTableView* view_;
};

} // namespace koeki::app
