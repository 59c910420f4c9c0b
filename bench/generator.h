#pragma once
// Synthetic voucher lines for benchmarks: a small chart with apportioned expense accounts and
// vouchers spread over units 1 to 3, about a third of them common to all units.
#include "store/store.h"

#include <cstdint>

namespace koeki::bench {

// Fills the data path's kamoku (when empty) and appends `lines` voucher lines to denpyou1.
void generateVouchers(store::Store& store, std::int64_t lines, unsigned seed = 1);

} // namespace koeki::bench
