/*
 * Copies the vouchers of a date range from another data folder's denpyou1 into the current one,
 * giving each a new number, and remembers the last folder and period in Regist row 220.
 * loadVouchersFromFolder checks the folder and the period, then opens the folder as a second store
 * and requires every current column to exist there. It then streams the source rows, ordered so
 * that a voucher's lines stay together, into the current table inside one transaction, taking a
 * history snapshot for each new number. If any loaded voucher breaks the internal-transaction rule
 * it throws before the commit. lastVoucherLoad and saveVoucherLoad read and write row 220.
 */
#include "vouchers/voucher_load.h"

#include "util/errors.h"
#include "vouchers/history.h"
#include "vouchers/voucher_store.h"

#include <filesystem>
#include <map>

namespace koeki::vouchers {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;

VoucherLoadResult loadVouchersFromFolder(Store& store, const core::Session& session, const std::string& folder,
                                         util::Date from, util::Date to) {
    if (folder.empty())
        throw Refusal("読込先のデータフォルダが指定されていません。");
    // The trailing slash lets file names be appended directly.
    std::string dir = folder.back() == '/' ? folder : folder + "/";
    std::error_code ec;
    const std::string noData = "読込先のデータフォルダ【" + dir + "】に伝票がありません。";
    if (!std::filesystem::is_regular_file(dir + store::kDatabaseFile, ec))
        throw Refusal(noData);
    // A folder loaded into itself is refused. The error_code overload returns false on error, so
    // an unreadable path falls through to the later checks.
    if (std::filesystem::equivalent(dir, store.directory(Db::AAA), ec))
        throw Refusal("読込先が現在のデータパスと同じですので、読み込めません。");
    // A period whose end equals its start is allowed: one day.
    if (!from.isValid() || !to.isValid() || to < from)
        throw Refusal("期間指定が正しくありません。");

    Store source;
    source.attach(Db::AAA, dir, /*mustExist=*/true);
    if (!source.tableExists(Db::AAA, "denpyou1"))
        throw Refusal(noData);
    // The column list comes from the current table. Extra source columns are ignored; a missing
    // one is refused.
    std::vector<std::string> names;
    for (const auto& c : store.columns(Db::AAA, "denpyou1"))
        names.push_back(c.name);
    for (const auto& n : names)
        if (!source.hasField(Db::AAA, "denpyou1", n))
            throw Refusal("読込先の伝票の構成が違いますので、読み込めません。");
    std::string list, marks;
    int snoAt = -1, unitAt = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        list += (i ? "," : "") + Store::quoteIdent(names[i]);
        marks += i ? ",?" : "?";
        if (names[i] == "SNo")
            snoAt = static_cast<int>(i);
        if (names[i] == "FlgT")
            unitAt = static_cast<int>(i);
    }
    // In numbering mode 1 the rows are grouped by unit first, so each unit's vouchers are numbered
    // in date order. Sorting by SNo and Sub_No keeps each voucher's lines adjacent for the change
    // test below.
    auto select = source.prepare("SELECT " + list + " FROM " + Store::qualified(Db::AAA, "denpyou1") +
                                 " WHERE hizuke>=? AND hizuke<=? ORDER BY " +
                                 (session.numberingMode == 1 ? "FlgT, " : "") + "hizuke, SNo, Sub_No");
    select.bindAll({std::int64_t(from.toInt()), std::int64_t(to.toInt())});

    VoucherLoadResult result;
    Transaction tx(store);
    // dir ends in '/', so parent_path drops the empty last part and filename gives the folder's
    // name: "/data/b/" gives "b".
    HistoryWriter history(tx, "伝票の読込：" + std::filesystem::path(dir).parent_path().filename().string());
    auto insert = store.prepare("INSERT INTO " + Store::qualified(Db::AAA, "denpyou1") + " (" + list + ") VALUES (" +
                                marks + ")");
    std::optional<std::pair<std::int64_t, std::int64_t>> previous; // (unit, source number)
    std::int64_t number = 0;
    // This map lets a refusal cite the number the user knows from the source folder.
    std::map<int, std::int64_t> sourceNumber; // new number → the source folder's
    while (select.step()) {
        std::int64_t unit = store::asInt(select.value(unitAt)), sno = store::asInt(select.value(snoAt));
        // A new voucher starts whenever the pair (unit, source number) changes. For example,
        // source rows (1,5), (1,5), (1,7) become two new vouchers.
        if (!previous || *previous != std::make_pair(unit, sno)) {
            number = nextVoucherNumber(store, session.numberingMode, static_cast<int>(unit));
            history.snapshot(static_cast<int>(number));
            previous = {unit, sno};
            sourceNumber[static_cast<int>(number)] = sno;
            ++result.vouchers;
        }
        // Every column is rebound for each row. Only SNo is replaced, by the new number; Sub_No
        // and the rest are copied as they are.
        insert.reset();
        for (int i = 0; i < static_cast<int>(names.size()); ++i)
            insert.bind(i + 1, i == snoAt ? Value{number} : select.value(i));
        insert.step();
        ++result.lines;
    }
    // The loaded lines keep the rule every writer keeps; the transaction is not committed otherwise.
    for (const auto& place : unequalInternalLines(store))
        if (auto it = sourceNumber.find(place.number); it != sourceNumber.end())
            throw Refusal("読込先の" + internalLineMessage(static_cast<int>(it->second), place.subNo) +
                          "。読み込めません。何も変更していません。");
    history.recordChanges(HistoryOperation::Import);
    tx.commit();
    result.message = std::to_string(result.lines) + kMsgVoucherLoadDone + "\n" + kMsgVoucherLoadTwice;
    return result;
}

std::optional<VoucherLoadSettings> lastVoucherLoad(Store& store) {
    // A missing row, or a NULL D1, means no load has been saved.
    auto r = store.queryOne("SELECT S1, D1, D2 FROM " + Store::qualified(Db::HM, "Regist") + " WHERE ID=220");
    if (!r || r->isNull("D1"))
        return std::nullopt;
    VoucherLoadSettings s;
    s.folder = r->getText("S1");
    s.from = util::Date::fromInt(static_cast<int>(r->getInt("D1")));
    // Without D2 the period is the single day D1.
    s.to = r->isNull("D2") ? s.from : util::Date::fromInt(static_cast<int>(r->getInt("D2")));
    return s;
}

void saveVoucherLoad(Store& store, const VoucherLoadSettings& settings) {
    Transaction tx(store);
    std::string regist = Store::qualified(Db::HM, "Regist");
    // The row is created first when it is missing, so that the UPDATE has a row to change.
    if (!store.queryOne("SELECT 1 FROM " + regist + " WHERE ID=220"))
        store.exec("INSERT INTO " + regist + " (ID) VALUES (220)");
    store.exec("UPDATE " + regist + " SET S1=?, D1=?, D2=? WHERE ID=220",
               {settings.folder, std::int64_t(settings.from.toInt()), std::int64_t(settings.to.toInt())});
    tx.commit();
}

} // namespace koeki::vouchers
