/*
 * Checks a voucher read from a file against the registered units, the chart and the rules of a
 * saved voucher, then writes its lines into denpyou1 through one prepared insert.
 * importedVoucherProblem stops at the first problem it meets: the unit first, then each side of
 * each file line, then validateVoucher. voucherInsertSql lists the columns in the order the schema
 * gives them, and insertVoucherLines binds positions 1 to 17 against that same order.
 */
#include "vouchers/voucher_import.h"

#include "store/schema.h"

namespace koeki::vouchers {

using store::Db;
using store::Store;

std::optional<ImportProblem> importedVoucherProblem(const ChartFacts& chart, const core::Session& session,
                                                    const FileVoucher& fv, Voucher& v) {
    // A voucher with no lines has no line to blame and nothing to write, so it reports no problem.
    if (fv.lines.empty())
        return std::nullopt;
    // Unit 0 needs no name. Any other unit must lie from 0 to kHighestUnit and have a name; the
    // range test runs before the name lookup indexes unitNames.
    if (fv.unit < 0 || fv.unit > core::kHighestUnit ||
        (fv.unit != 0 && session.unitNames[static_cast<std::size_t>(fv.unit)].empty()))
        return ImportProblem{&fv.lines.front(), 0,
                             fv.lines.front().place + "の会計 " + std::to_string(fv.unit) + " は登録されていません。"};
    // v's first lines are the file's, in its order (a sync import appends the stored ones after).
    for (std::size_t i = 0; i < fv.lines.size() && i < v.lines.size(); ++i)
        for (const auto* side : {&v.lines[i].debit, &v.lines[i].credit})
            if (auto why = chartRefusal(chart, *side))
                return ImportProblem{&fv.lines[i], 0, fv.lines[i].place + ": " + *why + "。"};
    // validateVoucher may tidy v. Its failure names a row of v rather than a file line, so the
    // line is left null.
    if (auto failure = validateVoucher(chart, v, session.fiscalStart))
        return ImportProblem{nullptr, failure->row, failure->message};
    return std::nullopt;
}

std::string voucherInsertSql(bool replace) {
    std::string columns, marks;
    for (const auto& f : store::schema::denpyou1().fields) {
        // For three fields this gives the quoted names joined by ", " and the marks "?, ?, ?".
        columns += (columns.empty() ? "" : ", ") + Store::quoteIdent(f.name);
        marks += marks.empty() ? "?" : ", ?";
    }
    // With replace set, a row that clashes on a unique key overwrites the stored row instead of
    // failing the insert.
    return std::string(replace ? "INSERT OR REPLACE" : "INSERT") + " INTO " + Store::qualified(Db::AAA, "denpyou1") +
           " (" + columns + ") VALUES (" + marks + ")";
}

// Binds each value straight into the one prepared insert: a year's file is a million lines.
void insertVoucherLines(store::Statement& insert, const Voucher& v) {
    // An empty code is stored as NULL, not as an empty string.
    auto text = [&](int pos, const std::string& s) { s.empty() ? insert.bindNull(pos) : insert.bindText(pos, s); };
    auto opt = [&](int pos, const auto& o) {
        if (o)
            insert.bindInt(pos, static_cast<std::int64_t>(*o));
        else
            insert.bindNull(pos);
    };
    // Flags are stored as 1 or NULL, never as 0.
    auto mark = [&](int pos, bool on) { on ? insert.bindInt(pos, 1) : insert.bindNull(pos); };
    for (const Line& l : v.lines) {
        // The statement is rewound before each line and once more after the last, so it is ready
        // for the next voucher.
        insert.rewind();
        insert.bindInt(1, v.number).bindInt(2, l.subNo).bindInt(3, v.date.toInt());
        text(4, l.debit.code);
        text(5, l.credit.code);
        text(6, l.debit.subCode);
        text(7, l.credit.subCode);
        l.debit.amount ? insert.bindInt(8, l.debit.amount->yen()) : insert.bindNull(8);
        l.credit.amount ? insert.bindInt(9, l.credit.amount->yen()) : insert.bindNull(9);
        // Descriptions are bound as text even when empty, unlike the codes.
        insert.bindText(10, l.description1).bindText(11, l.description2);
        opt(12, l.debit.taxClass);
        opt(13, l.credit.taxClass);
        insert.bindInt(14, v.unit);
        mark(15, v.adjusting);
        mark(16, v.unsettled);
        opt(17, l.internalMark);
        insert.step();
    }
    insert.rewind();
}

} // namespace koeki::vouchers
