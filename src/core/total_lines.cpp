#include "core/total_lines.h"

#include "store/schema.h"

#include <map>
#include <unordered_map>

namespace koeki::core {

using store::Db;
using store::Store;
using store::Value;
using util::Money;

namespace {

bool isZero(const std::optional<Money>& m) {
    return !m || m->isZero();
}

std::optional<Money> negated(const std::optional<Money>& m) {
    return m ? std::optional<Money>(-*m) : std::nullopt;
}

} // namespace

TotalSetup loadTotalSetup(Store& store) {
    TotalSetup setup;
    // Column n of every listed unit; the elimination column after them.
    for (const auto& r : store.query("SELECT code FROM " + Store::qualified(Db::AAA, "BUMON") +
                                     " WHERE code BETWEEN 1 AND 19 AND F1>0 ORDER BY code")) {
        setup.units.push_back(static_cast<int>(store::asInt(r.at(0))));
        setup.columnOf[setup.units.back()] = static_cast<int>(setup.units.size());
    }
    if (setup.units.empty())
        return setup;
    setup.elimination = static_cast<int>(setup.units.size()) + 1;
    setup.ratios = loadRatioTable(store);
    // Internal-transaction accounts in code order (a later one decides the side), and the offset account.
    for (const auto& r : store.query("SELECT code FROM " + Store::qualified(Db::AAA, "kamoku") +
                                     " WHERE FlgG=30 ORDER BY code"))
        setup.internal[store::asText(r.at(0))] = static_cast<int>(setup.internal.size()) + 1;
    if (auto r = store.queryOne("SELECT code FROM " + Store::qualified(Db::AAA, "kamoku") +
                                " WHERE FlgH=130 ORDER BY code DESC LIMIT 1"))
        setup.offset = store::asText(r->at(0));
    return setup;
}

std::optional<std::pair<std::string, std::string>> reversalCodes(const TotalSetup& setup, const std::string& debitCode,
                                                                  const std::string& creditCode) {
    auto l = setup.internal.find(debitCode), r = setup.internal.find(creditCode);
    int lo = l == setup.internal.end() ? 0 : l->second, ro = r == setup.internal.end() ? 0 : r->second;
    if (!lo && !ro)
        return std::nullopt;
    std::pair<std::string, std::string> codes{debitCode, creditCode};
    if (!setup.offset.empty()) {
        if (ro >= lo)
            codes.first = setup.offset;
        else
            codes.second = setup.offset;
    }
    return codes;
}

void forEachTotalLine(Store& store, bool eliminateMarked, const std::function<bool(const TotalLine&)>& visit,
                      bool inOrder) {
    const TotalSetup setup = loadTotalSetup(store);
    if (setup.units.empty())
        return;
    const std::vector<int>& units = setup.units;
    const auto& columnOf = setup.columnOf;
    const int elimination = setup.elimination;
    const RatioTable& ratios = setup.ratios;

    std::string sql = "SELECT SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, "
                      "tekiyou2, LflgS, RflgS, FlgT, FlgU, FlgV, FlgW FROM " +
                      Store::qualified(Db::AAA, "denpyou1");
    if (inOrder)
        sql += " ORDER BY SNo, Sub_No";
    auto st = store.prepare(sql);
    TotalLine t;
    auto text = [&](int i, std::string& out) {
        auto v = st.value(i);
        if (auto s = std::get_if<std::string>(&v))
            out = *s;
        else
            out = store::isNull(v) ? std::string() : store::asText(v);
    };
    auto amount = [&](int i) {
        auto v = st.value(i);
        return store::isNull(v) ? std::optional<Money>() : std::optional<Money>(Money(store::asInt(v)));
    };
    std::int64_t common = 0;
    auto nextCommonNumber = [&] {
        std::int64_t k = common++;
        return k < kTotalReversalBand - kTotalCommonStart ? kTotalCommonStart + k
                                                          : kTotalCommonOverflow + k - (kTotalReversalBand - kTotalCommonStart);
    };
    // The reversal of a line into the elimination column.
    auto reversal = [&](const TotalLine& of, std::int64_t band) {
        TotalLine r = of;
        r.kind = TotalLine::Reversal;
        r.sno = of.sno + band;
        r.column = elimination;
        r.line.debit = negated(of.line.debit);
        r.line.credit = negated(of.line.credit);
        return r;
    };

    while (st.step()) {
        const std::int64_t unit = store::asInt(st.value(13));
        const bool isCommon = unit == 0;
        auto col = columnOf.find(static_cast<int>(unit));
        if (!isCommon && col == columnOf.end())
            continue;
        t.sno = store::asInt(st.value(0));
        if (!isCommon && t.sno >= kTotalReversalBand)
            continue;
        t.subNo = store::asInt(st.value(1));
        t.line.date = util::Date::fromInt(static_cast<int>(store::asInt(st.value(2))));
        text(3, t.line.debitCode);
        text(4, t.line.creditCode);
        text(5, t.line.debitSub);
        text(6, t.line.creditSub);
        t.line.debit = amount(7);
        t.line.credit = amount(8);
        text(9, t.line.description);
        text(10, t.description2);
        t.lflgS = st.value(11);
        t.rflgS = st.value(12);
        t.flgU = st.value(14);
        t.flgV = st.value(15);
        t.flgW = st.value(16);
        t.line.adjusting = store::asInt(t.flgU) == 1;
        t.line.unsettled = store::asInt(t.flgV) == 1;
        const bool marked = eliminateMarked && store::asInt(t.flgW) == 1;

        if (isCommon) {
            // One line per listed unit with its share; a unit's share of nothing is no line.
            const LineAmounts whole{t.line.debit, t.line.credit};
            const std::string debitCode = t.line.debitCode, creditCode = t.line.creditCode;
            for (int u : units) {
                auto share = apportionLine(ratios, u, debitCode, creditCode, whole);
                if (!share || (isZero(share->debit) && isZero(share->credit)))
                    continue;
                TotalLine s = t;
                s.kind = TotalLine::Common;
                s.sno = nextCommonNumber();
                s.column = columnOf.at(u);
                s.line.debit = share->debit;
                s.line.credit = share->credit;
                if (!visit(s))
                    return;
                if (marked && !visit(reversal(s, kTotalMarkedBand)))
                    return;
            }
            continue;
        }
        if (isZero(t.line.debit) && isZero(t.line.credit))
            continue;
        t.column = col->second;
        t.kind = TotalLine::Unit;
        if (!visit(t))
            return;
        if (auto codes = reversalCodes(setup, t.line.debitCode, t.line.creditCode)) {
            TotalLine e = reversal(t, kTotalReversalBand);
            e.line.debitCode = codes->first;
            e.line.creditCode = codes->second;
            if (!visit(e))
                return;
        } else if (marked && !visit(reversal(t, kTotalMarkedBand))) {
            return;
        }
    }
}

TotalCopyCounts buildTotalVoucherCopy(Store& store, bool eliminateMarked) {
    TotalCopyCounts counts;
    store::Transaction tx(store);
    // Filling the table first and indexing it afterwards is about twice as fast.
    auto def = store::schema::workDenpyou1();
    for (const auto& ix : def.indexes)
        store.exec("DROP INDEX IF EXISTS " + Store::quoteIdent(store::dbName(Db::WWW)) + "." +
                   Store::quoteIdent(def.name + "_" + ix.name));
    store.emptyTable(Db::WWW, "denpyou1");
    auto ins = store.prepare("INSERT INTO " + Store::qualified(Db::WWW, "denpyou1") +
                             " (SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, "
                             "tekiyou2, LflgS, RflgS, FlgT, FlgU, FlgV, FlgW) VALUES "
                             "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    auto text = [](const std::string& s) { return s.empty() ? Value{} : Value{s}; };
    auto money = [](const std::optional<Money>& m) { return m ? Value{m->yen()} : Value{}; };
    forEachTotalLine(store, eliminateMarked, [&](const TotalLine& t) {
        ins.reset();
        ins.bindAll({t.sno, t.subNo, std::int64_t(t.line.date.toInt()), text(t.line.debitCode),
                     text(t.line.creditCode), text(t.line.debitSub), text(t.line.creditSub), money(t.line.debit),
                     money(t.line.credit), text(t.line.description), text(t.description2), t.lflgS, t.rflgS,
                     std::int64_t(t.column), t.flgU, t.flgV, t.flgW});
        ins.step();
        ++(t.kind == TotalLine::Reversal ? counts.reversalLines
           : t.kind == TotalLine::Common ? counts.commonLines
                                         : counts.unitLines);
        return true;
    });
    store.createMissingIndexes(Db::WWW, def);
    tx.commit();
    return counts;
}

} // namespace koeki::core
