#pragma once
// The stored voucher numbers as a user needs to hear them when a range of numbers finds nothing.
#include "store/store.h"

#include <string>

namespace koeki::vouchers {

// How many vouchers carry a number from first to last.
int vouchersInRange(store::Store& store, int first, int last);

// The stored numbers, one run per ten-thousand block: "伝票番号は 10001～10099、20001～20095 です。",
// or that there are no vouchers.
std::string storedNumbersText(store::Store& store);

} // namespace koeki::vouchers
