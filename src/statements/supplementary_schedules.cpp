/*
 * Builds the two supplementary schedules and their reports from the work copy's accounts and the
 * current unit's voucher lines. supplementarySchedules gathers the restricted-asset groups and the
 * provisions, splits each provision's debits into purpose use and reversal, and records every
 * figure that does not close. supplementarySchedulesReports only lays out a result of that call.
 */
#include "statements/supplementary_schedules.h"

#include "compute/computation_run.h"
#include "compute/period.h"
#include "core/working_copy.h"
#include "masters/accounting_standard.h"
#include "statements/activity_statement.h"
#include "util/money.h"

#include <map>
#include <set>

namespace koeki::statements {

using store::Db;
using store::Store;

namespace {

// The text shows negatives in the triangle style, and value keeps the raw yen beside it.
reports::Cell amount(std::int64_t v) {
    reports::Cell c;
    c.text = util::formatAmount(util::Money(v), util::NegativeStyle::Triangle);
    c.value = v;
    return c;
}

std::string yen(std::int64_t v) {
    return util::formatAmount(util::Money(v), util::NegativeStyle::Triangle);
}

} // namespace

SupplementarySchedules supplementarySchedules(Store& store, const core::Session& session) {
    SupplementarySchedules s;
    s.restricted = restrictedAssets(store);
    for (const auto& g : s.restricted) {
        // A group can add two sentences: one when its closing differs from the balance sheet's
        // total, one when opening plus increase minus decrease misses closing.
        if (g.sum.closing != g.balanceSheetTotal)
            s.mismatches.push_back("基本財産及び特定資産の明細の「" + g.heading + "」の期末残高 " + yen(g.sum.closing) +
                                   " が貸借対照表の " + yen(g.balanceSheetTotal) + " と一致しません。");
        if (g.sum.opening + g.sum.increase - g.sum.decrease != g.sum.closing)
            s.mismatches.push_back("基本財産及び特定資産の明細の「" + g.heading + "」が期首残高＋増加額−減少額で期末残高になりません。");
    }

    // index maps a kept provision's code to its place in s.provisions for the voucher pass;
    // activity collects the codes with FlgB 2.
    std::map<std::string, std::size_t> index;
    std::set<std::string> activity;
    // A null figure or flag reads as 0, so a row with no flags is neither an activity account nor
    // a provision.
    auto v = [](const store::Record& r, const char* f) { return r.isNull(f) ? std::int64_t(0) : r.getInt(f); };
    for (const auto& r : store.query("SELECT code, \"科目名\", FlgB, FlgC, \"前残高\", \"借方\", \"貸方\", \"残高合計\" FROM " +
                                     Store::qualified(Db::WWW, "kamoku") + " WHERE FlgA=0 ORDER BY code")) {
        const std::string code = r.getText("code");
        if (v(r, "FlgB") == 2) {
            activity.insert(code);
            continue;
        }
        const std::string name = plainAccountName(r.getText("科目名"));
        // A provision needs FlgB 1, FlgC 1 and 引当金 in its plain name; failing any one skips the
        // row.
        if (v(r, "FlgB") != 1 || v(r, "FlgC") != 1 || name.find("引当金") == std::string::npos)
            continue;
        // Every debit starts as purpose use; the voucher pass below moves reversals into other.
        // Closing is the balance sheet's 残高合計.
        ProvisionLine p{code, name, v(r, "前残高"), v(r, "貸方"), v(r, "借方"), 0, v(r, "残高合計")};
        // An account with all four figures zero gets no line and no entry in index.
        if (p.opening == 0 && p.increase == 0 && p.used == 0 && p.closing == 0)
            continue;
        index[code] = s.provisions.size();
        s.provisions.push_back(std::move(p));
    }
    if (!index.empty()) {
        // A reversal is a debit to the provision against an activity account in the period.
        auto defaults = compute::periodDefaults(store);
        // A valid fiscal start in the session wins over the default one; from and to always come
        // from the defaults.
        compute::Period period{session.fiscalStart.isValid() ? session.fiscalStart : defaults.fiscalStart,
                               defaults.from, defaults.to, session.adjustmentChoice, session.unsettledChoice};
        core::forEachUnitLine(
            store, session,
            [&](const core::UnitLine& line) {
                // A line counts only when its debit is a kept provision, its credit an activity
                // account, and it falls in the period itself.
                auto it = index.find(line.debitCode);
                if (it == index.end() || !activity.count(line.creditCode) ||
                    compute::classifyLine(period, line.date, line.adjusting, line.unsettled) !=
                        compute::LineClass::Period)
                    return true;
                auto& p = s.provisions[it->second];
                // An empty debit counts as 0. With 借方 500 and one 200 reversal, used becomes 300
                // and other 200, and decrease stays 500.
                const std::int64_t a = line.debit.value_or(util::Money()).yen();
                p.other += a;
                p.used -= a;
                return true;
            },
            /*inOrder=*/false);
    }
    for (const auto& p : s.provisions)
        if (p.opening + p.increase - p.decrease() != p.closing)
            s.mismatches.push_back("引当金の明細の「" + p.name + "」が期首残高＋増加額−減少額で期末残高（貸借対照表 " +
                                   yen(p.closing) + "）になりません。");
    return s;
}

std::vector<reports::Report> supplementarySchedulesReports(Store& store, const core::Session& session,
                                                           const SupplementarySchedules& s) {
    const bool r6 = masters::accountingStandard(store) == masters::Standard::R6;
    const std::string designated = r6 ? "指定純資産" : "指定正味財産", general = r6 ? "一般純資産" : "一般正味財産";
    auto text = [](const std::string& t) { return reports::Cell{t, {}, {}, 0}; };
    // Each report has a 30-wide left name column, then one 15-wide right column per caption in the
    // order given.
    auto part = [&](const std::string& title, std::vector<std::string> captions) {
        reports::Report rep;
        rep.jobTitle = "附属明細書（" + title + "）";
        rep.heading = statementHeading(store, session, title);
        rep.orientation = reports::Orientation::Landscape;
        rep.columns = {reports::Column{"区分・科目", 30, reports::Align::Left, false}};
        for (const auto& c : captions)
            rep.columns.push_back(reports::Column{c, 15, reports::Align::Right, true});
        return rep;
    };
    auto heading = [&](reports::Report& rep, const std::string& t) {
        reports::Row r;
        r.cells = {text(t)};
        r.bold = true;
        r.heading = true;
        rep.rows.push_back(std::move(r));
    };
    // Bold rows are subtotals and totals: they also keep with the row above and get a rule above.
    // values must follow the captions' order.
    auto figures = [&](reports::Report& rep, std::string code, const std::string& name, std::vector<std::int64_t> values,
                       bool bold) {
        reports::Row r;
        r.code = std::move(code);
        r.cells = {text(name)};
        for (auto x : values)
            r.cells.push_back(amount(x));
        r.bold = bold;
        r.keepWithPrevious = bold;
        r.ruleAbove = bold;
        rep.rows.push_back(std::move(r));
    };

    auto assets = part("１．基本財産及び特定資産の明細",
                       {"期首残高", "当期増加額", "当期減少額", "期末残高", "うち" + designated + "\nからの充当額",
                        "うち" + general + "\nからの充当額"});
    // total takes each group's sum, not its lines; the total row prints even when there are no
    // groups.
    RestrictedLine total;
    for (const auto& g : s.restricted) {
        heading(assets, g.heading);
        // Asset names are stripped here and indented by a full-width space; provision names were
        // stripped when their lines were built.
        for (const auto& l : g.lines)
            figures(assets, l.code, "　" + plainAccountName(l.name),
                    {l.opening, l.increase, l.decrease, l.closing, l.designated, l.general}, false);
        const auto& t = g.sum;
        figures(assets, "", "　小　　計", {t.opening, t.increase, t.decrease, t.closing, t.designated, t.general}, true);
        total.add(t);
    }
    figures(assets, "", "合　　計",
            {total.opening, total.increase, total.decrease, total.closing, total.designated, total.general}, true);

    auto provisions = part("２．引当金の明細", {"期首残高", "当期増加額", "当期減少額\n（目的使用）",
                                                  "当期減少額\n（その他）", "期末残高"});
    ProvisionLine sum;
    for (const auto& p : s.provisions) {
        figures(provisions, p.code, p.name, {p.opening, p.increase, p.used, p.other, p.closing}, false);
        sum.opening += p.opening;
        sum.increase += p.increase;
        sum.used += p.used;
        sum.other += p.other;
        sum.closing += p.closing;
    }
    // With no provisions the schedule has one 該当なし row and no total row.
    if (s.provisions.empty()) {
        reports::Row none;
        none.cells = {text("該当なし")};
        provisions.rows.push_back(std::move(none));
    } else {
        figures(provisions, "", "合　　計", {sum.opening, sum.increase, sum.used, sum.other, sum.closing}, true);
    }
    return {std::move(assets), std::move(provisions)};
}

} // namespace koeki::statements
