/*
 * Creates and copies folders, and writes output files so that a report can never overwrite an
 * accounting database. writeOutputFile does most of the work. It refuses through
 * outputFileRefusal, which uses namesOneOf and an SQLite header check. It then makes a temporary
 * file beside the target, lets the caller fill it, checks again, flushes it, renames it over the
 * target and flushes the folder. writeOutputBytes takes that same path for a ready byte string.
 * createPath, copyFileInto and copyFolder report failure by their return value and catch every
 * exception.
 */
#include "util/files.h"

#include "util/errors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace koeki::util {

namespace fs = std::filesystem;

namespace {

fs::path withoutTrailingSeparator(fs::path p) {
    // "a/b/" has an empty filename and becomes "a/b"; the root "/" is left as it is.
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
    // True when every component of outer begins inner: /x/y/z is inside /x/y, and /x/y is the
    // same. /x/yz is not inside /x/y, because whole components are compared.
    return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).second == b.end();
}

} // namespace

bool createPath(const std::string& p) {
    bool created = false;
    try {
        // Each '/' ends a prefix to make: "a/b/" tries "a/" and then "a/b/". A prefix that cannot
        // be made is skipped, and later ones are still tried.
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
        // createPath's result is not used, since it is also false when dst already exists;
        // copy_file's error decides.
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
        // Only a folder source is checked, because a single copied file cannot recurse into
        // itself.
        if (fs::is_directory(src, ec) && isSameOrInside(target, src))
            return false;
        createPath(target);
        fs::copy(src, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        return fs::is_directory(target, ec);
    } catch (...) {
        return false;
    }
}

namespace {

std::string resolved(const std::string& p) {
    std::error_code ec;
    auto r = fs::weakly_canonical(fs::absolute(p, ec), ec);
    // When resolution fails, the path is compared as given.
    return ec ? p : r.string();
}

bool startsWithSqliteMagic(const std::string& path) {
    static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                        'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    std::ifstream in(path, std::ios::binary);
    char head[16] = {};
    in.read(head, sizeof head);
    // A file shorter than 16 bytes, or one that cannot be opened, reads fewer bytes and counts as
    // no database.
    return in.gcount() == sizeof head && std::memcmp(head, kMagic, sizeof head) == 0;
}

bool syncFile(const std::string& path, bool directory) {
    int fd = ::open(path.c_str(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok || directory; // some file systems cannot sync a folder; the rename is still atomic
}

std::string refusalText(const std::string& path) {
    return "出力先「" + path +
           "」はデータベースのファイルですので、書き込めません。別のファイル名を指定してください。";
}

} // namespace

bool namesOneOf(const std::string& path, const std::vector<std::string>& files) {
    const std::string target = resolved(path);
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    for (const auto& f : files) {
        if (target == resolved(f))
            return true;
        // Hard links have different paths but are one file. fs::equivalent catches them and is
        // asked only when both paths exist.
        if (exists && fs::exists(f, ec) && fs::equivalent(path, f, ec))
            return true;
    }
    return false;
}

std::optional<std::string> outputFileRefusal(const std::string& path, const std::vector<std::string>& databaseFiles) {
    if (path.empty())
        return std::string("出力先のファイル名がありません。");
    std::error_code ec;
    if (namesOneOf(path, databaseFiles))
        return refusalText(path);
    // Checked after the database names, so a folder listed in databaseFiles gets the database
    // message.
    if (fs::is_directory(path, ec))
        return "出力先「" + path + "」はフォルダです。ファイル名を指定してください。";
    // An existing SQLite database of any name is refused as well; a path that does not exist
    // passes.
    if (fs::exists(path, ec) && startsWithSqliteMagic(path))
        return refusalText(path);
    return std::nullopt;
}

void writeOutputFile(const std::string& path, const std::vector<std::string>& databaseFiles,
                     const std::function<void(const std::string& tempPath)>& write) {
    if (auto why = outputFileRefusal(path, databaseFiles))
        throw Refusal(*why);
    const fs::path target = fs::absolute(path);
    const std::string failed = "ファイルに書き込めませんでした: " + path;
    // A unique name beside the target, keeping its extension for writers that look at it.
    std::string ext = target.extension().string();
    // "/out/report.csv" gives "/out/.report.XXXXXX.csv", and mkstemps is told the 4-byte ".csv"
    // suffix so that only the X's are replaced. Staying in the target's folder keeps the later
    // rename on one file system.
    std::string pattern = (target.parent_path() / ("." + target.stem().string() + ".XXXXXX")).string() + ext;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemps(name.data(), static_cast<int>(ext.size()));
    if (fd < 0)
        throw Refusal(failed);
    // umask can only be read by setting it, so it is set to 0 and restored at once. With umask 022
    // the file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask); // what a plain new file would get, not mkstemp's 0600
    ::close(fd);
    const std::string temp(name.data());
    auto discard = [&] {
        std::error_code ec;
        fs::remove(temp, ec);
    };
    try {
        write(temp);
    } catch (const Refusal&) {
        discard();
        throw;
    } catch (const std::exception& e) {
        // Other errors are logged with their technical text and replaced by the user message
        // naming the file.
        std::cerr << "koeki: writing " << path << " failed: " << e.what() << "\n";
        discard();
        throw Refusal(failed);
    }
    // The target may have become a database meanwhile (another program): check again at the last moment.
    if (auto why = outputFileRefusal(path, databaseFiles)) {
        discard();
        throw Refusal(*why);
    }
    // Flushed before the rename, so the target name never points at data held only in memory.
    if (!syncFile(temp, false)) {
        discard();
        throw Refusal(failed);
    }
    std::error_code ec;
    // rename replaces an existing target in one step, so readers see either the old file or the
    // new one.
    fs::rename(temp, target, ec);
    if (ec) {
        discard();
        throw Refusal(failed);
    }
    // Flushes the folder so that the rename itself survives a crash; its result is not checked.
    syncFile(target.parent_path().string(), true);
}

void writeOutputBytes(const std::string& path, const std::vector<std::string>& databaseFiles, std::string_view bytes) {
    writeOutputFile(path, databaseFiles, [&](const std::string& temp) {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushed before the state check, so a write error still in the buffer shows here. The
        // thrown error becomes a Refusal in writeOutputFile.
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + temp);
    });
}

std::string withTrailingSlash(std::string p) {
    if (!p.empty() && p.back() != '/')
        p += '/';
    return p;
}

} // namespace koeki::util
