// Times the new fiscal year over generated corporation-years (three units): the checks, the copy,
// the roll-over of every unit, unit 0, the purge and the switch, per stage.
//   bench_new_year [lines ...]        (default 10000 100000)
#include "core/startup.h"
#include "corporation_year.h"
#include "yearend/new_fiscal_year.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

using namespace koeki;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    std::vector<std::int64_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000};
    for (auto lines : sizes) {
        auto home = std::filesystem::temp_directory_path() / ("koeki-bench-new-year-" + std::to_string(lines));
        std::filesystem::remove_all(home);
        std::string h = home.string() + "/";
        auto sum = bench::generateCorporationYear(h, lines);

        store::Store store;
        core::Session session;
        core::openProgramDirectory(store, session, h);
        core::login(store, session, "4817");
        core::readProgramHeader(store, session);
        core::initialiseDataPath(store, session, util::Date::fromYmd(2016, 5, 1));

        std::map<yearend::NewYearStage, double> seconds;
        auto mark = Clock::now();
        auto current = yearend::NewYearStage::Checks;
        yearend::NewYearHooks hooks;
        hooks.progress = [&](yearend::NewYearStage stage, int, int) {
            auto now = Clock::now();
            seconds[current] += std::chrono::duration<double>(now - mark).count();
            mark = now;
            current = stage;
        };
        auto t0 = Clock::now();
        auto result = yearend::runNewFiscalYear(store, session, {"2017", util::Date::fromYmd(2017, 3, 31)}, hooks);
        auto t1 = Clock::now();
        seconds[current] += std::chrono::duration<double>(t1 - mark).count();
        if (!result.ok) {
            std::printf("new year failed: %s\n", result.message.c_str());
            return 1;
        }
        std::printf("%8lld lines (%lld vouchers): new fiscal year %.2f s —", static_cast<long long>(sum.lines),
                    static_cast<long long>(sum.vouchers), std::chrono::duration<double>(t1 - t0).count());
        for (const auto& [stage, s] : seconds)
            std::printf(" %s %.2f s;", yearend::stageCaption(stage), s);
        std::printf("\n");
        std::fflush(stdout);
        std::filesystem::remove_all(home);
    }
    return 0;
}
