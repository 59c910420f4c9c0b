#pragma once
// Printing stored vouchers: the journal (仕訳日記帳) with daily totals, and the voucher forms in six
// layouts. Both print one unit (common lines divided for it) or unit 0 as a selection of units.
#include "core/session.h"
#include "reports/report.h"
#include "store/store.h"
#include "util/date.h"

#include <string>
#include <vector>

namespace koeki::vouchers {

// Which lines: one unit, or for unit 0 the units whose BUMON F1 is 1 and, with includeCommon, the
// common lines (FlgT 0).
struct PrintUnits {
    int unit = 1;
    bool includeCommon = false;
};

struct JournalOptions {
    PrintUnits units;
    util::Date from, to;
    bool dailyPageBreak = false; // "日次改ページ"; else "連続印刷"
};

// "仕訳日記帳（仕訳伝票）": one row per line in (date, number, line) order, "日　合　計" after each
// date, "合    　計" at the end. Throws Refusal when the unit may not be printed.
reports::Report journalReport(store::Store& store, const core::Session& session, const JournalOptions& options);

enum class VoucherLayout {
    OnePerPage7 = 1,  // "１伝票印刷／ページ（　７行フォーム）"
    TwoPerPage7 = 2,  // "２伝票印刷／ページ（　７行フォーム）"
    OnePerPage20 = 3, // "１伝票印刷／ページ（　20行フォーム）"
    A5 = 4,           // "A5用紙への印刷"
    B5 = 5,           // "B5用紙への印刷"
    OneLine = 6,      // "１仕訳印刷（３分割フォーム）"
};
const std::vector<std::string>& voucherLayoutNames();
int linesPerForm(VoucherLayout layout);

struct VoucherPrintOptions {
    PrintUnits units;
    VoucherLayout layout = VoucherLayout::OnePerPage7;
    bool byDate = false; // "日付順"; else "伝票番号順"
    int fromNumber = 0, toNumber = 0;
    util::Date from, to;
    bool kindTitles = false; // "入出金振替別表示" "あり"
    bool unitNamePerLine = false; // unit 0: "部門名" instead of "合計"
};

// One printed row of a form; a filler row has number set and nothing else.
struct FormRow {
    int form = 0, row = 0;
    int number = 0, subNo = 0;
    bool filler = false;
    int kind = 2; // 0 payment, 1 receipt, 2 transfer, -1 none
};
// The rows of the forms (what WTBL8 holds), for the layout's lines per form.
std::vector<FormRow> voucherFormRows(store::Store& store, const core::Session& session, const VoucherPrintOptions& o);

reports::Report voucherFormsReport(store::Store& store, const core::Session& session, const VoucherPrintOptions& o);

} // namespace koeki::vouchers
