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

std::optional<LineAmounts> apportionLine(const RatioTable& table, int unit, const std::string& debitCode,
                                         const std::string& creditCode, const LineAmounts& amounts) {
    auto d = debitCode.empty() ? table.end() : table.find(debitCode);
    const Ratios* r = decidingRatios(table, debitCode, creditCode);
    if (!r)
        return std::nullopt;
    bool debitDecides = d != table.end() && r == &d->second;
    auto base = debitDecides ? amounts.debit : amounts.credit;
    if (!base)
        base = debitDecides ? amounts.credit : amounts.debit;
    Money share = unitShare(base.value_or(Money()), *r, unit);
    LineAmounts out;
    if (amounts.debit)
        out.debit = share;
    if (amounts.credit)
        out.credit = share;
    return out;
}

} // namespace koeki::core
