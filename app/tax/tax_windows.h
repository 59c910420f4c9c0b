#pragma once
// The consumption-tax windows: the period window of the general method (Tsyohizei), its result
// window with the computation page and the aggregate pages (Tsyohizei_fm), and the window of the
// simplified method (Tsyohizei2). They show and print what src/tax/ computes.
#ifndef Q_MOC_RUN
#include "tax/general_method.h"
#include "tax/simplified_method.h"
#endif
#include "core/app_context.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace koeki::app {

using ReportSink = std::function<void(const reports::Report&)>;

// The "自" and "至" rows of three spin edits each.
class TaxPeriodRows : public QWidget {
    Q_OBJECT
public:
    TaxPeriodRows(util::Date from, util::Date to, QWidget* parent);
    // The two dates, or a message naming the impossible row.
    bool dates(util::Date& from, util::Date& to, QString& message) const;
    QSpinBox* spin(int i) const { return spins_[i]; } // 0..2 自 y/m/d, 3..5 至
signals:
    void changed();

private:
    QSpinBox* spins_[6];
};

// "消費税計算" under the general method (Tsyohizei).
class TaxPeriodWindow : public QDialog {
    Q_OBJECT
public:
    TaxPeriodWindow(AppContext& ctx, QWidget* parent = nullptr);
    ReportSink showReport;
    // Opens the result window modally; tests replace it.
    std::function<void(const tax::GeneralAggregate&)> showResult;
    TaxPeriodRows* period() const { return period_; }
    void run();

private:
    AppContext& ctx_;
    TaxPeriodRows* period_;
    QPushButton* run_;
};

// The result window (Tsyohizei_fm).
class TaxResultWindow : public QDialog {
    Q_OBJECT
public:
    TaxResultWindow(AppContext& ctx, const tax::GeneralAggregate& aggregate, QWidget* parent = nullptr);
    ~TaxResultWindow() override;
    ReportSink showReport;
    QTabWidget* tabs() const { return tabs_; }
    QButtonGroup* methodChoice() const { return method_; }
    QTableView* view(int page) const { return views_[page]; }
    QPushButton* excelButton() const { return excel_; }
    const tax::GeneralComputation& computation() const { return *computation_; }
    void recompute();
    void print();
    reports::Report pageReport(int page) const;

private:
    void pageChanged();

    AppContext& ctx_;
    tax::GeneralAggregate* aggregate_;      // owned; moc cannot read <memory> under C++20
    tax::GeneralComputation* computation_;  // owned
    QTabWidget* tabs_;
    QButtonGroup* method_;
    QTableView* views_[5];
    QStandardItemModel* models_[5];
    QPushButton* excel_;
    QLabel* rates_;
};

// "消費税計算" under the simplified method (Tsyohizei2).
class SimplifiedTaxWindow : public QDialog {
    Q_OBJECT
public:
    SimplifiedTaxWindow(AppContext& ctx, QWidget* parent = nullptr);
    ReportSink showReport;
    TaxPeriodRows* period() const { return period_; }
    QButtonGroup* choice() const { return choice_; }
    QCheckBox* twoTenths() const { return twoTenths_; }
    QLabel* twoTenthsReason() const { return reason_; }
    // After a run: the ways of taking the deemed ratios with the one used, and the 参考 accounts.
    QLabel* result() const { return result_; }
    void run();

private:
    void periodChanged();

    AppContext& ctx_;
    TaxPeriodRows* period_;
    QButtonGroup* choice_;
    QCheckBox* twoTenths_;
    QLabel* reason_;
    QLabel* result_;
    QPushButton* run_;
};

} // namespace koeki::app
