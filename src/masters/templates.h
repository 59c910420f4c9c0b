#pragma once
// The two template charts the program ships: 1 「公益社団・公益財団科目（雛型）」 and
// 2 「一般社団・一般財団科目（雛型）」, installed as the folders Data1/ and Data2/ of the program directory.
#include "store/store.h"

#include <string>
#include <string_view>

namespace koeki::masters {

// The CSV text (UTF-8, first line the field names) of one table of a template chart.
std::string_view templateCsv(int chart, std::string_view table);

// Creates <programDirectory>/Data1/ and Data2/ with their chart tables, unless a template is
// already there (it may have been edited with "科目編集").
void installTemplates(const std::string& programDirectory);

} // namespace koeki::masters
