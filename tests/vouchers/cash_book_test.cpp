#include "books/trial_balance.h"
#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "support/generated_year.h"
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

// The book left the lines of compound vouchers out of its rows while its balances counted them, so
// the printed book's last running balance missed its 残高 line by those lines' amounts.
TEST_F(CashBookTest, CompoundLinesAreReadOnlyRowsThatReachTheBalance) {
    auto save = [&](Date d, std::vector<Line> lines) {
        Voucher v;
        v.date = d;
        v.unit = 1;
        v.lines = std::move(lines);
        EXPECT_FALSE(validateVoucher(s, v, inst.session.fiscalStart));
        return saveVoucher(s, v, true, 1);
    };
    auto line = [](int sub, Side debit, Side credit) {
        Line l;
        l.subNo = sub;
        l.debit = std::move(debit);
        l.credit = std::move(credit);
        return l;
    };
    // Before the period: counts in the carried-forward balance only.
    saveCashBookRow(s, inst.session, cash, row(Date::fromYmd(2016, 4, 2), "40410", 500, {}));
    // A payment of 10,000 split over two expenses, its first line simple-looking but unequal.
    const int paid = save(Date::fromYmd(2016, 5, 1),
                          {line(1, {"50190", "", Money(8000), {}}, {"10110", "", Money(10000), {}}),
                           line(2, {"50200", "", Money(2000), {}}, {})});
    // A receipt on a line of its own, and a simple line beside it in the same voucher.
    const int received = save(Date::fromYmd(2016, 5, 2),
                              {line(1, {"10110", "", Money(3000), {}}, {}),
                               line(2, {}, {"40410", "", Money(3000), {}}),
                               line(3, {"50190", "", Money(700), {}}, {"10110", "", Money(700), {}})});
    saveCashBookRow(s, inst.session, cash, row(Date::fromYmd(2016, 5, 3), "40410", 20000, {}));

    auto later = cash;
    later.from = Date::fromYmd(2016, 4, 10);
    auto book = loadCashBook(s, later);
    ASSERT_EQ(book.size(), 4u);
    EXPECT_EQ(book[0].number, paid);
    EXPECT_TRUE(book[0].readOnly);
    EXPECT_EQ(book[0].payment, Money(10000));
    EXPECT_EQ(book[0].counterName, kCompoundCounter);
    EXPECT_EQ(book[1].number, received);
    EXPECT_TRUE(book[1].readOnly);
    EXPECT_EQ(book[1].receipt, Money(3000));
    EXPECT_FALSE(book[2].readOnly); // a simple line of a compound voucher stays a book row
    EXPECT_EQ(book[2].counterCode, "50190");
    EXPECT_FALSE(book[3].readOnly);

    auto bal = cashBookBalances(s, later, inst.session.fiscalStart);
    EXPECT_EQ(bal.carriedForward, Money(1000500));
    EXPECT_EQ(bal.receipts, Money(23000));
    EXPECT_EQ(bal.payments, Money(10700));
    EXPECT_EQ(bal.balance, Money(1012800));
    // The printed book: the running balance of its last row is 残高, and the rows add up to the totals.
    auto r = cashBookReport(s, inst.session, later);
    ASSERT_EQ(r.rows.size(), 1u + book.size() + 3u);
    std::int64_t in = 0, out = 0;
    for (std::size_t i = 1; i <= book.size(); ++i) {
        in += r.rows[i].cells[4].value.value_or(0);
        out += r.rows[i].cells[5].value.value_or(0);
    }
    EXPECT_EQ(r.rows[book.size()].cells[6].value, 1012800);
    EXPECT_EQ(r.rows.back().cells[6].value, 1012800);
    EXPECT_EQ(in, 23000);
    EXPECT_EQ(out, 10700);
    EXPECT_EQ(r.rows[1].cells[2].text, kCompoundCounter);
    EXPECT_EQ(r.rows[1].code, "");
    EXPECT_NE(r.closingText.find("自動按分（共通）の伝票は含みません"), std::string::npos);
    EXPECT_NE(r.closingText.find(kCompoundCounter), std::string::npos);

    // The book never writes or deletes a compound line: its voucher stays as entered.
    auto changed = book[0];
    changed.payment = Money(1);
    EXPECT_THROW(saveCashBookRow(s, inst.session, later, changed), Refusal);
    changed.readOnly = false; // even when a caller forgets the mark
    EXPECT_THROW(saveCashBookRows(s, inst.session, later, {changed}), Refusal);
    EXPECT_THROW(deleteCashBookRow(s, book[1].number, book[1].subNo), Refusal);
    EXPECT_EQ(readVoucher(s, paid)[0].line.credit.amount, Money(10000));
    EXPECT_EQ(readVoucher(s, received).size(), 3u);
}

// A line on the book's own account on both sides counts as receipt and payment alike: one row
// carrying both, not rewritten from the book.
TEST_F(CashBookTest, ALineOnTheAccountOnBothSidesIsOneReadOnlyRow) {
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
              (10001, 1, 20160501, '10110', '10110', 4000, 4000, 1))");
    auto book = loadCashBook(s, cash);
    ASSERT_EQ(book.size(), 1u);
    EXPECT_TRUE(book[0].readOnly);
    EXPECT_EQ(book[0].receipt, Money(4000));
    EXPECT_EQ(book[0].payment, Money(4000));
    EXPECT_EQ(cashBookBalances(s, cash, inst.session.fiscalStart).balance, Money(1000000));
    EXPECT_EQ(cashBookReport(s, inst.session, cash).rows[1].cells[6].value, 1000000);
}

// The scope of the book is said in its foot: a unit's book leaves the common vouchers out; the book
// of unit 0 holds only them.
TEST_F(CashBookTest, TheFootSaysWhichVouchersTheBookHolds) {
    EXPECT_EQ(cashBookReport(s, inst.session, cash).closingText, cashBookScopeNote(1));
    EXPECT_NE(cashBookScopeNote(0), cashBookScopeNote(1));
    EXPECT_NE(cashBookScopeNote(0).find("自動按分の伝票だけ"), std::string::npos);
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

// On a generated year (common vouchers, sub-accounts, and payments of several expenses made compound:
// one credit on the cash account for the whole, as a user enters them) every book of units 1 and 2,
// for the year and for a half year, runs from its carried-forward balance to 残高.
class CashBookYearTest : public test::GeneratedYearTest {};

TEST_F(CashBookYearTest, EveryBookRunsToItsBalance) {
    ASSERT_NO_FATAL_FAILURE(openGeneratedYear(3000, 7, 1));
    s.exec(R"(CREATE TEMP TABLE paid AS SELECT SNo FROM "AAA"."denpyou1" WHERE FlgT<>0 GROUP BY SNo
              HAVING count(*)>1 AND count(DISTINCT Rcode)=1 AND min(Sub_No)=1)");
    s.exec(R"(UPDATE "AAA"."denpyou1" SET Rkingaku=(SELECT sum(d.Rkingaku) FROM "AAA"."denpyou1" d
              WHERE d.SNo="AAA"."denpyou1".SNo) WHERE Sub_No=1 AND SNo IN (SELECT SNo FROM paid))");
    s.exec(R"(UPDATE "AAA"."denpyou1" SET Rcode=NULL, Rkingaku=NULL WHERE Sub_No>1 AND SNo IN (SELECT SNo FROM paid))");
    ASSERT_GT(store::asInt(s.queryOne("SELECT count(*) FROM paid")->at(0)), 20);
    int books = 0;
    for (int unit : {1, 2})
        for (const auto& account : cashAccounts(s)) {
            std::vector<std::string> subs{""};
            if (account.hasSubAccounts) {
                subs.clear();
                for (const auto& [code, name] : subAccountsOf(s, account.code))
                    subs.push_back(code);
            }
            for (const auto& sub : subs)
                for (auto [from, to] : {std::pair{Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31)},
                                        std::pair{Date::fromYmd(2016, 10, 1), Date::fromYmd(2017, 3, 31)}}) {
                    CashBookSelection sel{unit, account.code, sub, from, to};
                    SCOPED_TRACE(std::to_string(unit) + " " + account.code + " " + sub + " " + from.toIsoString());
                    auto r = cashBookReport(s, session, sel);
                    ASSERT_GE(r.rows.size(), 4u);
                    const auto& last = r.rows[r.rows.size() - 4];
                    EXPECT_EQ(last.cells[6].value, r.rows.back().cells[6].value);
                    books += r.rows.size() > 4 ? 1 : 0;
                }
        }
    EXPECT_GT(books, 4);
}

} // namespace
