/*
 * Runs batch edits over the stored voucher lines in denpyou1 of Db::AAA: replacing account and
 * sub-account codes, moving vouchers to another unit, setting, bulk-setting or changing tax
 * classes, deleting a number range, renumbering by date and clearing sub codes. Most operations
 * select the affected lines with selectLines. Inside one Transaction, they snapshot each touched
 * voucher through a HistoryWriter before writing, update rows by rowid, and call recordChanges
 * before commit. Code replacement and unit moves also record each voucher's rule state beforehand,
 * and refuse before commit when a voucher that passed now fails. Progress goes to a process-wide
 * probe as a count of lines written.
 */
#include "vouchers/maintenance.h"

#include "core/tax_rates.h"
#include "util/errors.h"
#include "vouchers/history.h"
#include "vouchers/voucher_store.h"

#include <map>
#include <set>

namespace koeki::vouchers {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;

namespace {

// This function-local static is shared by every operation in the process. It stays empty until
// setMaintenanceProbe installs a callback.
std::function<void(int)>& probe() {
    static std::function<void(int)> p;
    return p;
}

// Reports only when a probe is installed. Callers pass either the running count of lines written
// so far or a single total.
void wrote(int count) {
    if (probe())
        probe()(count);
}

std::string q(const char* t) {
    return Store::qualified(Db::AAA, t);
}

// Empty text is written as SQL NULL, so blank codes are stored as NULL and never as ''.
Value textOrNull(const std::string& s) {
    return s.empty() ? Value{} : Value{s};
}

Value intOrNull(const std::optional<int>& i) {
    return i ? Value{std::int64_t(*i)} : Value{};
}

std::optional<int> optInt(const Value& v) {
    if (store::isNull(v))
        return std::nullopt;
    return static_cast<int>(store::asInt(v));
}

// The fields a batch operation looks at, with the row's identity.
struct StoredLine {
    // rowid identifies the row for the later UPDATE … WHERE rowid=?. The amounts and tax classes
    // stay empty when their column is NULL.
    std::int64_t rowid = 0;
    int sno = 0, subNo = 0, date = 0, unit = 0;
    std::string lcode, rcode, lsub, rsub;
    std::optional<std::int64_t> lamount, ramount;
    std::optional<int> ltax, rtax;
};

// Filters by unit (FlgT) and date range when these are set, then appends extra. Its ? placeholders
// must come after the filter's, because extraParams are added last. Rows come in date, voucher and
// line order.
std::vector<StoredLine> selectLines(Store& store, const LineFilter& f, const std::string& extra = {},
                                    const std::vector<Value>& extraParams = {}) {
    std::string sql = "SELECT rowid, SNo, Sub_No, hizuke, FlgT, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, "
                      "LflgS, RflgS FROM " +
                      q("denpyou1") + " WHERE 1=1";
    std::vector<Value> params;
    if (f.unit) {
        sql += " AND FlgT=?";
        params.push_back(std::int64_t(*f.unit));
    }
    if (f.from) {
        sql += " AND hizuke>=?";
        params.push_back(std::int64_t(f.from->toInt()));
    }
    if (f.to) {
        sql += " AND hizuke<=?";
        params.push_back(std::int64_t(f.to->toInt()));
    }
    if (!extra.empty()) {
        sql += " AND " + extra;
        params.insert(params.end(), extraParams.begin(), extraParams.end());
    }
    sql += " ORDER BY hizuke, SNo, Sub_No";
    std::vector<StoredLine> out;
    for (const auto& r : store.query(sql, params)) {
        StoredLine l;
        l.rowid = store::asInt(r.at(0));
        l.sno = static_cast<int>(store::asInt(r.at(1)));
        l.subNo = static_cast<int>(store::asInt(r.at(2)));
        l.date = static_cast<int>(store::asInt(r.at(3)));
        l.unit = static_cast<int>(store::asInt(r.at(4)));
        l.lcode = store::asText(r.at(5));
        l.rcode = store::asText(r.at(6));
        l.lsub = store::asText(r.at(7));
        l.rsub = store::asText(r.at(8));
        if (!store::isNull(r.at(9)))
            l.lamount = store::asInt(r.at(9));
        if (!store::isNull(r.at(10)))
            l.ramount = store::asInt(r.at(10));
        l.ltax = optInt(r.at(11));
        l.rtax = optInt(r.at(12));
        out.push_back(std::move(l));
    }
    return out;
}

struct AccountInfo {
    // True only when FlgD is 1; NULL counts as false.
    bool hasSubAccounts = false;
    int fundFlag = 0;                 // flgG: 1 cash and deposits
    std::optional<int> defaultTax;    // FlgF
};

// Reads from Db::AAA's kamoku. An unknown code gives nullopt, which the callers use to refuse the
// code.
std::optional<AccountInfo> account(Store& store, const std::string& code) {
    auto r = store.queryOne("SELECT FlgD, FlgG, FlgF FROM " + q("kamoku") + " WHERE code=?", {code});
    if (!r)
        return std::nullopt;
    AccountInfo a;
    a.hasSubAccounts = !r->isNull("FlgD") && r->getInt("FlgD") == 1;
    a.fundFlag = r->isNull("FlgG") ? 0 : static_cast<int>(r->getInt("FlgG"));
    a.defaultTax = optInt((*r)["FlgF"]);
    return a;
}

bool subAccountExists(Store& store, const std::string& code, const std::string& sub) {
    return store
        .queryOne("SELECT 1 FROM " + q("hojokamoku") + " WHERE kamoku_CD=? AND hojo_CD=?", {code, sub})
        .has_value();
}

// The rules of a saved voucher for each of the given vouchers.
std::map<int, std::optional<std::string>> ruleCheck(Store& store, const std::set<int>& numbers) {
    // Maps each voucher number to its violation text, or to nullopt when the voucher keeps the
    // rules. Callers take this before any write so that refuseNewViolations can compare against
    // it.
    std::map<int, std::optional<std::string>> out;
    for (int n : numbers)
        out[n] = voucherRuleViolation(store, readVoucher(store, n));
    return out;
}

// Refuses when a voucher that kept the rules before the change breaks them now.
void refuseNewViolations(Store& store, const std::map<int, std::optional<std::string>>& before,
                         const std::map<int, int>& renumbered = {}) {
    // Vouchers that already broke the rules are skipped, so only new breakage causes a refusal.
    for (const auto& [number, was] : before) {
        if (was)
            continue;
        int now = number;
        // A moved voucher is read under its new number, but the message names it by its old
        // number.
        if (auto it = renumbered.find(number); it != renumbered.end())
            now = it->second;
        auto lines = readVoucher(store, now);
        // The unequal internal line is checked before the general rules, so its message takes
        // precedence. Every caller reaches this throw before tx.commit().
        if (auto line = unequalInternalLineOf(store, lines))
            throw Refusal(internalLineMessage(number, *line) + "。処理を中断します。何も変更していません。");
        if (auto violation = voucherRuleViolation(store, lines))
            throw Refusal("伝票番号【" + std::to_string(number) + "】が" + *violation +
                          "状態になりますので、処理を中断します。何も変更していません。");
    }
}

// The allowed classes depend on session.taxMethod. With 0 they are 0–5, 11, 12, 21, 22, 41, 42, 61
// and 62; otherwise they are 0–6 and 21–26. So 6 passes only when taxMethod is not 0, and 11 only
// when it is 0.
bool validTaxClass(const core::Session& session, int c) {
    if (session.taxMethod == 0)
        return (c >= 0 && c <= 5) || c == 11 || c == 12 || c == 21 || c == 22 || c == 41 || c == 42 || c == 61 ||
               c == 62;
    return (c >= 0 && c <= 6) || (c >= 21 && c <= 26);
}

// A reduced-rate class may not reach a line dated before the reduced rate existed.
void refuseReducedBeforeStart(std::optional<int> c, int date) {
    // An empty class is never refused. The stored integer date is turned into a util::Date before
    // the comparison.
    if (c && core::isReducedRateClass(*c) && util::Date::fromInt(date) < core::kReducedRateStart)
        throw Refusal(core::kMsgReducedBeforeStart);
}

// The history's source of a maintenance operation.
std::string source(const char* operation) {
    return std::string(kSourceMaintenance) + "：" + operation;
}

std::string countText(int vouchers, int lines) {
    return "伝票 " + std::to_string(vouchers) + " 件（" + std::to_string(lines) + " 行）";
}

} // namespace

void setDictionaryScope(Store& store, int scope) {
    // Any scope other than 1 is stored as 0, which matches how dictionaryScope reads PM15. Every
    // headM row is updated.
    store.exec("UPDATE " + Store::qualified(Db::HM, "headM") + " SET PM15=?", {std::int64_t(scope == 1 ? 1 : 0)});
}

void setMaintenanceProbe(std::function<void(int)> p) {
    // Replaces any earlier probe; an empty function turns progress reports off.
    probe() = std::move(p);
}

MaintenanceResult replaceCodes(Store& store, const std::vector<CodeReplacement>& table, const LineFilter& filter) {
    // The whole table is validated before any line is read, so a bad row refuses with nothing
    // selected or written.
    if (table.empty())
        throw Refusal(kMsgIncompleteSettings);
    // (account, sub or "") → (account, sub); an account row maps every sub-account code along.
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> map;
    std::map<std::string, bool> newHasSubs;
    for (const auto& r : table) {
        // Each row's target account must exist. A row with a source sub code must name an existing
        // one. Its target sub is then required and checked when the target account has sub
        // accounts, and refused when it has none. A target sub without a source sub is refused.
        if (r.fromCode.empty() || r.toCode.empty())
            throw Refusal(kMsgIncompleteSettings);
        auto to = account(store, r.toCode);
        if (!to)
            throw Refusal("科目コード【" + r.toCode + "】は勘定科目にありませんので処理を中断します。");
        newHasSubs[r.toCode] = to->hasSubAccounts;
        if (!r.fromSub.empty()) {
            if (!subAccountExists(store, r.fromCode, r.fromSub))
                throw Refusal(r.fromSub + kMsgMissingSubCode);
            if (to->hasSubAccounts && (r.toSub.empty() || !subAccountExists(store, r.toCode, r.toSub)))
                throw Refusal((r.toSub.empty() ? r.toCode : r.toSub) + kMsgMissingSubCode);
            if (!to->hasSubAccounts && !r.toSub.empty())
                throw Refusal(r.toSub + kMsgMissingSubCode);
        } else if (!r.toSub.empty()) {
            throw Refusal(kMsgIncompleteSettings);
        }
        // A (code, sub) key given twice is refused. 100 and 100:3 are different keys and may both
        // appear.
        if (!map.emplace(std::make_pair(r.fromCode, r.fromSub), std::make_pair(r.toCode, r.toSub)).second)
            throw Refusal("変換元のコード【" + r.fromCode + (r.fromSub.empty() ? "" : ":" + r.fromSub) +
                          "】が二度指定されています。");
    }

    auto mapSide = [&](const std::string& code, const std::string& sub) -> std::optional<std::pair<std::string, std::string>> {
        if (code.empty())
            return std::nullopt;
        // An exact (code, sub) row wins over a whole-account row. With rows 100→200 and
        // 100:3→300:1, a line with 100:3 goes to 300:1 and one with 100:5 goes to 200.
        if (auto it = map.find({code, sub}); !sub.empty() && it != map.end())
            return it->second;
        if (auto it = map.find({code, ""}); it != map.end()) {
            // The whole account moves; its sub-account codes go along when the new account has them.
            std::string newSub = newHasSubs[it->second.first] ? sub : std::string();
            if (!newSub.empty() && !subAccountExists(store, it->second.first, newSub))
                throw Refusal(newSub + kMsgMissingSubCode);
            return std::make_pair(it->second.first, newSub);
        }
        return std::nullopt;
    };

    struct Change {
        std::int64_t rowid;
        int sno;
        std::string lcode, lsub, rcode, rsub;
    };
    std::vector<Change> changes;
    for (const auto& l : selectLines(store, filter)) {
        auto d = mapSide(l.lcode, l.lsub);
        auto c = mapSide(l.rcode, l.rsub);
        if (!d && !c)
            continue;
        Change ch{l.rowid, l.sno, l.lcode, l.lsub, l.rcode, l.rsub};
        if (d)
            std::tie(ch.lcode, ch.lsub) = *d;
        if (c)
            std::tie(ch.rcode, ch.rsub) = *c;
        // Lines whose mapping leaves all four fields unchanged, as with 100→100, are neither
        // written nor counted.
        if (ch.lcode == l.lcode && ch.lsub == l.lsub && ch.rcode == l.rcode && ch.rsub == l.rsub)
            continue;
        changes.push_back(std::move(ch));
    }
    std::set<int> numbers;
    for (const auto& c : changes)
        numbers.insert(c.sno);

    Transaction tx(store);
    HistoryWriter history(tx, source("科目コードの変更"));
    // Snapshots and rule checks come before the first update, so the history and
    // refuseNewViolations both see the old state.
    history.snapshot(numbers);
    auto before = ruleCheck(store, numbers);
    auto update = store.prepare("UPDATE " + q("denpyou1") + " SET Lcode=?, LHcode=?, Rcode=?, RHcode=? WHERE rowid=?");
    int done = 0;
    for (const auto& c : changes) {
        update.reset();
        update.bindAll({textOrNull(c.lcode), textOrNull(c.lsub), textOrNull(c.rcode), textOrNull(c.rsub), c.rowid});
        update.step();
        wrote(++done);
    }
    // Runs after all updates, so each voucher is judged with every one of its lines already
    // changed.
    refuseNewViolations(store, before);
    history.recordChanges();
    tx.commit();
    MaintenanceResult out{done, static_cast<int>(numbers.size()), {}};
    out.summary = "コードを付け替えました: " + countText(out.vouchers, out.lines);
    return out;
}

MaintenanceResult moveVouchersToUnit(Store& store, const core::Session& session, int first, int last, int to,
                                     std::optional<int> fromUnit) {
    // to must be a unit in 0…core::kHighestUnit with a name in session.unitNames. first and last
    // bound voucher numbers.
    if (first <= 0 || last < first || to < 0 || to > core::kHighestUnit || session.unitNames[to].empty())
        throw Refusal(kMsgIncompleteSettings);
    // Numbering mode 0 requires a source unit; in mode 1 it is optional.
    if (session.numberingMode == 0 && !fromUnit)
        throw Refusal(kMsgIncompleteSettings);
    if (fromUnit && (*fromUnit < 0 || *fromUnit > core::kHighestUnit))
        throw Refusal(kMsgIncompleteSettings);

    // Lines already in the target unit are left out of the voucher list.
    std::string where = " WHERE SNo>=? AND SNo<=? AND FlgT<>?";
    std::vector<Value> params{std::int64_t(first), std::int64_t(last), std::int64_t(to)};
    if (fromUnit) {
        where += " AND FlgT=?";
        params.push_back(std::int64_t(*fromUnit));
    }
    std::vector<int> numbers;
    for (const auto& r : store.query("SELECT DISTINCT SNo FROM " + q("denpyou1") + where + " ORDER BY SNo", params))
        numbers.push_back(static_cast<int>(store::asInt(r.at(0))));
    if (numbers.empty())
        throw Refusal(kMsgNoVouchersInRange);

    Transaction tx(store);
    HistoryWriter history(tx, source("部門の変更"));
    history.snapshot({numbers.begin(), numbers.end()});
    auto before = ruleCheck(store, {numbers.begin(), numbers.end()});
    std::map<int, int> renumbered;
    int lines = 0;
    for (int n : numbers) {
        int newNumber = n;
        // In numbering mode 1, each voucher takes a new number from nextVoucherNumber for the
        // target unit, asked after the previous voucher's update. The old→new pairs feed the rule
        // check, the history and the summary.
        if (session.numberingMode == 1) {
            newNumber = nextVoucherNumber(store, 1, to);
            renumbered[n] = newNumber;
        }
        std::string sql = "UPDATE " + q("denpyou1") + " SET FlgT=?, SNo=? WHERE SNo=?";
        std::vector<Value> p{std::int64_t(to), std::int64_t(newNumber), std::int64_t(n)};
        if (fromUnit) {
            sql += " AND FlgT=?";
            p.push_back(std::int64_t(*fromUnit));
        }
        store.exec(sql, p);
        // store.changes() counts the lines this UPDATE moved, so lines sums rows rather than
        // vouchers.
        lines += static_cast<int>(store.changes());
        wrote(lines);
    }
    refuseNewViolations(store, before, renumbered);
    history.recordChanges(HistoryOperation::Move, renumbered);
    tx.commit();
    MaintenanceResult out{lines, static_cast<int>(numbers.size()), {}};
    out.summary = countText(out.vouchers, out.lines) + "を【" + session.unitNames[to] + "】へ移動しました";
    if (!renumbered.empty()) {
        out.summary += "（伝票番号";
        int shown = 0;
        for (const auto& [from, toNo] : renumbered) {
            // At most 20 renumberings are listed. With 25, the first 20 pairs by old number
            // appear, followed by " …".
            if (shown++ == 20) {
                out.summary += " …";
                break;
            }
            out.summary += " " + std::to_string(from) + "→" + std::to_string(toNo);
        }
        out.summary += "）";
    }
    return out;
}

MaintenanceResult setAccountTaxClass(Store& store, const core::Session& session, const std::string& code,
                                     std::optional<int> taxClass, int side, const LineFilter& filter) {
    if (code.empty())
        throw Refusal("勘定科目が指定されていません。");
    if (!account(store, code))
        throw Refusal("科目コード【" + code + "】は勘定科目にありません。");
    if (taxClass && !validTaxClass(session, *taxClass))
        throw Refusal("消費税区分【" + std::to_string(*taxClass) + "】は使えない区分です。");
    // side 0 covers both sides, 1 only the left side (Lcode, LflgS), and 2 only the right side
    // (Rcode, RflgS).
    if (side < 0 || side > 2)
        throw Refusal(kMsgIncompleteSettings);

    Transaction tx(store);
    HistoryWriter history(tx, source("消費税区分の設定"));
    auto setL = store.prepare("UPDATE " + q("denpyou1") + " SET LflgS=? WHERE rowid=?");
    auto setR = store.prepare("UPDATE " + q("denpyou1") + " SET RflgS=? WHERE rowid=?");
    int done = 0;
    std::set<int> numbers;
    for (const auto& l : selectLines(store, filter, "(Lcode=? OR Rcode=?)", {code, code})) {
        // Every selected voucher is snapshotted, even one where no side ends up changing.
        history.snapshot(l.sno);
        bool changed = false;
        // A side that already holds taxClass is skipped. An empty taxClass writes NULL and so
        // clears the class.
        if (side != 2 && l.lcode == code && l.ltax != taxClass) {
            // A refusal here throws inside the loop, before commit, after earlier lines have been
            // updated in the same transaction.
            refuseReducedBeforeStart(taxClass, l.date);
            setL.reset();
            setL.bindAll({intOrNull(taxClass), l.rowid});
            setL.step();
            changed = true;
        }
        if (side != 1 && l.rcode == code && l.rtax != taxClass) {
            refuseReducedBeforeStart(taxClass, l.date);
            setR.reset();
            setR.bindAll({intOrNull(taxClass), l.rowid});
            setR.step();
            changed = true;
        }
        // done counts lines, so a line with both sides changed counts once.
        if (changed) {
            numbers.insert(l.sno);
            wrote(++done);
        }
    }
    history.recordChanges();
    tx.commit();
    MaintenanceResult out{done, static_cast<int>(numbers.size()), {}};
    out.summary = "消費税区分を" + std::string(taxClass ? "設定" : "解除") + "しました: " + countText(out.vouchers, out.lines);
    return out;
}

MaintenanceResult bulkSetTaxClasses(Store& store, util::Date from, util::Date to, TaxBulkAction action, int lo,
                                    int hi) {
    if (to < from)
        throw Refusal(kMsgIncompleteSettings);
    std::map<std::string, std::optional<AccountInfo>> accounts;
    // Caches account lookups, misses included, so each code is read only once; an empty code is
    // stored as a miss without a query. The returned reference stays valid because std::map does
    // not move elements on insert.
    auto info = [&](const std::string& code) -> const std::optional<AccountInfo>& {
        auto it = accounts.find(code);
        if (it == accounts.end())
            it = accounts.emplace(code, code.empty() ? std::nullopt : account(store, code)).first;
        return it->second;
    };
    // ClearAll clears the side. On a line with equal amounts, the class is also cleared unless the
    // opposite account's fundFlag is 1. Otherwise, when the own account's default class lies in
    // lo…hi, Set writes that default and any other action clears the side. With no default, or a
    // default outside the range, the current class is kept. Example: lo 21, hi 26, default 22 and
    // Set give 22.
    auto sideClass = [&](bool simple, const std::string& own, const std::string& opposite,
                         std::optional<int> current) -> std::optional<int> {
        if (action == TaxBulkAction::ClearAll)
            return std::nullopt;
        const auto& opp = info(opposite);
        if (simple && !(opp && opp->fundFlag == 1))
            return std::nullopt;
        const auto& a = info(own);
        if (a && a->defaultTax && *a->defaultTax >= lo && *a->defaultTax <= hi)
            return action == TaxBulkAction::Set ? a->defaultTax : std::nullopt;
        return current;
    };

    Transaction tx(store);
    HistoryWriter history(tx, source("消費税区分の一括設定"));
    auto update = store.prepare("UPDATE " + q("denpyou1") + " SET LflgS=?, RflgS=? WHERE rowid=?");
    int done = 0;
    std::set<int> numbers;
    for (const auto& l : selectLines(store, LineFilter{std::nullopt, from, to})) {
        // Two NULL amounts also count as equal, because both optionals are empty.
        bool simple = l.lamount == l.ramount;
        auto ltax = sideClass(simple, l.lcode, l.rcode, l.ltax);
        auto rtax = sideClass(simple, l.rcode, l.lcode, l.rtax);
        // Lines whose classes come out unchanged are neither snapshotted nor counted.
        if (ltax == l.ltax && rtax == l.rtax)
            continue;
        refuseReducedBeforeStart(ltax, l.date);
        refuseReducedBeforeStart(rtax, l.date);
        history.snapshot(l.sno);
        update.reset();
        update.bindAll({intOrNull(ltax), intOrNull(rtax), l.rowid});
        update.step();
        numbers.insert(l.sno);
        wrote(++done);
    }
    history.recordChanges();
    tx.commit();
    MaintenanceResult out{done, static_cast<int>(numbers.size()), {}};
    out.summary = "消費税区分を一括設定しました: " + countText(out.vouchers, out.lines);
    return out;
}

MaintenanceResult changeTaxClass(Store& store, int from, int to) {
    Transaction tx(store);
    HistoryWriter history(tx, source("消費税区分の一括変更"));
    auto update = store.prepare("UPDATE " + q("denpyou1") + " SET LflgS=?, RflgS=? WHERE rowid=?");
    int done = 0;
    std::set<int> numbers;
    // Every line with either side at from is read. Only the matching sides change; a side holding
    // another class keeps it.
    for (const auto& l : selectLines(store, {}, "(LflgS=? OR RflgS=?)", {std::int64_t(from), std::int64_t(from)})) {
        auto ltax = l.ltax == from ? std::optional<int>(to) : l.ltax;
        auto rtax = l.rtax == from ? std::optional<int>(to) : l.rtax;
        if (ltax == l.ltax && rtax == l.rtax)
            continue;
        // The check uses to, since to is the class written on each changed line.
        refuseReducedBeforeStart(to, l.date);
        history.snapshot(l.sno);
        update.reset();
        update.bindAll({intOrNull(ltax), intOrNull(rtax), l.rowid});
        update.step();
        numbers.insert(l.sno);
        wrote(++done);
    }
    history.recordChanges();
    tx.commit();
    MaintenanceResult out{done, static_cast<int>(numbers.size()), {}};
    out.summary = "消費税区分を変更しました: " + countText(out.vouchers, out.lines);
    return out;
}

MaintenanceResult deleteVoucherRangeCounted(Store& store, int first, int last) {
    if (first <= 0 || last < first)
        throw Refusal(kMsgIncompleteSettings);
    Transaction tx(store);
    // The counts are taken inside the transaction, before the delete. The voucher count comes from
    // here and the line count from deleteVoucherRange's result.
    auto counts = store.queryOne("SELECT count(*), count(DISTINCT SNo) FROM " + q("denpyou1") +
                                     " WHERE SNo>=? AND SNo<=?",
                                 {std::int64_t(first), std::int64_t(last)});
    int lines = deleteVoucherRange(store, first, last, source("伝票の削除"));
    wrote(lines);
    tx.commit();
    MaintenanceResult out{lines, static_cast<int>(store::asInt(counts->at(1))), {}};
    out.summary = "伝票を削除しました: " + countText(out.vouchers, out.lines);
    return out;
}

MaintenanceResult renumberCounted(Store& store, core::Session& session, int numberingMode) {
    if (numberingMode != 0 && numberingMode != 1)
        throw Refusal(kMsgIncompleteSettings);
    // Maps each rowid to its (SNo, Sub_No) pair across the whole table.
    auto snapshot = [&] {
        std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> m;
        for (const auto& r : store.query("SELECT rowid, SNo, Sub_No FROM " + q("denpyou1")))
            m[store::asInt(r.at(0))] = {store::asInt(r.at(1)), store::asInt(r.at(2))};
        return m;
    };
    int previousMode = session.numberingMode;
    try {
        Transaction tx(store);
        auto before = snapshot();
        renumberByDate(store, session, numberingMode, source("伝票番号の付け直し"));
        auto after = snapshot();
        int lines = 0;
        std::set<std::int64_t> numbers;
        // A line counts when its (SNo, Sub_No) pair differs. A rowid absent before the call is
        // compared against a default (0, 0) entry. Vouchers are counted by new SNo, so equal
        // numbers in two units count once.
        for (const auto& [rowid, key] : after)
            if (before[rowid] != key) {
                ++lines;
                numbers.insert(key.first);
            }
        wrote(lines);
        tx.commit();
        MaintenanceResult out{lines, static_cast<int>(numbers.size()), {}};
        out.summary = std::string("伝票番号を日付順に付け直しました（") +
                      (numberingMode == 0 ? "全体の連番" : "部門別の連番") + "）: " + countText(out.vouchers, out.lines);
        return out;
    } catch (...) {
        session.numberingMode = previousMode;
        throw;
    }
}

MaintenanceResult clearSubCodes(Store& store, const std::string& code) {
    if (code.empty())
        throw Refusal("勘定科目が指定されていません。");
    auto a = account(store, code);
    if (!a)
        throw Refusal("科目コード【" + code + "】は勘定科目にありません。");
    // Accounts that carry sub accounts are refused, so only accounts without them get stray sub
    // codes cleared.
    if (a->hasSubAccounts)
        throw Refusal("補助科目がついている科目ですので処理を中止します。");
    Transaction tx(store);
    HistoryWriter history(tx, source("補助コードの削除"));
    auto update = store.prepare("UPDATE " + q("denpyou1") + " SET LHcode=?, RHcode=? WHERE rowid=?");
    int done = 0;
    std::set<int> numbers;
    // <> '' excludes NULL as well as empty sub codes, so only lines with an actual sub code on
    // this account are selected.
    for (const auto& l : selectLines(store, {}, "((Lcode=? AND LHcode<>'') OR (Rcode=? AND RHcode<>''))", {code, code})) {
        history.snapshot(l.sno);
        update.reset();
        // The sub code on the side holding this account becomes NULL. The other side's sub code is
        // written back unchanged, or as NULL when empty. For example, Lcode=code with LHcode 5,
        // and RHcode 7 on another account, give LHcode NULL and RHcode 7.
        update.bindAll({l.lcode == code ? Value{} : textOrNull(l.lsub), l.rcode == code ? Value{} : textOrNull(l.rsub),
                        l.rowid});
        update.step();
        numbers.insert(l.sno);
        wrote(++done);
    }
    history.recordChanges();
    tx.commit();
    MaintenanceResult out{done, static_cast<int>(numbers.size()), {}};
    out.summary = "補助コードを削除しました: " + countText(out.vouchers, out.lines);
    return out;
}

} // namespace koeki::vouchers
