/*
 * Builds the property inventory from the balance-sheet rows of kamoku (FlgB 1), in code order.
 * Each row adds indented captions with its 残高合計. Debit-natured level-4 rows add to the net assets,
 * and the first credit-natured level-4 row is subtracted and ends the list. The rows and a final
 * net-assets line go into a newly created WTBL in one transaction and are also returned.
 */
#include "compute/property_list.h"

#include "util/cp932.h"

namespace koeki::compute {

using store::Db;
using store::Store;
using store::Transaction;
using store::Value;

namespace {
// n full-width blanks, used as the indent.
std::string blanks(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "　";
    return s;
}
} // namespace

std::vector<PropertyListRow> buildPropertyList(Store& store) {
    std::vector<PropertyListRow> rows;
    double net = 0;
    auto text = [](const store::Record& r, const char* f) { return r.isNull(f) ? std::string() : r.getText(f); };
    for (const auto& r : store.query("SELECT FlgA, FlgC, FlgE, \"科目名\", \"残高合計\" FROM " +
                                     Store::qualified(Db::WWW, "kamoku") + " WHERE FlgB=1 ORDER BY code")) {
        std::string a = text(r, "FlgA"), c = text(r, "FlgC"), e = text(r, "FlgE");
        std::optional<int> level =
            r.isNull("FlgA") ? std::nullopt : std::optional<int>(static_cast<int>(r.getInt("FlgA")));
        std::optional<int> small =
            r.isNull("FlgE") ? std::nullopt : std::optional<int>(static_cast<int>(r.getInt("FlgE")));
        std::string name = r.getText("科目名");
        double closing = static_cast<double>(r.getInt("残高合計"));
        auto add = [&](int indent, std::optional<double> amount) {
            rows.push_back({level, small, util::cutToCp932Width(blanks(indent) + name, 50), amount});
        };
        // The tests are independent, so one account can give more than one line; for example, FlgA
        // 3 with FlgE 1 gives lines at indents 1 and 4.
        if (a == "9")
            add(0, std::nullopt);
        if (a == "3")
            add(1, closing);
        if (a == "1" || (a == "0" && e != "1"))
            add(2, closing);
        if (e == "1")
            add(4, closing);
        if (a == "4") {
            add(6, closing);
            if (c == "0") {
                // A blank row, with no level, caption or amount, follows each debit-natured
                // level-4 row.
                rows.push_back({});
                net += closing;
            } else {
                net -= closing;
                break;
            }
        }
    }
    rows.push_back({});
    rows.push_back({std::nullopt, std::nullopt, kNetAssetsCaption, net});

    namespace s = koeki::store;
    Transaction tx(store);
    store.dropTable(Db::WWW, "WTBL");
    // WTBL is dropped and recreated on every call. code is never filled, and captions were already
    // cut to fit the 50-wide kamokumei column.
    store.createTable(Db::WWW, {"WTBL",
                                {s::text("code", 5), s::int16("FlgA"), s::int16("FlgE"), s::text("kamokumei", 50),
                                 s::real("kingaku")},
                                {},
                                {}});
    auto ins = store.prepare("INSERT INTO " + Store::qualified(Db::WWW, "WTBL") +
                             " (FlgA, FlgE, kamokumei, kingaku) VALUES (?, ?, ?, ?)");
    for (const auto& row : rows) {
        ins.reset();
        ins.bindAll({row.level ? Value{std::int64_t(*row.level)} : Value{},
                     row.smallMark ? Value{std::int64_t(*row.smallMark)} : Value{}, row.caption,
                     row.amount ? Value{*row.amount} : Value{}});
        ins.step();
    }
    tx.commit();
    return rows;
}

} // namespace koeki::compute
