#include "books/trial_balance.h"
#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "support/installation.h"
#include "util/errors.h"
#include "vouchers/cash_book.h"
#include "vouchers/voucher_store.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::vouchers;
using koeki::util::Date;
using koeki::util::Money;

namespace {

struct CashBookTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;
    CashBookSelection cash{1, "10110", "", Date::fromYmd(2016, 4, 1), Date::fromYmd(2016, 6, 30)};

    void SetUp() override {
        masters::openUnitRegistration(s);
        masters::saveUnit(s, {1, "一般会計", 1});
        masters::executeUnitRegistration(s, inst.home(), 1);
        ASSERT_TRUE(core::initialiseDataPath(s, inst.session, Date::fromYmd(2016, 5, 1)));
        s.exec(R"(UPDATE "AAA"."kamoku" SET FlgD=1 WHERE code='10120')");
        s.exec(R"(INSERT INTO "AAA"."hojokamoku" (kamoku_CD, hojo_CD, "補助科目名") VALUES
                  ('10120', '001', 'みどり銀行'), ('10120', '002', 'あおば銀行'))");
        masters::propagateChart(s, inst.session, true);
        s.exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=1000000 WHERE B_ID=1 AND code IN ('10110', '30200'))");
        core::commitUnitChoice(s, inst.session, 1);
    }

    CashBookRow row(Date d, std::string counter, std::optional<std::int64_t> in, std::optional<std::int64_t> out,
                    std::string desc = "", std::string counterSub = "") {
        CashBookRow r;
        r.date = d;
        r.counterCode = std::move(counter);
        r.counterSub = std::move(counterSub);
        if (in)
            r.receipt = Money(*in);
        if (out)
            r.payment = Money(*out);
        r.description1 = std::move(desc);
        return r;
    }

    // The closing balance of an account in the trial balance after a computation of the fiscal year.
    std::string trialBalanceClosing(const std::string& code) {
        EXPECT_TRUE(compute::runComputation(s, inst.session, Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31)).ok);
        for (const auto& r : books::trialBalanceRows(s, books::TrialBalanceView::BalanceSheet, false))
            if (r.code == code)
                return r.cells[5];
        return "?";
    }
};

TEST_F(CashBookTest, RowsBecomeVouchersTheTrialBalanceShows) {
    auto a = saveCashBookRow(s, inst.session, cash, row(Date::fromYmd(2016, 4, 10), "40410", 300000, {}, "会費"));
    auto b = saveCashBookRow(s, inst.session, cash, row(Date::fromYmd(2016, 4, 15), "50190", {}, 5000, "文具"));
    auto c = saveCashBookRow(s, inst.session, cash, row(Date::fromYmd(2016, 4, 20), "50190", {}, 12000));
    EXPECT_EQ(a.number, 10001);
    EXPECT_EQ(b.number, 10002);
    EXPECT_EQ(b.subNo, 1);
    // A payment debits the counter account and credits cash, both amounts equal.
    auto stored = readVoucher(s, b.number);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].line.debit.code, "50190");
    EXPECT_EQ(stored[0].line.credit.code, "10110");
    EXPECT_EQ(stored[0].line.debit.amount, Money(5000));
    EXPECT_EQ(stored[0].line.credit.amount, Money(5000));

    auto book = loadCashBook(s, cash);
    ASSERT_EQ(book.size(), 3u);
    EXPECT_EQ(book[0].receipt, Money(300000));
    EXPECT_EQ(book[1].payment, Money(5000));
    EXPECT_EQ(book[1].counterName, "事業費／消耗品費");
    auto bal = cashBookBalances(s, cash, inst.session.fiscalStart);
    EXPECT_EQ(bal.carriedForward, Money(1000000));
    EXPECT_EQ(bal.receipts, Money(300000));
    EXPECT_EQ(bal.payments, Money(17000));
    EXPECT_EQ(bal.balance, Money(1283000));
    EXPECT_EQ(trialBalanceClosing("10110"), "1,283,000");

    // Correcting one row and deleting another changes the book and the trial balance alike.
    book[1].payment = Money(6000);
    saveCashBookRow(s, inst.session, cash, book[1]);
    deleteCashBookRow(s, book[2].number, book[2].subNo);
    EXPECT_EQ(loadCashBook(s, cash).size(), 2u);
    EXPECT_EQ(cashBookBalances(s, cash, inst.session.fiscalStart).balance, Money(1294000));
    EXPECT_EQ(trialBalanceClosing("10110"), "1,294,000");
    EXPECT_EQ(readVoucher(s, b.number)[0].line.credit.amount, Money(6000));
}

TEST_F(CashBookTest, CompoundLinesCountButAreNoRows) {
    Voucher v;
    v.date = Date::fromYmd(2016, 5, 1);
    v.unit = 1;
    Line l1, l2;
    l1.subNo = 1;
    l1.debit = {"50190", "", Money(8000), std::nullopt};
    l1.credit = {"10110", "", Money(10000), std::nullopt};
    l2.subNo = 2;
    l2.debit = {"50200", "", Money(2000), std::nullopt};
    v.lines = {l1, l2};
    ASSERT_FALSE(validateVoucher(s, v, inst.session.fiscalStart));
    saveVoucher(s, v, true, 1);
    // Before the period: counts in the carried-forward balance.
    saveCashBookRow(s, inst.session, cash, row(Date::fromYmd(2016, 4, 2), "40410", 500, {}));
    auto later = cash;
    later.from = Date::fromYmd(2016, 4, 10);
    EXPECT_TRUE(loadCashBook(s, later).empty());
    auto bal = cashBookBalances(s, later, inst.session.fiscalStart);
    EXPECT_EQ(bal.carriedForward, Money(1000500));
    EXPECT_EQ(bal.payments, Money(10000));
    EXPECT_EQ(bal.balance, Money(990500));
}

// A book opened on a period after the fiscal year carried forward a voucher dated after the
// year's end (2017-04-01 on a 2016 path).
TEST_F(CashBookTest, CarriedForwardStaysInsideTheFiscalYear) {
    saveCashBookRow(s, inst.session, cash, row(Date::fromYmd(2016, 4, 2), "40410", 500, {}));
    saveCashBookRow(s, inst.session, cash, row(Date::fromYmd(2017, 4, 1), "40410", 70000, {}));
    auto late = cash;
    late.from = Date::fromYmd(2026, 10, 14);
    late.to = Date::fromYmd(2026, 12, 13);
    const auto bal = cashBookBalances(s, late, inst.session.fiscalStart);
    EXPECT_EQ(bal.carriedForward, Money(1000500));
    EXPECT_EQ(bal.receipts, Money());
    EXPECT_EQ(bal.balance, Money(1000500));
}

TEST_F(CashBookTest, TransferBetweenSubAccountsAndRowChecks) {
    CashBookSelection first{1, "10120", "001", cash.from, cash.to};
    CashBookSelection second{1, "10120", "002", cash.from, cash.to};
    EXPECT_FALSE(cashBookRefusal(s, inst.session, first));
    EXPECT_TRUE(cashBookRefusal(s, inst.session, {1, "10120", "", cash.from, cash.to}));
    EXPECT_TRUE(cashBookRefusal(s, inst.session, {1, "50190", "", cash.from, cash.to}));
    saveCashBookRow(s, inst.session, first, row(Date::fromYmd(2016, 4, 5), "10120", {}, 70000, "", "002"));
    auto one = loadCashBook(s, first), two = loadCashBook(s, second);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(one[0].payment, Money(70000));
    EXPECT_EQ(two[0].receipt, Money(70000));
    EXPECT_EQ(two[0].counterSub, "001");

    // A sub-account on an account without any is cleared; a wrong one becomes "???" and blocks saving.
    auto r = row(Date::fromYmd(2016, 4, 6), "50190", {}, 100, "", "001");
    auto messages = checkCashBookRow(s, cash, r);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("この科目には補助コードはありません"), std::string::npos);
    EXPECT_EQ(r.counterSub, "");
    auto bad = row(Date::fromYmd(2016, 4, 6), "10120", {}, 100, "", "009");
    checkCashBookRow(s, cash, bad);
    EXPECT_EQ(bad.counterSub, kBadSubCode);
    EXPECT_THROW(saveCashBookRow(s, inst.session, cash, bad), Refusal);
    EXPECT_THROW(saveCashBookRow(s, inst.session, cash, row(Date::fromYmd(2016, 4, 6), "", {}, 100)), Refusal);
}

TEST_F(CashBookTest, OneSaveIsOneTransaction) {
    auto rows = saveCashBookRows(s, inst.session, cash,
                                 {row(Date::fromYmd(2016, 4, 10), "40410", 1000, {}),
                                  row(Date::fromYmd(2016, 4, 11), "50190", {}, 200)});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].number, rows[0].number + 1);
    // A refused row (no counter account) writes none of the save.
    EXPECT_THROW(saveCashBookRows(s, inst.session, cash,
                                  {row(Date::fromYmd(2016, 4, 12), "40410", 500, {}),
                                   row(Date::fromYmd(2016, 4, 12), "", {}, 300)}),
                 Refusal);
    EXPECT_EQ(loadCashBook(s, cash).size(), 2u);
}

// A cash-book row is saved with the rest of its voucher, so a voucher holding a line on the
// internal-transaction account with unequal sides (written before the rule) is refused, naming that
// line, and stays as it was.
TEST_F(CashBookTest, AVoucherWithAnUnequalInternalLineIsRefused) {
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT, FlgW) VALUES
              (10038, 1, 20160510, '50150', '61000', 2790, 212300, 1, 0),
              (10038, 2, 20160510, '10120', NULL, 209510, NULL, 1, 0))");
    s.exec(R"(UPDATE "AAA"."denpyou1" SET LHcode='001' WHERE SNo=10038 AND Sub_No=2)");
    try {
        saveCashBookRow(s, inst.session, cash, row(Date::fromYmd(2016, 5, 10), "50190", {}, 100), 10038);
        ADD_FAILURE() << "saved";
    } catch (const Refusal& r) {
        EXPECT_NE(std::string(r.what()).find(internalLineMessage(10038, 1)), std::string::npos) << r.what();
    }
    EXPECT_EQ(store::asInt(s.queryOne(R"(SELECT count(*) FROM "AAA"."denpyou1" WHERE SNo=10038)")->at(0)), 2);
}

TEST_F(CashBookTest, FurtherLinesShareTheVoucherUpToTwenty) {
    auto first = saveCashBookRow(s, inst.session, cash, row(Date::fromYmd(2016, 4, 10), "50190", {}, 100));
    auto second = saveCashBookRow(s, inst.session, cash, row(Date::fromYmd(2016, 4, 10), "50200", {}, 200), first.number);
    EXPECT_EQ(second.number, first.number);
    EXPECT_EQ(second.subNo, 2);
    // A line dated differently from its voucher is put back to the voucher's date.
    second.date = Date::fromYmd(2016, 4, 11);
    auto messages = checkCashBookRow(s, cash, second);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(second.date, Date::fromYmd(2016, 4, 10));
    s.exec(R"(UPDATE "AAA"."denpyou1" SET Sub_No=20 WHERE Sub_No=2)");
    EXPECT_FALSE(nextLineOf(s, first.number));
    EXPECT_EQ(nextLineOf(s, 10099), 1);
}

TEST_F(CashBookTest, ReportCarriesNumbersDatesAndTheRunningBalance) {
    saveCashBookRow(s, inst.session, cash, row(Date::fromYmd(2016, 4, 10), "40410", 300000, {}, "会費"));
    saveCashBookRow(s, inst.session, cash, row(Date::fromYmd(2016, 4, 15), "50190", {}, 5000, "文具"));
    auto r = cashBookReport(s, inst.session, cash);
    EXPECT_EQ(r.heading.title, "現預金入力");
    EXPECT_EQ(r.columns[0].caption, "伝票番号");
    EXPECT_EQ(r.columns[1].caption, "日付");
    ASSERT_EQ(r.rows.size(), 6u);
    EXPECT_EQ(r.rows[1].code, "40410");
    EXPECT_EQ(r.rows[1].cells[0].text, "10001-1");
    EXPECT_EQ(r.rows[1].cells[1].text, "2016-04-10");
    EXPECT_EQ(r.rows[2].cells[6].value, 1295000);
    EXPECT_EQ(r.rows.back().cells[6].value, 1295000);
}

} // namespace
