// Times the report windows as the main menu opens them, offscreen: the unit chosen, the period
// dialog's "実行" pressed (the computation run), then the window built and shown with its figures.
//   bench_report_windows [lines] [home]
// With a home made by make_year (or an earlier run) the year is reused instead of generated.
// Elapsed and processor time; the best of three.
#include "books/general_ledger.h"
#include "books/ledger_window.h"
#include "books/trial_balance_window.h"
#include "compute/consolidation.h"
#include "compute/period_dialog.h"
#include "core/startup.h"
#include "core/unit_choice.h"
#include "corporation_year.h"
#include "statements/statements_window.h"
#include "widgets/message_sink.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <sys/resource.h>

using namespace koeki;

namespace {

double processorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Timing {
    double elapsed = 1e9, processor = 1e9;
};

Timing best(int runs, const std::function<void()>& f) {
    Timing t;
    for (int i = 0; i < runs; ++i) {
        auto a = std::chrono::steady_clock::now();
        double c = processorSeconds();
        f();
        t.elapsed = std::min(t.elapsed, std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
        t.processor = std::min(t.processor, processorSeconds() - c);
    }
    return t;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::int64_t lines = argc > 1 ? std::atoll(argv[1]) : 1000000;
    std::filesystem::path home = argc > 2 ? std::filesystem::path(argv[2])
                                          : std::filesystem::temp_directory_path() / "koeki-bench-report-windows";
    std::string h = home.string() + "/";
    if (!std::filesystem::exists(home / "koeki.db"))
        bench::generateCorporationYear(h, lines);
    store::Store store;
    core::Session session;
    core::openProgramDirectory(store, session, h);
    core::login(store, session, "4817");
    core::readProgramHeader(store, session);
    core::initialiseDataPath(store, session, util::Date::fromYmd(2016, 5, 1));
    const auto count = store.queryOne("SELECT count(*) FROM \"AAA\".\"denpyou1\"")->at(0);
    app::RecordingMessageSink messages;
    app::AppContext ctx{store, session, messages, [] { return util::Date::fromYmd(2017, 3, 31); }};
    app::PeriodChoices choices;

    // The period dialog of the menu, "実行" pressed: it stores the period and runs the computation.
    auto runPeriod = [&](app::PeriodDialog::Kind kind, util::Date from, util::Date to) {
        app::PeriodDialog d(ctx, kind, choices);
        d.setFrom(from);
        d.setTo(to);
        d.runButton()->click();
        if (d.result() != QDialog::Accepted) {
            std::fprintf(stderr, "the period dialog refused: %s\n",
                         messages.texts().isEmpty() ? "" : messages.texts().last().toStdString().c_str());
            std::exit(1);
        }
    };
    auto show = [](QWidget& w) {
        w.show();
        QCoreApplication::processEvents();
    };
    const auto year = util::Date::fromYmd(2016, 4, 1), yearEnd = util::Date::fromYmd(2017, 3, 31);
    auto report = [&](const char* what, const Timing& t) {
        std::printf("%-62s %6.3f s (processor %6.3f s)\n", what, t.elapsed, t.processor);
        std::fflush(stdout);
    };
    std::printf("%lld lines stored\n", static_cast<long long>(store::asInt(count)));
    std::fflush(stdout);

    report("unit 2 chosen, period run, trial balance shown", best(3, [&] {
               core::commitUnitChoice(store, session, 2);
               runPeriod(app::PeriodDialog::Kind::Ledger, year, yearEnd);
               app::TrialBalanceWindow w(ctx, choices);
               show(w);
           }));
    report("unit 2, period changed, trial balance shown", best(3, [&] {
               runPeriod(app::PeriodDialog::Kind::Ledger, util::Date::fromYmd(2016, 10, 1), yearEnd);
               app::TrialBalanceWindow w(ctx, choices);
               show(w);
           }));
    report("unit 2, period run, statements (with the funds statement) shown", best(3, [&] {
               runPeriod(app::PeriodDialog::Kind::Statements, year, yearEnd);
               app::StatementsWindow w(ctx);
               show(w);
           }));
    // The ledger windows ask for an account when shown: the window is built (its voucher working
    // copy written) and the ledger of the cash account read as the window reads it.
    report("unit 2, period run, general ledger built, 10110 listed", best(3, [&] {
               runPeriod(app::PeriodDialog::Kind::Ledger, year, yearEnd);
               app::LedgerWindow w(ctx, choices);
               books::accountLedger(store, session, "10110");
           }));
    report("unit 2, period run, fund ledger built", best(3, [&] {
               runPeriod(app::PeriodDialog::Kind::Statements, year, yearEnd);
               app::FundLedgerWindow w(ctx, choices);
           }));
    report("unit 0: total processing, period run, trial balance shown", best(3, [&] {
               core::commitUnitChoice(store, session, 0);
               compute::runTotalProcessing(store, session);
               runPeriod(app::PeriodDialog::Kind::Ledger, year, yearEnd);
               app::TrialBalanceWindow w(ctx, choices);
               show(w);
           }));
    return 0;
}
