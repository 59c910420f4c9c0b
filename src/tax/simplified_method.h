#pragma once
// The simplified method (簡易課税): the tax due from taxable sales alone, each business class having
// a deemed purchase ratio (第一種 90 % … 第六種 40 %), and the 2割特例 that makes the tax due 20 % of
// the tax on taxable sales. Work tables WTBL9 (per account and class) and WTBL9b (the lines).
#include "core/session.h"
#include "core/tax_rates.h"
#include "reports/report.h"
#include "store/store.h"
#include "tax/tax_lines.h"
#include "util/date.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace koeki::tax {

struct SimplifiedAccountRow {
    std::string code, name;
    std::array<std::int64_t, 7> k{}; // kin0 (非課税) … kin6; the reduced classes in their base column
    // An income account of the activity statement (FlgC 1, FlgB 2): its classed sides are the
    // taxable sales. Sides of other accounts (expenses, balance sheet) are listed as 参考 only.
    bool sales = false;
};

struct SimplifiedLineRow {
    int sno = 0;
    std::string code, name, description;
    std::optional<int> flgS;
    std::int64_t kin = 0;
    util::Date date;
};

struct SimplifiedAggregate {
    util::Date from, to;
    int taxMethod = 1; // the data path's: 0 reads the general method's classes (for the 2割特例)
    std::vector<SimplifiedAccountRow> accounts; // in code order, sales and 参考 accounts alike
    std::vector<SimplifiedLineRow> lines;
    // Tax-included sales by rate generation and business class (0 非課税, 1 … 6), from the sales
    // accounts only.
    std::array<std::array<std::int64_t, 7>, core::kTaxGenerationCount> byGeneration{};
};

// taxMethod is the data path's: under the general method (0) class 1 and 21 on sales accounts are
// the taxable sales (counted in the first column), 0 non-taxable, and 2, 3, 4 specified income,
// which is no sale.
SimplifiedAggregate aggregateSimplified(const std::vector<TaxPeriodLine>& lines, util::Date from, util::Date to,
                                        int taxMethod = 1);
SimplifiedAggregate runSimplified(store::Store& store, const core::Session& session, util::Date from, util::Date to);

// The 2割特例 is offered for a tax period that includes a day from 2023-10-01 to 2026-09-30.
bool twoTenthsAvailable(util::Date from, util::Date to);
inline constexpr const char* kMsgTwoTenthsUnavailable =
    "2割特例は、2023年10月1日から2026年9月30日までの日を含む課税期間にだけ選べます。";
inline constexpr const char* kMsgGeneralPathNeedsTwoTenths =
    "本則課税のデータパスでは、簡易課税の計算は2割特例を選んだときだけできます。";

// One way of taking the deemed purchase ratios: the weighted ratio, or a special rule where one
// business class, or two together, make 75 % or more of the taxable sales.
struct DeemedRatioWay {
    std::string caption;
    std::array<int, 7> ratioPercent{}; // the ratio each class's sales are taken at (1 … 6)
    std::int64_t deduction = 0;        // the deduction of the whole period this way
    bool chosen = false;               // the most favourable, used for the tax due
};

struct SimplifiedComputation {
    bool twoTenths = false;
    std::array<std::int64_t, 7> included{}; // 合計（税込） by class
    // The summary lines of each class 1 … 6 without rounding (printed to the nearest yen).
    std::array<double, 7> excluded{}, taxableBase{}, tax{};
    std::array<std::int64_t, 7> excludedYen{}, taxableBaseYen{}, taxYen{};
    struct Generation {
        core::TaxGeneration generation{};
        std::int64_t sales = 0, base = 0, t1 = 0, deduction = 0;
    };
    std::vector<Generation> generations;
    // Taxable sales without tax by class over the whole period (what the 75 % rules compare), and
    // their shares in ten-thousandths, rounded for showing.
    std::array<std::int64_t, 7> salesExTax{}, shareOfSales{};
    // With two or more business classes and without the 2割特例: every allowed way, the weighted
    // one first; the chosen one gives `deduction`.
    std::vector<DeemedRatioWay> ways;
    std::int64_t base = 0, t1 = 0, deduction = 0, t6 = 0, t7 = 0, t8 = 0;
};

// Throws Refusal when the 2割特例 is asked for outside its periods, or when a general-method data
// path asks for the deemed ratios without it.
SimplifiedComputation computeSimplified(const SimplifiedAggregate& a, bool twoTenths);

// "簡易消費税計算（１）": accounts by class with the four summary lines.
reports::Report simplifiedSummaryReport(const SimplifiedAggregate& a, const SimplifiedComputation& c,
                                        const reports::Heading& heading);
// "簡易消費税計算（２）": the lines of accounts with a default class.
reports::Report simplifiedListReport(const SimplifiedAggregate& a, const reports::Heading& heading);
// Every figure as a row 項目 / 金額: the class summary, the ways of taking the deemed ratios, the
// tax due, then the 参考 sides that are no sales.
reports::Report simplifiedFiguresReport(const SimplifiedAggregate& a, const SimplifiedComputation& c,
                                        const reports::Heading& heading);

inline constexpr const char* kReferenceCaption = "参考（売上に含めない科目）";

// "仕入率90％" for class 1 …; reduced classes add "（軽減）"; empty for none and class 0.
std::string simplifiedClassText(std::optional<int> taxClass);

} // namespace koeki::tax
