/*
 * Builds the note on restricted assets from the kamoku and hojokamoku work tables in the WWW
 * database and lays it out as a landscape report. restrictedAssets first totals the funded
 * balances per account from the sub-accounts, then walks the balance-sheet asset rows in code
 * order, collecting level-0 accounts into the current group until a row of level 2 or above closes
 * it. restrictedAssetsReport prints each kept group as a heading, its lines and a subtotal, then
 * one grand total over all groups. Balances are taken as stored; nothing is recomputed from
 * vouchers.
 */
#include "statements/restricted_assets.h"

#include "statements/activity_statement.h"
#include "util/money.h"
#include "util/text.h"

#include <map>

namespace koeki::statements {

using store::Db;
using store::Store;

// Adds only the six amounts; code and name stay as they are, so a group's sum carries no code.
void RestrictedLine::add(const RestrictedLine& o) {
    opening += o.opening;
    increase += o.increase;
    decrease += o.decrease;
    closing += o.closing;
    designated += o.designated;
    general += o.general;
}

namespace {

// Keeps the raw value beside the text, with negatives printed in the triangle style.
reports::Cell amount(std::int64_t v) {
    reports::Cell c;
    c.text = util::formatAmount(util::Money(v), util::NegativeStyle::Triangle);
    c.value = v;
    return c;
}

} // namespace

std::vector<RestrictedGroup> restrictedAssets(Store& store) {
    // The funded parts of each mirrored account, from its sub-accounts.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> funded;
    // The string comparison with "922" splits the four three-digit codes: 921 and 922 go to the
    // designated part, 923 and 924 to the general part, and a null balance counts as 0. For
    // example, 921 = 100 and 923 = 40 on one account give designated 100 and general 40.
    for (const auto& r : store.query("SELECT kamoku_CD, hojo_CD, \"残高合計\" FROM " +
                                     Store::qualified(Db::WWW, "hojokamoku") + " WHERE hojo_CD IN ('921','922','923','924')")) {
        auto v = r.isNull("残高合計") ? 0 : r.getInt("残高合計");
        auto& f = funded[r.getText("kamoku_CD")];
        (r.getText("hojo_CD") <= "922" ? f.first : f.second) += v;
    }
    // The asset rows in code order, cut into groups at the level-2 totals; a group counts when one
    // of its accounts is mirrored (role 11).
    std::vector<RestrictedGroup> groups;
    RestrictedGroup current;
    bool restricted = false;
    auto v = [](const store::Record& r, const char* f) { return r.isNull(f) ? std::int64_t(0) : r.getInt(f); };
    for (const auto& r : store.query("SELECT code, \"科目名\", FlgA, FlgG, \"前残高\", \"借方\", \"貸方\", \"残高合計\" FROM " +
                                     Store::qualified(Db::WWW, "kamoku") + " WHERE FlgB=1 AND FlgC=0 ORDER BY code")) {
        // A null FlgA counts as a heading row.
        const int level = r.isNull("FlgA") ? 9 : static_cast<int>(r.getInt("FlgA"));
        // The heading must follow the previous group's closing row, since closing a group resets
        // current and would clear it.
        if (level == 9) {
            current.heading = util::trimBlanks(r.getText("科目名"));
            continue;
        }
        RestrictedLine l;
        l.code = r.getText("code");
        l.name = r.getText("科目名");
        l.opening = v(r, "前残高");
        l.increase = v(r, "借方");
        l.decrease = v(r, "貸方");
        l.closing = v(r, "残高合計");
        // The group is kept only if a role-11 row was seen since the last close, and its total
        // code and closing balance come from this row. Either way the state starts afresh, so
        // accounts after the last such row never reach a group.
        if (level >= 2) {
            if (restricted) {
                current.totalCode = l.code;
                current.balanceSheetTotal = l.closing;
                groups.push_back(std::move(current));
            }
            current = {};
            restricted = false;
            continue;
        }
        // Checked before the level and zero tests, so a level-1 row or an unused account still
        // marks its group.
        restricted = restricted || v(r, "FlgG") == 11;
        if (level != 0)
            continue;
        // The funded parts are attached before the zero test, which ignores them: an account whose
        // four movement figures are all 0 is dropped even if it has funded parts.
        if (auto it = funded.find(l.code); it != funded.end()) {
            l.designated = it->second.first;
            l.general = it->second.second;
        }
        if (l.opening == 0 && l.increase == 0 && l.decrease == 0 && l.closing == 0)
            continue; // an account of the chart the corporation does not use
        current.sum.add(l);
        current.lines.push_back(std::move(l));
    }
    return groups;
}

reports::Report restrictedAssetsReport(Store& store, const core::Session& session) {
    reports::Report rep;
    rep.jobTitle = "注記（使途拘束資産の内訳と増減）";
    rep.heading = statementHeading(store, session, "使途拘束資産の内訳と増減");
    rep.orientation = reports::Orientation::Landscape;
    rep.columns = {reports::Column{"科　　　目", 30, reports::Align::Left, false}};
    for (const char* c : {"前期末残高", "当期増加額", "当期減少額", "当期末残高", "うち指定純資産\nからの充当額",
                          "うち一般純資産\nからの充当額"})
        rep.columns.push_back(reports::Column{c, 15, reports::Align::Right, true});
    // The six amounts in the order of the report's columns.
    auto figures = [](reports::Row& row, const RestrictedLine& l) {
        for (auto x : {l.opening, l.increase, l.decrease, l.closing, l.designated, l.general})
            row.cells.push_back(amount(x));
    };
    // The grand total adds only the kept groups' sums.
    RestrictedLine total;
    for (const auto& g : restrictedAssets(store)) {
        reports::Row head;
        head.cells = {reports::Cell{g.heading, {}, {}, 0}};
        head.bold = true;
        head.heading = true;
        rep.rows.push_back(head);
        for (const auto& l : g.lines) {
            reports::Row row;
            row.code = l.code;
            row.cells = {reports::Cell{l.name, {}, {}, 0}};
            figures(row, l);
            rep.rows.push_back(row);
        }
        reports::Row sub;
        sub.cells = {reports::Cell{"　小　　　計", {}, {}, 0}};
        figures(sub, g.sum);
        sub.bold = true;
        sub.ruleBelow = true;
        // The subtotal stays on the page of its last line and is ruled below.
        sub.keepWithPrevious = true;
        rep.rows.push_back(sub);
        total.add(g.sum);
    }
    // Printed even when no group is kept, then with all zeros.
    reports::Row all;
    all.cells = {reports::Cell{"合　　　計", {}, {}, 0}};
    figures(all, total);
    all.bold = true;
    rep.rows.push_back(all);
    return rep;
}

} // namespace koeki::statements
