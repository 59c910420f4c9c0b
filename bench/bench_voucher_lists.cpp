// Times what the journal pages and the cash book read with many lines stored: the journal list's
// first screen (count and the first block), a block deep in the list, a description search over
// every line, and the cash book of the busiest cash account with its balances.
//   bench_voucher_lists [stored lines]
#include "core/startup.h"
#include "core/unit_choice.h"
#include "corporation_year.h"
#include "vouchers/cash_book.h"
#include "vouchers/voucher_search.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace koeki;

namespace {
double timed(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
} // namespace

int main(int argc, char** argv) {
    std::int64_t lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
    auto home = std::filesystem::temp_directory_path() / "koeki-bench-lists";
    std::filesystem::remove_all(home);
    std::string h = home.string() + "/";
    bench::generateCorporationYear(h, lines);
    store::Store store;
    core::Session session;
    core::openProgramDirectory(store, session, h);
    core::login(store, session, "4817");
    core::readProgramHeader(store, session);
    core::initialiseDataPath(store, session, util::Date::fromYmd(2016, 5, 1));
    core::commitUnitChoice(store, session, 2);

    vouchers::JournalFilter all;
    std::int64_t count = 0;
    std::size_t shown = 0;
    double first = timed([&] {
        count = vouchers::journalLineCount(store, all);
        shown = vouchers::journalLines(store, all, 0, 256).size();
    });
    double deep = timed([&] { vouchers::journalLines(store, all, count / 2, 256); });
    vouchers::JournalFilter unit2{2, std::nullopt, true};
    double unitByDate = timed([&] {
        vouchers::journalLineCount(store, unit2);
        vouchers::journalLines(store, unit2, 0, 256);
    });
    std::size_t found = 0;
    double search = timed([&] {
        vouchers::SearchConditions c;
        c.text = "10%_";
        found = vouchers::searchLines(store, c).size();
    });
    std::size_t foundCommon = 0;
    double searchCommon = timed([&] {
        vouchers::SearchConditions c;
        c.text = "東京";
        c.unit = 2;
        foundCommon = vouchers::searchLines(store, c).size();
    });
    vouchers::CashBookSelection cash{2, "10110", "", util::Date::fromYmd(2016, 4, 1), util::Date::fromYmd(2017, 3, 31)};
    std::size_t bookRows = 0;
    double book = timed([&] {
        bookRows = vouchers::loadCashBook(store, cash).size();
        vouchers::cashBookBalances(store, cash, session.fiscalStart);
    });
    vouchers::CashBookSelection month = cash;
    month.from = util::Date::fromYmd(2016, 10, 1);
    month.to = util::Date::fromYmd(2016, 10, 31);
    std::size_t monthRows = 0;
    double bookMonth = timed([&] {
        monthRows = vouchers::loadCashBook(store, month).size();
        vouchers::cashBookBalances(store, month, session.fiscalStart);
    });
    std::printf("%lld lines stored\n", static_cast<long long>(count));
    std::printf("journal list first screen (count + %zu rows): %.1f ms\n", shown, first);
    std::printf("journal list block in the middle: %.1f ms\n", deep);
    std::printf("journal list of unit 2 by date, first screen: %.1f ms\n", unitByDate);
    std::printf("search for 10%%_ in every line (%zu found): %.1f ms\n", found, search);
    std::printf("search for 東京 in unit 2 (%zu found): %.1f ms\n", foundCommon, searchCommon);
    std::printf("cash book 10110 unit 2, whole year (%zu rows) with balances: %.1f ms\n", bookRows, book);
    std::printf("cash book 10110 unit 2, one month (%zu rows) with balances: %.1f ms\n", monthRows, bookMonth);
    std::filesystem::remove_all(home);
    return 0;
}
