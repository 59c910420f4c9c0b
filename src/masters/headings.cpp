#include "masters/headings.h"

#include "util/text.h"

namespace koeki::masters {

using store::Db;
using store::Store;

HeadingNames headingsIn(const std::vector<ChartRow>& chart, const std::string& key) {
    HeadingNames h;
    long at = -1;
    for (std::size_t i = 0; i < chart.size(); ++i)
        if (chart[i].key == key)
            at = static_cast<long>(i);
    if (at < 0)
        return h;

    // Towards the start: the first small account names the small account; the group is the first
    // total of small accounts or plain posting account.
    long stop = 0;
    bool smallFound = false;
    for (long j = at; j >= 0; --j) {
        const auto& r = chart[static_cast<std::size_t>(j)];
        if (r.smallMark == 1 && !smallFound) {
            h.smallAccount = r.name;
            smallFound = true;
        }
        if (r.level == 1 || (r.level == 0 && r.smallMark != 1)) {
            h.group = r.name;
            stop = j;
            break;
        }
    }
    // Towards the end: middle (level 2) and major (level 3) headings follow what they total.
    bool middleFound = false;
    for (std::size_t j = static_cast<std::size_t>(stop); j < chart.size(); ++j) {
        if (chart[j].level == 2 && !middleFound) {
            h.middle = chart[j].name;
            middleFound = true;
        }
        if (chart[j].level == 3) {
            h.major = chart[j].name;
            break;
        }
    }
    for (auto* s : {&h.major, &h.middle, &h.group, &h.smallAccount})
        *s = util::removeBlanks(*s);
    return h;
}

namespace {
std::vector<ChartRow> chartRows(Store& store, const std::string& sql) {
    std::vector<ChartRow> rows;
    for (const auto& r : store.query(sql))
        rows.push_back({r.getText("k"), static_cast<int>(r.getInt("FlgA")), static_cast<int>(r.getInt("FlgE")),
                        r.getText("科目名")});
    return rows;
}
} // namespace

HeadingNames accountHeadings(Store& store, const std::string& code) {
    return headingsIn(chartRows(store, "SELECT code AS k, FlgA, FlgE, \"科目名\" FROM " +
                                           Store::qualified(Db::AAA, "kamoku") + " ORDER BY code"),
                      code);
}

HeadingNames fundHeadings(Store& store, int sno) {
    return headingsIn(chartRows(store, "SELECT SNo AS k, FlgA, FlgE, \"科目名\" FROM " +
                                           Store::qualified(Db::AAA, "kamoku2") + " ORDER BY SNo"),
                      std::to_string(sno));
}

} // namespace koeki::masters
