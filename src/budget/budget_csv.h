#pragma once
// The budget and the previous-year actuals of a unit to and from CSV files (CP932, CR LF), for
// spreadsheets and for moving a budget between data paths.
#include "budget/budget.h"

#include <string>

namespace koeki::budget {

// Budget file: a header line, then one line per row that takes figures: the net-asset accounts by
// their code, then the fund lines as "S" + SNo (a fund line's account code is not unique).
// Columns: コード,当初予算,補正額１,補正額２,補正額３,補正額４,前年度予算,次年度予算,注記.
inline constexpr const char* kBudgetCsvHeader =
    "コード,当初予算,補正額１,補正額２,補正額３,補正額４,前年度予算,次年度予算,注記";
std::string budgetCsv(store::Store& store, int unit);

struct ImportSummary {
    int rows = 0; // rows written
};
// Reads a budget file into the unit, recomputes both tables and cleans up. A bad line (a field
// count other than 9, unknown code, a row that takes no figures, an amount that is not a whole
// number of at most 13 digits, a note longer than 40 bytes or with a control character) refuses
// the whole file naming the file, line and field, and nothing is changed; so does a file without
// a line to read (empty, or the header only). One transaction.
// Both forms read the file row by row, in Shift_JIS (CP932) or UTF-8 as the file tells, and stop
// at the first bad line without reading further; a line in neither encoding is refused.
ImportSummary importBudgetCsv(store::Store& store, const core::Session& session, int unit, const std::string& text,
                              const StepSwitches& switches);
ImportSummary importBudgetCsvFile(store::Store& store, const core::Session& session, int unit, const std::string& file,
                                  const StepSwitches& switches);

// Previous-year actuals file: コード,科目名,前年実績 for the rows whose figure can be typed; the name
// is for the reader and ignored on import.
inline constexpr const char* kActualsCsvHeader = "コード,科目名,前年実績";
std::string actualsCsv(store::Store& store, int unit);
ImportSummary importActualsCsv(store::Store& store, const core::Session& session, int unit, const std::string& text);
ImportSummary importActualsCsvFile(store::Store& store, const core::Session& session, int unit,
                                   const std::string& file);

// Files written: CP932 on disk; a character without a CP932 code is refused, naming the line.
void writeCp932File(const std::string& file, const std::string& utf8);
std::string readCp932File(const std::string& file);

} // namespace koeki::budget
