#include "support/installation.h"
#include "util/errors.h"
#include "vouchers/entry.h"
#include "vouchers/voucher_store.h"
#include "vouchers/voucher_templates.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::vouchers;
using koeki::store::Db;
using koeki::util::Date;
using koeki::util::Money;

namespace {

struct EntryTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;
    void SetUp() override {
        s.exec(R"(INSERT INTO "WWW"."kamoku" (code, "科目名", FlgA, FlgB, FlgD, FlgF, FlgH) VALUES
                  ('10000', '資産の部', 9, 1, NULL, NULL, NULL), ('10110', '　現金', 0, 1, NULL, NULL, NULL),
                  ('10210', '普通預金', 0, 1, 1, NULL, NULL), ('50100', '消耗品費', 0, 2, NULL, 1, NULL),
                  ('41100', '受取寄付金', 0, 2, NULL, 4, 21))");
        s.exec(
            R"(INSERT INTO "WWW"."hojokamoku" (kamoku_CD, hojo_CD, "補助科目名") VALUES ('10210', '001', 'みどり 銀行'))");
    }
};

TEST_F(EntryTest, AccountsEntryAccepts) {
    EXPECT_FALSE(entryAccount(s, "10000")); // a heading
    EXPECT_FALSE(entryAccount(s, "41100")); // a link-number account of the statement
    EXPECT_FALSE(entryAccount(s, "99999")); // not in the chart
    auto cash = entryAccount(s, "10110");
    ASSERT_TRUE(cash);
    EXPECT_EQ(cash->name, "現金");
    EXPECT_TRUE(entryAccount(s, "10210")->hasSubAccounts);
    EXPECT_EQ(entrySubAccountName(s, "10210", "001"), std::optional<std::string>("みどり銀行"));
}

TEST_F(EntryTest, KeysAndFieldChecks) {
    EXPECT_EQ(amountKeystroke("12", '/'), "12000");
    EXPECT_EQ(amountKeystroke("12", '.'), "12");
    EXPECT_EQ(yearRefusal(3001), std::optional<std::string>(kMsgYearTooLate));
    EXPECT_FALSE(yearRefusal(2016));
    EXPECT_EQ(monthRefusal(13), std::optional<std::string>(kMsgMonthAgain));
    EXPECT_FALSE(monthRefusal(12));
}

TEST_F(EntryTest, BufferRowsAndTotals) {
    EntryBuffer b(s, inst.session);
    EXPECT_EQ(s.rowCount(Db::WWW, "wkdenpyo"), 20);
    b.setAccount(0, true, *entryAccount(s, "50100"));
    b.rows()[0].debit.amount = Money(1200);
    EXPECT_TRUE(b.applyDefaultTax(0, true, true));
    EXPECT_EQ(b.rows()[0].debit.taxClass, 1);
    EXPECT_EQ(b.rows()[0].debit.taxClassName, "課　税");
    b.setAccount(0, false, *entryAccount(s, "10110"));
    EXPECT_FALSE(b.creditAmountEntered(0, false));
    EXPECT_EQ(b.rows()[0].credit.amount, Money(1200)); // copied from the debit side
    EXPECT_FALSE(b.applyDefaultTax(0, false, true));   // no default class: on to the description

    // In a common voucher a line with different amounts is refused at the credit amount.
    b.rows()[1].debit = b.rows()[0].debit;
    b.rows()[1].debit.amount = Money(10000);
    b.rows()[1].credit.code = "10110";
    b.rows()[1].credit.amount = Money(8000);
    EXPECT_EQ(b.creditAmountEntered(1, true), std::optional<std::string>(kMsgCommonCompoundLine));

    b.copyPreviousRow(2);
    EXPECT_EQ(b.rows()[2].credit.amount, Money(8000));
    EXPECT_EQ(b.debitTotal(), Money(21200));
    EXPECT_EQ(s.queryOne(R"(SELECT sum(LKingaku) AS t FROM "WWW"."wkdenpyo")")->getInt("t"), 21200);

    // Rows 1, 2, 5 become lines 1, 2, 5.
    b.deleteRow(2);
    b.rows()[4] = b.rows()[0];
    auto v = b.toVoucher(0, Date::fromYmd(2016, 4, 10), 1, false, false);
    ASSERT_EQ(v.lines.size(), 3u);
    EXPECT_EQ(v.lines[2].subNo, 5);

    EXPECT_FALSE(b.insertRow(0));
    EXPECT_EQ(b.rows()[1].debit.amount, Money(1200));
    b.rows()[19].debit.code = "50100";
    EXPECT_EQ(b.insertRow(0), std::optional<std::string>(kMsgNoMoreRows));
    EXPECT_EQ(b.insertRow(19), std::optional<std::string>(kMsgNoMoreRows));
}

TEST_F(EntryTest, LoadClosesGapsAndTemplatesRoundTrip) {
    std::vector<LoadedLine> lines(2);
    lines[0].line.subNo = 1;
    lines[0].line.debit = {"10210", "001", Money(500), std::nullopt};
    lines[0].unit = 2;
    lines[0].unitName = "公益会計";
    lines[1].line.subNo = 5;
    lines[1].line.credit = {"10110", "", Money(500), std::nullopt};
    lines[1].unit = 2;
    EntryBuffer b(s, inst.session);
    b.load(lines);
    EXPECT_EQ(b.rows()[0].debit.subName, "みどり銀行");
    EXPECT_EQ(b.rows()[1].credit.amount, Money(500));
    EXPECT_EQ(b.rows()[5].unit, 2);

    std::vector<EntryRow> rows(b.rows().begin(), b.rows().end());
    int id = saveVoucherTemplate(s, "家賃の振込", rows, 2, false, false);
    auto list = voucherTemplates(s);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].lines, 2);
    auto back = voucherTemplateRows(s, id);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].debit.subCode, "001");
    EXPECT_EQ(back[1].credit.amount, Money(500));
    EXPECT_THROW(saveVoucherTemplate(s, "　", rows, 2, false, false), Refusal);
    deleteVoucherTemplate(s, id);
    EXPECT_TRUE(voucherTemplates(s).empty());
}

TEST_F(EntryTest, AccountFiguresIncludeTheUnitsShareOfCommonLines) {
    s.exec(
        R"(INSERT INTO "AAA"."kamoku" (code, "科目名", FlgB, FlgC, A00, A01, A02) VALUES ('50100', '消耗品費', 2, 0, 100, 60, 40))");
    s.exec(R"(INSERT INTO "AAA"."Mkamoku" (B_ID, code, "予算", "期首繰越") VALUES (1, '50100', 10000, 0))");
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
              (1, 1, 20160410, '50100', '10110', 1000, 1000, 1),
              (2, 1, 20160411, '50100', '10110', 500, 500, 0),
              (3, 1, 20160412, '50100', '10110', 700, 700, 2))");
    auto f = accountFigures(s, 1, "50100");
    EXPECT_EQ(f.debit, Money(1300));
    EXPECT_EQ(f.budgetLeft, Money(8700));
    EXPECT_EQ(accountFigures(s, 0, "50100").debit, Money(2200));
}

} // namespace
