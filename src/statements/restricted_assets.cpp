#include "statements/restricted_assets.h"

#include "statements/activity_statement.h"
#include "util/money.h"
#include "util/text.h"

#include <map>

namespace koeki::statements {

using store::Db;
using store::Store;

namespace {

struct Line {
    std::string code, name;
    int level = 0, role = 0;
    std::int64_t opening = 0, increase = 0, decrease = 0, closing = 0, designated = 0, general = 0;
};

reports::Cell amount(std::int64_t v) {
    reports::Cell c;
    c.text = util::formatAmount(util::Money(v), util::NegativeStyle::Triangle);
    c.value = v;
    return c;
}

} // namespace

reports::Report restrictedAssetsReport(Store& store, const core::Session& session) {
    // The funded parts of each mirrored account, from its sub-accounts.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> funded;
    for (const auto& r : store.query("SELECT kamoku_CD, hojo_CD, \"残高合計\" FROM " +
                                     Store::qualified(Db::WWW, "hojokamoku") + " WHERE hojo_CD IN ('921','922','923','924')")) {
        auto v = r.isNull("残高合計") ? 0 : r.getInt("残高合計");
        auto& f = funded[r.getText("kamoku_CD")];
        (r.getText("hojo_CD") <= "922" ? f.first : f.second) += v;
    }
    // The asset rows in code order, cut into groups at the level-2 totals.
    std::vector<std::vector<Line>> groups(1);
    std::vector<std::string> headings(1);
    auto v = [](const store::Record& r, const char* f) { return r.isNull(f) ? std::int64_t(0) : r.getInt(f); };
    for (const auto& r : store.query("SELECT code, \"科目名\", FlgA, FlgG, \"前残高\", \"借方\", \"貸方\", \"残高合計\" FROM " +
                                     Store::qualified(Db::WWW, "kamoku") + " WHERE FlgB=1 AND FlgC=0 ORDER BY code")) {
        Line l;
        l.code = r.getText("code");
        l.name = r.getText("科目名");
        l.level = r.isNull("FlgA") ? 9 : static_cast<int>(r.getInt("FlgA"));
        l.role = r.isNull("FlgG") ? 0 : static_cast<int>(r.getInt("FlgG"));
        if (l.level == 9) {
            headings.back() = l.name;
            continue;
        }
        l.opening = v(r, "前残高");
        l.increase = v(r, "借方");
        l.decrease = v(r, "貸方");
        l.closing = v(r, "残高合計");
        if (auto it = funded.find(l.code); it != funded.end()) {
            l.designated = it->second.first;
            l.general = it->second.second;
        }
        groups.back().push_back(l);
        if (l.level >= 2) {
            groups.emplace_back();
            headings.emplace_back();
        }
    }

    reports::Report rep;
    rep.jobTitle = "注記（使途拘束資産の内訳と増減）";
    rep.heading = statementHeading(store, session, "使途拘束資産の内訳と増減");
    rep.orientation = reports::Orientation::Landscape;
    rep.columns = {reports::Column{"科　　　目", 30, reports::Align::Left, false}};
    for (const char* c : {"前期末残高", "当期増加額", "当期減少額", "当期末残高", "うち指定純資産\nからの充当額",
                          "うち一般純資産\nからの充当額"})
        rep.columns.push_back(reports::Column{c, 15, reports::Align::Right, true});
    Line total;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& lines = groups[g];
        bool restricted = false;
        for (const auto& l : lines)
            restricted = restricted || l.role == 11;
        if (!restricted)
            continue;
        reports::Row head;
        head.cells = {reports::Cell{util::trimBlanks(headings[g]), {}, {}, 0}};
        head.bold = true;
        head.heading = true;
        rep.rows.push_back(head);
        Line sum;
        for (const auto& l : lines) {
            if (l.level != 0)
                continue;
            if (l.opening == 0 && l.increase == 0 && l.decrease == 0 && l.closing == 0)
                continue; // an account of the chart the corporation does not use
            reports::Row row;
            row.code = l.code;
            row.cells = {reports::Cell{l.name, {}, {}, 0}, amount(l.opening), amount(l.increase), amount(l.decrease),
                         amount(l.closing), amount(l.designated), amount(l.general)};
            rep.rows.push_back(row);
            for (auto [to, from] : {std::pair{&sum.opening, l.opening}, {&sum.increase, l.increase},
                                    {&sum.decrease, l.decrease}, {&sum.closing, l.closing},
                                    {&sum.designated, l.designated}, {&sum.general, l.general}})
                *to += from;
        }
        reports::Row sub;
        sub.cells = {reports::Cell{"　小　　　計", {}, {}, 0}, amount(sum.opening), amount(sum.increase),
                     amount(sum.decrease), amount(sum.closing), amount(sum.designated), amount(sum.general)};
        sub.bold = true;
        sub.ruleBelow = true;
        sub.keepWithPrevious = true;
        rep.rows.push_back(sub);
        total.opening += sum.opening;
        total.increase += sum.increase;
        total.decrease += sum.decrease;
        total.closing += sum.closing;
        total.designated += sum.designated;
        total.general += sum.general;
    }
    reports::Row all;
    all.cells = {reports::Cell{"合　　　計", {}, {}, 0}, amount(total.opening), amount(total.increase),
                 amount(total.decrease), amount(total.closing), amount(total.designated), amount(total.general)};
    all.bold = true;
    rep.rows.push_back(all);
    return rep;
}

} // namespace koeki::statements
