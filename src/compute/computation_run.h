#pragma once
// A computation run: the period and voucher choices of a period dialog turned into the figures
// every book and statement prints (accounts, fund lines, property inventory list).
#include "compute/calc_accounts.h"
#include "core/session.h"
#include "store/store.h"

#include <functional>
#include <string_view>

namespace koeki::compute {

inline constexpr const char* kMsgBadDate = "日付が正しくありません。";

// The dates a period dialog starts from: the work head's period, or the fiscal year.
struct PeriodDefaults {
    util::Date fiscalStart, from, to;
};
PeriodDefaults periodDefaults(store::Store& store);

// An impossible date in a period dialog's "自" or "至" row: the message names the row.
std::optional<std::string> periodDateRefusal(int year, int month, int day, const char* row);

// Stores the period into the work head (what report headings show).
void setWorkPeriod(store::Store& store, util::Date from, util::Date to);

// Called after each step of a run with the step's name ("accounts", "funds", "property",
// "cleanup"); tests throw from it to stop a run half-way.
using StepHook = std::function<void(std::string_view step)>;

// Runs, in order: account figures, fund figures, property inventory list, and the two clean-ups,
// in one transaction: a run that fails (an error, or a sub-account code that cannot be linked, whose
// message it returns) leaves the work tables with the previous run's figures. Callers must then
// open no report.
RunResult runComputation(store::Store& store, const core::Session& session, util::Date from, util::Date to,
                         const StepHook& afterStep = {});

} // namespace koeki::compute
