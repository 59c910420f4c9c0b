#pragma once
// The grids of the chart of accounts: accounts (kamoku), fund lines (kamoku2) and the
// sub-accounts of one account (hojokamoku), over the rows of the chart functions. They work on
// whichever store holds the chart being edited (the data path, or a template folder).
#include "masters/record_grid.h"

#ifndef Q_MOC_RUN
#include "masters/chart.h"
#include "store/store.h"
#endif

namespace koeki::app {

class AccountModel : public RecordModel<masters::Account> {
public:
    // Source and Line: the 令和6年 flags FlgI and FlgK, and Deduction the 控除対象区分 of a balance-sheet
    // account, shown only on a chart under that standard.
    enum Column { Code, Name, FlgA, FlgB, FlgC, Small, Sub, FlgG, FlgH, Tax, Source, Line, Deduction };
    explicit AccountModel(store::Store& chart, QObject* parent = nullptr);
    int rowOf(const std::string& code) const; // -1: none
    // The two flag columns show the value in force: an empty flag shows its default in grey.
    QVariant data(const QModelIndex& index, int role) const override;
    bool isDefault(int row, int column) const;
    // After an account took a new code (its fund lines took it too).
    std::function<void()> codeChanged;

protected:
    std::vector<masters::Account> read() override;
    QString text(const masters::Account& row, int column) const override;
    bool assign(masters::Account& row, int column, const QString& typed) const override;
    std::optional<std::string> store(const masters::Account& row,
                                     const std::optional<masters::Account>& stored) override;
    void remove(const masters::Account& stored) override;
    bool lessThan(const masters::Account& a, const masters::Account& b) const override { return a.code < b.code; }
    bool isBlank(const masters::Account& row) const override;
    QVariant foreground(const masters::Account& row) const override;

private:
    void refreshDefaults();
    QString flagDisplay(const masters::Account& a, int column, bool& isDefault) const;

    store::Store& chart_;
    std::map<std::string, masters::ResolvedActivityFlags> defaults_;
};

class FundLineModel : public RecordModel<masters::FundLine> {
public:
    enum Column { Sno, Code, Name, FlgA, FlgB, FlgC, Small, FlgG, FlgH };
    explicit FundLineModel(store::Store& chart, QObject* parent = nullptr);
    int rowOf(int sno) const; // -1: none

protected:
    std::vector<masters::FundLine> read() override;
    QString text(const masters::FundLine& row, int column) const override;
    bool assign(masters::FundLine& row, int column, const QString& typed) const override;
    std::optional<std::string> store(const masters::FundLine& row,
                                     const std::optional<masters::FundLine>& stored) override;
    void remove(const masters::FundLine& stored) override;
    bool lessThan(const masters::FundLine& a, const masters::FundLine& b) const override;
    bool isBlank(const masters::FundLine& row) const override;

private:
    store::Store& chart_;
};

class SubAccountModel : public RecordModel<masters::SubAccount> {
public:
    enum Column { Code, Name };
    SubAccountModel(store::Store& chart, std::string accountCode, QObject* parent = nullptr);
    const std::string& accountCode() const { return accountCode_; }

protected:
    std::vector<masters::SubAccount> read() override;
    QString text(const masters::SubAccount& row, int column) const override;
    bool assign(masters::SubAccount& row, int column, const QString& typed) const override;
    std::optional<std::string> store(const masters::SubAccount& row,
                                     const std::optional<masters::SubAccount>& stored) override;
    void remove(const masters::SubAccount& stored) override;
    bool lessThan(const masters::SubAccount& a, const masters::SubAccount& b) const override { return a.code < b.code; }
    masters::SubAccount blank() const override { return {accountCode_, {}, {}}; }
    bool isBlank(const masters::SubAccount& row) const override { return row.code.empty() && row.name.empty(); }

private:
    store::Store& chart_;
    std::string accountCode_;
};

} // namespace koeki::app
