#pragma once
// Several reports bound as one document (the settlement package, the 附属明細書): an optional cover
// page, then the parts one after another, each on its own paper and with its own heading, the page
// numbers running on through the parts (the cover is not numbered). The part at `contentsPart` (when
// set) is the table of contents: the painter fills its rows, one per part with a contents entry,
// with the page that part starts on.
#include "reports/report.h"

#include <string>
#include <vector>

namespace koeki::reports {

struct CoverLine {
    std::string text;
    double pt = 12;   // font size
    double gapMm = 8; // space above the line
    bool gothic = false;
};

struct Document {
    std::string jobTitle;
    std::vector<CoverLine> cover; // empty: no cover page
    std::vector<Report> parts;
    std::vector<std::string> contentsEntries; // per part; empty: not listed
    int contentsPart = -1;
};

} // namespace koeki::reports
