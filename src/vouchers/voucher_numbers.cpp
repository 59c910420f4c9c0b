#include "vouchers/voucher_numbers.h"

namespace koeki::vouchers {

namespace {
std::string vouchersTable() {
    return store::Store::qualified(store::Db::AAA, "denpyou1");
}
} // namespace

int vouchersInRange(store::Store& store, int first, int last) {
    auto r = store.queryOne("SELECT count(DISTINCT SNo) FROM " + vouchersTable() + " WHERE SNo BETWEEN ? AND ?",
                            {std::int64_t(first), std::int64_t(last)});
    return r ? static_cast<int>(store::asInt(r->at(0))) : 0;
}

std::string storedNumbersText(store::Store& store) {
    // With one sequence per unit the numbers start at unit × 10000 + 1, which a user typing 1 … 5 does not expect.
    std::string runs;
    for (const auto& r :
         store.query("SELECT min(SNo) AS a, max(SNo) AS b FROM " + vouchersTable() + " GROUP BY SNo / 10000 ORDER BY 1")) {
        const auto a = r.getInt("a"), b = r.getInt("b");
        runs += (runs.empty() ? "" : "、") + std::to_string(a) + (a == b ? "" : "～" + std::to_string(b));
    }
    return runs.empty() ? "伝票はありません。" : "伝票番号は " + runs + " です。";
}

} // namespace koeki::vouchers
