#pragma once

// Folder and file helpers. Paths use "/"; a folder path is kept with a trailing "/".

#include <string>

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

} // namespace koeki::util
