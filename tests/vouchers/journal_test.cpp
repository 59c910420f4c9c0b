/*
 * Tests the journal report, the printed voucher forms and the print settings over a small
 * installation with two units. The fixture registers the units, opens the data path, spreads the
 * chart of accounts and inserts six voucher lines, so every expected total can be worked out from
 * that data. The journal helper prints one unit, optionally with common vouchers, for the whole
 * fiscal year. Some tests then add or replace lines before printing; the totals test also runs the
 * computation, so its trial balance can be compared with the journal.
 */
#include "compute/computation_run.h"
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#include "masters/units.h"
#include "support/installation.h"
#include "util/errors.h"
#include "vouchers/journal.h"

#include <gtest/gtest.h>

using namespace koeki;
using namespace koeki::vouchers;
using koeki::util::Date;

namespace {

// Each test gets a fresh installation, so inserts and saved settings never reach another test.
struct JournalTest : ::testing::Test {
    test::Installation inst;
    store::Store& s = inst.store;
    void SetUp() override {
        masters::openUnitRegistration(s);
        masters::saveUnit(s, {1, "一般会計", 1});
        masters::saveUnit(s, {2, "収益事業", 1});
        // Units must be registered before the data path is initialised and the chart spread, or
        // the inserts below would refer to unknown units.
        masters::executeUnitRegistration(s, inst.home(), 2);
        ASSERT_TRUE(core::initialiseDataPath(s, inst.session, Date::fromYmd(2016, 5, 1)));
        masters::propagateChart(s, inst.session, true);
        // Three dates for unit 1, a compound voucher, one line of unit 2.
        s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT) VALUES
                  (10001, 1, 20160410, '10110', '40410', 300000, 300000, '会費', 1),
                  (10002, 1, 20160415, '50190', '10110', 12000, 12000, '文具', 1),
                  (10003, 1, 20160415, '50190', '10110', 8000, 10000, '複合', 1),
                  (10003, 2, 20160415, '50200', NULL, 2000, NULL, '複合', 1),
                  (10004, 1, 20160420, '10120', '10110', 50000, 50000, '預入', 1),
                  (20001, 1, 20160415, '10110', '40410', 7000, 7000, '別会計', 2))");
    }
    // The period covers the fiscal year starting 2016-04-01, so every inserted line is inside it.
    reports::Report journal(int unit, bool common = false) {
        JournalOptions o;
        o.units = {unit, common};
        o.from = Date::fromYmd(2016, 4, 1);
        o.to = Date::fromYmd(2017, 3, 31);
        return journalReport(s, inst.session, o);
    }
};

// Unit 1 has four vouchers on three dates; voucher 10003 is compound, debiting 8000 and 2000
// against one credit of 10000, so its debit total matches its credit.
TEST_F(JournalTest, DailyTotalsAndGrandTotalsAgreeWithTheTrialBalance) {
    auto r = journal(1);
    int dayTotals = 0;
    for (const auto& row : r.rows)
        dayTotals += row.cells[1].text == "日　合　計";
    EXPECT_EQ(dayTotals, 3);
    // Five lines, three day totals and one grand total give nine rows.
    ASSERT_EQ(r.rows.size(), 5u + 3u + 1u);
    EXPECT_EQ(r.rows[0].cells[0].text, "2016-04-10");
    EXPECT_EQ(r.rows[0].cells[1].text, "10001-1");
    EXPECT_EQ(r.rows[0].code, "10110");
    const auto& total = r.rows.back();
    EXPECT_EQ(total.cells[1].text, "合    　計");

    // The computation works on the chosen unit, so unit 1 is committed before it runs.
    core::commitUnitChoice(s, inst.session, 1);
    ASSERT_TRUE(compute::runComputation(s, inst.session, Date::fromYmd(2016, 4, 1), Date::fromYmd(2017, 3, 31)).ok);
    // The balance-sheet view of the trial balance: its posting accounts' debits and credits (net
    // assets carry the period's revenue and expense flows).
    auto sums = s.queryOne(R"(SELECT sum("借方"), sum("貸方") FROM "WWW"."kamoku" WHERE FlgA=0 AND FlgB=1)");
    ASSERT_TRUE(sums);
    EXPECT_EQ(total.cells[4].value, store::asInt(sums->at(0)));
    EXPECT_EQ(total.cells[8].value, store::asInt(sums->at(1)));
    // 300000 + 12000 + 10000 + 50000 = 372000; unit 2's 7000 is not included.
    EXPECT_EQ(total.cells[4].value, 372000);
}

// A day total was ruled above only, so on paper it boxed with the next day's lines; and nothing
// kept the grand total from being the only row of a page.
TEST_F(JournalTest, TotalsCloseTheirRowsAndStayWithThem) {
    auto r = journal(1);
    int totals = 0;
    for (const auto& row : r.rows)
        if (row.cells[1].text == "日　合　計" || row.cells[1].text == "合    　計") {
            EXPECT_TRUE(row.ruleAbove && row.ruleBelow) << row.cells[1].text;
            EXPECT_TRUE(row.keepWithPrevious) << row.cells[1].text;
            ++totals;
        }
    // Three day totals and one grand total.
    EXPECT_EQ(totals, 4);
}

// The two descriptions of a line are one cell of two lines; the voucher forms and the search list
// have rows tall enough to print them one above the other (the journal prints them on one line).
TEST_F(JournalTest, TwoDescriptionsAreTwoLinesOfOneCell) {
    // Commas inside the descriptions must stay as text in the single cell.
    s.exec(R"(UPDATE "AAA"."denpyou1" SET tekiyou1='消耗品, 文具一式', tekiyou2='現金払い, 領収書あり' WHERE SNo=10002)");
    VoucherPrintOptions o;
    o.units.unit = 1;
    o.fromNumber = o.toNumber = 10002;
    auto forms = voucherFormsReport(s, inst.session, o);
    ASSERT_GE(forms.rows.size(), 2u);
    // Row 0 is the form's heading, so the first line appears in row 1.
    EXPECT_EQ(forms.rows[1].cells.back().text, "消耗品, 文具一式\n現金払い, 領収書あり");
    EXPECT_TRUE(forms.rows[0].heading) << "a form's head stays with its lines";
    auto journalRows = journal(1).rows;
    // Journal rows: 10001-1, the 04-10 day total, then 10002-1.
    EXPECT_EQ(journalRows[2].cells.back().text, "消耗品, 文具一式\n現金払い, 領収書あり");
    // Two lines of the description font fit where a single line may take 0.8 of its box.
    EXPECT_GE(forms.rowHeight * 0.8 / 2, forms.nameFont);
}

TEST_F(JournalTest, UnitZeroPrintsTheSelectedUnits) {
    // FlgT 0 marks the voucher as common to all units; it adds 100 only when common vouchers are
    // included.
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
              (990001, 1, 20160416, '50190', '10110', 100, 100, 0))");
    auto withoutCommon = journal(0);
    // Unit 0 prints every unit: 372000 + 7000 = 379000, and 379100 with the common voucher.
    EXPECT_EQ(withoutCommon.rows.back().cells[4].value, 379000);
    EXPECT_EQ(journal(0, true).rows.back().cells[4].value, 379100);
    // An empty period prints zero totals.
    JournalOptions none;
    none.units = {1, false};
    none.from = none.to = Date::fromYmd(2016, 12, 1);
    auto empty = journalReport(s, inst.session, none);
    // With no lines, only the grand total row remains.
    ASSERT_EQ(empty.rows.size(), 1u);
    EXPECT_EQ(empty.rows[0].cells[4].value, 0);
}

TEST_F(JournalTest, VoucherFormsKeepLinePositions) {
    s.exec(R"(DELETE FROM "AAA"."denpyou1")");
    std::string values;
    // 10001: lines 1, 2 and 4; 10002: nine lines.
    for (int sub : {1, 2, 4})
        values += "(10001," + std::to_string(sub) + ",20160410,'50190','10110',100,100,1),";
    for (int sub = 1; sub <= 9; ++sub)
        values += "(10002," + std::to_string(sub) + ",20160411,'50190','40410',10,10,1),";
    values.pop_back();
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES )" +
           values);
    VoucherPrintOptions o;
    o.units = {1, false};
    o.fromNumber = 10001;
    o.toNumber = 10002;
    o.kindTitles = true;
    auto rows = voucherFormRows(s, inst.session, o);
    ASSERT_EQ(rows.size(), 21u); // three forms of seven rows
    EXPECT_FALSE(rows[1].filler);
    EXPECT_TRUE(rows[2].filler);
    EXPECT_EQ(rows[3].subNo, 4);
    EXPECT_EQ(rows[0].kind, 0); // expense against cash: payment
    EXPECT_EQ(rows[7].form, 2);
    EXPECT_EQ(rows[14].form, 3);
    EXPECT_EQ(rows[15].subNo, 9);
    EXPECT_TRUE(rows[16].filler);
    EXPECT_EQ(rows[7].kind, 2); // neither side cash: transfer

    auto report = voucherFormsReport(s, inst.session, o);
    EXPECT_EQ(report.rows[0].cells[2].text, "出金伝票");
    EXPECT_EQ(report.rows[0].cells[0].text, "10001-1");
    // Voucher 10001's three lines of 100 each give the credit total of 300.
    EXPECT_EQ(report.rows[8].cells[8].value, 300); // the form's credit total

    o.layout = VoucherLayout::OnePerPage20;
    auto twenty = voucherFormRows(s, inst.session, o);
    // These layouts print only real lines: 3 + 9 = 12 rows.
    EXPECT_EQ(twenty.size(), 12u); // no empty rows in the 20-line form
    o.layout = VoucherLayout::OneLine;
    EXPECT_EQ(voucherFormRows(s, inst.session, o).size(), 12u);
}

TEST_F(JournalTest, UnitZeroWithAChosenListOfUnits) {
    s.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT) VALUES
              (990001, 1, 20160416, '50190', '10110', 100, 100, 0))");
    JournalOptions o;
    o.from = Date::fromYmd(2016, 4, 1);
    o.to = Date::fromYmd(2017, 3, 31);
    o.units.unit = 0;
    o.units.selected = {2};
    // Only unit 2's single voucher of 7000 counts; including common adds the 100 voucher.
    EXPECT_EQ(journalReport(s, inst.session, o).rows.back().cells[4].value, 7000);
    o.units.includeCommon = true;
    EXPECT_EQ(journalReport(s, inst.session, o).rows.back().cells[4].value, 7100);
    // An unregistered unit or a subtotal column cannot be listed.
    o.units.selected = {2, 5};
    // One unregistered unit in the list refuses the whole print.
    EXPECT_THROW(journalReport(s, inst.session, o), Refusal);
    masters::saveUnit(s, {3, "小計", 2});
    // Unit 3 is registered with kind 2, and the session must know it, or the subtotal check would
    // not refuse it.
    inst.session.unitSubtotalKinds[3] = 2;
    o.units.selected = {3};
    EXPECT_THROW(journalReport(s, inst.session, o), Refusal);
}

TEST_F(JournalTest, PrintSettingsAreKeptForTheNextPrint) {
    // Nothing stored yet: the dialogs' defaults.
    auto fresh = loadVoucherPrintSettings(s);
    EXPECT_EQ(fresh.layout, VoucherLayout::OnePerPage7);
    EXPECT_FALSE(fresh.byNumber);
    EXPECT_TRUE(fresh.receipt);
    EXPECT_FALSE(loadJournalDailyPageBreak(s));

    VoucherPrintSettings kept;
    kept.layout = VoucherLayout::B5;
    kept.byNumber = true;
    kept.receipt = false;
    kept.kindTitles = true;
    kept.fromNumber = "10001";
    kept.toNumber = "10004";
    kept.fontSize = "10";
    // Number range and font size are kept as entered text, not parsed.
    saveVoucherPrintSettings(s, kept);
    saveJournalDailyPageBreak(s, true);
    auto back = loadVoucherPrintSettings(s);
    EXPECT_EQ(back.layout, VoucherLayout::B5);
    EXPECT_TRUE(back.byNumber);
    EXPECT_FALSE(back.receipt);
    EXPECT_TRUE(back.kindTitles);
    EXPECT_EQ(back.fromNumber, "10001");
    EXPECT_EQ(back.toNumber, "10004");
    EXPECT_EQ(back.fontSize, "10");
    EXPECT_TRUE(loadJournalDailyPageBreak(s));
    // Row 1 of the program directory's Regist, radio choices as item indexes.
    auto r = s.queryOne(R"(SELECT P1, P2, P3, P9, P10, S3 FROM "HM"."Regist" WHERE ID=1)");
    ASSERT_TRUE(r);
    EXPECT_EQ(store::asInt(r->at(0)), 4);
    EXPECT_EQ(store::asInt(r->at(2)), 0);
    EXPECT_EQ(store::asInt(r->at(3)), 1);
}

TEST_F(JournalTest, DescriptionFontSize) {
    struct Case {
        const char* text;
        double size; // -1: refused
    } cases[] = {{"", 0}, {"  ", 0}, {"10", 10}, {"１２", 12}, {"4", 4}, {"20", 20},
                 {"3", -1}, {"21", -1}, {"8pt", -1}, {"-8", -1}, {"1.5", -1}};
    for (const auto& c : cases) {
        if (c.size < 0)
            EXPECT_THROW(descriptionFontSize(c.text), Refusal) << c.text;
        else
            EXPECT_EQ(descriptionFontSize(c.text), c.size) << c.text;
    }
}

TEST_F(JournalTest, PaperSizesAndTheReceiptOfTheTwentyLineForm) {
    VoucherPrintOptions o;
    o.units = {1, false};
    o.fromNumber = 10001;
    o.toNumber = 10004;
    o.layout = VoucherLayout::A5;
    // The A5 layout prints landscape; the paper follows the layout.
    auto a5 = voucherFormsReport(s, inst.session, o);
    EXPECT_EQ(a5.paper, reports::Paper::A5);
    EXPECT_EQ(a5.orientation, reports::Orientation::Landscape);
    o.layout = VoucherLayout::B5;
    EXPECT_EQ(voucherFormsReport(s, inst.session, o).paper, reports::Paper::B5);
    o.layout = VoucherLayout::OnePerPage7;
    EXPECT_EQ(voucherFormsReport(s, inst.session, o).paper, reports::Paper::A4);

    o.layout = VoucherLayout::OnePerPage20;
    o.descriptionFont = 11;
    auto plain = voucherFormsReport(s, inst.session, o);
    // The chosen description font applies to the last column.
    EXPECT_EQ(plain.columns.back().font, 11);
    o.receipt = true;
    auto withReceipt = voucherFormsReport(s, inst.session, o);
    // One receipt per form (four vouchers), carrying the form's amount.
    std::vector<std::int64_t> amounts;
    for (const auto& row : withReceipt.rows)
        if (!row.cells.empty() && row.cells[0].text == "領　収　書")
            amounts.push_back(row.cells[2].value.value_or(-1));
    // Voucher 10003's receipt carries its 10000 total, not its separate debit lines.
    EXPECT_EQ(amounts, (std::vector<std::int64_t>{300000, 12000, 10000, 50000}));
    // Each of the four receipts adds four rows to the plain report.
    EXPECT_EQ(withReceipt.rows.size(), plain.rows.size() + 4 * 4);
}

} // namespace
