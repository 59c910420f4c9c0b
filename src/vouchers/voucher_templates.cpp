/*
 * Keeps named voucher templates in the work database and works out one account's figures for a
 * unit. Each template is one header row in DMemH, keyed by GID, plus its lines in DMem, keyed by
 * GID and Sub_No. saveVoucherTemplate writes the header and the lines in one transaction, and
 * voucherTemplateRows reads the lines back as entry rows in Sub_No order. Rename and delete act on
 * a template by its GID. accountFigures does not use the templates: it reads the account master,
 * the unit's budget row and the year's voucher lines, and takes common lines at the unit's share.
 */
#include "vouchers/voucher_templates.h"

#include "core/working_copy.h"
#include "util/cp932.h"
#include "util/errors.h"
#include "util/text.h"

namespace koeki::vouchers {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;
using util::Money;

namespace {
// Qualifies a table name with the work database (Db::WWW), where both template tables live.
std::string w(const char* t) {
    return Store::qualified(Db::WWW, t);
}
} // namespace

// Lists every template in GID order with its name and line count; the count comes from a
// correlated subquery, so a header without lines shows 0.
std::vector<VoucherTemplate> voucherTemplates(Store& store) {
    std::vector<VoucherTemplate> out;
    for (const auto& r : store.query("SELECT h.GID, h.Name, (SELECT count(*) FROM " + w("DMem") +
                                     " m WHERE m.GID=h.GID) AS n FROM " + w("DMemH") + " h ORDER BY h.GID"))
        out.push_back({static_cast<int>(r.getInt("GID")), r.getText("Name"), static_cast<int>(r.getInt("n"))});
    return out;
}

int saveVoucherTemplate(Store& store, const std::string& name, const std::vector<EntryRow>& rows, int unit,
                        bool adjusting, bool unsettled) {
    // The name is trimmed and then cut to 20 in CP932 width; a name of blanks only ends up empty
    // and is refused before any write.
    std::string clean = util::cutToCp932Width(util::trimBlanks(name), 20);
    if (clean.empty())
        throw Refusal(kMsgTemplateNameNeeded);
    Transaction tx(store);
    // The new GID is one above the highest existing one, or 1 on an empty table. It is read inside
    // the transaction, together with the insert. For example, with GIDs 3 and 7 present the new id
    // is 8; gaps left by deletions are not reused.
    auto last = store.queryOne("SELECT ifnull(max(GID), 0) FROM " + w("DMemH"));
    int id = static_cast<int>(store::asInt(last->at(0))) + 1;
    store.exec("INSERT INTO " + w("DMemH") + " (GID, ID, Name) VALUES (?, 1, ?)", {std::int64_t(id), clean});
    auto ins =
        store.prepare("INSERT INTO " + w("DMem") +
                      " (GID, SNo, Sub_No, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2, "
                      "LflgS, RflgS, FlgT, FlgU, FlgV, FlgW, Lkamoku, Rkamoku, LHkamoku, RHkamoku, Bumonmei) "
                      "VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // An absent amount or flag is stored as NULL, so voucherTemplateRows, which tests isNull,
    // gives back an empty optional rather than zero.
    auto money = [](const std::optional<Money>& m) { return m ? Value{m->yen()} : Value{}; };
    auto opt = [](const std::optional<int>& i) { return i ? Value{std::int64_t(*i)} : Value{}; };
    // Sub_No counts every input row, including the blank ones skipped below. If rows 1 and 3 are
    // filled, they are stored as Sub_No 1 and 3, and reading back orders by Sub_No without
    // recreating the gap.
    int sub = 0;
    for (const auto& r : rows) {
        ++sub;
        // A row with no code, no amount on either side and no first description is skipped, even
        // when it has a second description.
        if (!r.hasCode() && !r.debit.amount && !r.credit.amount && r.description1.empty())
            continue;
        // One prepared statement is reset and rebound for each row rather than prepared again.
        ins.reset();
        // Values follow the column list in order. unit, adjusting and unsettled belong to the
        // whole template and are repeated on every line as FlgT, FlgU and FlgV, the last two as 1
        // or NULL.
        ins.bindAll({std::int64_t(id),
                     std::int64_t(sub),
                     r.debit.code,
                     r.credit.code,
                     r.debit.subCode,
                     r.credit.subCode,
                     money(r.debit.amount),
                     money(r.credit.amount),
                     r.description1,
                     r.description2,
                     opt(r.debit.taxClass),
                     opt(r.credit.taxClass),
                     std::int64_t(unit),
                     adjusting ? Value{std::int64_t(1)} : Value{},
                     unsettled ? Value{std::int64_t(1)} : Value{},
                     opt(r.internalMark),
                     r.debit.name,
                     r.credit.name,
                     util::cutToCp932Width(r.debit.subName, 20),
                     util::cutToCp932Width(r.credit.subName, 20),
                     util::cutToCp932Width(r.unitName, 20)});
        ins.step();
    }
    tx.commit();
    return id;
}

// Rebuilds a template's lines as entry rows; an id with no lines gives an empty vector.
std::vector<EntryRow> voucherTemplateRows(Store& store, int id) {
    std::vector<EntryRow> rows;
    auto amount = [](const store::Record& r, const char* f) {
        return r.isNull(f) ? std::optional<Money>() : std::optional<Money>(Money(r.getInt(f)));
    };
    auto opt = [](const store::Record& r, const char* f) {
        return r.isNull(f) ? std::optional<int>() : std::optional<int>(static_cast<int>(r.getInt(f)));
    };
    for (const auto& r :
         store.query("SELECT * FROM " + w("DMem") + " WHERE GID=? ORDER BY Sub_No", {std::int64_t(id)})) {
        EntryRow row;
        // The braced list fills the debit side's members in declaration order; the last two
        // members are left as "" and std::nullopt.
        row.debit = {r.getText("Lcode"),
                     r.getText("Lkamoku"),
                     r.getText("LHcode"),
                     r.getText("LHkamoku"),
                     amount(r, "Lkingaku"),
                     opt(r, "LflgS"),
                     "",
                     std::nullopt};
        row.credit = {r.getText("Rcode"),
                      r.getText("Rkamoku"),
                      r.getText("RHcode"),
                      r.getText("RHkamoku"),
                      amount(r, "Rkingaku"),
                      opt(r, "RflgS"),
                      "",
                      std::nullopt};
        row.description1 = r.getText("tekiyou1");
        row.description2 = r.getText("tekiyou2");
        // The unit is read back from each line's FlgT, the value saveVoucherTemplate repeated on
        // every line.
        row.unit = opt(r, "FlgT");
        row.internalMark = opt(r, "FlgW");
        // Only a stored 1 counts as adjusting. FlgV, the unsettled flag written at save, is not
        // read back here.
        row.adjusting = r.getInt("FlgU") == 1;
        row.unitName = r.getText("Bumonmei");
        rows.push_back(std::move(row));
    }
    return rows;
}

// Applies the same name rules as saving; an id without a header row updates nothing and raises no
// error.
void renameVoucherTemplate(Store& store, int id, const std::string& name) {
    std::string clean = util::cutToCp932Width(util::trimBlanks(name), 20);
    if (clean.empty())
        throw Refusal(kMsgTemplateNameNeeded);
    store.exec("UPDATE " + w("DMemH") + " SET Name=? WHERE GID=?", {clean, std::int64_t(id)});
}

// The lines and then the header are removed within one transaction.
void deleteVoucherTemplate(Store& store, int id) {
    Transaction tx(store);
    store.exec("DELETE FROM " + w("DMem") + " WHERE GID=?", {std::int64_t(id)});
    store.exec("DELETE FROM " + w("DMemH") + " WHERE GID=?", {std::int64_t(id)});
    tx.commit();
}

AccountFigures accountFigures(Store& store, int unit, const std::string& code) {
    AccountFigures f;
    f.code = code;
    auto k =
        store.queryOne("SELECT \"科目名\", FlgC FROM " + Store::qualified(Db::AAA, "kamoku") + " WHERE code=?", {code});
    // When the account code is unknown, the name stays empty, and creditNatured below is false, so
    // the account is treated as debit-natured.
    if (k)
        f.name = util::removeBlanks(k->getText("科目名"));
    bool creditNatured = k && k->getInt("FlgC") == 1;
    auto m = store.queryOne("SELECT \"予算\", \"期首繰越\" FROM " + Store::qualified(Db::AAA, "Mkamoku") +
                                " WHERE B_ID=? AND code=?",
                            {std::int64_t(unit), code});
    // With no Mkamoku row for this unit, budget and brought-forward keep Money's default value.
    if (m) {
        f.budget = Money(m->getInt("予算"));
        f.broughtForward = Money(m->getInt("期首繰越"));
    }
    // The unit's own lines, and for a unit its share of the common lines (unit 0 takes every line).
    std::string where = unit == 0 ? "1=1" : "(FlgT=? OR FlgT=0)";
    // Parameters must follow the placeholders: the unit comes first only when the FlgT filter is
    // present, then the code twice, for Lcode and for Rcode.
    std::vector<Value> params;
    if (unit != 0)
        params.push_back(std::int64_t(unit));
    params.push_back(code);
    params.push_back(code);
    auto ratios = core::loadRatioTable(store);
    for (const auto& r :
         store.query("SELECT Lcode, Rcode, Lkingaku, Rkingaku, FlgT FROM " + Store::qualified(Db::AAA, "denpyou1") +
                         " WHERE " + where + " AND (Lcode=? OR Rcode=?)",
                     params)) {
        core::LineAmounts a;
        if (!r.isNull("Lkingaku"))
            a.debit = Money(r.getInt("Lkingaku"));
        if (!r.isNull("Rkingaku"))
            a.credit = Money(r.getInt("Rkingaku"));
        // For a real unit, a common line (FlgT 0) is replaced by the unit's share when
        // apportionLine returns one; when it returns nothing, the line counts in full.
        if (unit != 0 && r.getInt("FlgT") == 0)
            if (auto shared = core::apportionLine(ratios, unit, r.getText("Lcode"), r.getText("Rcode"), a))
                a = *shared;
        // A line carrying the code on both sides adds to both the debit and the credit total.
        if (r.getText("Lcode") == code)
            f.debit += a.debit.value_or(Money());
        if (r.getText("Rcode") == code)
            f.credit += a.credit.value_or(Money());
    }
    // The sign follows the account's nature. For example, a credit-natured account with credit
    // 500, debit 200, brought forward 1000 and budget 800 gives a movement of 300, a balance of
    // 1300 and a budgetLeft of 500.
    Money movement = creditNatured ? f.credit - f.debit : f.debit - f.credit;
    f.balance = f.broughtForward + movement;
    f.budgetLeft = f.budget - movement;
    return f;
}

} // namespace koeki::vouchers
