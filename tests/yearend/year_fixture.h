/*
 * Builds a closed fiscal year on disk for the year-end tests and gives helpers that look up chart
 * codes and take a byte snapshot of a folder. generateClosedYear calls the program's own setup
 * steps in a fixed order: install and open the program directory, log in, set the data path,
 * register three units and propagate the chart. It then writes opening balances, budgets and
 * seeded random vouchers, all inside one transaction. firstCode and codes pick account codes by a
 * condition the caller supplies, and folderBytes lets tests compare the files before and after.
 */
#pragma once
// A closed year for the year-end tests: the data path "2016/" (fiscal start 2016-04-01, one voucher
// number range per unit) on either template chart, units 1 to 3 taking part in the total, common
// expenses divided 20/50/30, balanced opening balances with a basic-property sub-account, vouchers
// of the whole year, some on the last day, and the next year's first vouchers (also of a unit
// outside 0 … 19).
#include "core/session.h"
#include "core/startup.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "store/store.h"
#include "support/temp_home.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace koeki::test {

// Returns the lowest matching code, or an empty string when no row matches. The condition text is
// spliced into the query as written.
inline std::string firstCode(store::Store& s, const std::string& where) {
    auto r = s.queryOne("SELECT code FROM \"AAA\".\"kamoku\" WHERE " + where + " ORDER BY code LIMIT 1");
    return r ? store::asText(r->at(0)) : "";
}

// Returns at most limit codes, in ascending code order.
inline std::vector<std::string> codes(store::Store& s, const std::string& where, int limit) {
    std::vector<std::string> out;
    for (const auto& r : s.query("SELECT code FROM \"AAA\".\"kamoku\" WHERE " + where + " ORDER BY code LIMIT " +
                                 std::to_string(limit)))
        out.push_back(store::asText(r.at(0)));
    return out;
}

// Writes the closed year into `home`. Returns nothing; open it with openYear().
inline void generateClosedYear(const std::string& home, int chart, unsigned seed = 11) {
    using store::Value;
    store::Store s;
    core::Session session;
    core::installProgramDirectory(s, home);
    s.detach(store::Db::HM);
    core::openProgramDirectory(s, session, home);
    core::login(s, session, "4817");
    // The path is written to the header before readProgramHeader, so the session reads "2016/".
    s.exec("UPDATE \"HM\".\"headM\" SET PathName1='2016/'");
    core::readProgramHeader(s, session);
    core::initialiseDataPath(s, session, util::Date::fromYmd(2016, 5, 1));
    s.exec("UPDATE \"AAA\".\"head\" SET \"会計期首\"=20160401, \"自期日\"=20160401, \"至期日\"=20170331, PM1=1");
    masters::openUnitRegistration(s);
    masters::saveUnit(s, {1, "法人会計", 1});
    masters::saveUnit(s, {2, "公益目的事業会計", 1});
    masters::saveUnit(s, {3, "収益事業等会計", 1});
    masters::executeUnitRegistration(s, home, chart);
    core::initialiseDataPath(s, session, util::Date::fromYmd(2016, 5, 1));
    masters::propagateChart(s, session, true);
    // Marks the common-expense accounts so that the shares 20 + 50 + 30 add up to the total 100 in
    // A00.
    s.exec("UPDATE \"AAA\".\"kamoku\" SET A00=100, A01=20, A02=50, A03=30 WHERE FlgB=2 AND FlgA=0 AND FlgC=0");

    const std::string general = firstCode(s, "FlgB=1 AND FlgG=110");
    const std::string designated = firstCode(s, "FlgB=1 AND FlgG=904");
    // Each unit opens in balance. For unit 2, the assets are 400000 + 6000000 + 5000000 =
    // 11400000. The credit side is the general fund at 6400000 plus the designated fund at
    // 5000000.
    for (int unit = 1; unit <= 3; ++unit) {
        auto open = [&](const std::string& code, std::int64_t amount) {
            s.exec("UPDATE \"AAA\".\"Mkamoku\" SET \"期首繰越\"=? WHERE B_ID=? AND code=?",
                   {amount, std::int64_t(unit), code});
        };
        std::int64_t k = unit;
        open("10110", 200000 * k);
        open("10120", 3000000 * k);
        open("11100", 5000000);
        open(general, 200000 * k + 3000000 * k);
        open(designated, 5000000);
    }
    // Sub-account 921 carries the whole 5000000 of 11100 in each unit, so the sub-account total
    // matches its parent.
    s.exec("UPDATE \"AAA\".\"Mhojokamoku\" SET \"期首繰越\"=5000000 WHERE kamoku_CD='11100' AND hojo_CD='921' "
           "AND B_ID BETWEEN 1 AND 3");
    // A next-year budget that the roll-over turns into the budget.
    const std::string budgeted = firstCode(s, "FlgB=2 AND FlgA=0 AND FlgC=1 AND ifnull(FlgG,0)<>920");
    s.exec("UPDATE \"AAA\".\"Mkamoku\" SET \"次年度予算\"=500000, \"予算\"=400000 WHERE B_ID=1 AND code=?", {budgeted});
    // Gives each unit its own next-year figure, so unit 3 gets 3000.
    s.exec("UPDATE \"AAA\".\"Mkamoku2\" SET \"次年度予算\"=B_ID*1000 WHERE B_ID BETWEEN 1 AND 3 AND code=?", {budgeted});

    // Leaves out accounts with FlgA or FlgD set, FlgG 11 or 920, and codes starting with 3.
    const std::string plain = "FlgA=0 AND ifnull(FlgD,0)=0 AND ifnull(FlgG,0) NOT IN (11, 920) AND code NOT LIKE '3%'";
    auto revenues = codes(s, "FlgB=2 AND FlgC=1 AND " + plain, 6);
    auto expenses = codes(s, "FlgB=2 AND FlgC=0 AND " + plain, 8);
    const std::vector<std::string> cash = {"10110", "10120", "10130"};

    std::mt19937 rng(seed);
    std::map<int, std::int64_t> next; // number range → last number
    store::Transaction tx(s);
    auto ins = s.prepare("INSERT INTO \"AAA\".\"denpyou1\" (SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, "
                         "Lkingaku, Rkingaku, tekiyou1, FlgT, FlgU, FlgV, FlgW) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '摘要', ?, ?, NULL, 0)");
    auto voucher = [&](int unit, std::int64_t date, const std::string& dr, const std::string& cr,
                       const std::string& drSub, const std::string& crSub, std::int64_t amount, bool adjusting) {
        // Units 1 to 19 each get their own range. Unit 2's third voucher is 20003. Unit 0, unit 25
        // and any other unit share the 990000 range.
        std::int64_t base = unit >= 1 && unit <= 19 ? unit * 10000 : 990000;
        std::int64_t sno = base + ++next[static_cast<int>(base)];
        ins.reset();
        // The unit goes into FlgT, and the adjusting mark goes into FlgU as 1 or NULL.
        ins.bindAll({sno, std::int64_t(1), date, dr, cr, drSub.empty() ? Value{} : Value{drSub},
                     crSub.empty() ? Value{} : Value{crSub}, amount, amount, std::int64_t(unit),
                     adjusting ? Value{std::int64_t(1)} : Value{}});
        ins.step();
    };
    auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
    // Uses 28-day months, so every day is valid. For example, n=335 from 2016-04 gives month 15,
    // which becomes 2017-03, and day 1+27=28, so the date is 20170328. Random vouchers therefore
    // stay before 31 March.
    auto dayOf = [](int n, int year0, int month0) {
        int month = month0 + n / 28, year = year0;
        while (month > 12) {
            month -= 12;
            ++year;
        }
        return std::int64_t(year * 10000 + month * 100 + 1 + n % 28);
    };
    // Seeded generation, so the same seed gives the same vouchers.
    for (int i = 0; i < 400; ++i) {
        int unit = static_cast<int>(rng() % 4);
        std::int64_t date = dayOf(static_cast<int>(rng() % 336), 2016, 4);
        // Amounts run from 100 to 300000 in steps of 100.
        std::int64_t amount = 100 * (1 + static_cast<std::int64_t>(rng() % 3000));
        int kind = static_cast<int>(rng() % 10);
        // Unit 0 and kinds 0 to 4 are expenses, and kind 0 is marked adjusting. Kinds 5 to 7 are
        // revenues. Kind 8 moves 10120 into sub-account 921 of 11100. Kind 9 moves 10110 into
        // 10120.
        if (unit == 0 || kind < 5)
            voucher(unit, date, pick(expenses), unit == 0 ? "10120" : pick(cash), "", "", amount, kind == 0);
        else if (kind < 8)
            voucher(unit, date, pick(cash), pick(revenues), "", "", amount, false);
        else if (kind == 8)
            voucher(unit, date, "11100", "10120", "921", "", amount, false);
        else
            voucher(unit, date, "10120", "10110", "", "", amount, false);
    }
    // The last day of the closed year counts and goes; the next year's vouchers stay.
    voucher(3, 20170331, "10110", pick(revenues), "", "", 12345, false);
    // Units cycle from 0 to 3, with amounts 1000 to 1029. Dates run from 20170401 to 20170502,
    // since i=29 falls in month 5 on day 2.
    for (int i = 0; i < 30; ++i) {
        int unit = i % 4;
        std::int64_t date = dayOf(i, 2017, 4);
        voucher(unit, date, pick(expenses), "10120", "", "", 1000 + i, false);
    }
    // Unit 25 falls outside 1 to 19, so it takes the next number in the 990000 range.
    voucher(25, 20170410, "10120", "10110", "", "", 777, false);
    // All vouchers are written in a single commit.
    tx.commit();
}

// Every file of a folder (not its subfolders) with its bytes.
inline std::map<std::string, std::string> folderBytes(const std::filesystem::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        // Skips directories and any other entry that is not a regular file.
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        // Keyed by file name alone, so the map is ordered by name.
        out[e.path().filename().string()] = ss.str();
    }
    return out;
}

} // namespace koeki::test
