/*
 * Computes heading totals by walking row pointers once, forwards or backwards, with a set of
 * accumulators. At each row, the accumulators that match are cleared, written into the row,
 * cleared again and then fed the row's signed contribution. Writing comes before adding, so a
 * total row can feed a higher accumulator in the same pass. smallTotalsByNature and
 * majorTotalsByNature are the rule sets the statements start from.
 */
#include "compute/totals.h"

#include <algorithm>

namespace koeki::compute {

using util::Money;

Money valueOf(const Amount& a) {
    return a.value_or(Money());
}

// Runs backwards: a level-1 row receives the small-marked posting rows that follow it, up to the
// next level-1 row.
PassRules smallTotalsByNature() {
    PassRules small{true, SignRule::ByNature, true, {}, {}};
    small.accumulators.push_back({[](const TotalRow& r) { return levelAfter(r, "1"); },
                                  [](const TotalRow& r) { return r.level == "1"; },
                                  [](const TotalRow& r) { return r.level == "1"; },
                                  [](const TotalRow& r) { return r.level == "0" && r.smallMark == 1; }});
    return small;
}

// Runs forwards: level 3 receives the posting rows since the last level-3 row, and level 2
// receives those since the last level-2 or level-3 row.
PassRules majorTotalsByNature() {
    auto blockLevels = [](const TotalRow& r) { return r.level != "9" && levelAfter(r, "3"); };
    auto posting = [](const TotalRow& r) { return r.level == "0"; };
    PassRules major{false, SignRule::ByNature, true, {}, {}};
    major.accumulators.push_back({blockLevels, [](const TotalRow& r) { return r.level == "3"; },
                                  [](const TotalRow& r) { return r.level == "3"; }, posting});
    major.accumulators.push_back({blockLevels, [](const TotalRow& r) { return r.level == "2"; },
                                  [](const TotalRow& r) { return r.level == "2" || r.level == "3"; }, posting});
    return major;
}

void totalPass(std::vector<TotalRow*>& rows, const PassRules& rules) {
    if (rows.empty())
        return;
    // The width is taken from the first row; a shorter row is only summed and written up to its
    // own size.
    std::size_t width = rows.front()->columns.size();
    std::vector<std::vector<Money>> acc(rules.accumulators.size(), std::vector<Money>(width));
    auto isMovement = [&](std::size_t c) {
        return std::find(rules.movementColumns.begin(), rules.movementColumns.end(), static_cast<int>(c)) !=
               rules.movementColumns.end();
    };
    auto contribution = [&](const TotalRow& r, std::size_t c) {
        Money v = valueOf(r.columns[c]);
        switch (rules.sign) {
        case SignRule::Plain:
            return v;
        // Works credit-positive: debit-natured rows (nature "0") contribute negated, and a
        // debit-natured total is negated back. For example, debit rows 100 and 50 with a credit
        // row 30 give −120, written as 120.
        case SignRule::ByNature:
            return r.nature == "0" ? -v : v;
        case SignRule::Running:
            // Movement columns keep the row's sign; all other columns are credit-positive.
            return isMovement(c) || r.nature != "0" ? v : -v;
        case SignRule::Marked:
            return r.negated ? -v : v;
        }
        return v;
    };

    auto visit = [&](TotalRow& r) {
        for (std::size_t a = 0; a < acc.size(); ++a)
            if (rules.accumulators[a].resetsBefore && rules.accumulators[a].resetsBefore(r))
                std::fill(acc[a].begin(), acc[a].end(), Money());
        for (std::size_t a = 0; a < acc.size(); ++a) {
            if (!rules.accumulators[a].writes || !rules.accumulators[a].writes(r))
                continue;
            for (std::size_t c = 0; c < width && c < r.columns.size(); ++c) {
                Money v = acc[a][c];
                if (rules.sign == SignRule::ByNature && r.nature == "0")
                    v = -v;
                // With emptyWhenZero, a zero total is written as an empty cell.
                r.columns[c] = (rules.emptyWhenZero && v.isZero()) ? Amount() : Amount(v);
            }
        }
        for (std::size_t a = 0; a < acc.size(); ++a)
            if (rules.accumulators[a].resetsAfter && rules.accumulators[a].resetsAfter(r))
                std::fill(acc[a].begin(), acc[a].end(), Money());
        for (std::size_t a = 0; a < acc.size(); ++a) {
            if (!rules.accumulators[a].adds || !rules.accumulators[a].adds(r))
                continue;
            for (std::size_t c = 0; c < width && c < r.columns.size(); ++c)
                acc[a][c] += contribution(r, c);
        }
    };
    if (rules.descending)
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            visit(**it);
    else
        for (auto* r : rows)
            visit(*r);
}

} // namespace koeki::compute
