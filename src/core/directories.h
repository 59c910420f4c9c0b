#pragma once
#include <optional>
#include <string>

namespace koeki::core {

// --home DIR, else $KOEKI_HOME, else ~/.local/share/koeki; returned absolute with a trailing "/".
std::string resolveProgramDirectory(const std::optional<std::string>& homeOption);

// A data path as typed: "\" becomes "/", surrounding blanks go, a trailing "/" is added.
std::string normaliseDataPath(std::string text);

// Absolute directory of a data path that may be relative to the program directory.
std::string absoluteDataPath(const std::string& programDirectory, const std::string& dataPath);

} // namespace koeki::core
