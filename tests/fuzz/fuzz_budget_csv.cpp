// Fuzz target: the budget, previous-year actuals and carry-forward readers. Any input is either
// taken, with every typed amount inside the voucher limit of 13 digits, or refused with a Refusal
// (or the carry-forward's refusal message) that leaves every figure of the data path as it was.
// Never a crash, another exception, or a partial change. The first byte chooses the reader.
#include "budget/budget_csv.h"
#include "core/startup.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "support/installation.h"
#include "util/errors.h"
#include "util/money.h"
#include "yearend/carry_forward.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

using namespace koeki;

namespace {

struct Fixture {
    test::Installation inst;
    Fixture() {
        auto& s = inst.store;
        masters::openUnitRegistration(s);
        masters::saveUnit(s, {1, "一般会計", 1});
        masters::saveUnit(s, {2, "特別会計", 1});
        masters::executeUnitRegistration(s, inst.home(), 1);
        if (!core::initialiseDataPath(s, inst.session, util::Date::fromYmd(2016, 5, 1)))
            std::abort();
        masters::propagateChart(s, inst.session, true);
    }
    // Every figure the three imports may write, and the totals that follow from them.
    std::string figures() {
        std::string out;
        for (const char* sql : {R"(SELECT * FROM "AAA"."Mkamoku" ORDER BY B_ID, code)",
                                R"(SELECT * FROM "AAA"."Mkamoku2" ORDER BY B_ID, SNo)",
                                R"(SELECT * FROM "AAA"."Mhojokamoku" ORDER BY B_ID, kamoku_CD, hojo_CD)"})
            for (const auto& r : inst.store.query(sql)) {
                for (const auto& v : r.values())
                    out += (store::isNull(v) ? std::string("∅") : store::asText(v)) + ",";
                out += '\n';
            }
        return out;
    }
    // The typed amounts of unit 1 keep the limit once a file was taken.
    void checkLimits() {
        for (const char* col : {"当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "前年度予算", "次年度予算",
                                "前年実績", "期首繰越"}) {
            auto r = inst.store.queryOne(std::string("SELECT max(abs(") + store::Store::quoteIdent(col) +
                                         ")) FROM \"AAA\".\"Mkamoku\" WHERE B_ID=1 AND FlgA IN ('0', '10')");
            if (r && !store::isNull(r->at(0)) && store::asInt(r->at(0)) > util::kMaxVoucherAmount) {
                std::fprintf(stderr, "%s over the limit\n", col);
                std::abort();
            }
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fx;
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string before = fx.figures();
    bool refused = false;
    try {
        switch (data[0] % 3) {
        case 0:
            budget::importBudgetCsv(fx.inst.store, fx.inst.session, 1, text, budget::StepSwitches{});
            break;
        case 1:
            budget::importActualsCsv(fx.inst.store, fx.inst.session, 1, text);
            break;
        default:
            refused = !yearend::importCarryForwardCsv(fx.inst.store, 1, text).ok;
        }
    } catch (const Refusal&) {
        refused = true;
    }
    if (refused && fx.figures() != before) {
        std::fprintf(stderr, "a refused file changed the figures\n");
        std::abort();
    }
    if (!refused)
        fx.checkLimits();
    return 0;
}
