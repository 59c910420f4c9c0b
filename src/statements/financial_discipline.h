#pragma once
// The financial-discipline figures of the amended recognition law, each with its calculation line by
// line: 公益目的事業比率 with its adjustments, 中期的収支均衡 (this year, the previous year and three
// earlier years) and 使途不特定財産額 — the net assets less every 控除対象財産 kind, each net of the
// liabilities marked as corresponding to it — with its limit. Read from the activity figures and the
// balance sheet of the last run.
#include "statements/activity_statement.h"

#include <array>

namespace koeki::statements {

// Figures of earlier years the data path does not hold: index 0 is two years back, 2 four years back.
struct EarlierYears {
    std::array<std::optional<std::int64_t>, 3> publicBalance;  // 公益目的事業の収支差額
    std::array<std::optional<std::int64_t>, 3> publicExpenses; // 公益目的事業費
};

// The earlier years the data paths of the path registry hold: the data path whose fiscal year began
// k − 1 years before this one keeps year −k in its previous-year figures (前年実績), for k = 2 … 4.
// Years typed in take precedence; a path that cannot be read is passed over.
EarlierYears earlierYearsFromRegistry(store::Store& store, const core::Session& session, const EarlierYears& typed);

// "a,b,c" (empty items allowed) into three optional amounts; throws Refusal on anything else.
std::array<std::optional<std::int64_t>, 3> parseEarlierAmounts(const std::string& text, const char* option);

// The adjustments of 公益目的事業比率 the books do not show, typed in (yen, added to 公益目的事業費):
// the provisions' adjustment (may be negative), the year's transfer to 公益充実資金 and the みなし費用
// (costs borne by others, such as land lent free of charge).
struct RatioAdjustments {
    std::int64_t provisions = 0;
    std::int64_t enrichmentFund = 0;
    std::int64_t deemedCosts = 0;
};

// One amount in yen for an adjustment option; throws Refusal naming the option.
std::int64_t parseAdjustmentAmount(const std::string& text, const char* option);

// The accounts of one 控除対象財産 kind (masters/deduction_kinds.h; −1: a 基本財産 or 特定資産 account
// left unmarked): assets and corresponding liabilities as positive balances, and the kind's amount,
// assets less liabilities and never below 0.
struct DeductionGroup {
    int kind = 0;
    std::vector<std::pair<std::string, std::int64_t>> assets, liabilities; // code, balance
    std::vector<std::string> assetNames, liabilityNames;
    std::int64_t amount = 0;
};

struct DisciplineLine {
    std::string code;
    std::string item;
    std::optional<std::int64_t> amount;
    std::optional<double> ratio; // a decimal, 0.5 for 50 %
    bool heading = false;
    bool total = false;
};

struct DisciplineFigures {
    std::int64_t publicExpenses = 0, profitExpenses = 0, managementExpenses = 0;
    RatioAdjustments adjustments;
    std::int64_t adjustedPublic = 0;         // 公益実施費用額: the books' 公益目的事業費 with the adjustments
    double publicRatio = 0;                  // adjustedPublic over all; 0 when there are no expenses
    std::array<std::int64_t, 5> balances{};  // 公益目的事業の収支差額: this year, last year, 2 … 4 years back
    std::int64_t balanceTotal = 0;
    std::int64_t netAssets = 0, restrictedAssets = 0, unrestricted = 0; // restrictedAssets: all 控除対象財産
    std::vector<DeductionGroup> deductions; // in kind order, the unmarked role-11 accounts last
    std::int64_t limit = 0; // the average 公益目的事業費 of the years known (this year's adjusted)
    int limitYears = 0;
    std::vector<DisciplineLine> lines;
};

// The figures of the current unit: the activity figures with the work tables of the same run (the
// balance sheet rows of role 140 and the balances of the marked accounts). Throws Refusal when a
// unit of the statement has no activity class.
DisciplineFigures financialDiscipline(store::Store& store, const ActivityFigures& f, const EarlierYears& earlier,
                                      const RatioAdjustments& adjustments = {});

reports::Report financialDisciplineReport(store::Store& store, const core::Session& session,
                                          const DisciplineFigures& d);

} // namespace koeki::statements
