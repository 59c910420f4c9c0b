#include "core/apportionment.h"

namespace koeki::core {

using util::Money;

std::array<Money, kApportionedUnits + 1> unitShares(Money amount, const Ratios& r) {
    std::array<Money, kApportionedUnits + 1> shares{};
    Money sum;
    int remainderUnit = 0, largest = 0;
    for (int k = 1; k <= kApportionedUnits; ++k) {
        shares[k] = amount.mulDivTrunc(r.percent[k], 100);
        sum += shares[k];
        if (r.percent[k] > largest) {
            largest = r.percent[k];
            remainderUnit = k;
        }
    }
    if (remainderUnit > 0)
        shares[remainderUnit] += amount - sum;
    return shares;
}

Money unitShare(Money amount, const Ratios& r, int unit) {
    if (unit < 1 || unit > kApportionedUnits)
        return Money();
    // Only the unit that takes the remainder needs every share; any other unit its own.
    int remainderUnit = 0, largest = 0;
    for (int k = 1; k <= kApportionedUnits; ++k)
        if (r.percent[k] > largest) {
            largest = r.percent[k];
            remainderUnit = k;
        }
    if (unit != remainderUnit)
        return amount.mulDivTrunc(r.percent[unit], 100);
    return unitShares(amount, r)[unit];
}

const Ratios* decidingRatios(const RatioTable& table, const std::string& debitCode, const std::string& creditCode) {
    auto d = debitCode.empty() ? table.end() : table.find(debitCode);
    auto c = creditCode.empty() ? table.end() : table.find(creditCode);
    if (d != table.end() && d->second.total == 100)
        return &d->second;
    if (c != table.end() && c->second.total == 100)
        return &c->second;
    if (d != table.end())
        return &d->second;
    if (c != table.end())
        return &c->second;
    return nullptr;
}

DecidingSide decidingSide(const RatioTable& table, std::string_view debitCode, std::string_view creditCode) {
    // Codes repeat: the lookups are made with a key kept for the purpose rather than a new string each time.
    thread_local std::string key;
    auto find = [&](std::string_view code) {
        if (code.empty())
            return table.end();
        key.assign(code);
        return table.find(key);
    };
    auto d = find(debitCode), c = find(creditCode);
    if (d != table.end() && d->second.total == 100)
        return {&d->second, true};
    if (c != table.end() && c->second.total == 100)
        return {&c->second, false};
    if (d != table.end())
        return {&d->second, true};
    if (c != table.end())
        return {&c->second, false};
    return {};
}

std::optional<LineAmounts> apportionLine(const DecidingSide& side, int unit, const LineAmounts& amounts) {
    if (!side.ratios)
        return std::nullopt;
    auto base = side.debit ? amounts.debit : amounts.credit;
    if (!base)
        base = side.debit ? amounts.credit : amounts.debit;
    Money share = unitShare(base.value_or(Money()), *side.ratios, unit);
    LineAmounts out;
    if (amounts.debit)
        out.debit = share;
    if (amounts.credit)
        out.credit = share;
    return out;
}

std::optional<LineAmounts> apportionLine(const RatioTable& table, int unit, const std::string& debitCode,
                                         const std::string& creditCode, const LineAmounts& amounts) {
    return apportionLine(decidingSide(table, debitCode, creditCode), unit, amounts);
}

} // namespace koeki::core
