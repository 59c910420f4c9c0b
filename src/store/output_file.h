#pragma once
// Every file the program writes for the user (exports, reports, CSV files) goes through here: it
// refuses the databases this process has open (and any SQLite database), and writes through a
// temporary file that is renamed into place (util/files.h).
#include "store/store.h"
#include "util/files.h"

#include <functional>
#include <string>
#include <string_view>

namespace koeki::store {

inline void writeOutputFile(const std::string& path, const std::function<void(const std::string& tempPath)>& write) {
    util::writeOutputFile(path, openDatabaseFiles(), write);
}

inline void writeOutputBytes(const std::string& path, std::string_view bytes) {
    util::writeOutputBytes(path, openDatabaseFiles(), bytes);
}

inline std::optional<std::string> outputFileRefusal(const std::string& path) {
    return util::outputFileRefusal(path, openDatabaseFiles());
}

} // namespace koeki::store
