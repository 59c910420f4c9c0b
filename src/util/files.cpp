#include "util/files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace koeki::util {

namespace fs = std::filesystem;

namespace {

fs::path withoutTrailingSeparator(fs::path p) {
    if (!p.has_filename() && p != p.root_path())
        p = p.parent_path();
    return p;
}

// A copy into its own source would copy itself again and again until the path is too long.
bool isSameOrInside(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path a = withoutTrailingSeparator(fs::weakly_canonical(inner, ec));
    if (ec)
        return false;
    const fs::path b = withoutTrailingSeparator(fs::weakly_canonical(outer, ec));
    if (ec)
        return false;
    return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).second == b.end();
}

} // namespace

bool createPath(const std::string& p) {
    bool created = false;
    try {
        for (auto slash = p.find('/'); slash != std::string::npos; slash = p.find('/', slash + 1)) {
            const std::string prefix = p.substr(0, slash + 1);
            std::error_code ec;
            if (prefix == "/" || fs::exists(prefix, ec))
                continue;
            if (fs::create_directory(prefix, ec) && !ec) {
                // Folders of accounting data are the owner's alone.
                fs::permissions(prefix, fs::perms::owner_all, fs::perm_options::replace, ec);
                created = true;
            }
        }
    } catch (...) {
        // Out of memory for a path: report what was done so far, as for any other failure.
    }
    return created;
}

bool copyFileInto(const std::string& srcFolder, const std::string& dstFolder, const std::string& name) {
    try {
        const std::string dst = withTrailingSlash(dstFolder);
        createPath(dst);
        std::error_code ec;
        fs::copy_file(withTrailingSlash(srcFolder) + name, dst + name, fs::copy_options::overwrite_existing, ec);
        return !ec;
    } catch (...) {
        return false;
    }
}

bool copyFolder(const std::string& src, const std::string& dst) {
    try {
        const std::string target = withTrailingSlash(dst);
        std::error_code ec;
        if (fs::is_directory(src, ec) && isSameOrInside(target, src))
            return false;
        createPath(target);
        fs::copy(src, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        return fs::is_directory(target, ec);
    } catch (...) {
        return false;
    }
}

std::string withTrailingSlash(std::string p) {
    if (!p.empty() && p.back() != '/')
        p += '/';
    return p;
}

} // namespace koeki::util
