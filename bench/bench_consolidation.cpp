// Times the total of the units and the monthly totals over generated corporation-years.
//   bench_consolidation [lines ...]        (default 100000 1000000)
// Per size: the total processing (merge of the units' rows and vouchers, internal transactions
// reversed) plus the computation run of unit 0; the monthly totals of one unit; the breakdown;
// and the peak memory of the process.
#include "compute/breakdown.h"
#include "compute/computation_run.h"
#include "compute/consolidation.h"
#include "compute/monthly_totals.h"
#include "core/startup.h"
#include "core/unit_choice.h"
#include "corporation_year.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

using namespace koeki;

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Wall-clock and processor seconds of the fastest of `runs` runs: on a busy machine the wall clock
// also counts the time spent waiting for a processor.
struct Timing {
    double wall = 1e9, cpu = 1e9;
};
Timing bestOf(int runs, const std::function<void()>& work) {
    Timing best;
    for (int i = 0; i < runs; ++i) {
        auto a = std::chrono::steady_clock::now();
        double c = cpuSeconds();
        work();
        double cpu = cpuSeconds() - c;
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
        if (wall < best.wall)
            best = {wall, cpu};
    }
    return best;
}

long peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::int64_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty())
        sizes = {100000, 1000000};
    const util::Date from = util::Date::fromYmd(2016, 4, 1), to = util::Date::fromYmd(2017, 3, 31);
    for (auto lines : sizes) {
        auto home = std::filesystem::temp_directory_path() / ("koeki-bench-total-" + std::to_string(lines));
        std::filesystem::remove_all(home);
        std::string h = home.string() + "/";
        auto sum = bench::generateCorporationYear(h, lines, "", 7, 1, /*internalTransfers=*/true);
        long afterGenerating = peakMegabytes();

        store::Store store;
        core::Session session;
        core::openProgramDirectory(store, session, h);
        core::login(store, session, "4817");
        core::readProgramHeader(store, session);
        core::initialiseDataPath(store, session, util::Date::fromYmd(2016, 5, 1));
        compute::setWorkPeriod(store, from, to);
        bool ok = true;

        core::commitUnitChoice(store, session, 0);
        Timing total = bestOf(3, [&] {
            compute::runTotalProcessing(store, session);
            ok = ok && compute::runComputation(store, session, from, to).ok;
        });
        Timing breakdown = bestOf(1, [&] { ok = ok && compute::computeBreakdown(store, session, from, to, true).ok; });

        core::commitUnitChoice(store, session, 2);
        Timing monthly = bestOf(3, [&] {
            ok = ok && compute::computeMonthlyTotals(store, session, compute::MonthlyMode::Movement).ok;
        });
        if (!ok) {
            std::printf("a run failed\n");
            return 1;
        }
        std::printf("%8lld lines (%lld vouchers), best of 3, wall clock (processor time):\n"
                    "  total processing + unit 0 computation %.3f s (%.3f s)\n"
                    "  monthly totals of unit 2              %.3f s (%.3f s)\n"
                    "  breakdown (one run)                   %.3f s (%.3f s)\n"
                    "  peak memory %ld MB (%ld MB after generating)\n",
                    static_cast<long long>(sum.lines), static_cast<long long>(sum.vouchers), total.wall, total.cpu,
                    monthly.wall, monthly.cpu, breakdown.wall, breakdown.cpu, peakMegabytes(), afterGenerating);
        std::fflush(stdout);
        std::filesystem::remove_all(home);
    }
    return 0;
}
