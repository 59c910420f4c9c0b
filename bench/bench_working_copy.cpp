// Times the voucher working copy of one unit over a generated corporation-year.
//   bench_working_copy [lines] [runs]
#include "core/data_paths.h"
#include "core/startup.h"
#include "core/working_copy.h"
#include "generator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace koeki;

int main(int argc, char** argv) {
    std::int64_t lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    auto home = std::filesystem::temp_directory_path() / ("koeki-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    std::string h = home.string() + "/";
    {
        store::Store store;
        core::Session session;
        core::installProgramDirectory(store, h);
        store.detach(store::Db::HM);
        core::openProgramDirectory(store, session, h);
        core::acceptDataPath(store, session, "2016/");
        core::initialiseDataPath(store, session, util::Date::fromYmd(2016, 5, 1));

        auto t0 = std::chrono::steady_clock::now();
        bench::generateVouchers(store, lines);
        auto t1 = std::chrono::steady_clock::now();
        std::printf("generated %lld lines in %.2f s\n", static_cast<long long>(lines),
                    std::chrono::duration<double>(t1 - t0).count());

        for (int unit : {1, 3, 0}) {
            session.currentUnit = unit;
            double best = 1e9;
            std::int64_t copied = 0;
            for (int r = 0; r < runs; ++r) {
                auto a = std::chrono::steady_clock::now();
                core::buildVoucherWorkingCopy(store, session);
                auto b = std::chrono::steady_clock::now();
                best = std::min(best, std::chrono::duration<double>(b - a).count());
                copied = store.rowCount(store::Db::WWW, "denpyou1");
            }
            std::printf("unit %d: working copy of %lld lines: best of %d runs %.3f s\n", unit,
                        static_cast<long long>(copied), runs, best);
        }
    }
    if (!std::getenv("KOEKI_BENCH_KEEP"))
        std::filesystem::remove_all(home);
    else
        std::printf("kept %s\n", h.c_str());
    return 0;
}
