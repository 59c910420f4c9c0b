#pragma once
// A trial-balance-like report for rendering tests and screenshots: sixty rows over more than one
// page, indented names, a shaded level-3 row, bold totals with rules, △ negatives, a blank line
// and a two-line caption.
#include "reports/report.h"

#include <cstdint>
#include <optional>
#include <string>

namespace koeki::test {

inline std::string sampleAmount(std::int64_t v) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return (v < 0 ? "△" : "") + digits;
}

inline reports::Cell textCell(std::string text) {
    reports::Cell c;
    c.text = std::move(text);
    return c;
}

inline reports::Cell amountCell(std::string text, std::optional<std::int64_t> value) {
    reports::Cell c = textCell(std::move(text));
    c.value = value;
    return c;
}

inline reports::Cell rateCell(std::string text, double rate) {
    reports::Cell c = textCell(std::move(text));
    c.rate = rate;
    return c;
}

inline reports::Cell sampleAmountCell(std::int64_t v) {
    return amountCell(sampleAmount(v), v);
}

inline reports::Report sampleTrialBalance(int rows = 60) {
    reports::Report r;
    r.jobTitle = "合計残高試算表";
    r.heading.title = "合 計 残 高 試 算 表";
    r.heading.periodFrom = "2016年 4月 1日から";
    r.heading.periodTo = "2017年 3月31日まで";
    r.heading.corporation = "公益財団法人みどり会";
    r.heading.unitName = "一般会計";
    r.heading.seals = {"理事長", "常務理事", "事務局長", "経理", "担当"};
    r.columns = {
        {"科　目", 34, reports::Align::Left, false},   {"前月繰越", 16, reports::Align::Right, true},
        {"借方金額", 16, reports::Align::Right, true}, {"貸方金額", 16, reports::Align::Right, true},
        {"当月残高", 16, reports::Align::Right, true}, {"構成\n比率", 8, reports::Align::Right, false},
    };

    const char* names[] = {"　　現金預金",
                           "　　　現金",
                           "　　　普通預金",
                           "　　未収会費",
                           "　　前払金",
                           "　　事業費／給料手当",
                           "　　事業費／旅費交通費",
                           "　　管理費／通信運搬費",
                           "　　預り金",
                           "　　未払金",
                           "　　受取会費／正会員受取会費",
                           "　　事業費／減価償却費（建物附属設備及び構築物、車両運搬具、什器備品）"};
    const int nameCount = static_cast<int>(std::size(names));
    for (int i = 0; i < rows; ++i) {
        reports::Row row;
        const std::int64_t base = 1234567 + static_cast<std::int64_t>(i) * 98765;
        const std::int64_t debit = (i % 7) * 150000;
        const std::int64_t credit = (i % 5) * 210000;
        const std::int64_t closing = (i % 9 == 4) ? -(base / 3) : base + debit - credit;
        if (i % 15 == 14) {
            row.cells = {textCell("　合計"),
                         sampleAmountCell(base * 12),
                         sampleAmountCell(debit * 12),
                         sampleAmountCell(credit * 12),
                         sampleAmountCell(closing * 12),
                         rateCell("100.0%", 100.0)};
            row.bold = true;
            row.ruleAbove = true;
            row.ruleBelow = true;
        } else if (i % 10 == 0) {
            row.cells = {textCell("流動資産"),     sampleAmountCell(base),    sampleAmountCell(debit),
                         sampleAmountCell(credit), sampleAmountCell(closing), rateCell("12.5%", 12.5)};
            row.shaded = true; // a level-3 heading account
        } else if (i == 37) {
            row.blank = true;
        } else {
            row.cells = {textCell(names[i % nameCount]), sampleAmountCell(base),    sampleAmountCell(debit),
                         sampleAmountCell(credit),       sampleAmountCell(closing), rateCell("3.2%", 3.2)};
        }
        r.rows.push_back(row);
    }
    return r;
}

} // namespace koeki::test
