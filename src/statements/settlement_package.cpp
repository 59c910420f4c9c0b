/*
 * Assembles the settlement package: one multipart document with a cover and a contents page, plus
 * a list of problem messages. Package::build adds the parts in a fixed order (contents, balance
 * sheet, the activity or net-asset statement, cash flow, notes, supplementary schedules, the
 * financial-discipline schedule, the property inventory) and checks totals across statements on
 * the way, recording each disagreement as text instead of stopping. The accounting standard read
 * at construction chooses between the R6 set and the older set. Totals are looked up in the
 * finished reports, by row code or by first-cell label, with the codes found from flags in kamoku.
 */
#include "statements/settlement_package.h"

#include "compute/breakdown.h"
#include "masters/accounting_standard.h"
#include "statements/activity_statement.h"
#include "statements/cash_flow.h"
#include "statements/financial_statements.h"
#include "statements/notes.h"
#include "statements/property_inventory.h"
#include "statements/supplementary_schedules.h"
#include "util/era.h"
#include "util/money.h"

namespace koeki::statements {

using store::Db;
using store::Store;

namespace {

std::string yen(std::int64_t v) {
    return util::formatAmount(util::Money(v), util::NegativeStyle::Triangle);
}

// Returns the given column (1 by default) of the first row with a matching code that has that
// column, or nullopt when there is none.
std::optional<std::int64_t> valueOf(const reports::Report& r, const std::string& code, std::size_t column = 1) {
    for (const auto& row : r.rows)
        if (row.code == code && column < row.cells.size())
            return row.cells[column].value;
    return std::nullopt;
}

// The label must match exactly, leading full-width spaces included.
std::optional<std::int64_t> valueNamed(const reports::Report& r, const std::string& name) {
    for (const auto& row : r.rows)
        if (!row.cells.empty() && row.cells[0].text == name && row.cells.size() > 1)
            return row.cells[1].value;
    return std::nullopt;
}

// The condition is pasted into the SQL as given; the lowest matching code wins, and an empty
// string means no row matched.
std::string codeOf(Store& store, const std::string& where) {
    auto r = store.queryOne("SELECT code FROM " + Store::qualified(Db::WWW, "kamoku") + " WHERE " + where +
                            " ORDER BY code LIMIT 1");
    return r ? r->getText("code") : std::string();
}

// A missing row or a null balance gives 0.
std::int64_t balanceOf(Store& store, const std::string& code) {
    auto r = store.queryOne("SELECT \"残高合計\" FROM " + Store::qualified(Db::WWW, "kamoku") + " WHERE code=?", {code});
    return r && !r->isNull("残高合計") ? r->getInt("残高合計") : 0;
}

class Package {
public:
    Package(Store& store, const core::Session& session, const PackageOptions& options)
        : store_(store), session_(session), options_(options), r6_(masters::accountingStandard(store) == masters::Standard::R6) {}

    // The contents page goes in first so that it is part 0, which the end of build records as
    // contentsPart.
    SettlementPackage build() {
        cover();
        contents();
        // The balance sheet's net-asset total (FlgG=140) is read once from kamoku and is the
        // reference for the statement and property-inventory checks below.
        const std::string netAssets = codeOf(store_, "FlgB=1 AND FlgG=140");
        const std::int64_t balanceSheetNet = balanceOf(store_, netAssets);
        balanceSheet();
        // Loaded only under R6; the notes and the financial-discipline schedule below rely on it,
        // the latter dereferencing it only under the same condition.
        std::optional<ActivityFigures> activity;
        if (r6_) {
            activity = loadActivityFigures(store_, session_);
            auto face = activityStatementReport(store_, session_, *activity);
            // A missing row counts as 0, so it shows up as a mismatch instead of being skipped.
            const auto closing = valueNamed(face, "　　純資産期末残高").value_or(0);
            if (closing != balanceSheetNet)
                problem("活動計算書の純資産期末残高 " + yen(closing) + " が貸借対照表の純資産合計 " + yen(balanceSheetNet) +
                        " と一致しません。");
            add(std::move(face), "活動計算書");
        } else {
            auto pl = statementReport(store_, session_, Statement::NetAssets, FundLayout::A, loadStatementOptions(store_));
            const auto closing = valueOf(pl, codeOf(store_, "FlgB=2 AND FlgG=141")).value_or(0);
            if (closing != balanceSheetNet)
                problem("正味財産増減計算書の正味財産期末残高 " + yen(closing) + " が貸借対照表の正味財産合計 " +
                        yen(balanceSheetNet) + " と一致しません。");
            add(std::move(pl), "正味財産増減計算書");
            // Unit 0 is the whole corporation, which gets the two breakdowns, with zero rows left
            // out.
            if (session_.currentUnit == 0) {
                // The 平成20年 standard shows the units side by side in the 内訳表.
                compute::BreakdownOptions o;
                o.zeroRows = false;
                add(compute::breakdownReport(store_, session_, compute::BreakdownView::BalanceSheet, o), "貸借対照表内訳表");
                add(compute::breakdownReport(store_, session_, compute::BreakdownView::NetAssets, o),
                    "正味財産増減計算書内訳表");
            }
        }

        auto flow = cashFlow(store_, session_);
        if (!flow.closes())
            problem("キャッシュ・フロー計算書の期末残高 " + yen(flow.carriedClosing()) + " が貸借対照表の現金及び現金同等物 " +
                    yen(flow.cashClosing) + " と一致しません。");
        add(cashFlowReport(store_, session_, flow), "キャッシュ・フロー計算書");

        // Null under the older standard, where no activity figures exist.
        auto notes = buildNotes(store_, session_, activity ? &*activity : nullptr);
        for (auto& p : notes.problems)
            problem(p);
        // Only the first notes part carries a contents entry; the later parts get an empty one.
        for (std::size_t i = 0; i < notes.document.parts.size(); ++i)
            add(std::move(notes.document.parts[i]), i == 0 ? "財務諸表に対する注記" : "");

        auto schedules = supplementarySchedules(store_, session_);
        for (auto& p : schedules.mismatches)
            problem(p);
        bool first = true;
        for (auto& r : supplementarySchedulesReports(store_, session_, schedules)) {
            add(std::move(r), first ? "附属明細書" : "");
            first = false;
        }
        if (r6_) {
            // The schedule is retitled and given an empty entry, like the schedule parts added
            // just before it.
            auto d = financialDiscipline(store_, *activity, earlierYearsFromRegistry(store_, session_, options_.earlier),
                                         options_.adjustments);
            auto report = financialDisciplineReport(store_, session_, d);
            report.heading.title = "３．財務規律適合性に関する明細";
            add(std::move(report), "");
        }

        // Always included under the older standard, and under R6 only when requested.
        if (!r6_ || options_.propertyInventory) {
            // The inventory is refreshed before its net assets are compared and its report is
            // built with default options.
            auto inventory = refreshPropertyInventory(store_);
            if (inventory.netAssets != balanceSheetNet)
                problem("財産目録の正味財産 " + yen(inventory.netAssets) + " が貸借対照表の " + yen(balanceSheetNet) +
                        " と一致しません。");
            add(propertyInventoryReport(store_, session_, {}), "財産目録");
        }
        pkg_.document.jobTitle = "決算書一式";
        pkg_.document.contentsPart = 0;
        // pkg_ is moved out, so build is meant to run once per Package.
        return std::move(pkg_);
    }

private:
    void problem(std::string text) { pkg_.problems.push_back(std::move(text)); }

    // Every added part numbers its pages, and the entries list stays the same length as the parts.
    void add(reports::Report r, const std::string& entry) {
        r.pageNumbers = true;
        pkg_.document.parts.push_back(std::move(r));
        pkg_.document.contentsEntries.push_back(entry);
    }

    // Each cover line is text, point size, gap above and a gothic flag; the unit line appears only
    // for a unit other than 0, the board-meeting line only for a valid date.
    void cover() {
        const auto h = statementHeading(store_, session_, "");
        auto line = [&](std::string text, double pt, double gap, bool gothic = false) {
            pkg_.document.cover.push_back({std::move(text), pt, gap, gothic});
        };
        line(h.corporation, 18, 0, true);
        line(r6_ ? "計　算　書　類　等" : "決　　算　　書", 28, 14, true);
        line(h.periodFrom + "　" + h.periodTo, 13, 16);
        if (session_.currentUnit != 0)
            line(session_.unitLabel + "　" + h.unitName, 13, 6);
        line(masters::standardName(masters::accountingStandard(store_)), 11, 10);
        if (options_.boardDate.isValid())
            line(util::periodDateText(session_.yearDisplayMode, 0, options_.boardDate) + "　理事会", 14, 50);
    }

    void contents() {
        reports::Report r;
        r.jobTitle = "目次";
        r.heading.title = "目　　　次";
        r.columns = {reports::Column{"内　　　容", 70, reports::Align::Left, false},
                     reports::Column{"頁", 12, reports::Align::Right, false}};
        r.rowHeight = 22;
        r.nameFont = 11;
        pkg_.document.parts.push_back(std::move(r));
        pkg_.document.contentsEntries.push_back("");
    }

    void balanceSheet() {
        auto bs = statementReport(store_, session_, Statement::BalanceSheet, FundLayout::A, loadStatementOptions(store_),
                                  loadFootnotes(session_, session_.currentUnit));
        // The assets total (FlgA=4, FlgC=0) must equal the liabilities-and-net-assets total
        // (FlgA=5, FlgC=1); if either row is missing, the problem is reported with 0 in its place.
        const auto assets = valueOf(bs, codeOf(store_, "FlgB=1 AND FlgA=4 AND FlgC=0"));
        const auto total = valueOf(bs, codeOf(store_, "FlgB=1 AND FlgA=5 AND FlgC=1"));
        if (!assets || !total || *assets != *total)
            problem("貸借対照表の資産合計 " + yen(assets.value_or(0)) + " と負債及び純資産合計 " + yen(total.value_or(0)) +
                    " が一致しません。");
        add(std::move(bs), "貸借対照表");
    }

    Store& store_;
    const core::Session& session_;
    const PackageOptions& options_;
    bool r6_;
    SettlementPackage pkg_;
};

} // namespace

// A new Package per call, so nothing carries over between packages.
SettlementPackage settlementPackage(Store& store, const core::Session& session, const PackageOptions& options) {
    return Package(store, session, options).build();
}

} // namespace koeki::statements
