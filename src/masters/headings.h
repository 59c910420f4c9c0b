#pragma once
// The heading names above an account in the chart: the ledgers print them over each account.
#include "store/store.h"

#include <string>
#include <vector>

namespace koeki::masters {

struct HeadingNames {
    std::string major;        // 大科目 (level 3)
    std::string middle;       // 中科目 (level 2)
    std::string group;        // the account itself, or the total its small accounts add up to
    std::string smallAccount; // 小科目: the account when it is one of a group
};

// One row of a chart in its order: level (FlgA), small-account mark (FlgE) and name.
struct ChartRow {
    std::string key;
    int level = 0;
    int smallMark = 0;
    std::string name;
};

HeadingNames headingsIn(const std::vector<ChartRow>& chart, const std::string& key);

// Looks up an account of the data path's kamoku (by code) or a fund line of kamoku2 (by SNo).
HeadingNames accountHeadings(store::Store& store, const std::string& code);
HeadingNames fundHeadings(store::Store& store, int sno);

} // namespace koeki::masters
