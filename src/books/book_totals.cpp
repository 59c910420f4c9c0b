/*
 * Builds the book-total lists and printed reports from the WWW database: totals by sub-account,
 * totals and details by description, and a check of PL amounts against fund (CF) amounts. Each
 * report function calls its builder, then sums or arranges the values into a reports::Report set
 * up by frame. buildDescriptionDetails and buildPlCfCheck also drop and rewrite the scratch tables
 * WTBL and WK05 inside a transaction. descriptionDetailReport reads WTBL, so
 * buildDescriptionDetails must run first for it to show any rows.
 */
#include "books/book_totals.h"

#include "books/general_ledger.h"
#include "books/ledger_common.h"
#include "compute/calc_accounts.h"
#include "util/text.h"

#include <unordered_map>

namespace koeki::books {

using reports::Align;
using reports::Cell;
using store::Db;
using store::Store;
using store::Transaction;
using store::Value;

namespace {

// Every report here keeps the ledger heading from ledgerReportFrame but uses a tighter layout: row
// height 15, name font 8 and amount font 9.
reports::Report frame(Store& store, const core::Session& session, const std::string& title) {
    reports::Report r = ledgerReportFrame(store, session, title, {});
    r.rowHeight = 15;
    r.nameFont = 8;
    r.amountFont = 9;
    return r;
}

} // namespace

std::vector<std::pair<std::string, std::string>> accountsWithSubAccounts(Store& store) {
    std::vector<std::pair<std::string, std::string>> out;
    // The inner join drops sub-account rows whose account code has no kamoku row, and DISTINCT
    // leaves one pair per account.
    for (const auto& r : store.query("SELECT DISTINCT h.kamoku_CD, k.\"科目名\" FROM " +
                                     Store::qualified(Db::WWW, "hojokamoku") + " h JOIN " +
                                     Store::qualified(Db::WWW, "kamoku") +
                                     " k ON k.code = h.kamoku_CD ORDER BY h.kamoku_CD"))
        out.emplace_back(r.getText("kamoku_CD"), r.getText("科目名"));
    return out;
}

std::vector<SubAccountTotal> subAccountTotals(Store& store, const std::string& code) {
    // An empty code or "00000" widens the range to "00000".."99999", which as text covers every
    // five-digit code. Any other code gives the range code..code, which is that one account.
    bool all = code.empty() || code == "00000";
    std::vector<SubAccountTotal> out;
    for (const auto& r :
         store.query("SELECT h.kamoku_CD, k.\"科目名\", h.hojo_CD, h.\"補助科目名\", h.\"前残高\", h.\"借方\", "
                     "h.\"貸方\", h.\"残高合計\" FROM " +
                         Store::qualified(Db::WWW, "hojokamoku") + " h JOIN " + Store::qualified(Db::WWW, "kamoku") +
                         " k ON k.code = h.kamoku_CD WHERE h.kamoku_CD BETWEEN ?1 AND ?2 ORDER BY h.kamoku_CD, h.hojo_CD",
                     {all ? std::string("00000") : code, all ? std::string("99999") : code}))
        out.push_back({r.getText("kamoku_CD"), r.getText("科目名"), r.getText("hojo_CD"), r.getText("補助科目名"),
                       r.getInt("前残高"), r.getInt("借方"), r.getInt("貸方"), r.getInt("残高合計")});
    return out;
}

reports::Report subAccountTotalsReport(Store& store, const core::Session& session, const std::string& code) {
    auto r = frame(store, session, "補助科目による金額集計");
    r.columns = {{"勘定科目名", 26, Align::Left, false}, {"コード", 8, Align::Left, false},
                 {"補助科目名", 24, Align::Left, false}, {"前　残　高", 16, Align::Right, true},
                 {"借　　方", 16, Align::Right, true},   {"貸　　方", 16, Align::Right, true},
                 {"当　残　高", 16, Align::Right, true}};
    // Running sums of opening, debit, credit and closing, in column order, for the total row.
    std::int64_t sums[4] = {};
    for (const auto& t : subAccountTotals(store, code)) {
        reports::Row row;
        // The row carries the account code, not the sub-account code.
        row.code = t.code;
        row.cells = {{util::removeBlanks(t.accountName)}, {t.subCode}, {t.subName}, amountCell(t.opening),
                     amountCell(t.debit), amountCell(t.credit), amountCell(t.closing)};
        sums[0] += t.opening;
        sums[1] += t.debit;
        sums[2] += t.credit;
        sums[3] += t.closing;
        r.rows.push_back(std::move(row));
    }
    reports::Row total;
    total.cells = {{"合　　計"}, {}, {}, amountCell(sums[0]), amountCell(sums[1]), amountCell(sums[2]),
                   amountCell(sums[3])};
    total.bold = total.ruleAbove = true;
    r.rows.push_back(std::move(total));
    return r;
}

std::optional<ComputedAccount> computedAccount(Store& store, const std::string& code) {
    auto r = store.queryOne("SELECT \"科目名\", FlgA FROM " + Store::qualified(Db::WWW, "kamoku") + " WHERE code=?",
                            {code});
    // An unknown code gives nullopt. A null FlgA gives an account with no level.
    if (!r)
        return std::nullopt;
    ComputedAccount a{r->getText("科目名"), std::nullopt};
    if (!r->isNull("FlgA"))
        a.level = static_cast<int>(r->getInt("FlgA"));
    return a;
}

std::vector<DescriptionTotal> descriptionTotals(Store& store, const std::string& code) {
    std::vector<DescriptionTotal> out;
    // Without WTBL7 the result is empty, and no carried-forward row is added either.
    if (!store.tableExists(Db::WWW, "WTBL7"))
        return out;
    for (const auto& r : store.query("SELECT tekiyoumei, Cnt, kin0, kinL, kinR, kin1 FROM " +
                                         Store::qualified(Db::WWW, "WTBL7") +
                                         " WHERE code = ?1 ORDER BY code, tekiyoumei",
                                     {code}))
        out.push_back({r.getText("tekiyoumei"), static_cast<int>(r.getInt("Cnt")), r.getInt("kin0"), r.getInt("kinL"),
                       r.getInt("kinR"), r.getInt("kin1")});
    // The descriptions hold only the lines of the year; what the account brought into the year is
    // the part of its opening balance they leave unexplained.
    auto account = store.queryOne("SELECT \"前残高\" FROM " + Store::qualified(Db::WWW, "kamoku") + " WHERE code=?",
                                  {code});
    // A missing account counts as opening 0. Example: an opening of 100,000 against description
    // openings of 60,000 in all leaves 40,000. That amount is put first as a carried row whose
    // opening and closing are both 40,000.
    std::int64_t carried = account ? account->getInt("前残高") : 0;
    for (const auto& t : out)
        carried -= t.opening;
    // When the descriptions account for the whole opening balance, no carried row is added.
    if (carried != 0) {
        DescriptionTotal c;
        c.description = kCarriedBalanceTitle;
        c.opening = c.closing = carried;
        c.carried = true;
        out.insert(out.begin(), std::move(c));
    }
    return out;
}

reports::Report descriptionTotalsReport(Store& store, const core::Session& session, const std::string& code) {
    auto name = store.queryOne("SELECT \"科目名\" FROM " + Store::qualified(Db::WWW, "kamoku") + " WHERE code=?",
                               {code});
    // The title uses the account name with blanks removed, or the bare code when the account is
    // not found.
    auto r = frame(store, session, util::removeBlanks(name ? name->getText("科目名") : code) + "の摘要名による金額集計");
    r.columns = {{"摘　要　名", 40, Align::Left, false}, {"前　残　高", 16, Align::Right, true},
                 {"借　　方", 16, Align::Right, true},   {"貸　　方", 16, Align::Right, true},
                 {"当　残　高", 16, Align::Right, true}, {"件数", 8, Align::Right, false}};
    std::int64_t sums[4] = {};
    int count = 0;
    for (const auto& t : descriptionTotals(store, code)) {
        reports::Row row;
        row.code = code;
        row.cells = {{t.description},     amountCell(t.opening), amountCell(t.debit),
                     amountCell(t.credit), amountCell(t.closing), {t.carried ? "" : std::to_string(t.count)}};
        sums[0] += t.opening;
        sums[1] += t.debit;
        sums[2] += t.credit;
        sums[3] += t.closing;
        count += t.count;
        r.rows.push_back(std::move(row));
    }
    reports::Row total;
    total.cells = {{"合　　計"},          amountCell(sums[0]), amountCell(sums[1]),
                   amountCell(sums[2]), amountCell(sums[3]), {std::to_string(count)}};
    total.bold = total.ruleAbove = true;
    r.rows.push_back(std::move(total));
    return r;
}

std::vector<DescriptionDetail> buildDescriptionDetails(Store& store, const std::string& code) {
    std::unordered_map<std::string, std::string> names;
    // FlgC of the requested account decides the sign of brought-forward amounts below. It stays 0
    // when the code is not in kamoku.
    int side = 0;
    for (const auto& r : store.query("SELECT code, \"科目名\", FlgC FROM " + Store::qualified(Db::WWW, "kamoku"))) {
        names[r.getText("code")] = r.getText("科目名");
        if (r.getText("code") == code)
            side = static_cast<int>(r.getInt("FlgC"));
    }
    auto head = store.queryOne("SELECT \"会計期首\", \"自期日\", \"至期日\" FROM " + Store::qualified(Db::WWW, "head") +
                               " LIMIT 1");
    // s takes 会計期首, f takes 自期日 and t takes 至期日. When head has no row, all three keep their
    // default-constructed value.
    util::Date s, f, t;
    if (head) {
        s = util::Date::fromInt(static_cast<int>(head->getInt("会計期首")));
        f = util::Date::fromInt(static_cast<int>(head->getInt("自期日")));
        t = util::Date::fromInt(static_cast<int>(head->getInt("至期日")));
    }
    std::vector<DescriptionDetail> out;
    auto st = store.prepare("SELECT SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1 FROM " +
                            Store::qualified(Db::WWW, "denpyou1") + " WHERE Lcode=?1 OR Rcode=?1 ORDER BY SNo, Sub_No");
    st.bindAll({code});
    while (st.step()) {
        auto date = util::Date::fromInt(static_cast<int>(store::asInt(st.value(2))));
        // Lines dated outside s..t are skipped. A line dated before f counts as brought forward,
        // not as a debit or a credit.
        if (date < s || date > t)
            continue;
        bool opening = date < f;
        std::string description = store::asText(st.value(7));
        // The loop tries the debit side (Lcode) first, then the credit side (Rcode). A line with
        // the code on both sides yields two details, one per side.
        for (int debitSide = 1; debitSide >= 0; --debitSide) {
            std::string own = store::asText(st.value(debitSide ? 3 : 4));
            if (own != code)
                continue;
            DescriptionDetail d;
            // sno is the position in out, so it runs 0, 1, 2 and so on and is unique, which WTBL's
            // primary key on SNo needs.
            d.sno = static_cast<int>(out.size());
            d.voucher = static_cast<int>(store::asInt(st.value(0)));
            d.lineNo = static_cast<int>(store::asInt(st.value(1)));
            d.date = date;
            d.description = description;
            d.group = compute::descriptionGroup(description);
            // operator[] yields an empty name for a counter code missing from kamoku.
            d.counterAccount = names[store::asText(st.value(debitSide ? 4 : 3))];
            std::int64_t amount = store::asInt(st.value(debitSide ? 5 : 6));
            // A brought-forward amount is negated when the line's side matches the account's FlgC
            // (debit with FlgC 1, credit with FlgC 0). For example, with FlgC 1 a debit of 5,000
            // dated before f gives -5,000, while a credit of 5,000 gives 5,000.
            if (opening)
                d.broughtForward = (debitSide ? side == 1 : side == 0) ? -amount : amount;
            else
                (debitSide ? d.debit : d.credit) = amount;
            out.push_back(std::move(d));
        }
    }
    // The scratch table the printed details read (dropped and made anew each time).
    namespace s_ = koeki::store;
    // The drop, the create and all inserts run in one transaction, committed after the last row.
    Transaction tx(store);
    store.dropTable(Db::WWW, "WTBL");
    // The table is keyed on SNo, with an index on tekimeiID, the column descriptionDetailReport
    // filters on.
    store.createTable(Db::WWW, {"WTBL",
                                {s_::int32("SNo"), s_::int32("ID"), s_::int32("SubID"), s_::text("tekimeiID", 40),
                                 s_::date("hizuke"), s_::text("tekimei", 40), s_::text("aitekamoku", 40),
                                 s_::money("kurikoshi"), s_::money("Lkin"), s_::money("Rkin")},
                                {"SNo"},
                                {{"tekimeiID", {"tekimeiID"}}}});
    auto ins = store.prepare("INSERT INTO " + Store::qualified(Db::WWW, "WTBL") +
                             " (SNo, ID, SubID, tekimeiID, hizuke, tekimei, aitekamoku, kurikoshi, Lkin, Rkin)"
                             " VALUES (?,?,?,?,?,?,?,?,?,?)");
    for (const auto& d : out) {
        // reset lets the one prepared statement be bound and run again for each detail.
        ins.reset();
        ins.bindAll({std::int64_t(d.sno), std::int64_t(d.voucher), std::int64_t(d.lineNo), d.group,
                     std::int64_t(d.date.toInt()), d.description, d.counterAccount, d.broughtForward, d.debit,
                     d.credit});
        ins.step();
    }
    tx.commit();
    return out;
}

reports::Report descriptionDetailReport(Store& store, const core::Session& session, const std::string& group) {
    auto r = frame(store, session, group + "の明細書印刷");
    r.columns = {{"日　付", 14, Align::Left, false},     {"伝票番号", 12, Align::Right, false},
                 {"摘　要　名", 40, Align::Left, false}, {"相　手　科　目", 26, Align::Left, false},
                 {"繰越", 14, Align::Right, true},       {"借　　方", 15, Align::Right, true},
                 {"貸　　方", 15, Align::Right, true}};
    // Until buildDescriptionDetails has made WTBL, the report has its columns but no rows.
    if (!store.tableExists(Db::WWW, "WTBL"))
        return r;
    for (const auto& w : store.query("SELECT * FROM " + Store::qualified(Db::WWW, "WTBL") +
                                         " WHERE tekimeiID = ?1 ORDER BY SNo",
                                     {group})) {
        reports::Row row;
        // The voucher number is shown as the voucher and line number joined by a dash, e.g. 12-3.
        row.cells = {{util::Date::fromInt(static_cast<int>(w.getInt("hizuke"))).toIsoString()},
                     {std::to_string(w.getInt("ID")) + "-" + std::to_string(w.getInt("SubID"))},
                     {w.getText("tekimei")},
                     {util::removeBlanks(w.getText("aitekamoku"))},
                     amountCell(w.getInt("kurikoshi")),
                     amountCell(w.getInt("Lkin")),
                     amountCell(w.getInt("Rkin"))};
        r.rows.push_back(std::move(row));
    }
    return r;
}

std::vector<PlCfCheckRow> buildPlCfCheck(Store& store) {
    std::vector<PlCfCheckRow> out;
    // Fund amounts are keyed by (FlgC, code). emplace never overwrites, so with rows read in SNo
    // order, the lowest-SNo line of a key is the one kept.
    std::map<std::pair<int, std::string>, std::pair<std::int64_t, std::int64_t>> funds;
    for (const auto& r : store.query("SELECT FlgC, code, \"借方\", \"貸方\" FROM " +
                                     Store::qualified(Db::WWW, "kamoku2") + " ORDER BY SNo")) {
        // The first fund line of a side and code stands for it.
        funds.emplace(std::make_pair(static_cast<int>(r.getInt("FlgC")), r.getText("code")),
                      std::make_pair(r.getInt("借方"), r.getInt("貸方")));
    }
    std::vector<std::tuple<std::string, int, int, int, int, int, std::int64_t, std::int64_t, std::string>> accounts;
    for (const auto& r : store.query("SELECT code, \"科目名\", FlgA, FlgB, FlgC, FlgH, \"借方\", \"貸方\" FROM " +
                                     Store::qualified(Db::WWW, "kamoku") + " WHERE FlgB=2 ORDER BY code")) {
        PlCfCheckRow row;
        std::string code = r.getText("code");
        // Codes that are not all digits are skipped, as the code is turned into an integer below.
        if (!util::isDigits(code))
            continue;
        row.code = std::stoi(code);
        row.name = r.getText("科目名");
        // A null FlgA becomes level -1.
        row.level = r.isNull("FlgA") ? -1 : static_cast<int>(r.getInt("FlgA"));
        // Only level 0 accounts take PL amounts and a matching fund line. An account with no fund
        // line under its FlgC and code gets no CF amounts.
        if (row.level == 0) {
            row.plDebit = r.getInt("借方");
            row.plCredit = r.getInt("貸方");
            auto f = funds.find({static_cast<int>(r.getInt("FlgC")), code});
            if (f != funds.end()) {
                row.cfDebit = f->second.first;
                row.cfCredit = f->second.second;
            }
        }
        // Each difference is PL minus CF: a PL debit of 120,000 against a CF debit of 100,000
        // gives a debit difference of 20,000.
        row.debitDifference = row.plDebit - row.cfDebit;
        row.creditDifference = row.plCredit - row.cfCredit;
        // accounts grows in step with out, one entry per kept row, so index i below pairs them. Of
        // each entry only FlgB, FlgC and FlgH are read.
        accounts.emplace_back(code, row.level, static_cast<int>(r.getInt("FlgB")), static_cast<int>(r.getInt("FlgC")),
                              static_cast<int>(r.getInt("FlgH")), 0, 0, 0, row.name);
        out.push_back(std::move(row));
    }
    // The scratch table as the check list reads it.
    Transaction tx(store);
    store.exec("DROP TABLE IF EXISTS " + Store::qualified(Db::WWW, "WK05"));
    store.exec("CREATE TABLE " + Store::qualified(Db::WWW, "WK05") +
               " (kamoku_ID INTEGER PRIMARY KEY, kamokumei TEXT, FlgA INTEGER, FlgB INTEGER, FlgC INTEGER, "
               "FlgH INTEGER, kin1 INTEGER, kin2 INTEGER, kin3 INTEGER, kin4 INTEGER, kin5 INTEGER, kin6 INTEGER)");
    // kamoku_ID is the integer value of the code, so codes such as "0100" and "100" share a key,
    // and INSERT OR REPLACE keeps the later one.
    auto ins = store.prepare("INSERT OR REPLACE INTO " + Store::qualified(Db::WWW, "WK05") +
                             " VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto& o = out[i];
        const auto& a = accounts[i];
        ins.reset();
        // kin1 to kin3 receive the PL debit, the CF debit and their difference; kin4 to kin6
        // receive the same for credit.
        ins.bindAll({std::int64_t(o.code), o.name, std::int64_t(o.level), std::int64_t(std::get<2>(a)),
                     std::int64_t(std::get<3>(a)), std::int64_t(std::get<4>(a)), o.plDebit, o.cfDebit,
                     o.debitDifference, o.plCredit, o.cfCredit, o.creditDifference});
        ins.step();
    }
    tx.commit();
    return out;
}

reports::Report plCfCheckReport(Store& store, const core::Session& session) {
    auto r = frame(store, session, "損益科目(PL)と資金科目(CF)の金額チェック表");
    r.orientation = reports::Orientation::Landscape;
    r.columns = {{"科目コード", 10, Align::Left, false}, {"科目名", 30, Align::Left, false},
                 {"PL借方", 14, Align::Right, true},    {"CF借方", 14, Align::Right, true},
                 {"差", 14, Align::Right, true},        {"PL貸方", 14, Align::Right, true},
                 {"CF貸方", 14, Align::Right, true},    {"差", 14, Align::Right, true}};
    // Each call rebuilds WK05 through buildPlCfCheck before the rows are laid out.
    for (const auto& c : buildPlCfCheck(store)) {
        reports::Row row;
        // Only level 0 rows carry a code. Every other level, including -1 for a null FlgA, is
        // printed bold.
        if (c.level == 0)
            row.code = std::to_string(c.code);
        row.cells = {{std::to_string(c.code)},      {c.name},
                     amountCell(c.plDebit),         amountCell(c.cfDebit),
                     amountCell(c.debitDifference), amountCell(c.plCredit),
                     amountCell(c.cfCredit),        amountCell(c.creditDifference)};
        row.bold = c.level != 0;
        r.rows.push_back(std::move(row));
    }
    return r;
}

} // namespace koeki::books
