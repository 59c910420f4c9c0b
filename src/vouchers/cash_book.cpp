#include "vouchers/cash_book.h"

#include "core/unit_choice.h"
#include "util/era.h"
#include "util/errors.h"
#include "util/text.h"
#include "vouchers/history.h"
#include "vouchers/voucher_store.h"

#include <algorithm>
#include <map>

namespace koeki::vouchers {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;
using util::Money;

namespace {

std::string q(const char* t) {
    return Store::qualified(Db::AAA, t);
}

std::string rowLabel(const CashBookRow& row) {
    return std::to_string(row.number) + "-" + std::to_string(row.subNo);
}

std::optional<int> accountHasSub(Store& store, const std::string& code) {
    auto r = store.queryOne("SELECT FlgD FROM " + q("kamoku") + " WHERE code=?", {code});
    if (!r)
        return std::nullopt;
    return r->isNull("FlgD") ? 0 : static_cast<int>(r->getInt("FlgD"));
}

bool subAccountExists(Store& store, const std::string& code, const std::string& sub) {
    return store
        .queryOne("SELECT 1 FROM " + q("hojokamoku") + " WHERE kamoku_CD=? AND hojo_CD=?", {code, sub})
        .has_value();
}

} // namespace

std::vector<CashAccount> cashAccounts(Store& store) {
    std::vector<CashAccount> out;
    for (const auto& r : store.query("SELECT code, \"科目名\", FlgD FROM " + q("kamoku") + " WHERE FlgG=1 ORDER BY code"))
        out.push_back({r.getText("code"), util::removeBlanks(r.getText("科目名")), r.getInt("FlgD") == 1});
    return out;
}

std::vector<std::pair<std::string, std::string>> subAccountsOf(Store& store, const std::string& account) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : store.query("SELECT hojo_CD, \"補助科目名\" FROM " + q("hojokamoku") +
                                         " WHERE kamoku_CD=? ORDER BY hojo_CD",
                                     {account}))
        out.emplace_back(r.getText("hojo_CD"), util::removeBlanks(r.getText("補助科目名")));
    return out;
}

std::optional<CounterAccount> counterAccount(Store& store, const std::string& code) {
    auto r = store.queryOne("SELECT code, \"科目名\", FlgC, FlgD, A00 FROM " + q("kamoku") + " WHERE code=?", {code});
    if (!r)
        return std::nullopt;
    return CounterAccount{r->getText("code"), util::removeBlanks(r->getText("科目名")), r->getInt("FlgD") == 1,
                          r->getInt("FlgC") == 1, r->getInt("A00") == 100};
}

std::optional<std::string> subAccountName(Store& store, const std::string& account, const std::string& sub) {
    auto r = store.queryOne("SELECT \"補助科目名\" FROM " + q("hojokamoku") + " WHERE kamoku_CD=? AND hojo_CD=?",
                            {account, sub});
    if (!r)
        return std::nullopt;
    return util::removeBlanks(r->getText("補助科目名"));
}

std::vector<CashBookRow> loadCashBook(Store& store, const CashBookSelection& sel) {
    // The lines come from the two account indexes; the counter side's names are looked up once per
    // code (a busy account's year has tens of thousands of lines but few counter accounts).
    auto st = store.prepare("SELECT SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, "
                            "tekiyou2 FROM " + q("denpyou1") +
                            " WHERE FlgT=? AND (Lcode=? OR Rcode=?) AND hizuke>=? AND hizuke<=? ORDER BY SNo, Sub_No");
    st.bindAll({std::int64_t(sel.unit), sel.account, sel.account, std::int64_t(sel.from.toInt()),
                std::int64_t(sel.to.toInt())});
    std::map<std::string, std::string> accountNames;
    std::map<std::pair<std::string, std::string>, std::string> subNames;
    auto accountName = [&](const std::string& code) -> const std::string& {
        auto it = accountNames.find(code);
        if (it == accountNames.end()) {
            auto r = store.queryOne("SELECT \"科目名\" FROM " + q("kamoku") + " WHERE code=?", {code});
            it = accountNames.emplace(code, r ? util::removeBlanks(r->getText("科目名")) : "").first;
        }
        return it->second;
    };
    auto subName = [&](const std::string& code, const std::string& sub) -> const std::string& {
        auto key = std::pair{code, sub};
        auto it = subNames.find(key);
        if (it == subNames.end()) {
            std::string name;
            if (!sub.empty())
                name = subAccountName(store, code, sub).value_or("");
            it = subNames.emplace(std::move(key), std::move(name)).first;
        }
        return it->second;
    };
    auto text = [&](int i) { return store::asText(st.value(i)); };
    // A side is the book's when it is on the account and, for a book of a sub-account, on that
    // sub-account: the same rule as the balances', so the rows reach the book's 残高.
    auto ours = [&](const std::string& code, const std::string& sub) {
        return code == sel.account && (sel.subAccount.empty() || sub == sel.subAccount);
    };
    std::vector<CashBookRow> out;
    while (st.step()) {
        const Value debit = st.value(7), credit = st.value(8);
        const std::string l = text(3), rc = text(4), lh = text(5), rh = text(6);
        const bool debitOurs = ours(l, lh) && !store::isNull(debit);
        const bool creditOurs = ours(rc, rh) && !store::isNull(credit);
        if (!debitOurs && !creditOurs)
            continue;
        CashBookRow row;
        row.number = static_cast<int>(store::asInt(st.value(0)));
        row.subNo = static_cast<int>(store::asInt(st.value(1)));
        row.date = util::Date::fromInt(static_cast<int>(store::asInt(st.value(2))));
        row.description1 = text(9);
        row.description2 = text(10);
        if (debitOurs)
            row.receipt = Money(store::asInt(debit));
        if (creditOurs)
            row.payment = Money(store::asInt(credit));
        const bool simple = !l.empty() && !rc.empty() && !store::isNull(debit) && !store::isNull(credit) &&
                            store::asInt(debit) == store::asInt(credit);
        if (!simple) {
            row.readOnly = true;
            row.counterName = kCompoundCounter;
        } else {
            const bool receipt = debitOurs;
            row.counterCode = receipt ? rc : l;
            row.counterSub = receipt ? rh : lh;
            row.counterName = accountName(row.counterCode);
            row.counterSubName = subName(row.counterCode, row.counterSub);
            // Both sides on the book's own account, or a cash side whose sub-account code the book
            // would not write back as it is: shown, but not rewritten from here.
            const std::string& own = receipt ? lh : rh;
            row.readOnly = (debitOurs && creditOurs) || own != sel.subAccount;
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::string cashBookScopeNote(int unit) {
    if (unit == 0)
        return "自動按分の伝票だけの帳簿です（各会計に按分する前の金額）。";
    return "この会計の伝票だけの帳簿です。自動按分（共通）の伝票は含みません。";
}

std::string cashBookReadOnlyNote() {
    return std::string("相手科目が「") + kCompoundCounter +
           "」の行は複合仕訳の行です（振替仕訳画面で訂正します）。";
}

CashBookBalances cashBookBalances(Store& store, const CashBookSelection& sel, util::Date fiscalStart) {
    CashBookBalances b;
    std::optional<store::Record> opening;
    if (sel.subAccount.empty())
        opening = store.queryOne("SELECT \"期首繰越\" FROM " + q("Mkamoku") + " WHERE code=? AND B_ID=?",
                                 {sel.account, std::int64_t(sel.unit)});
    else
        opening = store.queryOne("SELECT \"期首繰越\" FROM " + q("Mhojokamoku") +
                                     " WHERE kamoku_CD=? AND hojo_CD=? AND B_ID=?",
                                 {sel.account, sel.subAccount, std::int64_t(sel.unit)});
    Money carried = opening && !opening->isNull("期首繰越") ? Money(opening->getInt("期首繰越")) : Money();
    // The unit's lines on the account from the fiscal start (or the book's first date) to its last
    // date, one side at a time: each side is read from its covering index (code, unit, date, sub,
    // amount) without touching the lines themselves.
    util::Date low = fiscalStart.isValid() && fiscalStart < sel.from ? fiscalStart : sel.from;
    // What is carried forward lies inside the fiscal year: a line dated after its end (the next
    // year's entries kept on the same path) never counts before a period, however late it starts.
    const std::int64_t yearEnd = fiscalStart.isValid() ? fiscalStart.fiscalYearEnd().toInt() : 99991231;
    auto side = [&](const char* code, const char* sub, const char* amount) {
        std::string sql = std::string("SELECT sum(CASE WHEN hizuke<?3 AND hizuke<=?7 THEN ") + amount +
                          " END), sum(CASE WHEN hizuke>=?3 THEN " + amount + " END) FROM " + q("denpyou1") +
                          " WHERE " + code + "=?1 AND FlgT=?2 AND hizuke>=?4 AND hizuke<=?6" +
                          (sel.subAccount.empty() ? "" : std::string(" AND ") + sub + "=?5");
        auto r = store.queryOne(sql, {sel.account, std::int64_t(sel.unit), std::int64_t(sel.from.toInt()),
                                      std::int64_t(low.toInt()), sel.subAccount, std::int64_t(sel.to.toInt()),
                                      yearEnd});
        auto part = [&](int i) { return r && !store::isNull(r->at(i)) ? Money(store::asInt(r->at(i))) : Money(); };
        return std::pair{part(0), part(1)};
    };
    auto [debitBefore, debitIn] = side("Lcode", "LHcode", "Lkingaku");
    auto [creditBefore, creditIn] = side("Rcode", "RHcode", "Rkingaku");
    carried += debitBefore - creditBefore;
    Money receipts = debitIn, payments = creditIn;
    b.carriedForward = carried;
    b.receipts = receipts;
    b.payments = payments;
    b.balance = carried + receipts - payments;
    return b;
}

std::vector<std::string> checkCashBookRow(Store& store, const CashBookSelection& sel, CashBookRow& row) {
    std::vector<std::string> messages;
    if (!row.counterCode.empty()) {
        auto hasSub = accountHasSub(store, row.counterCode);
        if (hasSub && *hasSub != 1 && !row.counterSub.empty()) {
            messages.push_back(rowLabel(row) + kMsgRowNoSubAccounts);
            row.counterSub.clear();
            row.counterSubName.clear();
        } else if (hasSub && *hasSub == 1 && !subAccountExists(store, row.counterCode, row.counterSub)) {
            messages.push_back(rowLabel(row) + kMsgRowWrongSubAccount);
            row.counterSub = kBadSubCode;
            row.counterSubName.clear();
        }
    }
    if (row.stored()) {
        auto lines = store.query("SELECT hizuke FROM " + q("denpyou1") + " WHERE SNo=? AND FlgT=? ORDER BY Sub_No",
                                 {std::int64_t(row.number), std::int64_t(sel.unit)});
        if (lines.size() > 1) {
            auto stored = util::Date::fromInt(static_cast<int>(store::asInt(lines.front().at(0))));
            if (stored != row.date) {
                messages.push_back(rowLabel(row) + kMsgRowSameDate);
                row.date = stored;
            }
        }
    }
    return messages;
}

std::optional<int> nextLineOf(Store& store, int number) {
    auto r = store.queryOne("SELECT max(Sub_No) FROM " + q("denpyou1") + " WHERE SNo=?", {std::int64_t(number)});
    int highest = r && !store::isNull(r->at(0)) ? static_cast<int>(store::asInt(r->at(0))) : 0;
    if (highest >= 20)
        return std::nullopt;
    return highest + 1;
}

CashBookRow saveCashBookRow(Store& store, const core::Session& session, const CashBookSelection& sel, CashBookRow row,
                            int extendNumber, HistoryWriter* history) {
    if (!row.date.isValid() || sel.account.empty() || row.counterCode.empty() || (!row.receipt && !row.payment))
        throw Refusal(rowLabel(row) + kMsgRowIncomplete);
    if (row.counterSub == kBadSubCode)
        throw Refusal(rowLabel(row) + kMsgRowBadSubAccount);
    if (row.readOnly)
        throw Refusal(rowLabel(row) + kMsgReadOnlyRow);

    Transaction tx(store);
    Voucher v;
    v.date = row.date;
    v.unit = sel.unit;
    bool isNew = false;
    std::vector<LoadedLine> loaded;
    if (row.stored()) {
        v.number = row.number;
        loaded = readVoucher(store, row.number);
        for (const auto& l : loaded)
            if (l.line.subNo == row.subNo && !l.line.simple())
                throw Refusal(rowLabel(row) + kMsgReadOnlyRow);
    } else if (extendNumber != 0) {
        loaded = readVoucher(store, extendNumber);
        auto next = nextLineOf(store, extendNumber);
        if (loaded.empty() || !next)
            throw Refusal(kMsgTooManyLines);
        v.number = extendNumber;
        row.number = extendNumber;
        row.subNo = *next;
    } else {
        isNew = true;
        row.subNo = 1;
    }
    if (!loaded.empty()) {
        v.adjusting = loaded.front().adjusting;
        v.unsettled = loaded.front().unsettled;
        bool otherLines = std::any_of(loaded.begin(), loaded.end(), [&](const auto& l) { return l.line.subNo != row.subNo; });
        if (otherLines && loaded.front().date != row.date)
            throw Refusal(rowLabel(row) + kMsgRowSameDate);
    }

    Line line;
    line.subNo = row.subNo;
    line.internalMark = 0;
    for (const auto& l : loaded)
        if (l.line.subNo == row.subNo) {
            line = l.line; // keeps the tax classes and the internal mark
        } else {
            v.lines.push_back(l.line);
        }
    bool receipt = row.receipt.has_value(); // a row with both amounts ends as a receipt
    Money amount = receipt ? *row.receipt : *row.payment;
    Side cash{sel.account, sel.subAccount, amount, std::nullopt};
    Side counter{row.counterCode, row.counterSub, amount, std::nullopt};
    cash.taxClass = receipt ? line.debit.taxClass : line.credit.taxClass;
    counter.taxClass = receipt ? line.credit.taxClass : line.debit.taxClass;
    line.debit = receipt ? cash : counter;
    line.credit = receipt ? counter : cash;
    line.description1 = row.description1;
    line.description2 = row.description2;
    v.lines.push_back(line);
    std::sort(v.lines.begin(), v.lines.end(), [](const Line& a, const Line& b) { return a.subNo < b.subNo; });

    if (auto failure = validateVoucher(store, v, session.fiscalStart))
        throw Refusal(rowLabel(row) + " " + failure->message);
    row.number = saveVoucher(store, v, isNew, session.numberingMode, kSourceCashBook, history);
    tx.commit();
    // The names as the book shows them.
    if (auto a = store.queryOne("SELECT \"科目名\" FROM " + q("kamoku") + " WHERE code=?", {row.counterCode}))
        row.counterName = util::removeBlanks(a->getText("科目名"));
    if (auto s = store.queryOne("SELECT \"補助科目名\" FROM " + q("hojokamoku") + " WHERE kamoku_CD=? AND hojo_CD=?",
                                {row.counterCode, row.counterSub}))
        row.counterSubName = util::removeBlanks(s->getText("補助科目名"));
    if (receipt)
        row.payment.reset();
    return row;
}

std::vector<CashBookRow> saveCashBookRows(Store& store, const core::Session& session, const CashBookSelection& sel,
                                          const std::vector<CashBookRow>& rows) {
    Transaction tx(store);
    HistoryWriter history(tx, kSourceCashBook);
    std::vector<CashBookRow> out;
    for (const auto& row : rows)
        out.push_back(saveCashBookRow(store, session, sel, row, 0, &history));
    history.recordChanges();
    tx.commit();
    return out;
}

void deleteCashBookRow(Store& store, int number, int subNo) {
    for (const auto& l : readVoucher(store, number))
        if (l.line.subNo == subNo && !l.line.simple())
            throw Refusal(std::to_string(number) + "-" + std::to_string(subNo) + kMsgReadOnlyRow);
    Transaction tx(store);
    HistoryWriter history(tx, kSourceCashBook);
    history.snapshot(number);
    store.exec("DELETE FROM " + q("denpyou1") + " WHERE SNo=? AND Sub_No=?", {std::int64_t(number), std::int64_t(subNo)});
    history.recordChanges();
    tx.commit();
}

std::optional<std::string> cashBookRefusal(Store& store, const core::Session& session, const CashBookSelection& sel) {
    if (sel.unit < 0 || sel.unit > session.highestUnit)
        return std::string(core::kMsgNeedsUnit);
    if (session.unitSubtotalKinds[sel.unit] > 1)
        return std::string(kMsgSubtotalEntry);
    if (auto refusal = core::unitAccessRefusal(store, session, sel.unit))
        return refusal;
    auto a = store.queryOne("SELECT FlgG, FlgD FROM " + q("kamoku") + " WHERE code=?", {sel.account});
    if (!a || a->getInt("FlgG") != 1)
        return "【" + sel.account + "】は現預金科目ではありません。";
    if (a->getInt("FlgD") == 1 && !subAccountExists(store, sel.account, sel.subAccount))
        return "【" + sel.account + "】の補助科目を指定してください。";
    if (a->getInt("FlgD") != 1 && !sel.subAccount.empty())
        return "【" + sel.account + "】には補助科目がありません。";
    if (!sel.from.isValid() || !sel.to.isValid() || sel.to < sel.from)
        return std::string("期間が正しくありません。");
    return std::nullopt;
}

reports::Report cashBookReport(Store& store, const core::Session& session, const CashBookSelection& sel) {
    using reports::Align;
    using reports::Cell;
    reports::Report r;
    r.jobTitle = "現預金入力";
    r.heading.title = "現預金入力";
    std::string caption;
    if (auto a = store.queryOne("SELECT \"科目名\" FROM " + q("kamoku") + " WHERE code=?", {sel.account}))
        caption = util::removeBlanks(a->getText("科目名"));
    if (!sel.subAccount.empty())
        if (auto s = store.queryOne("SELECT \"補助科目名\" FROM " + q("hojokamoku") +
                                        " WHERE kamoku_CD=? AND hojo_CD=?",
                                    {sel.account, sel.subAccount}))
            caption += "    " + util::removeBlanks(s->getText("補助科目名"));
    r.heading.corporationLabel = "現預金名";
    r.heading.corporation = caption;
    r.heading.unitLabel = "部門名";
    r.heading.unitName = sel.unit >= 0 && sel.unit < core::kUnitCount ? session.unitNames[sel.unit] : "";
    r.heading.periodFrom = util::periodDateText(session.yearDisplayMode, 0, sel.from) + "～";
    r.heading.periodTo = util::periodDateText(session.yearDisplayMode, 0, sel.to);
    r.columns = {{"伝票番号", 12}, {"日付", 12, Align::Center}, {"相手科目", 26}, {"摘要名", 40},
                 {"入金", 16, Align::Right, true}, {"出金", 16, Align::Right, true}, {"残高", 18, Align::Right, true}};
    auto amount = [](std::optional<Money> m) {
        Cell c;
        if (m) {
            c.text = util::formatAmount(*m);
            c.value = m->yen();
        }
        return c;
    };
    auto b = cashBookBalances(store, sel, session.fiscalStart);
    auto totalRow = [&](const char* label, std::optional<Money> in, std::optional<Money> out, std::optional<Money> bal) {
        reports::Row row;
        row.cells = {{}, {}, {label}, {}, amount(in), amount(out), amount(bal)};
        return row;
    };
    r.rows.push_back(totalRow("繰越金", std::nullopt, std::nullopt, b.carriedForward));
    Money running = b.carriedForward;
    bool compound = false;
    for (const auto& row : loadCashBook(store, sel)) {
        running += row.receipt.value_or(Money()) - row.payment.value_or(Money());
        compound = compound || row.counterCode.empty();
        reports::Row out;
        out.code = row.counterCode;
        std::string counter = row.counterCode.empty() ? row.counterName : row.counterCode + " " + row.counterName;
        if (!row.counterSubName.empty())
            counter += " " + row.counterSubName;
        std::string desc = row.description1;
        if (!row.description2.empty())
            desc += (desc.empty() ? "" : " ") + row.description2;
        out.cells = {{rowLabel(row)}, {row.date.toIsoString()}, {counter}, {desc}, amount(row.receipt),
                     amount(row.payment), amount(running)};
        r.rows.push_back(std::move(out));
    }
    auto total = totalRow("収入合計", b.receipts, std::nullopt, std::nullopt);
    total.ruleAbove = true;
    r.rows.push_back(total);
    r.rows.push_back(totalRow("支出合計", std::nullopt, b.payments, std::nullopt));
    auto last = totalRow("残高", std::nullopt, std::nullopt, b.balance);
    last.bold = true;
    r.rows.push_back(last);
    r.closingText = cashBookScopeNote(sel.unit);
    if (compound)
        r.closingText += "\n" + cashBookReadOnlyNote();
    return r;
}

} // namespace koeki::vouchers
