// Times the computation run of one unit over generated corporation-years.
//   bench_computation [lines ...]        (default 10000 100000 1000000)
// With KOEKI_BENCH_JOURNAL=1 the same postings are written as a ledger-cli journal beside the data,
// so `ledger -f <journal> balance` can be timed on them (bench/compare-ledger does both).
#include "compute/computation_run.h"
#include "core/startup.h"
#include "core/unit_choice.h"
#include "corporation_year.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace koeki;

// Arguments are line counts read with atoll, so a non-numeric one becomes 0; with no arguments the
// three default sizes run.
int main(int argc, char** argv) {
    std::vector<std::int64_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    bool journal = std::getenv("KOEKI_BENCH_JOURNAL") != nullptr;
    for (auto lines : sizes) {
        // Each size gets its own folder under the temporary directory, removed first so data left
        // from an earlier run is not reused.
        auto home = std::filesystem::temp_directory_path() / ("koeki-bench-" + std::to_string(lines));
        std::filesystem::remove_all(home);
        std::string h = home.string() + "/";
        auto t0 = std::chrono::steady_clock::now();
        // An empty journal path asks the generator for no ledger file.
        auto sum = bench::generateCorporationYear(h, lines, journal ? h + "journal.ledger" : "");
        auto t1 = std::chrono::steady_clock::now();

        store::Store store;
        core::Session session;
        // The session is set up in this order: open the installation, log in, read the program
        // header, initialise the data path, then choose unit 2.
        core::openProgramDirectory(store, session, h);
        core::login(store, session, "4817");
        core::readProgramHeader(store, session);
        core::initialiseDataPath(store, session, util::Date::fromYmd(2016, 5, 1));
        core::commitUnitChoice(store, session, 2);
        // Starts above any realistic run time, so the first run always replaces it; only the
        // fastest of the three runs is reported.
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            auto a = std::chrono::steady_clock::now();
            // Computes the fiscal year from April 2016 to March 2017; a failed run prints its
            // message and ends the program with status 1.
            auto r = compute::runComputation(store, session, util::Date::fromYmd(2016, 4, 1),
                                             util::Date::fromYmd(2017, 3, 31));
            auto b = std::chrono::steady_clock::now();
            if (!r.ok) {
                std::printf("run failed: %s\n", r.message.c_str());
                return 1;
            }
            best = std::min(best, std::chrono::duration<double>(b - a).count());
        }
        std::fflush(stdout);
        std::printf(
            "%8lld lines (%lld vouchers, generated in %.1f s): computation run for unit 2: %.3f s (best of 3)\n",
            static_cast<long long>(sum.lines), static_cast<long long>(sum.vouchers),
            std::chrono::duration<double>(t1 - t0).count(), best);
        // The folder is kept only when a journal was written, so the ledger balance can be timed
        // on the same data.
        if (journal)
            std::printf("    journal: %sjournal.ledger\n", h.c_str());
        else
            std::filesystem::remove_all(home);
        std::fflush(stdout);
    }
    return 0;
}
