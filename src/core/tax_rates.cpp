#include "core/tax_rates.h"

namespace koeki::core {

using store::Db;
using store::Store;

const TaxRate& taxRateFor(util::Date d) {
    // One table for every place that needs a rate; newest last.
    static const TaxRate rates[] = {
        {util::Date::fromYmd(1997, 4, 1), 1.05, 0.05, 0.04, 1.0 / 4},
        {util::Date::fromYmd(2014, 4, 1), 1.08, 0.08, 0.063, 17.0 / 63},
        {util::Date::fromYmd(2019, 10, 1), 1.10, 0.10, 0.078, 22.0 / 78},
    };
    const TaxRate* found = &rates[0];
    for (const auto& r : rates)
        if (!(d < r.from))
            found = &r;
    return *found;
}

void rateForDate(Session& session, util::Date d) {
    const auto& r = taxRateFor(d);
    session.taxFactor = r.factor;
    session.taxRate = r.rate;
    session.nationalTaxRate = r.nationalRate;
    session.localTaxRatio = r.localRatio;
    // Read at 1 + 2 × the tax flag of a voucher side: flags 1 and 2 carry tax, flag 0 none.
    session.lineTaxFactors = {0, 0, 0, r.factor, 0, r.factor};
}

void prepareTaxClassLabels(Store& store, Session& session) {
    session.taxSwitchDate = util::Date::fromYmd(2014, 4, 1);
    auto row = store.queryOne("SELECT PM3 FROM " + Store::qualified(Db::AAA, "head") + " LIMIT 1");
    session.taxMethod = row ? static_cast<int>(store::asInt(row->at(0))) : 0;
    auto& l = session.taxClassLabels;
    l.fill("");
    l[0] = "非課税";
    if (session.taxMethod != 0) {
        const char* kinds[] = {"第一種90%", "第二種80%", "第三種70%", "第四種60%", "第五種50%", "第六種40%"};
        for (int i = 0; i < 6; ++i)
            l[i + 1] = kinds[i];
    } else {
        const char* kinds[] = {"課　税", "個別対応", "使途特定", "使途不特定", "その他"};
        for (int i = 0; i < 5; ++i)
            l[i + 1] = kinds[i];
        l[11] = "課　税5%";
    }
}

} // namespace koeki::core
