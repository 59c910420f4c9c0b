// The settlement package on a generated 平成20年 year and a generated 令和6年 year, for unit 0 and a
// unit: the balance sheet balances, the activity (net-asset) statement closes on the net assets, the
// cash flow closes on cash, each 附属明細書 closes on the balance sheet and each figure note equals the
// statement line it explains — the check before printing finds nothing once the text notes are
// settled, and then names what a broken figure or a missing note is.
#include "compute/breakdown.h"
#include "compute/computation_run.h"
#include "compute/consolidation.h"
#include "core/unit_choice.h"
#include "masters/accounting_standard.h"
#include "statements/notes.h"
#include "statements/settlement_package.h"
#include "statements/supplementary_schedules.h"
#include "support/generated_year.h"
#include "util/errors.h"

#include <gtest/gtest.h>

using namespace koeki;
using koeki::util::Date;

namespace {

class PackageYear : public test::GeneratedYearTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openGeneratedYear(1500, 9, GetParam()));
        // The generated year opens its basic property as funded by the general net assets (sub-account
        // 923); the balance sheet's memo row of that funding opens with it, as a carried-forward year has.
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=50000000 WHERE code='30201')");
    }

    void compute(int unit) {
        core::commitUnitChoice(s, session, unit);
        const Date from = Date::fromYmd(2016, 4, 1), to = Date::fromYmd(2017, 3, 31);
        if (unit == 0)
            compute::runTotalProcessing(s, session);
        compute::setWorkPeriod(s, from, to);
        auto result = compute::runComputation(s, session, from, to);
        ASSERT_TRUE(result.ok) << result.message;
        if (unit == 0) {
            auto b = compute::computeBreakdown(s, session, from, to, false);
            ASSERT_TRUE(b.ok) << b.message;
        }
    }

    void settleTextNotes() {
        const auto standard = masters::accountingStandard(s);
        for (const auto& n : statements::noteStatuses(s))
            if (n.state == statements::NoteState::Missing)
                statements::markNoteNotApplicable(s, standard, n.note->key);
    }

    static std::vector<std::string> titles(const reports::Document& d) {
        std::vector<std::string> out;
        for (const auto& p : d.parts)
            out.push_back(p.heading.title);
        return out;
    }
};

TEST_P(PackageYear, EverythingClosesForTheTotalAndAUnit) {
    const bool r6 = GetParam() == 3;
    settleTextNotes();
    for (int unit : {0, 1}) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        ASSERT_NO_FATAL_FAILURE(compute(unit));
        auto schedules = statements::supplementarySchedules(s, session);
        EXPECT_TRUE(schedules.mismatches.empty()) << schedules.mismatches.front();
        ASSERT_FALSE(schedules.restricted.empty());
        for (const auto& g : schedules.restricted)
            EXPECT_EQ(g.sum.closing, g.balanceSheetTotal) << g.heading;

        auto pkg = statements::settlementPackage(s, session, {});
        EXPECT_TRUE(pkg.problems.empty()) << pkg.problems.front();
        auto t = titles(pkg.document);
        auto has = [&](const std::string& title) { return std::find(t.begin(), t.end(), title) != t.end(); };
        EXPECT_TRUE(has("キャッシュ・フロー計算書"));
        EXPECT_TRUE(has("財務諸表に対する注記"));
        EXPECT_TRUE(has("１．基本財産及び特定資産の明細"));
        EXPECT_TRUE(has("２．引当金の明細"));
        EXPECT_EQ(has("３．財務規律適合性に関する明細"), r6);
        EXPECT_EQ(has("正 味 財 産 増 減 計 算 書 内 訳 表"), !r6 && unit == 0);
        EXPECT_TRUE(has(r6 ? "活　動　計　算　書" : "正 味 財 産 増 減 計 算 書"));
        EXPECT_EQ(pkg.document.contentsPart, 0);
        EXPECT_FALSE(pkg.document.cover.empty());
        ASSERT_EQ(pkg.document.contentsEntries.size(), pkg.document.parts.size());
    }
}

TEST_P(PackageYear, TheCheckNamesMissingNotesAndFiguresThatDoNotClose) {
    ASSERT_NO_FATAL_FAILURE(compute(1));
    auto pkg = statements::settlementPackage(s, session, {});
    int missing = 0;
    for (const auto& p : pkg.problems)
        missing += p.find("未記入") != std::string::npos;
    EXPECT_GT(missing, 5);
    settleTextNotes();
    EXPECT_TRUE(statements::settlementPackage(s, session, {}).problems.empty());

    // A basic-property balance the balance sheet's group total does not carry (as a broken chart or
    // a hand-edited work table would leave it): the schedule and the note say so.
    s.exec(R"(UPDATE "WWW"."kamoku" SET "残高合計"="残高合計"+1 WHERE code='11100')");
    pkg = statements::settlementPackage(s, session, {});
    bool schedule = false, note = false;
    for (const auto& p : pkg.problems) {
        schedule = schedule || p.find("基本財産及び特定資産の明細") != std::string::npos;
        note = note || p.rfind("注記 4", 0) == 0;
    }
    EXPECT_TRUE(schedule);
    EXPECT_TRUE(note);
}

TEST_P(PackageYear, NotesKeepTheirTextsAndRefuseWhatCannotBeWritten) {
    const auto standard = masters::accountingStandard(s);
    statements::writeNote(s, standard, "policies", "（１）有価証券は移動平均法による原価法。　\n\n");
    auto stored = statements::storedNote(s, standard, *statements::findNote(standard, "2"));
    EXPECT_EQ(stored.state, statements::NoteState::Written);
    EXPECT_EQ(stored.text, "（１）有価証券は移動平均法による原価法。");
    EXPECT_THROW(statements::writeNote(s, standard, "policies", " 　\n"), Refusal);
    EXPECT_THROW(statements::writeNote(s, standard, "restricted-" + std::string(standard == masters::Standard::R6
                                                                                     ? "assets"
                                                                                     : "changes"),
                                       "x"),
                 Refusal);
    EXPECT_THROW(statements::markNoteNotApplicable(s, standard, "no-such-note"), Refusal);
    statements::markNoteNotApplicable(s, standard, "subsequent-events");
    statements::clearNote(s, standard, "policies");
    for (const auto& n : statements::noteStatuses(s)) {
        if (n.note->key == "subsequent-events") {
            EXPECT_EQ(n.state, statements::NoteState::NotApplicable);
        }
        if (n.note->key == "policies") {
            EXPECT_EQ(n.state, statements::NoteState::Missing);
        }
    }
    // The order of the notes is the standard's: numbers rise and every figure note is computed.
    std::string last;
    for (const auto& n : statements::noteStatuses(s)) {
        if (n.note->kind == statements::NoteKind::Figure) {
            EXPECT_EQ(n.state, statements::NoteState::Computed);
        }
        last = n.note->number;
    }
    EXPECT_EQ(last, standard == masters::Standard::R6 ? "10" : "17");
}

INSTANTIATE_TEST_SUITE_P(Standards, PackageYear, ::testing::Values(1, 3));

} // namespace
