/*
 * Builds the opening balance sheet report for one unit. Unless the login is view-only, it first
 * recomputes the unit's figures, then refills the print table WTBL9 from the unit's account rows
 * and reads that table back into report rows. Debit-side accounts (FlgC 0) fill the left columns
 * and credit-side accounts (FlgC 1) the right ones. Each side is numbered on its own, so row n
 * pairs the n-th printed account of each side. The heading date comes from the data path's head
 * table, falling back to the session's fiscal start.
 */
#include "yearend/opening_balance_sheet.h"

#include "util/era.h"
#include "util/errors.h"
#include "util/money.h"
#include "util/text.h"
#include "yearend/carry_forward.h"

namespace koeki::yearend {

using store::Db;
using store::Store;
using store::Transaction;

namespace {

// One side of a WTBL9 row as it is read back; level is the flag A value, or 0 when that is empty.
// Of the three amounts, only kin1 reaches the report.
struct Side {
    std::string code, name;
    std::optional<std::int64_t> kin1, kin2, kin3;
    int level = 0;
};

// Drops and recreates WTBL9 on every call, so no row of an earlier print survives. Each side gets
// a code, a name, amount columns and six flag columns.
void rebuildPrintTable(Store& store) {
    const std::string t = Store::qualified(Db::WWW, "WTBL9");
    store.exec("DROP TABLE IF EXISTS " + t);
    std::string fields = "SNo INTEGER PRIMARY KEY";
    for (const char* s : {"L", "R"}) {
        fields += std::string(", ") + s + "code CHAR(5), " + s + "kamoku CHAR(40)";
        for (int k = 1; k <= 4; ++k)
            fields += std::string(", ") + s + "kin" + std::to_string(k) + " MONEY";
    }
    for (const char* s : {"L", "R"})
        for (const char* f : {"A", "B", "C", "D", "E", "F"})
            fields += std::string(", ") + s + "flg" + f + " SMALLINT";
    store.exec("CREATE TABLE " + t + " (" + fields + ")");
}

// An empty column stays empty rather than becoming 0, so amountCell decides how a missing balance
// prints.
std::optional<std::int64_t> optInt(const store::Record& r, const char* f) {
    if (r.isNull(f))
        return std::nullopt;
    return r.getInt(f);
}

// A blank code means that side of the row has no account, so the cell stays empty. Level 1 or
// below is indented by two full-width spaces, level 2 by one, and deeper levels not at all. The
// last field carries 2, 1 or 0 on the same split.
reports::Cell nameCell(const std::string& code, const std::string& name, int level) {
    if (code.empty())
        return {};
    std::string indent = level <= 1 ? "　　" : level == 2 ? "　" : "";
    return {indent + util::removeBlanks(name), std::nullopt, std::nullopt, level <= 1 ? 2 : level == 2 ? 1 : 0};
}

// A blank code gives an empty cell, as for the name. An account with no stored balance prints as
// 0, and negative amounts use the triangle style.
reports::Cell amountCell(const std::string& code, const std::optional<std::int64_t>& v) {
    if (code.empty())
        return {};
    std::int64_t x = v.value_or(0);
    return {util::formatAmount(util::Money(x), util::NegativeStyle::Triangle), x, std::nullopt, 0};
}

} // namespace

reports::Report openingBalanceSheetReport(Store& store, const core::Session& session, int unit,
                                          const OpeningSheetOptions& o) {
    // Both fonts are set one point below the given size, so a size of 1 would give 0; it is
    // refused together with a non-positive row height.
    if (o.rowHeight <= 0 || o.fontSize <= 1)
        throw Refusal("行間隔とフォントサイズは正の整数で入力してください。");
    // A view-only login prints the figures as they are stored.
    if (!session.viewOnly) {
        // Unit 0 is built from the units before it is printed; any other unit is recomputed on its
        // own.
        if (unit == 0)
            buildTotalUnit(store);
        else
            recomputeUnit(store, unit);
    }

    // WTBL9: row n holds the n-th printed debit-side account and the n-th printed credit-side one.
    std::string filter = o.printSmallAccounts ? "" : " AND ifnull(FlgE,0)<>1 AND ifnull(FlgG,0)<>510";
    {
        // The drop, the create and every row write are committed together.
        Transaction tx(store);
        rebuildPrintTable(store);
        int left = 0, right = 0;
        for (const auto& r : store.query("SELECT code, \"科目名\", FlgA, FlgB, FlgC, FlgD, FlgE, FlgF, \"期首繰越\", "
                                         "\"前残高\", \"差異\" FROM " +
                                             Store::qualified(Db::AAA, "Mkamoku") + " WHERE B_ID=? AND FlgB=1" +
                                             filter + " ORDER BY code",
                                         {std::int64_t(unit)})) {
            // An empty level counts as 9 and so falls under the skip below; only levels up to 5,
            // plus level 10, are printed.
            int level = r.isNull("FlgA") ? 9 : static_cast<int>(r.getInt("FlgA"));
            if (level > 5 && level != 10)
                continue;
            // When zero accounts are turned off, an empty carried-forward balance is treated like
            // 0 and skipped.
            if (!o.printZeroAccounts && (r.isNull("期首繰越") || r.getInt("期首繰越") == 0))
                continue;
            // Rows whose FlgC is empty, or is neither 0 nor 1, belong to neither side and are left
            // out.
            bool debit = !r.isNull("FlgC") && r.getInt("FlgC") == 0;
            bool credit = !r.isNull("FlgC") && r.getInt("FlgC") == 1;
            if (!debit && !credit)
                continue;
            const std::string s = debit ? "L" : "R";
            int n = debit ? ++left : ++right;
            // A row is inserted only when this side runs ahead of the other; otherwise the other
            // side has already made row n. Example: with left 2 and right 1, a credit account
            // makes right 2, which is not above left, so row 2 is updated rather than inserted.
            if (n > (debit ? right : left))
                store.exec("INSERT INTO " + Store::qualified(Db::WWW, "WTBL9") + " (SNo) VALUES (?)",
                           {std::int64_t(n)});
            std::string sets = s + "code=?, " + s + "kamoku=?, " + s + "kin1=?, " + s + "kin2=?, " + s + "kin3=?";
            for (const char* f : {"A", "B", "C", "D", "E", "F"})
                sets += ", " + s + "flg" + f + "=?";
            // The values are positional to match the SET list: code, name, then 期首繰越, 前残高 and 差異
            // as kin1 to kin3, then FlgA to FlgF, and last n for the WHERE.
            std::vector<store::Value> params = {r.at(0), r.at(1), r.at(8), r.at(9), r.at(10),
                                                r.at(2), r.at(3), r.at(4), r.at(5), r.at(6), r.at(7),
                                                std::int64_t(n)};
            store.exec("UPDATE " + Store::qualified(Db::WWW, "WTBL9") + " SET " + sets + " WHERE SNo=?", params);
        }
        tx.commit();
    }

    reports::Report report;
    util::Date fiscalStart = session.fiscalStart;
    // The head table's 会計期首, when it holds a value, wins over the session's date, so the heading
    // follows the data path being printed.
    if (auto head = store.queryOne("SELECT \"会計期首\" FROM " + Store::qualified(Db::AAA, "head") + " LIMIT 1");
        head && !head->isNull("会計期首"))
        fiscalStart = util::Date::fromInt(static_cast<int>(head->getInt("会計期首")));
    auto dates = util::headerDateTexts(session.yearDisplayMode, 0, fiscalStart, fiscalStart, fiscalStart);
    report.jobTitle = "開始貸借対照表";
    report.heading.title = dates.fiscalStart + " 開始貸借対照表";
    report.heading.corporationLabel = session.corporationLabel;
    report.heading.corporation = session.corporationName;
    report.heading.unitLabel = session.unitLabel;
    auto unitRow = store.queryOne("SELECT Bumonmei FROM " + Store::qualified(Db::AAA, "BUMON") + " WHERE code=?",
                                  {std::int64_t(unit)});
    // A unit missing from BUMON prints with an empty name.
    report.heading.unitName = unitRow ? util::trimBlanks(store::asText(unitRow->at(0))) : "";
    report.rowHeight = o.rowHeight;
    report.nameFont = o.fontSize - 1;
    report.amountFont = o.fontSize - 1;
    // Two-line captions: the side above, the column below (the CSV reads "借方科目", "借方期首残高").
    report.columns = {{"借方\n科目", 34, reports::Align::Left, false},
                      {"借方\n期首残高", 16, reports::Align::Right, true},
                      {"貸方\n科目", 34, reports::Align::Left, false},
                      {"貸方\n期首残高", 16, reports::Align::Right, true}};
    // SNo is the shared row number of both sides, and each side is in account-code order.
    for (const auto& r : store.query("SELECT * FROM " + Store::qualified(Db::WWW, "WTBL9") + " ORDER BY SNo")) {
        Side l{r.getText("Lcode"), r.getText("Lkamoku"), optInt(r, "Lkin1"), optInt(r, "Lkin2"), optInt(r, "Lkin3"),
               r.isNull("LflgA") ? 0 : static_cast<int>(r.getInt("LflgA"))};
        Side rt{r.getText("Rcode"), r.getText("Rkamoku"), optInt(r, "Rkin1"), optInt(r, "Rkin2"),
                optInt(r, "Rkin3"), r.isNull("RflgA") ? 0 : static_cast<int>(r.getInt("RflgA"))};
        reports::Row row;
        // The CSV's code column names the debit-side account, else the credit-side one.
        row.code = !l.code.empty() ? l.code : rt.code;
        row.cells = {nameCell(l.code, l.name, l.level), amountCell(l.code, l.kin1), nameCell(rt.code, rt.name, rt.level),
                     amountCell(rt.code, rt.kin1)};
        // No bold: a row holds two unrelated accounts, and only one of them may be a total.
        report.rows.push_back(std::move(row));
    }
    // The rule under the last row closes the table; no rule is set when no account was printed.
    if (!report.rows.empty())
        report.rows.back().ruleBelow = true;
    return report;
}

} // namespace koeki::yearend
