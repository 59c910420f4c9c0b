// Voucher history: every writing path leaves exactly one entry per voucher it changed, with the
// voucher as it stood before and after; a failed write leaves neither; an edited entry breaks the
// chain at that entry; the search takes its text literally and combines its conditions.
#include "compute/calc_accounts.h"
#include "core/actor.h"
#include "core/startup.h"
#include "corporation_year.h"
#include "masters/units.h"
#include "support/temp_home.h"
#include "util/errors.h"
#include "vouchers/cash_book.h"
#include "vouchers/history.h"
#include "vouchers/history_report.h"
#include "vouchers/maintenance.h"
#include "vouchers/unit_data.h"
#include "vouchers/voucher_csv.h"
#include "vouchers/voucher_load.h"
#include "vouchers/voucher_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

using namespace koeki;
using namespace koeki::vouchers;
using koeki::util::Date;
using koeki::util::Money;

namespace {

// Builds a one-line voucher body whose debit and credit carry the same amount, so the line
// balances by itself; the description is optional and the internal mark is always cleared.
Line line(int subNo, const std::string& debit, const std::string& credit, std::int64_t amount,
          const std::string& desc = "") {
    Line l;
    l.subNo = subNo;
    l.debit = {debit, "", Money(amount), std::nullopt};
    l.credit = {credit, "", Money(amount), std::nullopt};
    l.description1 = desc;
    l.internalMark = 0;
    return l;
}

// Each test works on its own copy of one generated corporation year, so writes made by one test or
// case never reach another; the store and session stay open for the test's whole run.
class HistoryTest : public ::testing::Test {
protected:
    // The generated year is built once per suite because it is costly; SetUp copies it per test
    // instead of regenerating it.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        bench::generateCorporationYear(dir_->str(), 300);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Order matters: the directory must be open before login, and the header must be read before
    // the data path can be initialised for 2016-05-01; a failed step aborts the test through
    // ASSERT.
    void SetUp() override {
        copy_ = std::make_unique<test::TempDir>();
        std::filesystem::copy(dir_->str(), copy_->str(), std::filesystem::copy_options::recursive);
        ASSERT_TRUE(core::openProgramDirectory(s, session, copy_->str()));
        ASSERT_TRUE(core::login(s, session, "4817").accepted);
        core::readProgramHeader(s, session);
        ASSERT_TRUE(core::initialiseDataPath(s, session, Date::fromYmd(2016, 5, 1)));
        // The history clock is fixed so every entry written during a test carries the same time
        // unless a test sets its own.
        setHistoryClock([] { return std::string("2016-05-01 10:00:00"); });
    }
    void TearDown() override {
        // Both hooks are global, so they are reset here; otherwise a later test would inherit a
        // fixed clock or a probe that throws.
        setHistoryClock({});
        setMaintenanceProbe({});
    }

    // Every stored voucher in the history's canonical text, by number.
    std::map<int, std::string> vouchersNow() {
        std::map<int, std::string> out;
        for (const auto& r : s.query(R"(SELECT DISTINCT SNo FROM "AAA"."denpyou1")")) {
            int n = static_cast<int>(store::asInt(r.at(0)));
            out[n] = voucherText(*storedVoucher(s, n));
        }
        return out;
    }
    // Returns 0 when queryOne yields no row, so "entries written since" means every entry with a
    // larger ID.
    std::int64_t lastEntry() {
        auto r = s.queryOne(R"(SELECT max(ID) FROM "AAA"."rireki")");
        return r ? store::asInt(r->at(0)) : 0;
    }
    // The condition is spliced into the SQL text as is; the result is the smallest voucher number
    // that satisfies it.
    int someVoucher(const char* where = "1=1") {
        return static_cast<int>(store::asInt(
            s.queryOne(std::string(R"(SELECT min(SNo) FROM "AAA"."denpyou1" WHERE )") + where)->at(0)));
    }
    // VACUUM INTO writes a self-contained copy of the attached database into a new subfolder of
    // the test copy; the returned path ends in a slash so it can be used as a folder.
    std::string dataCopy(const std::string& name) {
        std::string dir = copy_->str() + name + "/";
        std::filesystem::create_directories(dir);
        s.exec("VACUUM \"AAA\" INTO ?", {dir + store::kDatabaseFile});
        return dir;
    }

    store::Store s;
    core::Session session;
    std::unique_ptr<test::TempDir> copy_;
    static test::TempDir* dir_;
};

// Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite.
test::TempDir* HistoryTest::dir_ = nullptr;

// Each case names a writing path; prepare sets up state that is not itself under test, and write
// is the single call whose history entries are checked.
TEST_F(HistoryTest, EveryWritingPathLeavesOneEntryPerChangedVoucher) {
    struct Case {
        const char* name;
        std::function<void()> prepare, write;
    };
    const Date from = Date::fromYmd(2016, 4, 1), to = Date::fromYmd(2017, 3, 31);
    // Cash-book selection for unit 1 and account 10110 over the whole fiscal year; the cash-book
    // cases read and write through it.
    const CashBookSelection cash{1, "10110", "", from, to};
    std::string csv, folder;
    const std::vector<Case> cases = {
        {"entry: new", {},
         [&] {
             Voucher v;
             v.date = Date::fromYmd(2016, 6, 1);
             v.unit = 2;
             v.lines = {line(1, "50190", "10110", 1200, "文具"), line(2, "50160", "10110", 84)};
             ASSERT_FALSE(validateVoucher(s, v, session.fiscalStart));
             saveVoucher(s, v, true, session.numberingMode);
         }},
        {"entry: corrected", {},
         [&] {
             auto v = *storedVoucher(s, someVoucher());
             v.lines.front().description1 = "訂正後の摘要";
             saveVoucher(s, v, false, session.numberingMode);
         }},
        {"entry: deleted", {}, [&] { deleteVoucher(s, someVoucher()); }},
        {"cash book: new row", {},
         [&] {
             CashBookRow row;
             row.date = Date::fromYmd(2016, 4, 10);
             row.counterCode = "50190";
             row.payment = Money(5000);
             // A cash-book row with a counter account and a payment becomes a new voucher against
             // the selection's account.
             saveCashBookRow(s, session, cash, row);
         }},
        {"cash book: two rows of one voucher saved together",
         [&] {
             // Both lines credit 10110 on the same date, so the cash book shows two rows that
             // belong to one voucher.
             Voucher v;
             v.date = Date::fromYmd(2016, 6, 2);
             v.unit = 1;
             v.lines = {line(1, "50190", "10110", 1200, "文具"), line(2, "50160", "10110", 84, "切手")};
             saveVoucher(s, v, true, session.numberingMode);
         },
         [&] {
             std::vector<CashBookRow> changed;
             for (auto r : loadCashBook(s, cash))
                 if (r.date == Date::fromYmd(2016, 6, 2) && (r.description1 == "文具" || r.description1 == "切手")) {
                     r.description2 = "まとめて訂正";
                     changed.push_back(r);
                 }
             // Guards the premise: if the prepared voucher did not appear as exactly two rows of
             // one voucher, the case would not test a combined save.
             ASSERT_EQ(changed.size(), 2u);
             ASSERT_EQ(changed[0].number, changed[1].number);
             saveCashBookRows(s, session, cash, changed);
         }},
        {"cash book: line deleted", {},
         [&] {
             int n = static_cast<int>(store::asInt(
                 s.queryOne(R"(SELECT SNo FROM "AAA"."denpyou1" GROUP BY SNo HAVING count(*)>1 LIMIT 1)")->at(0)));
             deleteCashBookRow(s, n, 1);
         }},
        {"csv import, new numbers", [&] { exportVouchers(s, csv = copy_->str() + "v.csv", 1, 6); },
         [&] { importVouchers(s, session, csv, ImportMode::Append, 1); }},
        {"csv import, numbers kept",
         [&] {
             // The file is exported before vouchers 2 and 4 are deleted, so the store and the file
             // no longer agree when the import runs.
             exportVouchers(s, csv = copy_->str() + "v.csv", 1, 6);
             s.exec(R"(DELETE FROM "AAA"."denpyou1" WHERE SNo IN (2, 4))");
         },
         [&] { importVouchers(s, session, csv, ImportMode::Sync, 1); }},
        {"maintenance: code replaced", {}, [&] { replaceCodes(s, {{"50110", "", "50120", ""}}); }},
        {"maintenance: moved to a unit", {}, [&] { moveVouchersToUnit(s, session, 1, 60, 2, 1); }},
        {"maintenance: tax class", {}, [&] { setAccountTaxClass(s, session, "50110", 1, 0); }},
        {"maintenance: tax classes in bulk", {}, [&] { bulkSetTaxClasses(s, from, to, TaxBulkAction::Set, 0, 12); }},
        {"maintenance: tax class changed", [&] { setAccountTaxClass(s, session, "50110", 1, 0); },
         [&] { changeTaxClass(s, 1, 2); }},
        {"maintenance: range deleted", {}, [&] { deleteVoucherRangeCounted(s, 10, 19); }},
        {"maintenance: renumbered", {}, [&] { renumberCounted(s, session, 1); }},
        {"voucher load from another folder", [&] { folder = dataCopy("other"); },
         [&] { loadVouchersFromFolder(s, session, folder, Date::fromYmd(2016, 4, 1), Date::fromYmd(2016, 4, 30)); }},
        {"unit import",
         [&] {
             // Prepare renumbers and exports unit 2, then removes every fourth of its vouchers and
             // edits the description of others, so the store differs from the exported folder by
             // missing and by edited vouchers.
             renumberCounted(s, session, 1);
             session.numberingMode = 1;
             std::filesystem::create_directories(copy_->str() + "unit/");
             exportUnitData(s, session, folder = copy_->str() + "unit/", {2});
             s.exec(R"(DELETE FROM "AAA"."denpyou1" WHERE FlgT=2 AND SNo % 4 = 0)");
             s.exec(R"(UPDATE "AAA"."denpyou1" SET tekiyou2='手直し' WHERE FlgT=2 AND SNo % 4 = 1)");
         },
         [&] { importUnitData(s, session, folder, 2); }},
        {"unit registration: units swapped", {}, [&] { ASSERT_FALSE(masters::moveUnit(s, session, "1", "2")); }},
    };
    // SetUp is called again per case, giving every case a fresh copy of the generated year, a new
    // login and the fixed clock; TearDown at the end of the loop resets the hooks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.prepare)
            c.prepare();
        auto before = vouchersNow();
        // Entries with a larger ID than this are the ones the write produced.
        std::int64_t since = lastEntry();
        c.write();
        auto after = vouchersNow();

        // What left and what came: the texts carry the number, so a renumbered voucher is both.
        std::multiset<std::string> gone, came, entriesBefore, entriesAfter;
        // The sets hold the texts on each side so gone and came can be computed by lookup; a
        // voucher whose text did not change appears in neither.
        std::set<std::string> a, b;
        for (const auto& [n, t] : after)
            a.insert(t);
        for (const auto& [n, t] : before) {
            b.insert(t);
            if (!a.count(t))
                gone.insert(t);
        }
        for (const auto& [n, t] : after)
            if (!b.count(t))
                came.insert(t);
        int entries = 0;
        // Entries are read in ID order; since is bound as a parameter, so the comparison is
        // numeric.
        for (const auto& r : s.query(R"(SELECT SNo, MaeSNo, Mae, Ato FROM "AAA"."rireki" WHERE ID>? ORDER BY ID)",
                                     {since})) {
            ++entries;
            std::string mae = r.getText("Mae"), ato = r.getText("Ato");
            // An entry with neither a before nor an after text would record no change at all.
            EXPECT_FALSE(mae.empty() && ato.empty());
            if (!mae.empty()) {
                entriesBefore.insert(mae);
                // The number inside each stored text must match the entry's own number column:
                // MaeSNo for the before text and SNo for the after text.
                EXPECT_EQ(voucherFromText(mae)->number, r.getInt("MaeSNo"));
            }
            if (!ato.empty()) {
                entriesAfter.insert(ato);
                EXPECT_EQ(voucherFromText(ato)->number, r.getInt("SNo"));
            }
        }
        // Every case writes something, so a case that produced no entry means that path bypasses
        // the history.
        EXPECT_GT(entries, 0);
        // A voucher with two entries would show its middle state on both sides.
        EXPECT_EQ(entriesBefore, gone);
        // Together with the line above, a missing entry, a duplicate entry or an entry for an
        // unchanged voucher all make these multisets differ.
        EXPECT_EQ(entriesAfter, came);
        // verifyHistory returns nothing when the chain is intact.
        EXPECT_FALSE(verifyHistory(s));
        TearDown();
    }
}

TEST_F(HistoryTest, FailedWriteLeavesNeitherChangeNorEntry) {
    // Builds the same new, valid voucher each time, so any refusal comes from the injected failure
    // and not from the voucher.
    auto voucher = [&] {
        Voucher v;
        v.date = Date::fromYmd(2016, 6, 1);
        v.unit = 1;
        v.lines = {line(1, "50190", "10110", 1200)};
        return v;
    };
    const auto vouchers = vouchersNow();
    const std::int64_t entries = historyCount(s);

    // The voucher cannot be written: no entry either.
    s.exec("CREATE TEMP TRIGGER no_lines BEFORE INSERT ON denpyou1 BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(saveVoucher(s, voucher(), true, session.numberingMode), Refusal);
    s.exec("DROP TRIGGER temp.no_lines");
    // The entry cannot be written: no voucher either.
    s.exec("CREATE TEMP TRIGGER no_entry BEFORE INSERT ON rireki BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(saveVoucher(s, voucher(), true, session.numberingMode), Refusal);
    EXPECT_THROW(deleteVoucher(s, someVoucher()), std::exception);
    EXPECT_THROW(replaceCodes(s, {{"50110", "", "50120", ""}}), std::exception);
    s.exec("DROP TRIGGER temp.no_entry");
    // A maintenance run that fails half-way.
    setMaintenanceProbe([](int done) {
        if (done == 3)
            throw std::runtime_error("stopped");
    });
    EXPECT_THROW(moveVouchersToUnit(s, session, 1, 60, 2, 1), std::runtime_error);
    setMaintenanceProbe({});
    // A view-only login never writes.
    core::setActor(s, {core::LoginKind::ViewOnly, 1});
    EXPECT_THROW(saveVoucher(s, voucher(), true, session.numberingMode), Refusal);

    // One comparison at the end covers every failure above: no voucher changed and no entry was
    // added.
    EXPECT_EQ(vouchersNow(), vouchers);
    EXPECT_EQ(historyCount(s), entries);
}

TEST_F(HistoryTest, EditedEntryBreaksTheChainAtThatEntry) {
    // Four corrections of one voucher on an empty history give entries 1 to 4, which the tamper
    // SQL addresses by ID.
    auto v = *storedVoucher(s, someVoucher());
    for (int i = 0; i < 4; ++i) {
        v.lines.front().description1 = "版 " + std::to_string(i);
        saveVoucher(s, v, false, session.numberingMode);
    }
    ASSERT_EQ(historyCount(s), 4);
    EXPECT_FALSE(verifyHistory(s));

    struct Tamper {
        const char* name;
        const char* sql;
        std::int64_t brokenAt;
    };
    // Each case names the entry where verification must first fail: editing a text, the time or
    // the hash breaks that entry, while deleting entry 2 breaks entry 3, whose link no longer
    // matches its predecessor.
    for (const Tamper& t : {Tamper{"amount before", R"(UPDATE "AAA"."rireki" SET Mae=replace(Mae, '版 1', '版 X') WHERE ID=3)", 3},
                            Tamper{"time", R"(UPDATE "AAA"."rireki" SET Nichiji='2016-04-30 09:00:00' WHERE ID=2)", 2},
                            Tamper{"hash recomputed elsewhere", R"(UPDATE "AAA"."rireki" SET Hash=(SELECT Hash FROM "AAA"."rireki" WHERE ID=1) WHERE ID=2)", 2},
                            Tamper{"entry removed", R"(DELETE FROM "AAA"."rireki" WHERE ID=2)", 3}}) {
        SCOPED_TRACE(t.name);
        // The savepoint lets each tamper be undone, so every case starts from the intact
        // four-entry chain.
        s.exec("SAVEPOINT tamper");
        s.exec(t.sql);
        auto broken = verifyHistory(s);
        ASSERT_TRUE(broken);
        EXPECT_EQ(broken->id, t.brokenAt);
        // The message must name the broken entry's ID, so a reader can find it.
        EXPECT_NE(broken->message.find(std::to_string(t.brokenAt)), std::string::npos);
        s.exec("ROLLBACK TO tamper");
        s.exec("RELEASE tamper");
    }
}

TEST_F(HistoryTest, CutTailIsSeenAgainstTheAnchorInTheProgramDirectory) {
    // The chain alone could not tell a cut tail: deleting the newest entries, or all of them,
    // still verified as intact.
    auto v = *storedVoucher(s, someVoucher());
    for (int i = 0; i < 12; ++i) {
        v.lines.front().description1 = "版 " + std::to_string(i);
        saveVoucher(s, v, false, session.numberingMode);
    }
    ASSERT_EQ(historyCount(s), 12);
    EXPECT_FALSE(verifyHistory(s));
    // The anchor holds the entry count and the newest hash, kept in the program directory's table
    // under a key for this data path, outside the data being checked.
    auto anchor = historyAnchor(s);
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->count, 12);
    EXPECT_EQ(anchor->lastHash, store::asText(s.queryOne(R"(SELECT Hash FROM "AAA"."rireki" WHERE ID=12)")->at(0)));
    EXPECT_TRUE(s.queryOne(R"(SELECT 1 FROM "HM"."rirekiHikae" WHERE DataPath=?)", {historyAnchorKey(s)}));

    struct Tamper {
        const char* name;
        std::function<void()> act;
        std::string expected; // part of the message
    };
    // Expected counts follow from 12 anchored entries: deleting ID 12 loses 1, keeping IDs 1 and 2
    // loses 10, deleting every entry loses 12; editing entry 6 is a chain break, reported at that
    // entry.
    const std::vector<Tamper> tampers = {
        {"newest deleted", [&] { s.exec(R"(DELETE FROM "AAA"."rireki" WHERE ID=12)"); }, "末尾が 1 件失われています"},
        {"last 10 deleted", [&] { s.exec(R"(DELETE FROM "AAA"."rireki" WHERE ID>2)"); }, "末尾が 10 件失われています"},
        {"all deleted", [&] { s.exec(R"(DELETE FROM "AAA"."rireki")"); }, "末尾が 12 件失われています"},
        {"middle edited", [&] { s.exec(R"(UPDATE "AAA"."rireki" SET Motosaki='x' WHERE ID=6)"); }, "項目 6 で"},
        {"newest deleted, then work goes on",
         [&] {
             // Saving after the cut appends a new entry; verification must still report the lost
             // entry instead of accepting the new tail.
             s.exec(R"(DELETE FROM "AAA"."rireki" WHERE ID=12)");
             v.lines.front().description1 = "後から";
             saveVoucher(s, v, false, session.numberingMode);
         },
         "末尾が 1 件失われています"},
    };
    for (const auto& t : tampers) {
        SCOPED_TRACE(t.name);
        store::Transaction undo(s); // rolled back at the end of the scope
        t.act();
        auto broken = verifyHistory(s);
        ASSERT_TRUE(broken);
        EXPECT_NE(broken->message.find(t.expected), std::string::npos) << broken->message;
    }
    // The rollbacks left the chain and anchor as they were, so it verifies again.
    EXPECT_FALSE(verifyHistory(s));
}

TEST_F(HistoryTest, SearchConditionsCombineAndTakeTheTextLiterally) {
    // Emptying the history first leaves only the entries saved below for the search to find.
    s.exec(R"(DELETE FROM "AAA"."rireki")");
    // Sets the clock to the given day before saving, so each voucher's entry date can differ from
    // its voucher date; returns the new voucher's number.
    auto save = [&](const std::string& desc, std::int64_t amount, Date d, const char* day) {
        setHistoryClock([day] { return std::string(day) + " 09:00:00"; });
        Voucher v;
        v.date = d;
        v.unit = 1;
        v.lines = {line(1, "50190", "10110", amount, desc)};
        return saveVoucher(s, v, true, session.numberingMode);
    };
    int pct = save("50%引き", 1000, Date::fromYmd(2016, 4, 5), "2016-04-05");
    int under = save("A_B商店", 2000, Date::fromYmd(2016, 4, 6), "2016-04-06");
    int quote = save("O'Neil \"社\"", 3000, Date::fromYmd(2016, 5, 7), "2016-05-07");
    int plain = save("50引きAxB", 4000, Date::fromYmd(2016, 6, 8), "2016-06-08");
    // The search used to look for the plain text in the escaped canonical form, so a description
    // with a backslash (the yen sign of CP932 files), tab, CR or LF was never found.
    int backslash = save("単価\\500", 5000, Date::fromYmd(2016, 6, 9), "2016-06-09");
    // The yen sign here is its own character, distinct from the backslash above, so the two
    // searches must not find each other's voucher.
    int yen = save("単価¥600", 5000, Date::fromYmd(2016, 6, 9), "2016-06-09");
    int tab = save("前\t後", 5000, Date::fromYmd(2016, 6, 9), "2016-06-09");
    int cr = save("一行目\r二行目", 5000, Date::fromYmd(2016, 6, 9), "2016-06-09");
    int lf = save("上段\n下段", 5000, Date::fromYmd(2016, 6, 9), "2016-06-09");

    // Collects the voucher numbers of the matching entries; every entry here belongs to a voucher,
    // so the number is present.
    auto numbers = [&](HistoryQuery q) {
        std::set<int> out;
        for (const auto& e : searchHistory(s, q))
            out.insert(*e.number);
        return out;
    };
    struct Row {
        const char* name;
        std::function<void(HistoryQuery&)> set;
        std::set<int> expected;
    };
    // Conditions combine with AND and both bounds are inclusive: amount 2000 to 3000 finds 2000
    // and 3000; voucher dates 4-06 to 5-31 find 4-06 and 5-07; entry dates 5-01 to 6-08 exclude
    // the 6-09 entries.
    const std::vector<Row> rows = {
        {"percent is a character", [](HistoryQuery& q) { q.text = "%"; }, {pct}},
        {"underscore is a character", [](HistoryQuery& q) { q.text = "A_B"; }, {under}},
        {"quotes", [](HistoryQuery& q) { q.text = "O'Neil \"社\""; }, {quote}},
        {"amount range",
         [](HistoryQuery& q) {
             q.amountMin = Money(2000);
             q.amountMax = Money(3000);
         },
         {under, quote}},
        {"amount from",
         [](HistoryQuery& q) {
             q.amountMin = Money(3500);
             q.amountMax = Money(4000);
         },
         {plain}},
        {"voucher dates",
         [](HistoryQuery& q) {
             q.voucherFrom = Date::fromYmd(2016, 4, 6);
             q.voucherTo = Date::fromYmd(2016, 5, 31);
         },
         {under, quote}},
        {"entry dates",
         [](HistoryQuery& q) {
             q.entryFrom = Date::fromYmd(2016, 5, 1);
             q.entryTo = Date::fromYmd(2016, 6, 8);
         },
         {quote, plain}},
        {"account",
         [](HistoryQuery& q) {
             // The 5000 cap excludes the five vouchers saved at 5000 even though they use 50190
             // too.
             q.account = "50190";
             q.amountMax = Money(4000);
         },
         {pct, under, quote, plain}},
        {"account not used", [](HistoryQuery& q) { q.account = "5019"; }, {}},
        {"combined",
         [](HistoryQuery& q) {
             // The text matches the first and fourth vouchers, the 1500 cap leaves only 1000, and
             // 10110 is their credit account, so either side of a line counts.
             q.text = "引き";
             q.amountMax = Money(1500);
             q.account = "10110";
         },
         {pct}},
        {"combined, nothing",
         [](HistoryQuery& q) {
             // The entry-date bound from 4-06 removes the 4-05 voucher, the only one the other two
             // conditions leave.
             q.text = "引き";
             q.entryFrom = Date::fromYmd(2016, 4, 6);
             q.amountMax = Money(1500);
         },
         {}},
        {"voucher number", [plain](HistoryQuery& q) { q.voucher = plain; }, {plain}},
        {"backslash", [](HistoryQuery& q) { q.text = "\\"; }, {backslash}},
        {"backslash with its neighbours", [](HistoryQuery& q) { q.text = "価\\5"; }, {backslash}},
        {"yen sign", [](HistoryQuery& q) { q.text = "¥6"; }, {yen}},
        {"tab", [](HistoryQuery& q) { q.text = "前\t後"; }, {tab}},
        {"carriage return", [](HistoryQuery& q) { q.text = "目\r二"; }, {cr}},
        {"line feed", [](HistoryQuery& q) { q.text = "\n"; }, {lf}},
        {"escape letters are not the characters", [](HistoryQuery& q) { q.text = "\\n"; }, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        HistoryQuery query;
        r.set(query);
        EXPECT_EQ(numbers(query), r.expected);
    }
}

TEST_F(HistoryTest, VoucherVersionsFollowItThroughRenumbering) {
    int n = someVoucher();
    auto v = *storedVoucher(s, n);
    const std::string first = v.lines.front().description1;
    v.lines.front().description1 = "二度目";
    saveVoucher(s, v, false, session.numberingMode);
    // The correction is written under the old number; renumbering then writes an entry whose
    // MaeSNo is the old number and whose SNo is the new one.
    renumberCounted(s, session, 1);
    // The new number is read from the renumber entry, since renumbering may give the voucher any
    // free number.
    int now = static_cast<int>(store::asInt(
        s.queryOne(R"(SELECT SNo FROM "AAA"."rireki" WHERE MaeSNo=? AND Sousa=?)",
                   {std::int64_t(n), std::int64_t(static_cast<int>(HistoryOperation::Renumber))})
            ->at(0)));
    // Asked by the new number, the history also returns the correction made under the old number,
    // in order.
    auto versions = voucherHistory(s, now);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].op, HistoryOperation::Correct);
    EXPECT_EQ(versions[0].before->lines.front().description1, first);
    EXPECT_EQ(versions[1].op, HistoryOperation::Renumber);
    EXPECT_EQ(versions[1].after->number, now);
}

TEST_F(HistoryTest, ChangesAfterTheClosingPeriodAreMarkedLate) {
    auto v = *storedVoucher(s, someVoucher());
    // Each save runs with the clock on that day; the voucher's description also changes, so each
    // save is a real change and writes an entry.
    for (const char* day : {"2017-05-31", "2017-06-01"}) {
        setHistoryClock([day] { return std::string(day) + " 12:00:00"; });
        v.lines.front().description2 = day;
        saveVoucher(s, v, false, session.numberingMode);
    }
    auto entries = voucherHistory(s, v.number);
    ASSERT_EQ(entries.size(), 2u);
    // The second save falls on the first day past the deadline, so only it is late; the
    // isLateEntry test below traces the rule.
    EXPECT_FALSE(entries[0].late);
    EXPECT_TRUE(entries[1].late);
}

TEST_F(HistoryTest, NewYearKeepsTheHistoryOfKeptVouchersAndNamesThePurgedOnes) {
    const Date boundary = Date::fromYmd(2016, 9, 30);
    // One voucher on or before the boundary, which the purge removes, and one after it, which
    // stays.
    int old = someVoucher("hizuke<=20160930");
    int kept = someVoucher("hizuke>20160930");
    for (int n : {old, kept}) {
        auto v = *storedVoucher(s, n);
        v.lines.front().description1 = "訂正";
        saveVoucher(s, v, false, session.numberingMode);
    }
    std::set<int> purged;
    // Numbers are collected before the purge, because afterwards none of them exist to count.
    for (const auto& r : s.query(R"(SELECT DISTINCT SNo FROM "AAA"."denpyou1" WHERE hizuke<=20160930)"))
        purged.insert(static_cast<int>(store::asInt(r.at(0))));

    compute::purgeAndRenumber(s, session, boundary);

    EXPECT_FALSE(verifyHistory(s));
    auto all = searchHistory(s, {});
    ASSERT_FALSE(all.empty());
    // The surviving history starts again at ID 1 and its first entry is the kept voucher's
    // correction, so the old voucher's correction was dropped.
    EXPECT_EQ(all.front().id, 1);
    // The kept voucher's correction came along, the purged one's did not.
    EXPECT_EQ(all.front().op, HistoryOperation::Correct);
    EXPECT_EQ(*all.front().number, kept);
    int purges = 0;
    std::optional<int> keptNow;
    for (const auto& e : all) {
        // Nothing of a purged voucher stays but the purge entry.
        for (const auto* v : {&e.before, &e.after})
            if (*v)
                EXPECT_GT((*v)->date, boundary) << "entry " << e.id;
        if (e.op == HistoryOperation::Purge) {
            ++purges;
            // The purge entry must state how many vouchers went, as the number followed by the
            // counter word.
            EXPECT_NE(e.purged.find(std::to_string(purged.size()) + " 件"), std::string::npos) << e.purged;
        }
        // The purge renumbers the kept voucher; its renumber entry links the old number to the new
        // one.
        if (e.previousNumber == kept && e.op == HistoryOperation::Renumber)
            keptNow = e.number;
    }
    // The purge itself writes exactly one entry.
    EXPECT_EQ(purges, 1);
    // The kept voucher is found under its new number with its whole history.
    ASSERT_TRUE(keptNow);
    auto versions = voucherHistory(s, *keptNow);
    // Two versions: the correction and the renumbering, both reached through the new number.
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].after->lines.front().description1, "訂正");
}

// With a fiscal start of 2016-04-01 the voucher's year ends 2017-03-31, so entries up to
// 2017-05-31 are on time and from 2017-06-01 late.
TEST(HistoryLateEntry, TwoMonthsAfterTheEndOfTheVouchersYear) {
    const Date start = Date::fromYmd(2016, 4, 1), voucher = Date::fromYmd(2016, 10, 5);
    EXPECT_FALSE(isLateEntry(Date::fromYmd(2017, 5, 31), voucher, start));
    EXPECT_TRUE(isLateEntry(Date::fromYmd(2017, 6, 1), voucher, start));
    EXPECT_FALSE(isLateEntry(Date::fromYmd(2016, 12, 1), voucher, start));
    // Next year's vouchers entered before the new fiscal year is made belong to next year.
    EXPECT_FALSE(isLateEntry(Date::fromYmd(2017, 6, 1), Date::fromYmd(2017, 4, 10), start));
    EXPECT_TRUE(isLateEntry(Date::fromYmd(2017, 6, 1), Date::fromYmd(2016, 3, 31), start));
    // A year ending on 31 December: the end of February, in a leap year too.
    EXPECT_FALSE(isLateEntry(Date::fromYmd(2020, 2, 29), Date::fromYmd(2019, 7, 1), Date::fromYmd(2019, 1, 1)));
    EXPECT_TRUE(isLateEntry(Date::fromYmd(2020, 3, 1), Date::fromYmd(2019, 7, 1), Date::fromYmd(2019, 1, 1)));
}

} // namespace

// The history list showed a bulk tax-class setting (10 → 1 on voucher 10079's debit side) as two
// identical 前 and 後 rows marked as changed: it had no column for the tax class. Every field the
// comparison looks at must show.
TEST_F(HistoryTest, EveryChangedFieldShowsInTheList) {
    // The entry is built in memory and never stored; the report receives it directly.
    Voucher base;
    base.number = 10079;
    base.date = Date::fromYmd(2016, 6, 1);
    base.unit = 1;
    base.lines = {line(1, "50110", "10110", 1000, "会議費")};
    base.lines[0].debit.taxClass = 10;
    // Each change touches one field only, so any of them that has no column in the list would make
    // the before and after rows identical.
    const std::vector<std::pair<const char*, std::function<void(Voucher&)>>> changes = {
        {"debit tax class", [](Voucher& v) { v.lines[0].debit.taxClass = 1; }},
        {"credit tax class", [](Voucher& v) { v.lines[0].credit.taxClass = 2; }},
        {"internal mark", [](Voucher& v) { v.lines[0].internalMark = 1; }},
        {"adjusting", [](Voucher& v) { v.adjusting = true; }},
        {"unsettled", [](Voucher& v) { v.unsettled = true; }},
        {"unit", [](Voucher& v) { v.unit = 2; }},
    };
    for (const auto& [what, change] : changes) {
        Voucher after = base;
        change(after);
        HistoryEntry e;
        e.id = 1;
        e.op = HistoryOperation::Correct;
        e.number = 10079;
        e.before = base;
        e.after = after;
        auto rep = historyReport(s, session, {}, {e});
        // The store and session are passed but the entry list decides the rows: one heading row
        // and the before and after rows.
        ASSERT_EQ(rep.rows.size(), 3u) << what; // the entry's heading, 前, 後
        const auto& before = rep.rows[1];
        const auto& now = rep.rows[2];
        EXPECT_TRUE(now.bold) << what;
        auto texts = [](const reports::Row& r) {
            std::vector<std::string> t;
            for (std::size_t c = 0; c < r.cells.size(); ++c)
                if (c != 5) // 版: 前 or 後
                    t.push_back(r.cells[c].text);
            return t;
        };
        EXPECT_NE(texts(before), texts(now)) << what;
        // The row must have a cell for every column, so no field's column is dropped.
        EXPECT_EQ(before.cells.size(), rep.columns.size()) << what;
    }
}
