#include "vouchers/voucher_search.h"

#include "util/errors.h"
#include "util/text.h"
#include "vouchers/history.h"
#include "vouchers/voucher_store.h"

#include <map>
#include <set>

namespace koeki::vouchers {

using store::Db;
using store::Record;
using store::Store;
using store::Transaction;
using store::Value;
using util::Money;

namespace {

std::string q(const char* t) {
    return Store::qualified(Db::AAA, t);
}

const std::string& selectLines() {
    static const std::string sql =
        "SELECT d.SNo, d.Sub_No, d.hizuke, d.FlgT, d.Lcode, d.Rcode, d.LHcode, d.RHcode, d.Lkingaku, d.Rkingaku, "
        "d.LflgS, d.RflgS, d.tekiyou1, d.tekiyou2, d.FlgU, d.FlgV FROM " +
        q("denpyou1") + " d";
    return sql;
}

// The account and sub-account names of the lines read, each looked up once: a search may return a
// large part of a million lines, which use a few hundred codes.
class Names {
public:
    explicit Names(Store& store) : store_(store) {}
    const std::string& account(const std::string& code) {
        auto it = accounts_.find(code);
        if (it == accounts_.end()) {
            auto r = store_.queryOne("SELECT \"科目名\" FROM " + q("kamoku") + " WHERE code=?", {code});
            it = accounts_.emplace(code, r ? util::removeBlanks(r->getText("科目名")) : "").first;
        }
        return it->second;
    }
    const std::string& sub(const std::string& code, const std::string& sub) {
        auto key = std::pair{code, sub};
        auto it = subs_.find(key);
        if (it == subs_.end()) {
            auto r = store_.queryOne("SELECT \"補助科目名\" FROM " + q("hojokamoku") + " WHERE kamoku_CD=? AND hojo_CD=?",
                                     {code, sub});
            it = subs_.emplace(std::move(key), r ? util::removeBlanks(r->getText("補助科目名")) : "").first;
        }
        return it->second;
    }

private:
    Store& store_;
    std::map<std::string, std::string> accounts_;
    std::map<std::pair<std::string, std::string>, std::string> subs_;
};

std::optional<Money> money(const Value& v) {
    return store::isNull(v) ? std::nullopt : std::optional<Money>(Money(store::asInt(v)));
}
std::optional<int> optInt(const Value& v) {
    return store::isNull(v) ? std::nullopt : std::optional<int>(static_cast<int>(store::asInt(v)));
}
std::optional<Money> money(const Record& r, const char* f) {
    return money(r[f]);
}
std::optional<int> optInt(const Record& r, const char* f) {
    return optInt(r[f]);
}

// A row of selectLines(), by position.
JournalLine toLine(const store::Statement& st, Names& names) {
    auto integer = [&](int i) { return static_cast<int>(store::asInt(st.value(i))); };
    auto text = [&](int i) { return store::asText(st.value(i)); };
    JournalLine l;
    l.number = integer(0);
    l.subNo = integer(1);
    l.date = util::Date::fromInt(integer(2));
    l.unit = integer(3);
    l.debitCode = text(4);
    l.creditCode = text(5);
    l.debitSub = text(6);
    l.creditSub = text(7);
    l.debitAmount = money(st.value(8));
    l.creditAmount = money(st.value(9));
    l.debitTax = optInt(st.value(10));
    l.creditTax = optInt(st.value(11));
    l.description1 = text(12);
    l.description2 = text(13);
    l.adjusting = !store::isNull(st.value(14)) && integer(14) == 1;
    l.unsettled = !store::isNull(st.value(15)) && integer(15) == 1;
    if (!l.debitCode.empty())
        l.debitName = names.account(l.debitCode);
    if (!l.creditCode.empty())
        l.creditName = names.account(l.creditCode);
    if (!l.debitSub.empty())
        l.debitSubName = names.sub(l.debitCode, l.debitSub);
    if (!l.creditSub.empty())
        l.creditSubName = names.sub(l.creditCode, l.creditSub);
    return l;
}

std::vector<JournalLine> readLines(Store& store, const std::string& sql, const std::vector<Value>& params) {
    Names names(store);
    std::vector<JournalLine> out;
    auto st = store.prepare(sql);
    st.bindAll(params);
    while (st.step())
        out.push_back(toLine(st, names));
    return out;
}

struct Where {
    std::string sql;
    std::vector<Value> params;
    void add(const std::string& condition) { sql += (sql.empty() ? " WHERE " : " AND ") + condition; }
};

Where journalWhere(const JournalFilter& f) {
    Where w;
    if (f.unit) {
        w.add("d.FlgT=?");
        w.params.push_back(std::int64_t(*f.unit));
    }
    if (f.day) {
        w.add("d.hizuke=?");
        w.params.push_back(std::int64_t(f.day->toInt()));
    }
    return w;
}

std::string orderBy(bool byDate) {
    return byDate ? " ORDER BY d.hizuke, d.SNo, d.Sub_No" : " ORDER BY d.SNo, d.Sub_No";
}

// The text of a LIKE pattern that matches `text` literally.
std::string likeLiteral(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '%' || c == '_')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

std::int64_t journalLineCount(Store& store, const JournalFilter& filter) {
    auto w = journalWhere(filter);
    auto r = store.queryOne("SELECT count(*) FROM " + q("denpyou1") + " d" + w.sql, w.params);
    return r ? store::asInt(r->at(0)) : 0;
}

std::vector<JournalLine> journalLines(Store& store, const JournalFilter& filter, std::int64_t offset,
                                      std::int64_t limit) {
    auto w = journalWhere(filter);
    w.params.push_back(limit);
    w.params.push_back(offset);
    return readLines(store, selectLines() + w.sql + orderBy(filter.byDate) + " LIMIT ? OFFSET ?", w.params);
}

std::optional<std::int64_t> journalPosition(Store& store, const JournalFilter& filter, int number, int subNo) {
    auto w = journalWhere(filter);
    auto line = store.queryOne("SELECT hizuke FROM " + q("denpyou1") + " WHERE SNo=? AND Sub_No=?",
                               {std::int64_t(number), std::int64_t(subNo)});
    if (!line)
        return std::nullopt;
    std::int64_t date = store::asInt(line->at(0));
    // Lines before it in the list's order.
    if (filter.byDate) {
        w.add("(d.hizuke<? OR (d.hizuke=? AND (d.SNo<? OR (d.SNo=? AND d.Sub_No<?))))");
        w.params.insert(w.params.end(), {date, date, std::int64_t(number), std::int64_t(number), std::int64_t(subNo)});
    } else {
        w.add("(d.SNo<? OR (d.SNo=? AND d.Sub_No<?))");
        w.params.insert(w.params.end(), {std::int64_t(number), std::int64_t(number), std::int64_t(subNo)});
    }
    auto r = store.queryOne("SELECT count(*) FROM " + q("denpyou1") + " d" + w.sql, w.params);
    return r ? store::asInt(r->at(0)) : 0;
}

std::vector<JournalLine> searchLines(Store& store, const SearchConditions& c) {
    Where w;
    auto param = [&](const std::string& s) { w.params.push_back(s); };
    const auto &L = c.debitCode, &R = c.creditCode;
    if (!L.empty() && L == R) {
        w.add("(d.Lcode=? OR d.Rcode=?)");
        param(L), param(R);
    } else {
        if (!L.empty())
            w.add("d.Lcode=?"), param(L);
        if (!R.empty())
            w.add("d.Rcode=?"), param(R);
    }
    const auto &LH = c.debitSub, &RH = c.creditSub;
    if (!LH.empty() && LH == RH) {
        w.add("(d.LHcode=? OR d.RHcode=?)");
        param(LH), param(RH);
    } else {
        if (!LH.empty())
            w.add("d.LHcode=?"), param(LH);
        if (!RH.empty())
            w.add("d.RHcode=?"), param(RH);
    }
    if (!c.text.empty()) {
        w.add("(d.tekiyou1 LIKE ? ESCAPE '\\' OR d.tekiyou2 LIKE ? ESCAPE '\\')");
        std::string pattern = "%" + likeLiteral(c.text) + "%";
        param(pattern), param(pattern);
    }
    if (c.unit) {
        w.add("d.FlgT=?");
        w.params.push_back(std::int64_t(*c.unit));
    }
    if (c.amountFrom && c.amountTo) {
        w.add("((d.Lkingaku>=? AND d.Lkingaku<=?) OR (d.Rkingaku>=? AND d.Rkingaku<=?))");
        w.params.insert(w.params.end(),
                        {c.amountFrom->yen(), c.amountTo->yen(), c.amountFrom->yen(), c.amountTo->yen()});
    } else if (c.amountFrom) {
        w.add("(d.Lkingaku>=? OR d.Rkingaku>=?)");
        w.params.insert(w.params.end(), {c.amountFrom->yen(), c.amountFrom->yen()});
    } else if (c.amountTo) {
        w.add("(d.Lkingaku<=? OR d.Rkingaku<=?)");
        w.params.insert(w.params.end(), {c.amountTo->yen(), c.amountTo->yen()});
    }
    // Over a long span the date index would only add a lookup per line (the page's default is the
    // whole year): the table is then read straight through. A quarter or less goes by the index.
    const bool narrow = c.from.isValid() && c.to.isValid() && c.from.daysTo(c.to) <= 92;
    const std::string date = narrow ? "d.hizuke" : "+d.hizuke";
    if (c.from.isValid()) {
        w.add(date + ">=?");
        w.params.push_back(std::int64_t(c.from.toInt()));
    }
    if (c.to.isValid()) {
        w.add(date + "<=?");
        w.params.push_back(std::int64_t(c.to.toInt()));
    }
    if (c.kind == 1)
        w.add("d.FlgU=1");
    else if (c.kind == 2)
        w.add("d.FlgV=1");
    return readLines(store, selectLines() + w.sql + orderBy(c.byDate), w.params);
}

int saveEditedLines(Store& store, const core::Session& session, const std::vector<JournalLine>& lines) {
    Transaction tx(store);
    int written = 0;
    for (const auto& edited : lines) {
        auto loaded = readVoucher(store, edited.number);
        Voucher v;
        v.number = edited.number;
        bool found = false;
        for (const auto& l : loaded) {
            v.date = l.date;
            v.unit = l.unit;
            v.adjusting = l.adjusting;
            v.unsettled = l.unsettled;
            Line line = l.line;
            if (line.subNo == edited.subNo) {
                if (line.debit.amount != line.credit.amount)
                    throw Refusal(std::to_string(edited.number) + "-" + std::to_string(edited.subNo) +
                                  " は複合仕訳ですので、「仕訳入力」画面で編集してください。");
                found = true;
                line.debit = {edited.debitCode, edited.debitSub, edited.debitAmount, edited.debitTax};
                // The line stays simple: the credit amount follows the debit amount.
                line.credit = {edited.creditCode, edited.creditSub, edited.debitAmount, edited.creditTax};
                line.description1 = edited.description1;
                line.description2 = edited.description2;
            }
            v.lines.push_back(line);
        }
        if (!found)
            throw Refusal(std::to_string(edited.number) + "-" + std::to_string(edited.subNo) + " の仕訳がありません。");
        v.adjusting = edited.adjusting;
        v.unsettled = edited.unsettled;
        for (const auto* code : {&edited.debitCode, &edited.creditCode})
            if (!code->empty() && !store.queryOne("SELECT 1 FROM " + q("kamoku") + " WHERE code=?", {*code}))
                throw Refusal("【" + *code + "】" + kMsgNoSuchCode);
        if (auto failure = validateVoucher(store, v, session.fiscalStart))
            throw Refusal(std::to_string(edited.number) + "-" + std::to_string(edited.subNo) + " " + failure->message);
        saveVoucher(store, v, false, session.numberingMode);
        ++written;
    }
    tx.commit();
    return written;
}

reports::Report lineListReport(const core::Session& session, const std::vector<JournalLine>& lines) {
    using reports::Align;
    reports::Report r;
    r.jobTitle = "仕訳検索一覧表";
    r.heading.title = "仕訳検索一覧表";
    r.heading.corporationLabel = session.corporationLabel;
    r.heading.corporation = session.corporationName;
    r.rowHeight = 22; // two lines: description 1 above description 2
    r.columns = {{"日　　付", 11, Align::Center}, {"伝票番号", 10}, {"借方科目", 22}, {"補助科目", 14},
                 {"金　　額", 14, Align::Right, true}, {"貸方科目", 22}, {"補助科目", 14},
                 {"金　　額", 14, Align::Right, true}, {"摘　要　名", 30}};
    auto amount = [](const std::optional<Money>& m) {
        reports::Cell c;
        if (m) {
            c.value = m->yen();
            if (!m->isZero())
                c.text = util::formatAmount(*m);
        }
        return c;
    };
    const JournalLine* previous = nullptr;
    for (const auto& l : lines) {
        reports::Row row;
        row.code = l.debitCode.empty() ? l.creditCode : l.debitCode;
        // Repeated dates and numbers are printed once.
        bool sameVoucher = previous && previous->number == l.number;
        std::string desc = l.description1;
        if (!l.description2.empty())
            desc += (desc.empty() ? "" : "\n") + l.description2;
        row.cells = {{sameVoucher && previous->date == l.date ? "" : l.date.toIsoString()},
                     {std::to_string(l.number) + "-" + std::to_string(l.subNo)},
                     {l.debitCode.empty() ? "" : l.debitCode + " " + l.debitName},
                     {l.debitSubName},
                     amount(l.debitAmount),
                     {l.creditCode.empty() ? "" : l.creditCode + " " + l.creditName},
                     {l.creditSubName},
                     amount(l.creditAmount),
                     {desc}};
        r.rows.push_back(std::move(row));
        previous = &l;
    }
    return r;
}

CheckResult checkVouchers(Store& store) {
    struct Account {
        std::optional<int> flgA, flgB, flgD, flgF, flgH, flgG;
    };
    std::map<std::string, Account> accounts;
    for (const auto& r : store.query("SELECT code, FlgA, FlgB, FlgD, FlgF, FlgH, FlgG FROM " + q("kamoku")))
        accounts[r.getText("code")] = {optInt(r, "FlgA"), optInt(r, "FlgB"), optInt(r, "FlgD"), optInt(r, "FlgF"),
                                       optInt(r, "FlgH"), optInt(r, "FlgG")};
    std::set<std::pair<std::string, std::string>> subs;
    for (const auto& r : store.query("SELECT kamoku_CD, hojo_CD FROM " + q("hojokamoku")))
        subs.emplace(r.getText("kamoku_CD"), r.getText("hojo_CD"));

    CheckResult result;
    std::vector<std::pair<std::int64_t, bool>> taxRepairs; // rowid, debit side
    auto st = store.prepare("SELECT rowid, SNo, Sub_No, hizuke, FlgT, Lcode, Rcode, LHcode, RHcode, Lkingaku, "
                            "Rkingaku, LflgS, RflgS FROM " +
                            q("denpyou1") + " ORDER BY SNo, Sub_No");
    while (st.step()) {
        auto r = st.record();
        auto finding = [&](bool debit, const std::string& code, const std::string& sub, const char* memo) {
            CheckFinding f;
            f.unit = static_cast<int>(r.getInt("FlgT"));
            f.number = static_cast<int>(r.getInt("SNo"));
            f.subNo = static_cast<int>(r.getInt("Sub_No"));
            f.date = util::Date::fromInt(static_cast<int>(r.getInt("hizuke")));
            f.debitCode = r.getText("Lcode");
            f.creditCode = r.getText("Rcode");
            f.debitSub = r.getText("LHcode");
            f.creditSub = r.getText("RHcode");
            (debit ? f.debitCode : f.creditCode) = code;
            (debit ? f.debitSub : f.creditSub) = sub;
            f.debitAmount = money(r, "Lkingaku");
            f.creditAmount = money(r, "Rkingaku");
            f.memo = memo;
            result.findings.push_back(std::move(f));
        };
        for (bool debit : {true, false}) {
            std::string code = r.getText(debit ? "Lcode" : "Rcode");
            std::string sub = r.getText(debit ? "LHcode" : "RHcode");
            bool hasTax = !r.isNull(debit ? "LflgS" : "RflgS");
            auto it = accounts.find(code);
            if (it == accounts.end()) {
                if (!code.empty())
                    finding(debit, code + "(??)", sub, "不正な科目コード1");
                continue;
            }
            const Account& a = it->second;
            if (!a.flgF && hasTax)
                taxRepairs.emplace_back(r.getInt("rowid"), debit);
            if (a.flgA.value_or(1) != 0 || (a.flgB == 2 && a.flgH && *a.flgH >= 21 && *a.flgH <= 49))
                finding(debit, code + "(??)", sub, "不正な科目コード2");
            if (a.flgD == 1) {
                if (sub.empty())
                    finding(debit, code, "???", "補助科目がない");
                else if (!subs.count({code, sub}))
                    finding(debit, code, "???", "補助科目が不正です");
            }
        }
        // The total of the units refuses such a line: it would leave unit 0 out of balance.
        auto internal = [&](const char* field) {
            auto it = accounts.find(r.getText(field));
            return it != accounts.end() && it->second.flgG == 30;
        };
        Line line;
        line.debit = {r.getText("Lcode"), {}, money(r, "Lkingaku"), std::nullopt};
        line.credit = {r.getText("Rcode"), {}, money(r, "Rkingaku"), std::nullopt};
        if (unequalInternalLine(line, internal("Lcode"), internal("Rcode")))
            finding(true, r.getText("Lcode"), r.getText("LHcode"), kMemoInternalUnequal);
    }
    if (!taxRepairs.empty()) {
        Transaction tx(store);
        HistoryWriter history(tx, "伝票チェック：消費税区分の解除");
        for (const auto& [rowid, debit] : taxRepairs)
            if (auto r = store.queryOne("SELECT SNo FROM " + q("denpyou1") + " WHERE rowid=?", {rowid}))
                history.snapshot(static_cast<int>(store::asInt(r->at(0))));
        auto clearDebit = store.prepare("UPDATE " + q("denpyou1") + " SET LflgS=NULL WHERE rowid=?");
        auto clearCredit = store.prepare("UPDATE " + q("denpyou1") + " SET RflgS=NULL WHERE rowid=?");
        for (const auto& [rowid, debit] : taxRepairs) {
            auto& s = debit ? clearDebit : clearCredit;
            s.reset();
            s.bind(1, Value{rowid});
            s.step();
        }
        history.recordChanges();
        tx.commit();
        result.clearedTaxClasses = static_cast<int>(taxRepairs.size());
    }
    return result;
}

} // namespace koeki::vouchers
