#include "core/working_copy.h"

#include "core/total_lines.h"
#include "store/schema.h"

#include <sqlite3.h>

namespace koeki::core {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;

namespace {

std::vector<std::string> fieldNames(Store& store, Db db, const std::string& table) {
    std::vector<std::string> names;
    for (const auto& c : store.columns(db, table))
        names.push_back(Store::quoteIdent(c.name));
    return names;
}

std::string joined(const std::vector<std::string>& names, std::size_t from, std::size_t count,
                   const std::string& prefix = "") {
    std::string out;
    for (std::size_t i = from; i < from + count && i < names.size(); ++i)
        out += (out.empty() ? "" : ", ") + prefix + names[i];
    return out;
}

// Copies the per-unit rows of `src` into the work table `dst`, field i + 1 into field i.
void copyUnitRows(Store& store, int unit, const std::string& src, const std::string& dst, const std::string& order) {
    auto from = fieldNames(store, Db::AAA, src);
    auto to = fieldNames(store, Db::WWW, dst);
    std::size_t n = std::min(from.size() - 1, to.size());
    store.emptyTable(Db::WWW, dst);
    store.exec("INSERT INTO " + Store::qualified(Db::WWW, dst) + " (" + joined(to, 0, n) + ") SELECT " +
                   joined(from, 1, n) + " FROM " + Store::qualified(Db::AAA, src) + " WHERE B_ID=? ORDER BY " + order,
               {std::int64_t(unit)});
}

// Work rows back over the per-unit rows: work field i into field i + 1, matched on the keys.
void writeBackRows(Store& store, int unit, const std::string& work, const std::string& unitTable,
                   const std::vector<std::string>& keys) {
    auto w = fieldNames(store, Db::WWW, work);
    auto m = fieldNames(store, Db::AAA, unitTable);
    std::size_t n = std::min(w.size(), m.size() - 1);
    std::string sets, match;
    for (std::size_t i = 0; i < n; ++i)
        sets += (i ? ", " : "") + m[i + 1] + "=w." + w[i];
    for (const auto& k : keys)
        match += " AND m." + Store::quoteIdent(k) + "=w." + Store::quoteIdent(k);
    store.exec("UPDATE " + Store::qualified(Db::AAA, unitTable) + " AS m SET " + sets + " FROM " +
                   Store::qualified(Db::WWW, work) + " AS w WHERE m.B_ID=?" + match,
               {std::int64_t(unit)});
}

// The unit's share of one side of a common line, as an SQL function so the whole copy runs inside
// SQLite: koeki_share(Lcode, Rcode, Lkingaku, Rkingaku, side) is NULL when no side is apportioned.
struct ShareContext {
    const RatioTable* table;
    int unit;
};

std::optional<util::Money> moneyArg(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return std::nullopt;
    return util::Money(sqlite3_value_int64(v));
}

std::string textArg(sqlite3_value* v) {
    auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string();
}

void shareFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* sc = static_cast<ShareContext*>(sqlite3_user_data(ctx));
    LineAmounts amounts{moneyArg(argv[2]), moneyArg(argv[3])};
    auto out = apportionLine(*sc->table, sc->unit, textArg(argv[0]), textArg(argv[1]), amounts);
    auto side =
        sqlite3_value_int(argv[4]) == 0 ? (out ? out->debit : std::nullopt) : (out ? out->credit : std::nullopt);
    if (!out || !side)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, side->yen());
}

class ShareFunction {
public:
    ShareFunction(Store& store, const RatioTable& table, int unit) : db_(store.handle()), ctx_{&table, unit} {
        sqlite3_create_function_v2(db_, "koeki_share", 5, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &ctx_, shareFunction,
                                   nullptr, nullptr, nullptr);
    }
    ~ShareFunction() {
        sqlite3_create_function_v2(db_, "koeki_share", 5, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

private:
    sqlite3* db_;
    ShareContext ctx_;
};

const char* kVoucherFields = "SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, "
                             "tekiyou2, LflgS, RflgS, FlgT, FlgU, FlgV, FlgW";

} // namespace

void loadWorkingCopy(Store& store, const Session& session) {
    Transaction tx(store);
    copyUnitRows(store, session.currentUnit, "Mkamoku", "kamoku", "code");
    copyUnitRows(store, session.currentUnit, "Mkamoku2", "kamoku2", "SNo");
    copyUnitRows(store, session.currentUnit, "Mhojokamoku", "hojokamoku", "kamoku_CD, hojo_CD");
    tx.commit();
}

void refreshSubAccountNames(Store& store, const Session& session) {
    store.exec("UPDATE " + Store::qualified(Db::WWW, "hojokamoku") + " AS w SET \"補助科目名\"=m.\"補助科目名\" FROM " +
                   Store::qualified(Db::AAA, "Mhojokamoku") +
                   " AS m WHERE m.B_ID=? AND m.kamoku_CD=w.kamoku_CD AND m.hojo_CD=w.hojo_CD",
               {std::int64_t(session.currentUnit)});
}

void writeBackWorkingCopy(Transaction& tx, const Session& session) {
    Store& store = tx.store();
    writeBackRows(store, session.currentUnit, "kamoku", "Mkamoku", {"code"});
    writeBackRows(store, session.currentUnit, "kamoku2", "Mkamoku2", {"SNo"});
    writeBackRows(store, session.currentUnit, "hojokamoku", "Mhojokamoku", {"kamoku_CD", "hojo_CD"});
}

void prepareMonthlyTables(Store& store, const Session& session) {
    Transaction tx(store);
    for (auto [src, dst, order] :
         {std::tuple{"Mkamoku", "tukibetu", "code"}, std::tuple{"Mkamoku2", "tukibetu2", "SNo"}}) {
        auto from = fieldNames(store, Db::AAA, src);
        auto to = fieldNames(store, Db::WWW, dst);
        std::string cols = joined(to, 0, 14), vals = joined(from, 1, 14);
        if (std::string(dst) == "tukibetu2") {
            cols += ", code";
            vals += ", code";
        }
        store.emptyTable(Db::WWW, dst);
        store.exec("INSERT INTO " + Store::qualified(Db::WWW, dst) + " (" + cols + ") SELECT " + vals + " FROM " +
                       Store::qualified(Db::AAA, src) + " WHERE B_ID=? ORDER BY " + order,
                   {std::int64_t(session.currentUnit)});
    }
    tx.commit();
}

void prepareByUnitTables(Store& store) {
    Transaction tx(store);
    for (auto [src, dst, order] :
         {std::tuple{"kamoku", "Bumonbetu", "code"}, std::tuple{"kamoku2", "Bumonbetu2", "SNo"}}) {
        auto from = fieldNames(store, Db::AAA, src);
        auto to = fieldNames(store, Db::WWW, dst);
        std::string cols = joined(to, 0, 11), vals = joined(from, 0, 11);
        if (std::string(dst) == "Bumonbetu2") {
            cols += ", code";
            vals += ", code";
        }
        store.emptyTable(Db::WWW, dst);
        store.exec("INSERT INTO " + Store::qualified(Db::WWW, dst) + " (" + cols + ") SELECT " + vals + " FROM " +
                   Store::qualified(Db::AAA, src) + " ORDER BY " + order);
    }
    tx.commit();
}

RatioTable loadRatioTable(Store& store) {
    std::string cols = "code, A00";
    for (int k = 1; k <= kApportionedUnits; ++k)
        cols += ", A" + std::string(k < 10 ? "0" : "") + std::to_string(k);
    RatioTable table;
    for (const auto& r :
         store.query("SELECT " + cols + " FROM " + Store::qualified(Db::AAA, "kamoku") + " WHERE FlgB=2")) {
        Ratios ratios;
        ratios.total = static_cast<int>(store::asInt(r.at(1)));
        for (int k = 1; k <= kApportionedUnits; ++k)
            ratios.percent[k] = static_cast<int>(store::asInt(r.at(k + 1)));
        table[store::asText(r.at(0))] = ratios;
    }
    return table;
}

void forEachUnitLine(Store& store, const Session& session, const std::function<bool(const UnitLine&)>& visit,
                     bool inOrder) {
    int unit = session.currentUnit;
    if (unit == 0 && session.totalDone) {
        forEachTotalLine(
            store, session.eliminateMarked, [&](const TotalLine& t) { return visit(t.line); }, inOrder);
        return;
    }
    const std::string cols = "hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, FlgU, FlgV, FlgT";
    std::string sql =
        unit == 0 ? "SELECT " + cols + " FROM " + Store::qualified(Db::WWW, "denpyou1")
                  : "SELECT " + cols + " FROM " + Store::qualified(Db::AAA, "denpyou1") + " WHERE FlgT=0 OR FlgT=?";
    if (inOrder)
        sql += " ORDER BY SNo, Sub_No";
    RatioTable ratios;
    if (unit != 0)
        ratios = loadRatioTable(store);
    auto st = store.prepare(sql);
    if (unit != 0)
        st.bind(1, Value{std::int64_t(unit)});
    UnitLine line;
    auto text = [&](int i, std::string& out) {
        out.clear();
        auto v = st.value(i);
        if (auto s = std::get_if<std::string>(&v))
            out = *s;
        else if (!store::isNull(v))
            out = store::asText(v);
    };
    auto amount = [&](int i) {
        auto v = st.value(i);
        return store::isNull(v) ? std::optional<util::Money>()
                                : std::optional<util::Money>(util::Money(store::asInt(v)));
    };
    while (st.step()) {
        line.date = util::Date::fromInt(static_cast<int>(store::asInt(st.value(0))));
        text(1, line.debitCode);
        text(2, line.creditCode);
        text(3, line.debitSub);
        text(4, line.creditSub);
        line.debit = amount(5);
        line.credit = amount(6);
        text(7, line.description);
        line.adjusting = store::asInt(st.value(8)) == 1;
        line.unsettled = store::asInt(st.value(9)) == 1;
        bool common = store::asInt(st.value(10)) == 0;
        if (unit != 0 && common) {
            if (auto shared = apportionLine(ratios, unit, line.debitCode, line.creditCode, {line.debit, line.credit})) {
                line.debit = shared->debit;
                line.credit = shared->credit;
            }
        }
        // A common line that comes to nothing for the unit is not part of its copy.
        if (unit != 0 && common && line.debit.value_or(util::Money()).isZero() &&
            line.credit.value_or(util::Money()).isZero())
            continue;
        if (!visit(line))
            return;
    }
}

void buildVoucherWorkingCopy(Store& store, const Session& session) {
    int unit = session.currentUnit;
    // After the total processing unit 0's copy holds the merged lines of the chosen units (common
    // lines divided, internal transactions reversed).
    if (unit == 0 && session.totalDone) {
        buildTotalVoucherCopy(store, session.eliminateMarked);
        return;
    }
    std::string target = Store::qualified(Db::WWW, "denpyou1");
    std::string source = Store::qualified(Db::AAA, "denpyou1");
    Transaction tx(store);
    // Filling the table first and indexing it afterwards is about twice as fast as keeping the
    // secondary indexes up to date row by row.
    auto def = store::schema::workDenpyou1();
    for (const auto& ix : def.indexes)
        store.exec("DROP INDEX IF EXISTS " + Store::quoteIdent(store::dbName(Db::WWW)) + "." +
                   Store::quoteIdent(def.name + "_" + ix.name));
    store.emptyTable(Db::WWW, "denpyou1");
    if (unit == 0) {
        store.exec(std::string("INSERT INTO ") + target + " (" + kVoucherFields +
                   ") SELECT SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, "
                   "tekiyou2, LflgS, RflgS, 0, FlgU, FlgV, FlgW FROM " +
                   source + " WHERE FlgT<>0 OR ifnull(Lkingaku,0)<>0 OR ifnull(Rkingaku,0)<>0 ORDER BY SNo, Sub_No");
    } else {
        RatioTable ratios = loadRatioTable(store);
        ShareFunction fn(store, ratios, unit);
        store.exec(std::string("INSERT INTO ") + target + " (" + kVoucherFields +
                       ") SELECT SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, L, R, tekiyou1, tekiyou2, LflgS, "
                       "RflgS, ?1, FlgU, FlgV, FlgW FROM ("
                       " SELECT *,"
                       "  CASE WHEN FlgT=0 THEN coalesce(koeki_share(Lcode, Rcode, Lkingaku, Rkingaku, 0), Lkingaku)"
                       "       ELSE Lkingaku END AS L,"
                       "  CASE WHEN FlgT=0 THEN coalesce(koeki_share(Lcode, Rcode, Lkingaku, Rkingaku, 1), Rkingaku)"
                       "       ELSE Rkingaku END AS R"
                       " FROM " +
                       source +
                       " WHERE FlgT=0 OR FlgT=?1)"
                       " WHERE FlgT<>0 OR ifnull(L,0)<>0 OR ifnull(R,0)<>0 ORDER BY SNo, Sub_No",
                   {std::int64_t(unit)});
    }
    store.createMissingIndexes(Db::WWW, def);
    tx.commit();
}

} // namespace koeki::core
