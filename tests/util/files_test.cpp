#include "support/temp_home.h"
#include "util/errors.h"
#include "util/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace koeki::util;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, which is also the current directory while the test runs.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "koeki-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        oldCwd_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        fs::current_path(oldCwd_);
        fs::remove_all(root_);
    }

    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

    static void write(const std::string& file, const std::string& content) {
        std::ofstream(file, std::ios::binary) << content;
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root_;
    fs::path oldCwd_;
};

TEST_F(FilesTest, CreatePathCreatesEveryLevelUpToTheLastSlash) {
    struct Case {
        std::string path;
        bool created;
        std::vector<std::string> folders; // must exist afterwards
        std::vector<std::string> absent;
    } cases[] = {
        {"2016/", true, {"2016"}, {}},          // relative to the current folder
        {"2016/", false, {"2016"}, {}},         // nothing left to create
        {"a/b", true, {"a"}, {"a/b"}},          // no trailing slash: parents only
        {"a/b/c/", true, {"a/b", "a/b/c"}, {}}, // some levels exist already
        {path("abs/x/"), true, {"abs/x"}, {}},  // absolute
        {"plain", false, {}, {"plain"}},        {"", false, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(createPath(c.path), c.created) << c.path;
        for (const auto& f : c.folders)
            EXPECT_TRUE(fs::is_directory(root_ / f)) << c.path << ": " << f;
        for (const auto& f : c.absent)
            EXPECT_FALSE(fs::exists(root_ / f)) << c.path << ": " << f;
    }
}

TEST_F(FilesTest, CreatePathThroughAFileFailsQuietly) {
    write(path("file"), "x");
    EXPECT_FALSE(createPath("file/sub/"));
    EXPECT_FALSE(fs::exists(root_ / "file/sub"));
    // A later level still fails, but the earlier ones are made.
    EXPECT_TRUE(createPath("ok/file/"));
    EXPECT_TRUE(fs::is_directory(root_ / "ok/file"));
}

TEST_F(FilesTest, CopyFileIntoCreatesTheFolderAndReplaces) {
    createPath("src/");
    write(path("src/koeki.db"), "new");
    EXPECT_TRUE(copyFileInto("src", "dst/deep", "koeki.db"));
    EXPECT_EQ(read(path("dst/deep/koeki.db")), "new");

    write(path("src/koeki.db"), "newer");
    EXPECT_TRUE(copyFileInto("src/", "dst/deep/", "koeki.db"));
    EXPECT_EQ(read(path("dst/deep/koeki.db")), "newer");

    EXPECT_FALSE(copyFileInto("src", "dst", "missing.db"));
}

TEST_F(FilesTest, CopyFolderCopiesContentsRecursively) {
    createPath("data/sub/");
    write(path("data/a.txt"), "a");
    write(path("data/sub/b.txt"), "b");
    createPath("backup/");
    write(path("backup/a.txt"), "old");

    EXPECT_TRUE(copyFolder("data", "backup"));
    EXPECT_EQ(read(path("backup/a.txt")), "a");
    EXPECT_EQ(read(path("backup/sub/b.txt")), "b");

    // Copying again over the earlier copy, into a folder that does not exist yet.
    EXPECT_TRUE(copyFolder(path("data/"), path("backup/")));
    EXPECT_TRUE(copyFolder("data", "new/backup"));
    EXPECT_EQ(read(path("new/backup/sub/b.txt")), "b");
}

TEST_F(FilesTest, CopyFolderReportsWhetherTheDestinationExists) {
    EXPECT_TRUE(copyFolder("missing", "dst")); // the destination is still created
    write(path("blocker"), "x");
    EXPECT_FALSE(copyFolder("missing", "blocker/dst"));
}

TEST_F(FilesTest, CopyFolderRefusesToCopyIntoItself) {
    createPath("data/");
    write(path("data/a.txt"), "a");
    EXPECT_FALSE(copyFolder("data", "data/backup"));
    EXPECT_FALSE(copyFolder("data/", path("data")));
    EXPECT_FALSE(fs::exists(root_ / "data/backup"));
    EXPECT_TRUE(copyFolder("data", "data2")); // a shared name prefix is not inside
}

TEST(FilesPathTest, WithTrailingSlash) {
    EXPECT_EQ(withTrailingSlash("a"), "a/");
    EXPECT_EQ(withTrailingSlash("a/"), "a/");
    EXPECT_EQ(withTrailingSlash("/"), "/");
    EXPECT_EQ(withTrailingSlash(""), ""); // the current folder, never the root
}

} // namespace

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(OutputFileTest, RefusesDatabasesAndKeepsTheOldFileWhenAWriteFails) {
    koeki::test::TempDir dir;
    const std::string db = dir.str() + "koeki.db", other = dir.str() + "other.bin", out = dir.str() + "out.csv";
    std::ofstream(db, std::ios::binary) << "not even a database yet";
    std::ofstream(other, std::ios::binary) << std::string("SQLite format 3\0rest", 20);
    std::filesystem::create_symlink(db, dir.str() + "link.csv");
    const std::vector<std::string> open = {db, db + "-wal"};
    for (const std::string& target : {db, db + "-wal", dir.str() + "link.csv", dir.str() + "./koeki.db", other})
        EXPECT_THROW(koeki::util::writeOutputBytes(target, open, "x"), koeki::Refusal) << target;
    EXPECT_TRUE(koeki::util::outputFileRefusal(dir.str(), open)); // a folder
    EXPECT_EQ(slurp(db), "not even a database yet");

    koeki::util::writeOutputBytes(out, open, "old");
    EXPECT_THROW(koeki::util::writeOutputFile(out, open,
                                              [](const std::string& temp) {
                                                  std::ofstream(temp) << "half";
                                                  throw std::runtime_error("disk full");
                                              }),
                 koeki::Refusal);
    EXPECT_EQ(slurp(out), "old");
    koeki::util::writeOutputBytes(out, open, "new");
    EXPECT_EQ(slurp(out), "new");
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 4) << "no temporary file is left behind";
}

} // namespace
