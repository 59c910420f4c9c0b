#pragma once
// Dividing a common voucher line (FlgT 0) among the accounting units by the apportionment
// percentages of its accounts. The unit working copies and the combination of all units both use
// this one routine, so unit 0 is always the sum of the units.
#include "util/money.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace koeki::core {

inline constexpr int kApportionedUnits = 19; // A01 … A19; A20 has no unit

// The percentages of one apportioned account (kamoku with FlgB 2).
struct Ratios {
    std::array<int, kApportionedUnits + 1> percent{}; // index = unit 1 … 19; [0] unused
    int total = 0;                                    // A00: the sum the ratio window keeps
};

// Every unit's share of an amount: each share truncated toward zero, the remainder (which keeps the
// total exact, negative amounts included) to the lowest-numbered unit with the largest percentage.
// When no percentage is above zero every share is 0.
std::array<util::Money, kApportionedUnits + 1> unitShares(util::Money amount, const Ratios& r);
util::Money unitShare(util::Money amount, const Ratios& r, int unit);

// The apportioned accounts of the chart, by code.
using RatioTable = std::unordered_map<std::string, Ratios>;

// Which side's account decides a common line: the first of debit and credit that is apportioned
// with a total of 100, else the first apportioned one; nullptr when neither is.
const Ratios* decidingRatios(const RatioTable& table, const std::string& debitCode, const std::string& creditCode);

// A common line as the unit sees it: both sides that carry an amount get the unit's share of the
// deciding side's amount. nullopt when no side is apportioned (the line stays as it is).
struct LineAmounts {
    std::optional<util::Money> debit, credit;
};
std::optional<LineAmounts> apportionLine(const RatioTable& table, int unit, const std::string& debitCode,
                                         const std::string& creditCode, const LineAmounts& amounts);

// The same in two steps, for callers that divide many lines on the same two accounts: which ratios
// decide (nullptr when neither account is apportioned) and whether they are the debit account's.
struct DecidingSide {
    const Ratios* ratios = nullptr;
    bool debit = false;
};
DecidingSide decidingSide(const RatioTable& table, std::string_view debitCode, std::string_view creditCode);
std::optional<LineAmounts> apportionLine(const DecidingSide& side, int unit, const LineAmounts& amounts);

} // namespace koeki::core
