/*
 * Keeps vouchers in the data path's denpyou1 table, where one voucher is the set of rows sharing
 * SNo, one row per line keyed by Sub_No. Numbers come from nextVoucherNumber, and the checks read
 * the kamoku chart either query by query or from a ChartFacts loaded once. Writers call
 * validateVoucher first, because it also tidies the voucher, and then saveVoucher. saveVoucher,
 * the deletes and renumberByDate each take a history snapshot of the affected vouchers before
 * changing rows, and record the changes before the commit.
 */
#include "vouchers/voucher_store.h"

#include "core/tax_rates.h"

#include "util/errors.h"
#include "vouchers/history.h"
#include "util/text.h"

#include <iostream>
#include <map>
#include <set>

namespace koeki::vouchers {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;
using util::Money;

namespace {

// Every table name goes through the AAA database's qualified name, so all statements here address
// the same attached store.
std::string q(const char* t) {
    return Store::qualified(Db::AAA, t);
}

// An absent amount is stored as SQL NULL, not zero; readVoucher's `amount` lambda turns NULL back
// into nullopt.
Value moneyValue(const std::optional<Money>& m) {
    return m ? Value{m->yen()} : Value{};
}
Value intValue(const std::optional<int>& i) {
    return i ? Value{std::int64_t(*i)} : Value{};
}
// An empty code becomes NULL, so the ifnull(…, '') tests in unequalInternalLines treat a NULL code
// and an empty one alike.
Value textOrNull(const std::string& s) {
    return s.empty() ? Value{} : Value{s};
}

// Highest number the unit may use. With one sequence per unit, unit 7 ends at 79999; unit 0, units
// outside 1 … 19 and the single sequence all end at 999999.
int rangeEnd(int numberingMode, int unit) {
    if (numberingMode == 1 && unit >= 1 && unit <= 19)
        return unit * 10000 + 9999;
    return 999999;
}

} // namespace

// Each distinct SNo is listed once with the earliest date among its lines, in number order; only
// with numberingMode 1 is the list limited to the unit's rows.
std::vector<VoucherListEntry> voucherNumbers(Store& store, int numberingMode, int unit) {
    std::string sql = "SELECT SNo, min(hizuke) AS d FROM " + q("denpyou1");
    std::vector<Value> params;
    if (numberingMode == 1) {
        sql += " WHERE FlgT=?";
        params.push_back(std::int64_t(unit));
    }
    sql += " GROUP BY SNo ORDER BY SNo";
    std::vector<VoucherListEntry> out;
    for (const auto& r : store.query(sql, params))
        out.push_back({static_cast<int>(r.getInt("SNo")), util::Date::fromInt(static_cast<int>(r.getInt("d")))});
    return out;
}

int nextVoucherNumber(Store& store, int numberingMode, int unit) {
    std::string sql = "SELECT max(SNo) FROM " + q("denpyou1");
    std::vector<Value> params;
    if (numberingMode == 1) {
        sql += " WHERE FlgT=?";
        params.push_back(std::int64_t(unit));
    }
    auto r = store.queryOne(sql, params);
    // An empty table (max is NULL) is expected to give 0 here, so the first voucher gets 1 with
    // one sequence.
    std::int64_t highest = r ? store::asInt(r->at(0)) : 0;
    std::int64_t next = highest + 1;
    // A unit whose highest number is still below 10000 jumps into its own range. For unit 3 with
    // no vouchers, highest is 0, next becomes 30001 and end is 39999; for unit 0 it becomes
    // 990001.
    if (numberingMode == 1 && next < 10000)
        next = highest + (unit >= 1 ? unit * 10000 + 1 : 990001);
    std::int64_t end = rangeEnd(numberingMode, unit);
    // Never a number another voucher already carries, whatever its unit.
    auto taken = store.prepare("SELECT 1 FROM " + q("denpyou1") + " WHERE SNo=? LIMIT 1");
    // The probe ignores FlgT, so a number held by another unit's voucher is skipped as well.
    while (next <= end) {
        taken.reset();
        taken.bind(1, Value{next});
        if (!taken.step())
            break;
        ++next;
    }
    if (next > end)
        throw Refusal("伝票番号が上限の " + std::to_string(end) + " に達しましたので、新しい伝票を登録できません。");
    return static_cast<int>(next);
}

std::vector<LoadedLine> readVoucher(Store& store, int number) {
    auto rows = store.query(
        "SELECT d.*, LK.\"科目名\" AS Lkamokumei, RK.\"科目名\" AS Rkamokumei, LH.\"補助科目名\" AS LHkamokumei, "
        "RH.\"補助科目名\" AS RHkamokumei, B.\"Bumonmei\" AS Bumonmei, LK.FlgD AS LflgD, RK.FlgD AS RflgD, "
        "LK.FlgF AS LflgF, RK.FlgF AS RflgF FROM " +
            q("denpyou1") + " d LEFT JOIN " + q("kamoku") + " LK ON d.Lcode=LK.code LEFT JOIN " + q("kamoku") +
            " RK ON d.Rcode=RK.code LEFT JOIN " + q("hojokamoku") +
            " LH ON d.Lcode=LH.kamoku_CD AND d.LHcode=LH.hojo_CD LEFT JOIN " + q("hojokamoku") +
            " RH ON d.Rcode=RH.kamoku_CD AND d.RHcode=RH.hojo_CD LEFT JOIN " + q("BUMON") +
            " B ON d.FlgT=B.code WHERE d.SNo=? ORDER BY d.Sub_No",
        {std::int64_t(number)});
    // Nullable integer columns become nullopt instead of 0, which keeps a missing tax class or
    // flag distinct from a stored zero.
    auto opt = [](const store::Record& r, const char* f) {
        return r.isNull(f) ? std::optional<int>() : std::optional<int>(static_cast<int>(r.getInt(f)));
    };
    auto amount = [](const store::Record& r, const char* f) {
        return r.isNull(f) ? std::optional<Money>() : std::optional<Money>(Money(r.getInt(f)));
    };
    // The LEFT JOINs keep a line whose account, sub-account or unit is missing from the chart;
    // only its joined name and flag columns are NULL.
    std::vector<LoadedLine> out;
    for (const auto& r : rows) {
        LoadedLine l;
        l.line.subNo = static_cast<int>(r.getInt("Sub_No"));
        l.line.debit = {r.getText("Lcode"), r.getText("LHcode"), amount(r, "Lkingaku"), opt(r, "LflgS")};
        l.line.credit = {r.getText("Rcode"), r.getText("RHcode"), amount(r, "Rkingaku"), opt(r, "RflgS")};
        l.line.description1 = r.getText("tekiyou1");
        l.line.description2 = r.getText("tekiyou2");
        l.line.internalMark = opt(r, "FlgW");
        l.date = util::Date::fromInt(static_cast<int>(r.getInt("hizuke")));
        l.unit = static_cast<int>(r.getInt("FlgT"));
        // FlgU and FlgV count as set only when they equal 1; saveVoucher writes 1 or NULL to them.
        l.adjusting = r.getInt("FlgU") == 1;
        l.unsettled = r.getInt("FlgV") == 1;
        l.debitName = util::removeBlanks(r.getText("Lkamokumei"));
        l.creditName = util::removeBlanks(r.getText("Rkamokumei"));
        l.debitSubName = util::removeBlanks(r.getText("LHkamokumei"));
        l.creditSubName = util::removeBlanks(r.getText("RHkamokumei"));
        l.unitName = r.getText("Bumonmei");
        l.debitHasSubAccounts = opt(r, "LflgD");
        l.creditHasSubAccounts = opt(r, "RflgD");
        l.debitDefaultTax = opt(r, "LflgF");
        l.creditDefaultTax = opt(r, "RflgF");
        out.push_back(std::move(l));
    }
    return out;
}

std::string unbalancedMessage(Money debit, Money credit) {
    // The absolute difference is shown, so debit 1000 against credit 900 and the reverse both
    // report 100.
    const Money difference = debit > credit ? debit - credit : credit - debit;
    return std::string(kMsgIncomplete) + "\n貸借差額：" + util::formatAmount(difference);
}

std::string internalLineMessage(int number, int subNo) {
    std::string place = "番号【" + std::to_string(subNo) + "】";
    // A voucher not yet numbered (number 0) is located by its line only.
    if (number > 0)
        place = "伝票番号【" + std::to_string(number) + "】の" + place;
    return std::string(kMsgInternalUnequal) + "（" + place + "）";
}

bool unequalInternalLine(const Line& line, bool debitInternal, bool creditInternal) {
    if (!debitInternal && !creditInternal)
        return false;
    // Once either side is an internal account, a missing code, a missing amount or differing
    // amounts all count as unequal.
    return line.debit.code.empty() || line.credit.code.empty() || !line.debit.amount || !line.credit.amount ||
           *line.debit.amount != *line.credit.amount;
}

std::vector<LinePlace> unequalInternalLines(Store& chart, Store& lines, std::optional<int> unit) {
    // Internal accounts come from the chart store and the lines from the other store, which lets a
    // chart of one data path judge another path's lines.
    std::vector<Value> codes;
    for (const auto& r : chart.query("SELECT code FROM " + q("kamoku") + " WHERE FlgG=30 ORDER BY code"))
        codes.push_back(r.at(0));
    std::vector<LinePlace> out;
    if (codes.empty())
        return out;
    std::string marks;
    // Numbered placeholders let both IN lists reuse the same bound codes: two codes give "?1, ?2",
    // and a unit filter then binds as ?3.
    for (std::size_t i = 0; i < codes.size(); ++i)
        marks += (i ? ", ?" : "?") + std::to_string(i + 1);
    std::vector<Value> params = codes;
    std::string sql = "SELECT FlgT, SNo, Sub_No FROM " + q("denpyou1") + " WHERE (Lcode IN (" + marks +
                      ") OR Rcode IN (" + marks +
                      ")) AND (ifnull(Lcode, '')='' OR ifnull(Rcode, '')='' OR Lkingaku IS NULL OR Rkingaku IS NULL "
                      "OR Lkingaku<>Rkingaku)";
    // The unit placeholder takes the next number after the codes, which is params.size() once the
    // unit has been pushed.
    if (unit) {
        params.push_back(std::int64_t(*unit));
        sql += " AND FlgT=?" + std::to_string(params.size());
    }
    sql += " ORDER BY SNo, Sub_No";
    for (const auto& r : lines.query(sql, params))
        out.push_back({static_cast<int>(store::asInt(r.at(0))), static_cast<int>(store::asInt(r.at(1))),
                       static_cast<int>(store::asInt(r.at(2)))});
    return out;
}

ChartFacts ChartFacts::load(Store& store) {
    ChartFacts chart;
    for (const auto& r : store.query("SELECT code, FlgA, FlgD, FlgG, A00 FROM " + q("kamoku"))) {
        AccountFacts f;
        // Only FlgG exactly 30 marks an internal account; a NULL FlgG does not.
        f.internal = !r.isNull("FlgG") && r.getInt("FlgG") == 30;
        // FlgA and FlgD stay nullopt when NULL; chartRefusal then treats the account as neither a
        // posting account nor one with sub-accounts.
        if (!r.isNull("FlgA"))
            f.level = static_cast<int>(r.getInt("FlgA"));
        if (!r.isNull("FlgD"))
            f.hasSub = static_cast<int>(r.getInt("FlgD"));
        f.ratioTotal = static_cast<int>(r.getInt("A00"));
        chart.accounts_[r.getText("code")] = std::move(f);
    }
    for (const auto& r : store.query("SELECT kamoku_CD, hojo_CD FROM " + q("hojokamoku"))) {
        // A sub-account whose parent code is not in the chart is dropped.
        auto it = chart.accounts_.find(r.getText("kamoku_CD"));
        if (it != chart.accounts_.end())
            it->second.subCodes.insert(r.getText("hojo_CD"));
    }
    return chart;
}

const AccountFacts* ChartFacts::find(const std::string& code) const {
    auto it = accounts_.find(code);
    return it == accounts_.end() ? nullptr : &it->second;
}

std::optional<std::string> chartRefusal(const ChartFacts& chart, const Side& side) {
    // A side with neither code nor sub code is acceptable here; only a sub code without an account
    // is refused.
    if (side.code.empty())
        return side.subCode.empty() ? std::nullopt : std::optional<std::string>("科目コードのない補助科目コードです");
    const AccountFacts* a = chart.find(side.code);
    if (!a)
        return "科目コード「" + side.code + "」は勘定科目にありません";
    // An unset level differs from 0 as well, so an account with NULL FlgA is refused like a total
    // row.
    if (a->level != 0)
        return "科目コード「" + side.code + "」は合計や見出しの行ですので、仕訳には使えません";
    if (side.subCode.empty())
        return std::nullopt;
    // Likewise, an unset FlgD counts as having no sub-accounts.
    if (a->hasSub != 1)
        return "科目「" + side.code + "」には補助科目がありません";
    if (!a->subCodes.count(side.subCode))
        return "補助科目コード「" + side.subCode + "」は科目「" + side.code + "」の補助科目にありません";
    return std::nullopt;
}

namespace {

// The rules of a saved voucher; lookup(code) gives the account's facts or nullptr.
template <typename Lookup>
std::optional<ValidationFailure> validateWith(Lookup&& lookup, Voucher& v, util::Date fiscalStart) {
    // The checks run in a fixed order and the first failure is returned, so a voucher with several
    // faults reports only the earliest kind.
    if (!v.date.isValid())
        return ValidationFailure{"[エラー] 日付が正しくありません。", true, 0};
    if (v.date < fiscalStart)
        return ValidationFailure{kMsgBeforeFiscalStart, false, 0};

    // Each side's amount must lie within ±kMaxVoucherAmount; the line is reported as the row.
    for (const auto& line : v.lines)
        for (const Side* side : {&line.debit, &line.credit})
            if (side->amount && (side->amount->yen() > util::kMaxVoucherAmount ||
                                 side->amount->yen() < -util::kMaxVoucherAmount))
                return ValidationFailure{kMsgAmountTooLarge, true, line.subNo};

    // The reduced rate exists from 2019-10-01: its tax classes are refused on an earlier voucher.
    for (const auto& line : v.lines)
        for (const Side* side : {&line.debit, &line.credit})
            if (side->taxClass && core::isReducedRateClass(*side->taxClass) && v.date < core::kReducedRateStart)
                return ValidationFailure{core::kMsgReducedBeforeStart, false, line.subNo};

    // Sub-accounts: cleared where the account has none, required where it has some.
    std::string missingSub;
    // The loop goes on after a miss, so when several sides lack a sub-account, the last one found
    // is reported. Sides with unknown codes are neither cleared nor required.
    int missingRow = 0;
    for (auto& line : v.lines)
        for (Side* side : {&line.debit, &line.credit}) {
            if (side->code.empty())
                continue;
            const AccountFacts* f = lookup(side->code);
            if (!f)
                continue;
            // Clearing changes the caller's voucher even when a later check then fails.
            if (f->hasSub != 1)
                side->subCode.clear();
            else if (side->subCode.empty()) {
                missingSub = side->code;
                missingRow = line.subNo;
            }
        }
    if (!missingSub.empty())
        return ValidationFailure{"【" + missingSub + "】に補助科目がありませんので登録できません。", false, missingRow};

    // A side is complete when it has both a code and an amount, or neither; one without the other
    // is refused.
    for (const auto& line : v.lines)
        for (const Side* side : {&line.debit, &line.credit})
            if (side->code.empty() == side->amount.has_value())
                return ValidationFailure{kMsgIncomplete, true, line.subNo};

    for (const auto& line : v.lines) {
        // Empty lines are not written by saveVoucher, so they are also exempt from the
        // internal-account rule.
        if (line.empty())
            continue;
        auto internal = [&](const Side& side) {
            const AccountFacts* f = side.code.empty() ? nullptr : lookup(side.code);
            return f && f->internal;
        };
        if (unequalInternalLine(line, internal(line.debit), internal(line.credit)))
            return ValidationFailure{internalLineMessage(v.number, line.subNo), false, line.subNo};
    }

    // Unit 0 is the common voucher. Each line with both codes needs an account whose A00 is 100 on
    // at least one side, and every line must be simple, with equal debit and credit amounts.
    if (v.unit == 0) {
        for (const auto& line : v.lines) {
            if (line.debit.code.empty() || line.credit.code.empty())
                continue;
            const AccountFacts* d = lookup(line.debit.code);
            const AccountFacts* c = lookup(line.credit.code);
            if (!(d && d->ratioTotal == 100) && !(c && c->ratioTotal == 100))
                return ValidationFailure{"番号【" + std::to_string(line.subNo) +
                                             "】の仕訳は、按分科目ではありませんので、伝票登録は出来ません。",
                                         false, line.subNo};
        }
        for (const auto& line : v.lines)
            if (line.debit.amount != line.credit.amount)
                return ValidationFailure{"番号【" + std::to_string(line.subNo) +
                                             "】の仕訳は複合仕訳になっていますので、伝票登録は出来ません。",
                                         false, line.subNo};
    }

    // Absent amounts count as zero in the totals, so after the completeness check only filled
    // sides contribute.
    Money debit, credit;
    for (const auto& line : v.lines) {
        debit += line.debit.amount.value_or(Money());
        credit += line.credit.amount.value_or(Money());
    }
    if (debit != credit)
        return ValidationFailure{unbalancedMessage(debit, credit), true, 0};
    return std::nullopt;
}

} // namespace

std::optional<ValidationFailure> validateVoucher(Store& store, Voucher& v, util::Date fiscalStart) {
    // Each code is looked up at most once per call; an unknown code is cached as nullopt so it is
    // not queried again.
    std::map<std::string, std::optional<AccountFacts>> facts;
    auto lookup = [&](const std::string& code) -> const AccountFacts* {
        auto it = facts.find(code);
        if (it == facts.end()) {
            auto r = store.queryOne("SELECT FlgD, FlgG, A00 FROM " + q("kamoku") + " WHERE code=?", {code});
            std::optional<AccountFacts> f;
            if (r) {
                f.emplace();
                f->internal = !r->isNull("FlgG") && r->getInt("FlgG") == 30;
                if (!r->isNull("FlgD"))
                    f->hasSub = static_cast<int>(r->getInt("FlgD"));
                f->ratioTotal = static_cast<int>(r->getInt("A00"));
            }
            it = facts.emplace(code, std::move(f)).first;
        }
        return it->second ? &*it->second : nullptr;
    };
    return validateWith(lookup, v, fiscalStart);
}

std::optional<ValidationFailure> validateVoucher(const ChartFacts& chart, Voucher& v, util::Date fiscalStart) {
    // The lambda returns chart.find directly, with no queries, for writers checking many vouchers.
    return validateWith([&](const std::string& code) { return chart.find(code); }, v, fiscalStart);
}

int saveVoucher(Store& store, const Voucher& v, bool isNew, int numberingMode, const std::string& source,
                HistoryWriter* outerHistory) {
    int number = v.number;
    bool anyLine = false;
    // anyLine records whether the voucher should exist after saving; it drives the existence check
    // after the commit.
    for (const auto& l : v.lines)
        anyLine = anyLine || !l.empty();
    try {
        Transaction tx(store);
        std::optional<HistoryWriter> ownHistory;
        // With an outer writer, this save only snapshots; that writer's own recordChanges writes
        // the history later.
        if (!outerHistory)
            ownHistory.emplace(tx, source);
        HistoryWriter& history = outerHistory ? *outerHistory : *ownHistory;
        // The number is taken inside the transaction, so a number shown while editing may differ
        // from the one saved.
        if (isNew)
            number = nextVoucherNumber(store, numberingMode, v.unit);
        // The snapshot must come before the DELETE so the history holds the voucher's previous
        // rows.
        history.snapshot(number);
        // All existing rows of the number are removed and the non-empty lines rewritten, so lines
        // removed in the editor disappear from the store.
        store.exec("DELETE FROM " + q("denpyou1") + " WHERE SNo=?", {std::int64_t(number)});
        auto insert =
            store.prepare("INSERT INTO " + q("denpyou1") +
                          " (SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, "
                          "tekiyou2, LflgS, RflgS, FlgT, FlgU, FlgV, FlgW) VALUES "
                          "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        for (const auto& l : v.lines) {
            if (l.empty())
                continue;
            insert.reset();
            // Date, unit and the adjusting and unsettled marks are voucher-wide and repeated on
            // every row; a missing internal mark is stored as 0, not NULL.
            insert.bindAll({std::int64_t(number), std::int64_t(l.subNo), std::int64_t(v.date.toInt()),
                            textOrNull(l.debit.code), textOrNull(l.credit.code), textOrNull(l.debit.subCode),
                            textOrNull(l.credit.subCode), moneyValue(l.debit.amount), moneyValue(l.credit.amount),
                            Value{l.description1}, Value{l.description2}, intValue(l.debit.taxClass),
                            intValue(l.credit.taxClass), std::int64_t(v.unit),
                            v.adjusting ? Value{std::int64_t(1)} : Value{},
                            v.unsettled ? Value{std::int64_t(1)} : Value{}, std::int64_t(l.internalMark.value_or(0))});
            insert.step();
        }
        if (ownHistory)
            history.recordChanges();
        tx.commit();
    } catch (const Refusal&) {
        throw;
    } catch (const std::exception& e) {
        std::cerr << "koeki: voucher " << number << " not saved: " << e.what() << "\n";
        throw Refusal(kMsgWriteErrorB);
    }
    // After the commit, a voucher that had lines must be readable again under its number;
    // otherwise write error D is raised.
    if (anyLine && !store.queryOne("SELECT 1 FROM " + q("denpyou1") + " WHERE SNo=?", {std::int64_t(number)}))
        throw Refusal(kMsgWriteErrorD);
    return number;
}

std::optional<std::string> voucherRuleViolation(Store& store, const std::vector<LoadedLine>& lines) {
    // No lines means nothing stored to judge, which passes.
    if (lines.empty())
        return std::nullopt;
    const auto& first = lines.front();
    Money debit, credit;
    for (const auto& l : lines) {
        // Each line is compared with the first, so the first differing line decides the message.
        if (l.date != first.date || l.unit != first.unit || l.adjusting != first.adjusting ||
            l.unsettled != first.unsettled)
            return "日付・会計・整理伝票・未決済伝票が行によって違います";
        for (const Side* side : {&l.line.debit, &l.line.credit}) {
            if (side->code.empty() == side->amount.has_value())
                return "科目コードと金額の組み合わせが不備です";
            if (side->code.empty())
                continue;
            // The chart is queried once per filled side, without caching. An unknown code skips
            // both sub-account tests.
            auto a = store.queryOne("SELECT FlgD, A00 FROM " + q("kamoku") + " WHERE code=?", {side->code});
            if (a && a->getInt("FlgD") == 1 && side->subCode.empty())
                return "【" + side->code + "】に補助科目がありません";
            if (a && a->getInt("FlgD") != 1 && !side->subCode.empty())
                return "【" + side->code + "】には補助科目がありません";
        }
        debit += l.line.debit.amount.value_or(Money());
        credit += l.line.credit.amount.value_or(Money());
        // The common-voucher rules apply only to lines with both codes, as in validateWith.
        if (first.unit == 0 && !l.line.debit.code.empty() && !l.line.credit.code.empty()) {
            if (l.line.debit.amount != l.line.credit.amount)
                return "自動按分の伝票に複合仕訳があります";
            auto d = store.queryOne("SELECT A00 FROM " + q("kamoku") + " WHERE code=?", {l.line.debit.code});
            auto c = store.queryOne("SELECT A00 FROM " + q("kamoku") + " WHERE code=?", {l.line.credit.code});
            if (!(d && d->getInt("A00") == 100) && !(c && c->getInt("A00") == 100))
                return "自動按分の伝票に按分科目のない仕訳があります";
        }
    }
    if (debit != credit)
        return "借方と貸方の合計が一致しません";
    // The internal-account test runs after the totals and therefore queries the chart again for
    // each side's code.
    if (unequalInternalLineOf(store, lines))
        return "内部取引の科目の行の借方と貸方の金額が違う";
    return std::nullopt;
}

std::optional<int> unequalInternalLineOf(Store& store, const std::vector<LoadedLine>& lines) {
    auto internal = [&](const std::string& code) {
        if (code.empty())
            return false;
        // Any chart row with this code and FlgG 30 makes the side internal.
        auto r = store.queryOne("SELECT 1 FROM " + q("kamoku") + " WHERE code=? AND FlgG=30", {code});
        return r.has_value();
    };
    for (const auto& l : lines)
        if (unequalInternalLine(l.line, internal(l.line.debit.code), internal(l.line.credit.code)))
            return l.line.subNo;
    return std::nullopt;
}

void deleteVoucher(Store& store, int number, const std::string& source) {
    Transaction tx(store);
    HistoryWriter history(tx, source);
    // The snapshot precedes the delete so the history can hold the removed voucher.
    history.snapshot(number);
    store.exec("DELETE FROM " + q("denpyou1") + " WHERE SNo=?", {std::int64_t(number)});
    history.recordChanges();
    tx.commit();
}

int deleteVoucherRange(Store& store, int first, int last, const std::string& source) {
    Transaction tx(store);
    HistoryWriter history(tx, source);
    std::set<int> numbers;
    // The numbers present in the range are gathered first, so the snapshot covers only vouchers
    // that actually exist there.
    for (const auto& r : store.query("SELECT DISTINCT SNo FROM " + q("denpyou1") + " WHERE SNo>=? AND SNo<=?",
                                     {std::int64_t(first), std::int64_t(last)}))
        numbers.insert(static_cast<int>(store::asInt(r.at(0))));
    history.snapshot(numbers);
    store.exec("DELETE FROM " + q("denpyou1") + " WHERE SNo>=? AND SNo<=?", {std::int64_t(first), std::int64_t(last)});
    // changes() after the DELETE is the count of rows, meaning lines rather than vouchers, that it
    // removed.
    int lines = static_cast<int>(store.changes());
    history.recordChanges();
    tx.commit();
    return lines;
}

void renumberByDate(Store& store, core::Session& session, int numberingMode, const std::string& source) {
    struct Row {
        std::int64_t rowid, sno;
        int date, unit;
    };
    std::vector<Row> rows;
    // Ordering by date first means a voucher whose lines carry different dates is met in separate
    // runs, and it is split there.
    for (const auto& r :
         store.query("SELECT rowid, SNo, hizuke, FlgT FROM " + q("denpyou1") + " ORDER BY hizuke, SNo, Sub_No"))
        rows.push_back({store::asInt(r.at(0)), store::asInt(r.at(1)), static_cast<int>(store::asInt(r.at(2))),
                        static_cast<int>(store::asInt(r.at(3)))});

    // One pass over every line (one sequence), or one pass per unit; lines of a unit outside 0 … 19
    // are kept and numbered after unit 0's.
    std::vector<std::vector<const Row*>> passes;
    if (numberingMode == 0) {
        passes.emplace_back();
        for (const auto& r : rows)
            passes.back().push_back(&r);
    } else {
        // Passes 0 … 19 hold units 0 … 19, and pass 20 holds every other unit.
        passes.resize(21);
        for (const auto& r : rows)
            passes[r.unit >= 0 && r.unit <= 19 ? r.unit : 20].push_back(&r);
    }

    Transaction tx(store);
    HistoryWriter history(tx, source);
    history.snapshotAll();
    // Old number → the numbers its lines end up with (more than one when its lines had different dates).
    std::map<int, std::set<int>> renumbered;
    // The new mode is stored in head within the same transaction as the renumbering, so both
    // change together.
    store.exec("UPDATE " + q("head") + " SET PM1=?", {std::int64_t(numberingMode)});
    auto update = store.prepare("UPDATE " + q("denpyou1") + " SET SNo=?, Sub_No=? WHERE rowid=?");
    int unitZeroCount = 0;
    for (std::size_t p = 0; p < passes.size(); ++p) {
        // Pass 20 continues counting from unit 0's last count because it shares unit 0's 990000
        // range. If unit 0 used 990001 … 990005, the first voucher of pass 20 gets 990006.
        int c = p == 20 ? unitZeroCount : 0, line = 0;
        const Row* previous = nullptr;
        for (const Row* r : passes[p]) {
            // A new number starts whenever the old number or the date changes from the previous
            // row of the pass, and the line count restarts at 1.
            if (!previous || previous->sno != r->sno || previous->date != r->date) {
                ++c;
                line = 1;
            } else {
                ++line;
            }
            previous = r;
            // With one sequence the count is the number itself (1, 2, 3 …); per unit, the second
            // voucher of unit 4 becomes 40002.
            std::int64_t sno = numberingMode == 0 ? c : (p >= 1 && p <= 19 ? p * 10000 + c : 990000 + c);
            // Negative on the way, so no two lines share a key before all are renumbered.
            update.reset();
            update.bindAll({-sno, std::int64_t(line), r->rowid});
            update.step();
            renumbered[static_cast<int>(r->sno)].insert(static_cast<int>(sno));
        }
        if (p == 0)
            unitZeroCount = c;
    }
    // Every row now holds the negative of its new number, so one flip restores the signs.
    store.exec("UPDATE " + q("denpyou1") + " SET SNo=-SNo WHERE SNo<0");
    // The voucher goes on under the first of its new numbers; lines split off start vouchers of
    // their own.
    std::map<int, int> firstNumber;
    std::vector<int> splitOff;
    for (const auto& [from, to] : renumbered) {
        // The smallest new number becomes the voucher's continuation; renumbered lists each old
        // number with the numbers its lines received.
        firstNumber[from] = *to.begin();
        splitOff.insert(splitOff.end(), std::next(to.begin()), to.end());
    }
    // The continued vouchers are recorded as renumbered from their old numbers.
    history.recordChanges(HistoryOperation::Renumber, firstNumber);
    // Split-off pieces are read back and recorded with no previous state, as new vouchers.
    for (int n : splitOff)
        if (auto piece = storedVoucher(store, n))
            history.record(HistoryOperation::Renumber, nullptr, &*piece);
    tx.commit();
    // The session's mode changes only after the commit has succeeded.
    session.numberingMode = numberingMode;
}

} // namespace koeki::vouchers
