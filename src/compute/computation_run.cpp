#include "compute/computation_run.h"

#include "compute/calc_funds.h"
#include "compute/property_list.h"

namespace koeki::compute {

using store::Db;
using store::Store;
using store::Transaction;

PeriodDefaults periodDefaults(Store& store) {
    PeriodDefaults d;
    auto head = store.queryOne("SELECT \"会計期首\" FROM " + Store::qualified(Db::AAA, "head") + " LIMIT 1");
    if (head)
        d.fiscalStart = util::Date::fromInt(static_cast<int>(head->getInt("会計期首")));
    auto work = store.queryOne("SELECT \"自期日\", \"至期日\" FROM " + Store::qualified(Db::WWW, "head") + " LIMIT 1");
    if (work) {
        d.from = util::Date::fromInt(static_cast<int>(work->getInt("自期日")));
        d.to = util::Date::fromInt(static_cast<int>(work->getInt("至期日")));
    }
    if (!d.from.isValid())
        d.from = d.fiscalStart;
    if (!d.to.isValid() && d.fiscalStart.isValid())
        d.to = d.fiscalStart.fiscalYearEnd();
    return d;
}

std::optional<std::string> periodDateRefusal(int year, int month, int day, const char* row) {
    if (util::Date::fromYmd(year, month, day).isValid())
        return std::nullopt;
    return std::string("「") + row + "」の" + kMsgBadDate + "（" + std::to_string(year) + "年" + std::to_string(month) +
           "月" + std::to_string(day) + "日）";
}

void setWorkPeriod(Store& store, util::Date from, util::Date to) {
    Transaction tx(store);
    if (store.rowCount(Db::WWW, "head") == 0)
        store.exec("INSERT INTO " + Store::qualified(Db::WWW, "head") + " DEFAULT VALUES");
    store.exec("UPDATE " + Store::qualified(Db::WWW, "head") + " SET \"自期日\"=?, \"至期日\"=?",
               {std::int64_t(from.toInt()), std::int64_t(to.toInt())});
    tx.commit();
}

RunResult runComputation(Store& store, const core::Session& session, util::Date from, util::Date to,
                         const StepHook& afterStep) {
    Period period{session.fiscalStart, from, to, session.adjustmentChoice, session.unsettledChoice};
    if (!period.fiscalStart.isValid())
        period.fiscalStart = periodDefaults(store).fiscalStart;
    auto done = [&](std::string_view step) {
        if (afterStep)
            afterStep(step);
    };
    // The steps write in nested savepoints; only the whole run commits, so a failure half-way
    // never leaves emptied or half-filled work tables behind.
    Transaction tx(store);
    // One pass over the unit's lines feeds both the account and the fund figures.
    prepareAccountComputation(store, session);
    AccountComputation accounts(store, period);
    FundComputation funds(store, period);
    // Every figure is a sum: lines that count alike are added up in the index and counted once.
    forEachLineGroup(store, session, period, [&](const LineGroup& g) {
        if (!accounts.addGroup(g))
            return false;
        funds.addGroup(g);
        return true;
    });
    accounts.finish();
    accounts.save();
    RunResult result = accounts.result();
    if (!result.ok)
        return result; // rolled back
    done("accounts");
    funds.finish();
    funds.save();
    done("funds");
    buildPropertyList(store);
    done("property");
    cleanUpAccounts(store);
    cleanUpFunds(store);
    done("cleanup");
    tx.commit();
    return result;
}

} // namespace koeki::compute
