#pragma once
// Local consumption tax (⑦) on the national tax due (⑥), shared by both methods.
#include "core/tax_rates.h"
#include "tax/tax_arith.h"

#include <cstdint>
#include <map>
#include <utility>

namespace koeki::tax {

// The national tax due of each rate generation, summed by the generation's local ratio.
using LocalRatioSums = std::map<std::pair<long long, long long>, std::int64_t>;

// With one local ratio in the period the tax is taken on ⑥ (`single` is that ratio's rate); with
// several, each ratio's column is its national tax times the ratio cut to the yen (a refund column
// negative), and the columns are added, as the return's attached table lays them out. Either way
// the tax is cut to 100 yen.
inline std::int64_t localTax(std::int64_t t6, const LocalRatioSums& byRatio, const core::TaxRate& single) {
    if (byRatio.size() <= 1)
        return 100 * truncT(frac(Wide(t6) * single.localNum, Wide(single.localDen) * 100));
    std::int64_t sum = 0;
    for (const auto& [ratio, v] : byRatio)
        sum += truncT(frac(Wide(v) * ratio.first, ratio.second));
    return 100 * truncT(frac(sum, 100));
}

} // namespace koeki::tax
