/*
 * Tests the voucher store on a test installation whose chart SetUp extends with four accounts and
 * one sub-account. It covers numbering per unit and numbering mode, the validation messages, the
 * equal-sides rule for internal-transaction lines, saving, correcting and emptying a voucher,
 * renumbering by date and deleting. The fixture's save helper expects validateVoucher to report no
 * failure before it calls saveVoucher, so every voucher saved through it has passed validation
 * first. Where a test needs stored rows that saving would not produce, such as unequal internal
 * lines or gaps in line numbers, it inserts them into denpyou1 with SQL.
 */
#include "util/errors.h"
#include "support/installation.h"
#include "vouchers/voucher_store.h"

#include "core/tax_rates.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::vouchers;
using koeki::store::Db;
using koeki::util::Date;
using koeki::util::Money;

namespace {

// Builds one grid line. A missing amount leaves that side's amount unset rather than zero, and an
// empty code leaves the side blank; this is how the cases express incomplete and compound lines.
Line line(int subNo, std::string debit, std::optional<std::int64_t> debitAmount, std::string credit,
          std::optional<std::int64_t> creditAmount, std::string debitSub = "", std::string desc = "") {
    Line l;
    l.subNo = subNo;
    l.debit.code = std::move(debit);
    l.debit.subCode = std::move(debitSub);
    if (debitAmount)
        l.debit.amount = Money(*debitAmount);
    l.credit.code = std::move(credit);
    if (creditAmount)
        l.credit.amount = Money(*creditAmount);
    l.description1 = std::move(desc);
    return l;
}

struct VoucherStoreTest : ::testing::Test {
    test::Installation inst;
    // Refers into inst, so it must stay declared after inst; start is the fiscal start given to
    // every validation below.
    store::Store& s = inst.store;
    Date start = Date::fromYmd(2016, 4, 1);
    void SetUp() override {
        // 10210 is the only account given a sub-account row (001). 50100 and 50200 differ only in
        // A00 (100 against 0), and 50200 is the account the unit-0 not-apportioned case is refused
        // with.
        s.exec(R"(INSERT INTO "AAA"."kamoku" (code, "科目名", FlgA, FlgB, FlgD, A00) VALUES
                  ('10110', '現金', 0, 1, NULL, 0), ('10210', '普通預金', 0, 1, 1, 0), ('50100', '消耗品費', 0, 2, NULL, 100),
                  ('50200', '通信費', 0, 2, NULL, 0))");
        s.exec(R"(INSERT INTO "AAA"."hojokamoku" VALUES ('10210', '001', 'みどり銀行'))");
    }
    // The default date 2016-04-10 lies inside the fiscal year that begins at start.
    Voucher voucher(int unit, std::vector<Line> lines, Date d = Date::fromYmd(2016, 4, 10)) {
        Voucher v;
        v.date = d;
        v.unit = unit;
        v.lines = std::move(lines);
        return v;
    }
    // A failure is a non-empty result, so EXPECT_FALSE means the voucher validated. isNew false
    // with an existing number is correction mode, and the value returned is the voucher's number.
    int save(Voucher v, int mode = 1, bool isNew = true) {
        EXPECT_FALSE(validateVoucher(s, v, start));
        return saveVoucher(s, v, isNew, mode);
    }
};

TEST_F(VoucherStoreTest, NumberingInBothModes) {
    // In mode 1 an empty book gives unit × 10000 + 1 (unit 3 → 30001), and unit 0 gets 990001;
    // mode 0 is a single sequence starting at 1.
    EXPECT_EQ(nextVoucherNumber(s, 1, 3), 30001);
    EXPECT_EQ(nextVoucherNumber(s, 1, 0), 990001);
    EXPECT_EQ(nextVoucherNumber(s, 0, 3), 1);
    s.exec(
        R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, FlgT) VALUES (30057, 1, 20160401, 3), (2, 1, 20160401, 5))");
    EXPECT_EQ(nextVoucherNumber(s, 1, 3), 30058);
    // Mode 0 follows the highest number held by any unit, so it gives 30057 + 1 whatever unit is
    // asked for.
    EXPECT_EQ(nextVoucherNumber(s, 0, 3), 30058);
    // Unit 5's highest is 2: with one range per unit it would give 50003, which is free.
    EXPECT_EQ(nextVoucherNumber(s, 1, 5), 50003);
    // Never a number another unit's voucher already holds.
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, FlgT) VALUES (50003, 1, 20160401, 9))");
    EXPECT_EQ(nextVoucherNumber(s, 1, 5), 50004);
    // A full range is refused instead of spilling into the next unit's.
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, FlgT) VALUES (39999, 1, 20160401, 3))");
    EXPECT_THROW(nextVoucherNumber(s, 1, 3), Refusal);
}

TEST_F(VoucherStoreTest, ValidationMessagesInOrder) {
    struct Case {
        const char* what;
        Voucher v;
        std::string message;
    } cases[] = {
        {"before the fiscal start", voucher(1, {line(1, "50100", 100, "10110", 100)}, Date::fromYmd(2016, 3, 31)),
         kMsgBeforeFiscalStart},
        {"missing sub-account", voucher(1, {line(1, "10210", 100, "10110", 100)}),
         "【10210】に補助科目がありませんので登録できません。"},
        {"code without amount", voucher(1, {line(1, "50100", std::nullopt, "10110", 100)}), kMsgIncomplete},
        {"amount without code", voucher(1, {line(1, "", 100, "10110", 100)}), kMsgIncomplete},
        {"common line without ratios", voucher(0, {line(1, "50200", 100, "10110", 100)}),
         "番号【1】の仕訳は、按分科目ではありませんので、伝票登録は出来ません。"},
        {"common compound line",
         voucher(0, {line(1, "50100", 100, "10110", 80), line(2, "", std::nullopt, "10110", 20)}),
         "番号【1】の仕訳は複合仕訳になっていますので、伝票登録は出来ません。"},
        {"unbalanced", voucher(1, {line(1, "50100", 100, "10110", 90)}),
         std::string(kMsgIncomplete) + "\n貸借差額：10"},
        {"reduced-rate class before 2019-10-01", [&] {
             auto v = voucher(1, {line(1, "50100", 108, "10110", 108)});
             v.lines[0].debit.taxClass = 21;
             return v;
         }(),
         core::kMsgReducedBeforeStart},
    };
    // ASSERT stops at the first case that unexpectedly validates, because failure->message could
    // not be read otherwise.
    for (auto& c : cases) {
        auto failure = validateVoucher(s, c.v, start);
        ASSERT_TRUE(failure) << c.what;
        EXPECT_EQ(failure->message, c.message) << c.what;
    }
    // A compound voucher of a unit is fine, and a sub-account code on an account without
    // sub-accounts is dropped.
    auto ok = voucher(1, {line(1, "50100", 100, "10110", 70, "009"), line(2, "", std::nullopt, "10210", 30)});
    ok.lines[1].credit.subCode = "001";
    EXPECT_FALSE(validateVoucher(s, ok, start));
    // validateVoucher changes the voucher it is given: the sub code on 50100, an account with no
    // sub-account rows, is now empty.
    EXPECT_EQ(ok.lines[0].debit.subCode, "");
}

// A line on an internal-transaction account with unequal sides (a receipt from another unit net of
// a fee on one line) used to be saved; the total of the units reversed it as a whole and left unit
// 0's balance sheet out of balance by the difference.
TEST_F(VoucherStoreTest, InternalTransactionLinesCarryEqualSides) {
    // 61000 and 61010 are the internal-transaction accounts of these cases; they are the only rows
    // inserted with FlgG 30.
    s.exec(R"(INSERT INTO "AAA"."kamoku" (code, "科目名", FlgA, FlgB, FlgG, A00) VALUES
              ('61000', '他会計振替額', 0, 2, 30, 0), ('61010', '他会計振替額２', 0, 2, 30, 0))");
    const std::string refused = internalLineMessage(10038, 1);
    EXPECT_EQ(refused, "内部取引の科目の行は借方と貸方を同じ金額にしてください（伝票番号【10038】の番号【1】）");
    struct Case {
        const char* what;
        std::vector<Line> lines;
        std::optional<int> refusedLine; // the line named, or nullopt when the voucher is fine
    } cases[] = {
        {"equal", {line(1, "10110", 212300, "61000", 212300)}, std::nullopt},
        {"the net receipt as two simple lines",
         {line(1, "10110", 209510, "61000", 209510), line(2, "50100", 2790, "61000", 2790)}, std::nullopt},
        {"unequal (the fee on the same line)",
         {line(1, "50100", 2790, "61000", 212300), line(2, "10110", 209510, "", std::nullopt)}, 1},
        {"one side empty", {line(1, "10110", 100, "50100", 100), line(2, "61000", 50, "", std::nullopt),
                            line(3, "", std::nullopt, "10110", 50)}, 2},
        {"debit side empty",
         {line(1, "", std::nullopt, "61000", 100), line(2, "10110", 100, "", std::nullopt)}, 1},
        {"both sides internal, equal", {line(1, "61000", 100, "61010", 100)}, std::nullopt},
        {"both sides internal, unequal",
         {line(1, "61000", 100, "61010", 80), line(2, "", std::nullopt, "10110", 20)}, 1},
        // Ordinary accounts may still carry compound lines.
        {"not internal, unequal", {line(1, "50100", 100, "10110", 70), line(2, "", std::nullopt, "10110", 30)},
         std::nullopt},
    };
    for (auto& c : cases) {
        auto v = voucher(1, c.lines);
        v.number = 10038;
        auto failure = validateVoucher(s, v, start);
        // The check runs both on the store and on ChartFacts loaded from it; both must refuse the
        // same cases with the same message.
        auto chartFailure = validateVoucher(ChartFacts::load(s), v, start);
        if (!c.refusedLine) {
            // The streamed failure->message is evaluated only when the expectation fails, that is
            // only when failure holds a value.
            EXPECT_FALSE(failure) << c.what << ": " << failure->message;
            EXPECT_FALSE(chartFailure) << c.what;
            continue;
        }
        // Both results must be present before either is dereferenced; row is the refused line's
        // subNo.
        ASSERT_TRUE(failure && chartFailure) << c.what;
        EXPECT_EQ(failure->message, internalLineMessage(10038, *c.refusedLine)) << c.what;
        EXPECT_EQ(failure->row, *c.refusedLine) << c.what;
        EXPECT_EQ(chartFailure->message, failure->message) << c.what;
    }
    // A new voucher has no number yet: only the line is named.
    auto v = voucher(1, {line(1, "50100", 2790, "61000", 212300), line(2, "10110", 209510, "", std::nullopt)});
    EXPECT_EQ(validateVoucher(s, v, start)->message,
              "内部取引の科目の行は借方と貸方を同じ金額にしてください（番号【1】）");

    // Stored lines: the ones that break the rule, in key order, per unit when asked.
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
              (20001, 1, 20160410, '50100', '61000', 2790, 212300, 2), (20001, 2, 20160410, '10110', NULL, 209510, NULL, 2),
              (10001, 1, 20160410, '61000', '10110', 500, 500, 1), (10002, 1, 20160410, '61000', NULL, 70, NULL, 1),
              (10002, 2, 20160410, NULL, '10110', NULL, 70, 1), (10003, 1, 20160410, '50100', '10110', 90, 60, 1))");
    auto places = [](const std::vector<LinePlace>& v) {
        std::vector<std::vector<int>> out;
        for (const auto& p : v)
            out.push_back({p.unit, p.number, p.subNo});
        return out;
    };
    // Results come sorted by unit, then number, then line, so unit 1's 10002 precedes unit 2's
    // 20001.
    EXPECT_EQ(places(unequalInternalLines(s)), (std::vector<std::vector<int>>{{1, 10002, 1}, {2, 20001, 1}}));
    EXPECT_EQ(places(unequalInternalLines(s, s, 2)), (std::vector<std::vector<int>>{{2, 20001, 1}}));
    // unequalInternalLineOf gives the offending line's number, or nothing when the voucher keeps
    // the rule.
    EXPECT_EQ(unequalInternalLineOf(s, readVoucher(s, 20001)), 1);
    EXPECT_FALSE(unequalInternalLineOf(s, readVoucher(s, 10001)));
    EXPECT_TRUE(voucherRuleViolation(s, readVoucher(s, 10002)));
}

TEST_F(VoucherStoreTest, SaveReadCorrectAndEmpty) {
    // Unit 2 has no vouchers yet, so it gets 20001 in mode 1; adjusting is set only on this first
    // version.
    auto v = voucher(2, {line(1, "50100", 1200, "10110", 1200, "", "文具"), line(5, "50200", 800, "10110", 800)});
    v.adjusting = true;
    int number = save(v);
    EXPECT_EQ(number, 20001);
    auto lines = readVoucher(s, number);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].line.subNo, 5); // the grid rows as stored
    EXPECT_EQ(lines[0].debitName, "消耗品費");
    EXPECT_TRUE(lines[0].adjusting);
    EXPECT_EQ(lines[0].line.internalMark, 0);

    // Correction mode replaces every row, including rows removed on screen.
    auto corrected = voucher(2, {line(1, "50200", 500, "10110", 500)});
    corrected.number = number;
    // Correction saves under the same number and keeps none of the old rows: one row is left, and
    // adjusting, unset on the corrected voucher, reads false.
    EXPECT_EQ(save(corrected, 1, false), number);
    EXPECT_EQ(readVoucher(s, number).size(), 1u);
    EXPECT_FALSE(readVoucher(s, number)[0].adjusting);

    // Saving an emptied voucher in correction mode removes it.
    auto emptied = voucher(2, {});
    emptied.number = number;
    // Called directly rather than through save, so no validation is expected of the empty voucher.
    EXPECT_EQ(saveVoucher(s, emptied, false, 1), number);
    EXPECT_TRUE(readVoucher(s, number).empty());
}

TEST_F(VoucherStoreTest, RenumberByDate) {
    // Unit 2's vouchers out of date order, with gaps in their line numbers; unit 0 and a stray unit.
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, FlgT, Lkingaku) VALUES
              (20005, 1, 20160420, 2, 1), (20005, 3, 20160420, 2, 2),
              (20009, 1, 20160410, 2, 3),
              (990007, 2, 20160405, 0, 4),
              (55, 1, 20160401, 25, 5))");
    renumberByDate(s, inst.session, 1);
    // Each inserted row carries a distinct Lkingaku, 1 to 5, so it can be found again after its
    // SNo and Sub_No change.
    auto numbers = [&]() {
        std::map<std::int64_t, std::string> out;
        for (auto& r : s.query(R"(SELECT SNo, Sub_No, Lkingaku FROM "AAA"."denpyou1")"))
            out[r.getInt("Lkingaku")] = r.getText("SNo") + "/" + r.getText("Sub_No");
        return out;
    };
    EXPECT_EQ(numbers(), (std::map<std::int64_t, std::string>{
                             {1, "20002/1"}, {2, "20002/2"}, {3, "20001/1"}, {4, "990001/1"}, {5, "990002/1"}}));
    EXPECT_EQ(s.queryOne(R"(SELECT PM1 FROM "AAA"."head")")->getInt("PM1"), 1);

    renumberByDate(s, inst.session, 0);
    // Mode 0 is one sequence across all units by date: 04-01 → 1, 04-05 → 2, 04-10 → 3, 04-20 → 4.
    // The session's numbering mode becomes 0.
    EXPECT_EQ(numbers(),
              (std::map<std::int64_t, std::string>{{1, "4/1"}, {2, "4/2"}, {3, "3/1"}, {4, "2/1"}, {5, "1/1"}}));
    EXPECT_EQ(inst.session.numberingMode, 0);
}

TEST_F(VoucherStoreTest, RangeDelete) {
    for (int i = 0; i < 3; ++i)
        save(voucher(1, {line(1, "50100", 100, "10110", 100)}));
    // The three saves gave 10001, 10002 and 10003; the range includes both ends, so only 10003 is
    // left.
    deleteVoucherRange(s, 10001, 10002);
    auto list = voucherNumbers(s, 1, 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].number, 10003);
    deleteVoucher(s, 10003);
    EXPECT_TRUE(voucherNumbers(s, 0, 1).empty());
}

} // namespace
