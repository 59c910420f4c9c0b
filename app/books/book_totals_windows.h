#pragma once
// The trial balance's three side windows: "補助科目集計" (Tshisanhyou2), "摘要名による集計"
// (Tshisanhyou3) and "損益科目と資金科目のチェック一覧" (Tshisanhyou_CHK).
#ifndef Q_MOC_RUN // moc stumbles over the standard library's C++20 headers these pull in
#include "books/book_totals.h"
#endif
#include "core/app_context.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QStandardItemModel;
class QTableView;

namespace koeki::app {

using ReportSink = std::function<void(const reports::Report&)>;

class SubAccountTotalsWindow : public QDialog {
    Q_OBJECT
public:
    // code: the account to show first ("" or "00000": all).
    SubAccountTotalsWindow(AppContext& ctx, const std::string& code, ReportSink showReport, QWidget* parent = nullptr);
    QComboBox* accounts() const { return accounts_; }
    QTableView* grid() const { return grid_; }
    QLabel* sum(int which) const { return sums_[which]; }
    void print();

private:
    void fill();
    std::string currentCode() const;
    AppContext& ctx_;
    ReportSink showReport_;
    QComboBox* accounts_;
    QTableView* grid_;
    QStandardItemModel* model_;
    QLabel* sums_[4];
};

class DescriptionTotalsWindow : public QDialog {
    Q_OBJECT
public:
    DescriptionTotalsWindow(AppContext& ctx, const std::string& code, ReportSink showReport,
                            QWidget* parent = nullptr);
    QTableView* grid() const { return grid_; }
    QLabel* sum(int which) const { return sums_[which]; }
    void print();
    void printDetails(); // "仕訳明細印刷": the lines of the current description

private:
    AppContext& ctx_;
    std::string code_;
    ReportSink showReport_;
    QTableView* grid_;
    QStandardItemModel* model_;
    QLabel* sums_[4];
};

class PlCfCheckWindow : public QDialog {
    Q_OBJECT
public:
    PlCfCheckWindow(AppContext& ctx, ReportSink showReport, QWidget* parent = nullptr);
    QTableView* grid() const { return grid_; }

private:
    AppContext& ctx_;
    QTableView* grid_;
    QStandardItemModel* model_;
};

} // namespace koeki::app
