#include "masters/ratios.h"

#include <cstdio>

namespace koeki::masters {

using store::Db;
using store::Store;
using store::Value;

namespace {
std::string column(int unit) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "A%02d", unit);
    return buf;
}
} // namespace

int RatioRow::sum() const {
    int s = 0;
    for (int u = 1; u <= 20; ++u)
        s += units[u].value_or(0);
    return s;
}

std::vector<RatioRow> ratioRows(Store& store) {
    std::string cols = "code, \"科目名\", FlgA, A00";
    for (int u = 1; u <= 20; ++u)
        cols += ", " + column(u);
    std::vector<RatioRow> rows;
    for (const auto& r : store.query("SELECT " + cols + " FROM " + Store::qualified(Db::AAA, "kamoku") +
                                     " WHERE FlgB=2 ORDER BY code")) {
        RatioRow row;
        row.code = r.getText("code");
        row.name = r.getText("科目名");
        if (!r.isNull("FlgA"))
            row.level = static_cast<int>(r.getInt("FlgA"));
        if (!r.isNull("A00"))
            row.total = static_cast<int>(r.getInt("A00"));
        for (int u = 1; u <= 20; ++u)
            if (!r.isNull(column(u)))
                row.units[u] = static_cast<int>(r.getInt(column(u)));
        rows.push_back(row);
    }
    return rows;
}

std::array<std::string, 21> ratioColumnTitles(Store& store) {
    std::array<std::string, 21> titles;
    titles.fill(" ");
    titles[20] = "A20";
    for (const auto& r : store.query("SELECT code, \"Bumonmei\" FROM " + Store::qualified(Db::AAA, "BUMON") +
                                     " WHERE code BETWEEN 0 AND 19 ORDER BY code")) {
        std::string name = r.getText("Bumonmei");
        titles[static_cast<std::size_t>(r.getInt("code"))] = name.empty() ? " " : name;
    }
    return titles;
}

void saveRatioRow(Store& store, const RatioRow& row) {
    std::string sets = "A00=?";
    std::vector<Value> v{std::int64_t(row.sum())};
    for (int u = 1; u <= 20; ++u) {
        sets += ", " + column(u) + "=?";
        v.push_back(row.units[u] ? Value{std::int64_t(*row.units[u])} : Value{});
    }
    v.push_back(row.code);
    store.exec("UPDATE " + Store::qualified(Db::AAA, "kamoku") + " SET " + sets + " WHERE code=?", v);
}

std::optional<std::size_t> calculateRatios(Store& store, std::vector<RatioRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].level != 0)
            continue;
        rows[i].total = rows[i].sum();
        saveRatioRow(store, rows[i]);
        if (*rows[i].total != 0 && *rows[i].total != 100)
            return i;
    }
    return std::nullopt;
}

} // namespace koeki::masters
