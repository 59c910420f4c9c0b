#pragma once
// The property inventory list (財産目録): the balance-sheet accounts down to the liability total,
// indented by level, and the net assets, in the work table WTBL.
#include "store/store.h"

#include <optional>
#include <string>
#include <vector>

namespace koeki::compute {

inline constexpr const char* kNetAssetsCaption = "　　　　　　差　引　純　資　産";

struct PropertyListRow {
    std::optional<int> level, smallMark; // FlgA, FlgE of the account row
    std::string caption;                 // indent of full-width blanks and the name
    std::optional<double> amount;        // empty for headings and blank lines
};

// Builds WTBL from the account figures of the run and returns its rows.
std::vector<PropertyListRow> buildPropertyList(store::Store& store);

} // namespace koeki::compute
