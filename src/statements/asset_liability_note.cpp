#include "statements/asset_liability_note.h"

#include "core/unit_choice.h"
#include "masters/accounting_standard.h"
#include "statements/activity_statement.h"
#include "statements/property_inventory.h"
#include "util/era.h"
#include "util/errors.h"
#include "util/money.h"

#include <map>
#include <set>

namespace koeki::statements {

using store::Db;
using store::Store;
using Kind = AssetLiabilityLine::Kind;

namespace {

struct Texts {
    std::string place, purpose;
    bool empty() const { return place.empty() && purpose.empty(); }
};

struct BalanceRow {
    std::string code, name;
    std::optional<int> level; // FlgA; empty: a heading
    int nature = 0;           // FlgC
    std::int64_t balance = 0;
};

std::vector<BalanceRow> balanceSheetRows(Store& store) {
    std::vector<BalanceRow> rows;
    // The balance sheet's order: the debit side, then the credit side.
    for (const auto& r : store.query("SELECT code, \"科目名\", FlgA, FlgC, \"残高合計\" FROM " +
                                     Store::qualified(Db::WWW, "kamoku") + " WHERE FlgB=1 ORDER BY FlgC, FlgB, code")) {
        BalanceRow b;
        b.code = r.getText("code");
        b.name = r.getText("科目名");
        if (!r.isNull("FlgA"))
            b.level = static_cast<int>(r.getInt("FlgA"));
        b.nature = r.isNull("FlgC") ? 0 : static_cast<int>(r.getInt("FlgC"));
        b.balance = r.isNull("残高合計") ? 0 : r.getInt("残高合計");
        rows.push_back(std::move(b));
    }
    return rows;
}

} // namespace

AssetLiabilityNote assetLiabilityNote(Store& store, const core::Session& session) {
    if (auto refusal = core::unitReportRefusal(session))
        throw Refusal(*refusal);
    const std::vector<BalanceRow> rows = balanceSheetRows(store);

    // The texts typed into the property inventory, by line code; lines of the inventory's own
    // (no balance-sheet row of that code) are printed as text lines where their code places them.
    std::map<std::string, Texts> texts;
    std::map<std::string, std::pair<std::string, Texts>> added; // code → name, texts
    {
        std::set<std::string> accounts;
        for (const auto& r : rows)
            accounts.insert(r.code);
        for (const auto& l : propertyLines(store)) {
            Texts t{l.note, l.purpose};
            if (accounts.count(l.code))
                texts[l.code] = t;
            else if (!l.netAssets && !t.empty())
                added[l.code] = {l.name, t};
        }
    }

    AssetLiabilityNote note;
    auto addedUpTo = [&](const std::string& code) {
        while (!added.empty() && added.begin()->first < code) {
            const auto& [c, line] = *added.begin();
            note.lines.push_back(
                {Kind::Text, c, line.first, line.second.place, line.second.purpose, std::nullopt, false});
            added.erase(added.begin());
        }
    };
    // Down to the liabilities' block total, as the property inventory reads the balance sheet: the
    // debit-side block totals are the assets, the first credit-side one the liabilities; the net
    // assets are their difference and not listed account by account.
    for (const auto& r : rows) {
        const bool heading = !r.level || *r.level == 9;
        const int level = r.level.value_or(9);
        if (!heading && level >= 6)
            continue; // memo rows (うち…への充当額) and the statement's own markers
        addedUpTo(r.code);
        const Texts t = texts.count(r.code) ? texts[r.code] : Texts{};
        if (heading) {
            note.lines.push_back({Kind::Heading, {}, r.name, t.place, t.purpose, std::nullopt, false});
        } else if (level <= 1) {
            // An account of the chart the corporation does not use is left out, unless it has a text.
            if (r.balance != 0 || !t.empty())
                note.lines.push_back({Kind::Account, r.code, r.name, t.place, t.purpose, r.balance, false});
        } else {
            note.lines.push_back({Kind::Total, {}, r.name, t.place, t.purpose, r.balance, false});
        }
        if (level == 4 && r.nature == 0) {
            note.assets += r.balance;
            note.lines.back().closesAssets = true;
        }
        if (level == 4 && r.nature == 1) {
            note.liabilities = r.balance;
            break;
        }
    }
    note.netAssets = note.assets - note.liabilities;
    const bool r6 = masters::accountingStandard(store) == masters::Standard::R6;
    note.lines.push_back({Kind::NetAssets, {}, r6 ? "純資産" : "正味財産", {}, {}, note.netAssets, false});
    return note;
}

reports::Report assetLiabilityNoteReport(Store& store, const core::Session& session, const AssetLiabilityNote& note) {
    using reports::Align;
    using reports::Cell;
    using reports::Column;
    reports::Report r;
    r.jobTitle = "注記（資産及び負債の状況）";
    // Landscape for the two texts; rows a little closer than the statements' so that a usual chart's
    // assets and liabilities fit one page.
    r.orientation = reports::Orientation::Landscape;
    r.rowHeight = 14;
    r.heading = statementHeading(store, session, "資産及び負債の状況");
    // A balance-sheet note: as at the closing day.
    r.heading.periodFrom.clear();
    if (auto w = store.queryOne("SELECT \"至期日\" FROM " + Store::qualified(Db::WWW, "head") + " LIMIT 1");
        w && !w->isNull("至期日"))
        r.heading.periodTo = util::periodDateText(session.yearDisplayMode, 0,
                                                  util::Date::fromInt(static_cast<int>(w->getInt("至期日")))) +
                             "現在";
    r.columns = {Column{"貸借対照表科目", 34, Align::Left, false}, Column{"場所・物量等", 48, Align::Left, false},
                 Column{"使用目的等", 68, Align::Left, false}, Column{"金　　額", 20, Align::Right, true}};
    for (const auto& l : note.lines) {
        reports::Row row;
        if (l.kind == Kind::Account)
            row.code = l.code;
        row.cells = {Cell{l.name, {}, {}, 0}, Cell{l.place, {}, {}, 0}, Cell{l.purpose, {}, {}, 0}, Cell{}};
        if (l.amount) {
            row.cells[3].value = *l.amount;
            row.cells[3].text = util::formatAmount(util::Money(*l.amount), util::NegativeStyle::Triangle);
        }
        row.bold = l.kind == Kind::Total || l.kind == Kind::NetAssets;
        row.ruleAbove = l.kind == Kind::NetAssets;
        row.ruleBelow = l.closesAssets;
        row.heading = l.kind == Kind::Heading;
        r.rows.push_back(std::move(row));
    }
    if (!r.rows.empty())
        r.rows.back().ruleBelow = true;
    return r;
}

} // namespace koeki::statements
