#pragma once
// The general method (本則計算) with the specified-income adjustment of public-interest bodies.
// A run aggregates the period's lines into three work tables (WTBL9a per account, WTBL9b per classed
// line side, WTBL9 per taxable side with its tax) and into sums per rate generation; the
// computation page derives the ratios X, Y, Z and the tax due from those sums, adding the
// generations the way the return's attached tables do.
#include "core/session.h"
#include "core/tax_rates.h"
#include "reports/report.h"
#include "store/store.h"
#include "tax/tax_lines.h"
#include "util/date.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace koeki::tax {

// WTBL9a: one row per account touched in the period, per class the net movement in the account's
// own direction (kin0 … kin9, kin11 "旧課税", kin12). Reduced and transitional classes count in the
// column of their base class.
struct AccountTaxRow {
    std::string code, name;
    int flgC = 0;
    std::optional<int> flgF, kubun;
    std::int64_t kin = 0;
    std::array<std::int64_t, 14> k{}; // kin0 … kin13
};

// WTBL9b: one row per line side that has a class.
struct LineTaxRow {
    int sno = 0;
    std::string voucherNo, code, name, description;
    int flgC = 0, kubun = 0;
    std::int64_t kin = 0;
    std::array<std::optional<std::int64_t>, 13> k{};
    util::Date date;
};

// WTBL9: one row per taxable side, taxed at the rate of its own date.
struct TaxListRow {
    int sno = 0;
    std::string code, name, description;
    std::optional<std::int64_t> kin2, kin3, kin4, kin5; // taxable, input tax, output tax, old-rate taxable
    util::Date date;
    std::string rateName; // "10%", "軽減8%", …
    int share = 100;      // deductible share of a purchase without a qualified invoice
};

// The sums of one rate generation that feed the computation.
struct GenerationSums {
    std::int64_t sales = 0;             // (1): taxable sales, tax included
    std::int64_t specificTaxableOnly = 0; // (2)
    std::int64_t specificSpecified = 0;   // (3)
    // (5) and (6) by deductible share in percent (100: with a qualified invoice).
    std::map<int, std::array<std::int64_t, 2>> purchases;
    bool any() const;
};

struct GeneralAggregate {
    util::Date from, to;
    std::vector<AccountTaxRow> accounts; // in code order
    std::vector<LineTaxRow> lines;
    std::vector<TaxListRow> taxList;
    std::array<GenerationSums, core::kTaxGenerationCount> generations;
    std::int64_t nonTaxable = 0;        // (0)
    std::int64_t specificUnspecified = 0; // (4)
};

// Aggregates lines (already read for the period) the way a run does, without touching a table.
GeneralAggregate aggregateGeneral(const std::vector<TaxPeriodLine>& lines, util::Date from, util::Date to);

// A run for the current unit: refusals, working copies, the period in the work head, the three work
// tables rebuilt and the aggregate returned.
GeneralAggregate runGeneral(store::Store& store, const core::Session& session, util::Date from, util::Date to);

enum class DeductionMethod { Proportional, ItemBased }; // 一括比例配分方式A, 個別対応方式B

struct GenerationResult {
    core::TaxGeneration generation{};
    GenerationSums sums;
    std::int64_t salesExTax = 0, base = 0, t1 = 0;
    std::int64_t t2a = 0, t2b = 0, t2 = 0, t3a = 0, t3b = 0, t3 = 0, t4 = 0, t5 = 0;
};

struct GeneralComputation {
    DeductionMethod method = DeductionMethod::Proportional;
    std::int64_t f0 = 0, f1 = 0, f1b = 0, f2 = 0, f3 = 0, f4 = 0, f5 = 0, f6 = 0;
    // Ratios in ten-thousandths, rounded for showing and printing; the rules and the deductions use
    // the exact quotients.
    std::int64_t x = 0, y = 0, z = 0;
    bool x95 = false;                // X ≥ 95 % and the sales within 5億円: X taken as 1
    // The period's taxable sales (1b), annualised for a short period, above 500,000,000 yen: from
    // periods starting 2012-04-01 the purchase tax is then never deducted in full, whatever X is.
    bool over500m = false;
    std::int64_t annualSales = 0;
    bool yOver5 = false;             // Y > 5 %: the adjustment applies
    std::vector<GenerationResult> generations; // those with figures, in generation order
    std::int64_t base = 0, t1 = 0, t2a = 0, t2b = 0, t2 = 0, t3a = 0, t3b = 0, t3 = 0, t4 = 0, t5 = 0;
    std::int64_t t6 = 0, t7 = 0, t8 = 0;
};

GeneralComputation computeGeneral(const GeneralAggregate& a, DeductionMethod method);

inline constexpr const char* kMethodCaptionA = "一括比例配分方式A";
inline constexpr const char* kMethodCaptionB = "個別対応方式B";

// The formula behind a row of the computation sheet, by the row's caption ("" for a row without
// one): the rate of the row's generation ("[8%] ②…"), of the only generation for the sheet's own
// rows, or, with several generations, the sum of their rows. Shown beside the figures on screen.
std::string computationFormula(const GeneralComputation& c, const std::string& caption);

// The sheet "消費税本則計算": every figure of the computation page as a row 項目 / 金額 (ratios as
// rates), the rate generations' figures included.
reports::Report generalComputationReport(const GeneralComputation& c, const reports::Heading& heading);

enum class GeneralPage { Income, Expense, Lines, TaxList };
// The aggregate pages' printed lists ("収入科目の集計", "支出科目の集計", "仕訳明細書（１）", "仕訳明細書（２）").
reports::Report generalPageReport(const GeneralAggregate& a, GeneralPage page, const reports::Heading& heading);

// The command line's report: the sheet, then every account's non-zero class columns.
reports::Report generalFiguresReport(const GeneralAggregate& a, const GeneralComputation& c,
                                     const reports::Heading& heading);

// Income (FlgC 1) or expense (FlgC 0) sums of the per-account table: kin, kin0 … kin13.
AccountTaxRow accountSums(const GeneralAggregate& a, int flgC);

} // namespace koeki::tax
