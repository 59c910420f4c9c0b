#pragma once

// Folder and file helpers. Paths use "/"; a folder path is kept with a trailing "/".

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace koeki::util {

// Creates every missing folder named by a prefix of p that ends in "/": "a/b/" creates a and a/b,
// "a/b" only a. New folders are readable by their owner only (0700). Returns true when at least
// one folder was created. Never throws.
bool createPath(const std::string& p);

// Copies srcFolder/name to dstFolder/name, creating dstFolder and replacing an existing file.
bool copyFileInto(const std::string& srcFolder, const std::string& dstFolder, const std::string& name);

// Copies the contents of src (recursively) into dst, creating it; existing files are replaced.
// Returns whether dst exists afterwards; false without copying when dst is src or inside it.
bool copyFolder(const std::string& src, const std::string& dst);

// "a" → "a/"; an empty path stays empty (the current folder), never the root.
std::string withTrailingSlash(std::string p);

// Why a file may not be written at path, or nullopt: it is one of databaseFiles (compared after
// resolving links), an existing SQLite database of any name, or a folder.
std::optional<std::string> outputFileRefusal(const std::string& path, const std::vector<std::string>& databaseFiles);

// Whether path names one of files (links resolved, hard links recognised).
bool namesOneOf(const std::string& path, const std::vector<std::string>& files);

// Writes an output file safely: refuses what outputFileRefusal refuses (as Refusal), lets write
// fill a temporary file in the same folder, flushes it to disk and renames it into place, so a
// failed or interrupted write never leaves half a file nor touches an existing one. write throws
// to fail; a Refusal passes through, anything else becomes a Refusal naming the file.
void writeOutputFile(const std::string& path, const std::vector<std::string>& databaseFiles,
                     const std::function<void(const std::string& tempPath)>& write);
void writeOutputBytes(const std::string& path, const std::vector<std::string>& databaseFiles, std::string_view bytes);

} // namespace koeki::util
