#include "budget/budget_csv.h"

#include "budget/previous_actuals.h"
#include "store/output_file.h"
#include "util/cp932.h"
#include "util/csv.h"
#include "util/errors.h"
#include "util/import_values.h"
#include "util/money.h"
#include "util/text.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <set>

namespace koeki::budget {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;
using util::Money;

namespace {

// The typed columns of the file after コード, in file order.
constexpr BudgetColumn kFileColumns[] = {kInitial, kStep1, kStep2, kStep3, kStep4, kPreviousBudget, kNextBudget};
constexpr std::size_t kBudgetFileWidth = 9;

// Rows whose figures are typed on one of the tabs.
bool takesFigures(const BudgetRow& r, BudgetTable t) {
    return isEnterable(r, t == BudgetTable::NetAssets ? BudgetTab::NextNetAssets : BudgetTab::NextFunds);
}

std::string fileCode(const BudgetRow& r, BudgetTable t) {
    return t == BudgetTable::NetAssets ? r.code : "S" + std::to_string(r.sno);
}

void addAmount(util::CsvWriter& w, const Amount& a) {
    if (a)
        w.addNumber(a->yen());
    else
        w.add("", false);
}

[[noreturn]] void refuseLine(const util::Cp932CsvReader& reader, int line, const std::string& why) {
    throw Refusal(reader.at(line) + why + "取り込みを中止しました。");
}

// Amounts keep the limit of voucher amounts, so no total can outgrow what the books hold.
Amount amountField(const util::Cp932CsvReader& reader, int line, const std::string& caption, const std::string& text) {
    std::string t = util::trimBlanks(text);
    if (t.empty())
        return Amount();
    std::string why;
    auto m = util::readImportedAmount(t, why);
    if (!m)
        refuseLine(reader, line, "「" + caption + "」の値「" + util::shownValue(text) + "」が正しくありません（" + why + "）。");
    return Amount(*m);
}

[[noreturn]] void refuseEmpty(const util::Cp932CsvReader& reader) {
    throw Refusal((reader.name().empty() ? std::string("ファイル") : reader.name() + " ") +
                  "に取り込む行がありません（空のファイルか、見出しの行だけです）。何も変更していません。");
}

std::string fileLabel(const std::string& file) {
    return std::filesystem::path(file).filename().string();
}

std::ifstream openFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Refusal("ファイルを開けません: " + file);
    return in;
}

bool isHeader(const util::CsvRow& row) {
    return !row.values.empty() && util::trimBlanks(row.values[0]) == "コード";
}

} // namespace

std::string budgetCsv(Store& store, int unit) {
    util::CsvWriter w;
    for (const char* caption :
         {"コード", "当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "前年度予算", "次年度予算", "注記"})
        w.add(caption, false);
    w.endLine();
    for (BudgetTable t : {BudgetTable::NetAssets, BudgetTable::Funds})
        for (const auto& r : loadBudgetRows(store, t, unit)) {
            if (!takesFigures(r, t))
                continue;
            w.add(fileCode(r, t), true);
            for (BudgetColumn c : kFileColumns)
                addAmount(w, r.at(c));
            w.add(r.note, true);
            w.endLine();
        }
    return w.text();
}

namespace {

ImportSummary importBudgetRows(Store& store, const core::Session& session, int unit, util::Cp932CsvReader& reader,
                               const StepSwitches& switches) {
    if (auto refusal = inputRefusal(session, unit, BudgetTab::NetAssets))
        throw Refusal(*refusal);
    std::map<std::string, std::pair<BudgetTable, BudgetRow>> rows;
    for (BudgetTable t : {BudgetTable::NetAssets, BudgetTable::Funds})
        for (auto& r : loadBudgetRows(store, t, unit)) {
            std::string code = fileCode(r, t);
            rows.emplace(code, std::make_pair(t, std::move(r)));
        }
    if (rows.empty())
        throw Refusal("この会計には予算の科目がありません。");

    const char* captions[] = {"当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "前年度予算", "次年度予算"};
    std::vector<std::pair<BudgetTable, BudgetRow>> changed;
    std::set<std::string> seen;
    bool anyRow = false;
    util::CsvRow line;
    while (reader.next(line)) {
        if (isHeader(line))
            continue;
        anyRow = true;
        if (line.values.size() != kBudgetFileWidth)
            refuseLine(reader, line.line,
                       "項目の数が " + std::to_string(line.values.size()) + " 個です。予算のCSVは1行に " +
                           std::to_string(kBudgetFileWidth) + " 個の項目です。");
        std::string code = util::trimBlanks(line.values[0]);
        auto it = rows.find(code);
        if (it == rows.end())
            refuseLine(reader, line.line, "コード「" + util::shownValue(code) + "」の科目はありません。");
        if (!takesFigures(it->second.second, it->second.first))
            refuseLine(reader, line.line, "コード「" + util::shownValue(code) + "」は合計・見出しの行なので入力できません。");
        if (!seen.insert(code).second)
            refuseLine(reader, line.line, "コード「" + util::shownValue(code) + "」が重複しています。");
        auto entry = it->second;
        for (std::size_t i = 0; i < std::size(kFileColumns); ++i)
            entry.second.at(kFileColumns[i]) = amountField(reader, line.line, captions[i], line.values[i + 1]);
        std::string note = util::trimBlanks(line.values[8]);
        if (util::hasControl(note))
            refuseLine(reader, line.line, "「注記」の値「" + util::shownValue(note) + "」に制御文字があります。");
        if (util::cp932Width(note) > 40)
            refuseLine(reader, line.line, "「注記」が40バイトを超えています。");
        if (!util::encodeCp932(note).ok)
            refuseLine(reader, line.line, "「注記」にシフトJISで表せない文字があります。");
        entry.second.note = note;
        changed.push_back(std::move(entry));
    }

    if (!anyRow)
        refuseEmpty(reader);
    // The figures and the totals that follow from them in one transaction (the inner ones nest).
    Transaction tx(store);
    for (const auto& [t, r] : changed)
        saveEnteredRow(store, t, unit, r);
    recalculate(store, unit, BudgetTable::NetAssets, switches);
    recalculate(store, unit, BudgetTable::Funds, switches);
    tx.commit();
    return {static_cast<int>(changed.size())};
}

} // namespace

ImportSummary importBudgetCsv(Store& store, const core::Session& session, int unit, const std::string& text,
                              const StepSwitches& switches) {
    std::istringstream in(text);
    util::Cp932CsvReader reader(in, "", util::CsvDecoding::Detect);
    return importBudgetRows(store, session, unit, reader, switches);
}

ImportSummary importBudgetCsvFile(Store& store, const core::Session& session, int unit, const std::string& file,
                                  const StepSwitches& switches) {
    std::ifstream in = openFile(file);
    util::Cp932CsvReader reader(in, fileLabel(file), util::CsvDecoding::Detect);
    return importBudgetRows(store, session, unit, reader, switches);
}

std::string actualsCsv(Store& store, int unit) {
    util::CsvWriter w;
    for (const char* caption : {"コード", "科目名", "前年実績"})
        w.add(caption, false);
    w.endLine();
    for (const auto& r : loadActualRows(store, unit)) {
        if (!isActualEnterable(r))
            continue;
        w.add(r.code, true);
        w.add(util::trimBlanks(r.name), true);
        addAmount(w, r.value());
        w.endLine();
    }
    return w.text();
}

namespace {

ImportSummary importActualRows(Store& store, const core::Session& session, int unit, util::Cp932CsvReader& reader) {
    if (auto refusal = inputRefusal(session, unit, BudgetTab::NetAssets))
        throw Refusal(*refusal);
    std::map<std::string, ActualRow> rows;
    for (auto& r : loadActualRows(store, unit)) {
        std::string code = r.code;
        rows.emplace(code, std::move(r));
    }
    std::vector<std::pair<std::string, Amount>> changed;
    std::set<std::string> seen;
    bool anyRow = false;
    util::CsvRow line;
    while (reader.next(line)) {
        if (isHeader(line))
            continue;
        anyRow = true;
        if (line.values.size() != 3)
            refuseLine(reader, line.line,
                       "項目の数が " + std::to_string(line.values.size()) + " 個です。前年度実績のCSVは1行に 3 個の項目です。");
        std::string code = util::trimBlanks(line.values[0]);
        auto it = rows.find(code);
        if (it == rows.end())
            refuseLine(reader, line.line, "コード「" + util::shownValue(code) + "」の科目はありません。");
        if (!isActualEnterable(it->second))
            refuseLine(reader, line.line, "コード「" + util::shownValue(code) + "」は合計・見出しの行なので入力できません。");
        if (!seen.insert(code).second)
            refuseLine(reader, line.line, "コード「" + util::shownValue(code) + "」が重複しています。");
        changed.emplace_back(code, amountField(reader, line.line, "前年実績", line.values[2]));
    }
    if (!anyRow)
        refuseEmpty(reader);
    Transaction tx(store);
    for (const auto& [code, value] : changed)
        saveActual(store, unit, code, value);
    recalculateActuals(store, unit);
    tx.commit();
    return {static_cast<int>(changed.size())};
}

} // namespace

ImportSummary importActualsCsv(Store& store, const core::Session& session, int unit, const std::string& text) {
    std::istringstream in(text);
    util::Cp932CsvReader reader(in, "", util::CsvDecoding::Detect);
    return importActualRows(store, session, unit, reader);
}

ImportSummary importActualsCsvFile(Store& store, const core::Session& session, int unit, const std::string& file) {
    std::ifstream in = openFile(file);
    util::Cp932CsvReader reader(in, fileLabel(file), util::CsvDecoding::Detect);
    return importActualRows(store, session, unit, reader);
}

void writeCp932File(const std::string& file, const std::string& utf8) {
    auto encoded = util::encodeCp932(utf8);
    if (!encoded.ok)
        throw Refusal(util::describeCodePoint(encoded.badChar) + " はシフトJISで表せないため、出力できません。");
    store::writeOutputBytes(file, encoded.bytes);
}

std::string readCp932File(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Refusal("ファイルを開けません: " + file);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return util::decodeCp932(bytes);
}

} // namespace koeki::budget
