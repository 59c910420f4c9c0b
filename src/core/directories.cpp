#include "core/directories.h"

#include "util/text.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace koeki::core {

namespace {
std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}
} // namespace

std::string resolveProgramDirectory(const std::optional<std::string>& homeOption) {
    std::string dir;
    if (homeOption && !homeOption->empty())
        dir = *homeOption;
    else if (const char* env = std::getenv("KOEKI_HOME"); env && *env)
        dir = env;
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = std::string(home) + "/.local/share/koeki";
    else
        dir = ".koeki";
    std::error_code ec;
    fs::path p = fs::absolute(dir, ec);
    return withSlash(p.lexically_normal().string());
}

std::string normaliseDataPath(std::string text) {
    for (auto& c : text)
        if (c == '\\')
            c = '/';
    text = util::trimBlanks(text);
    if (text.empty())
        return text;
    return withSlash(text);
}

std::string absoluteDataPath(const std::string& programDirectory, const std::string& dataPath) {
    if (dataPath.empty())
        return withSlash(programDirectory);
    if (dataPath.front() == '/')
        return withSlash(dataPath);
    return withSlash(withSlash(programDirectory) + dataPath);
}

} // namespace koeki::core
