/*
 * Builds the printable reports of the chart: the account list, the fund line list, the sub-account
 * list and the account-to-fund-line check table. Each report starts from base for its title and
 * heading. Its columns and rows are then filled from the chart readers, the activity defaults or
 * buildCheckTable. An empty flag prints blank and a set flag prints its number; account and
 * fund-line rows at levels 2 to 8 print bold.
 */
#include "masters/chart_reports.h"

#include "masters/chart.h"
#include "masters/chart_tools.h"
#include "masters/deduction_kinds.h"
#include "util/text.h"

namespace koeki::masters {

using reports::Align;
using reports::Cell;
using reports::Column;
using reports::Report;
using store::Db;
using store::Store;

namespace {

// The heading carries the corporation label and name from the session and no unit label; rows are
// 14 high.
Report base(const core::Session& session, const std::string& title, reports::Orientation orientation) {
    Report r;
    r.jobTitle = title;
    r.orientation = orientation;
    r.heading.title = title;
    r.heading.corporationLabel = session.corporationLabel;
    r.heading.corporation = session.corporationName;
    r.heading.unitLabel = "";
    r.rowHeight = 14;
    return r;
}

Cell text(const std::string& s) {
    return Cell{s, std::nullopt, std::nullopt, 0};
}
// An empty flag prints blank, which keeps it apart from 0, printed as "0".
Cell flag(const std::optional<int>& v) {
    return text(v ? std::to_string(*v) : "");
}
Column narrow(const char* caption) {
    return Column{caption, 6, Align::Center, false};
}

} // namespace

Report accountListReport(Store& store, const core::Session& session, bool withActivityFlags) {
    // The three extra activity columns need the landscape page.
    Report r = base(session, "勘定科目一覧表",
                    withActivityFlags ? reports::Orientation::Landscape : reports::Orientation::Portrait);
    r.columns = {{"科目ｺｰﾄﾞ", 9, Align::Left, false},
                 {"科目名", 34, Align::Left, false},
                 narrow("FlgA"),
                 narrow("FlgB"),
                 narrow("FlgC"),
                 narrow("小科目"),
                 narrow("補助科目"),
                 narrow("FlgG"),
                 narrow("FlgH"),
                 narrow("消費税")};
    if (withActivityFlags) {
        r.columns.push_back({"財源区分", 9, Align::Center, false});
        r.columns.push_back({"活動計算書区分", 30, Align::Left, false});
        r.columns.push_back({"控除対象区分", 12, Align::Center, false});
    }
    const auto list = accounts(store);
    const auto defaults = activityDefaults(list);
    for (const auto& a : list) {
        reports::Row row;
        // Cells follow the column order, not the flag order: FlgE goes under 小科目, FlgD under 補助科目
        // and FlgF under 消費税.
        row.cells = {text(a.code),    text(a.name),    flag(a.flags.a), flag(a.flags.b), flag(a.flags.c),
                     flag(a.flags.e), flag(a.flags.d), flag(a.flags.g), flag(a.flags.h), flag(a.flags.f)};
        if (withActivityFlags) {
            std::string source, line;
            // Source and line print only for accounts that activityDefaults resolved; other
            // accounts get blank cells. A set value with a name prints as that name. An empty
            // value, or one with no name, prints the default's name followed by ＊, which the
            // closing note explains.
            if (auto d = defaults.find(a.code); d != defaults.end()) {
                const char* s = a.fundSource ? fundSourceName(*a.fundSource) : nullptr;
                const char* l = a.activityLine ? activityLineName(*a.activityLine) : nullptr;
                source = s ? s : std::string(fundSourceName(d->second.source)) + "＊";
                line = l ? l : std::string(activityLineName(d->second.line)) + "＊";
            }
            row.cells.push_back(text(source));
            row.cells.push_back(text(line));
            // The deduction label prints only when the deduction is set, whether or not the
            // account has activity defaults.
            row.cells.push_back(text(a.deduction ? deductionKindLabel(*a.deduction) : std::string()));
        }
        // level() treats an empty FlgA as 0, so such a row prints plain.
        row.bold = a.flags.level() >= 2 && a.flags.level() <= 8;
        r.rows.push_back(std::move(row));
    }
    // The closing note row leaves every cell empty except the name column.
    if (withActivityFlags) {
        reports::Row note;
        note.cells.assign(r.columns.size(), Cell{});
        note.cells[1] = text("＊ 未設定の科目の既定の区分");
        note.ruleAbove = true;
        r.rows.push_back(std::move(note));
    }
    return r;
}

Report fundLineListReport(Store& store, const core::Session& session) {
    Report r = base(session, "資金収支科目一覧表", reports::Orientation::Portrait);
    r.columns = {{"連番", 8, Align::Right, false},
                 {"科目ｺｰﾄﾞ", 9, Align::Left, false},
                 {"科目名", 34, Align::Left, false},
                 narrow("FlgA"),
                 narrow("FlgB"),
                 narrow("FlgC"),
                 narrow("小科目"),
                 narrow("FlgG"),
                 narrow("FlgH")};
    for (const auto& f : fundLines(store)) {
        reports::Row row;
        row.cells = {text(f.sno ? std::to_string(*f.sno) : ""),
                     text(f.code),
                     text(f.name),
                     flag(f.flags.a),
                     flag(f.flags.b),
                     flag(f.flags.c),
                     flag(f.flags.e),
                     flag(f.flags.g),
                     flag(f.flags.h)};
        row.bold = f.flags.level() >= 2 && f.flags.level() <= 8;
        r.rows.push_back(std::move(row));
    }
    return r;
}

Report subAccountListReport(Store& store, const core::Session& session) {
    Report r = base(session, "補助科目一覧表", reports::Orientation::Portrait);
    r.columns = {{"科目ｺｰﾄﾞ", 10, Align::Left, false},
                 {"科目名", 34, Align::Left, false},
                 {"補助ｺｰﾄﾞ", 10, Align::Left, false},
                 {"補助科目名", 30, Align::Left, false}};
    std::string previous;
    for (const auto& row :
         store.query("SELECT h.kamoku_CD, k.\"科目名\", h.hojo_CD, h.\"補助科目名\" FROM " +
                     Store::qualified(Db::AAA, "hojokamoku") + " h LEFT JOIN " + Store::qualified(Db::AAA, "kamoku") +
                     " k ON k.code = h.kamoku_CD ORDER BY h.kamoku_CD, h.hojo_CD")) {
        reports::Row line;
        // Rows arrive sorted by account code. The code and name therefore print only on the first
        // sub-account of each account, which also gets a rule above it.
        bool first = row.getText("kamoku_CD") != previous;
        previous = row.getText("kamoku_CD");
        line.cells = {text(first ? previous : ""), text(first ? row.getText("科目名") : ""),
                      text(row.getText("hojo_CD")), text(row.getText("補助科目名"))};
        line.ruleAbove = first;
        r.rows.push_back(std::move(line));
    }
    return r;
}

Report checkTableReport(Store& store, const core::Session& session) {
    Report r = base(session, "勘定科目と資金収支科目との連携チェック表", reports::Orientation::Landscape);
    r.columns = {{"科目ｺｰﾄﾞ", 8, Align::Left, false},
                 {"科目名", 26, Align::Left, false},
                 narrow("FlgA"),
                 narrow("FlgB"),
                 narrow("FlgC"),
                 narrow("FlgE"),
                 narrow("FlgD"),
                 narrow("FlgG"),
                 narrow("FlgH"),
                 {"支出側", 8, Align::Left, false},
                 {"支出側の資金科目", 24, Align::Left, false},
                 {"収入側", 8, Align::Left, false},
                 {"収入側の資金科目", 24, Align::Left, false},
                 {"点検", 26, Align::Left, false}};
    // After code and name, each flag of the check row becomes one cell, followed by both sides'
    // codes and names and the note.
    for (const auto& c : buildCheckTable(store)) {
        reports::Row row;
        row.cells = {text(c.code), text(c.name)};
        for (const auto& f : c.flags)
            row.cells.push_back(flag(f));
        // The fund lines' own indentation means nothing in this table.
        for (const auto& s : {c.codeL, util::trimBlanks(c.nameL), c.codeR, util::trimBlanks(c.nameR), c.note})
            row.cells.push_back(text(s));
        r.rows.push_back(std::move(row));
    }
    reports::Row note;
    // The closing note sits in the name column of an otherwise empty row, below a rule.
    note.cells.assign(r.columns.size(), Cell{});
    note.cells[1] = text("FlgEは小科目フラグ");
    note.ruleAbove = true;
    r.rows.push_back(std::move(note));
    return r;
}

} // namespace koeki::masters
