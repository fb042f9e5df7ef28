/*
 * Saves and loads whole files against a real directory on disk. Set-up creates a fresh temporary
 * directory and makes it the file service's writable path, so bare names given to saveFile and
 * loadFile land there, while the read and exists helpers look at the same place without going
 * through the code under test. A replaceable write function lets one test cut a write short.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/FileService.h"
#include "foundation/FileIO.h"
#include "foundation/tnutils.h"

namespace {

class TnFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tnfiles_XXXXXX";
        // mkdtemp fills in the X characters in place, so the template has to be a writable array.
        // The slash added next matters because names are appended to dir_ directly.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = std::string(tmpl) + "/";
        engine::FileService::getInstance()->setWritablePath(dir_);
    }
    void TearDown() override {
        // The write hook is global, so it is reset here, where it also runs after a test that
        // stopped early.
        foundation::setFileWriteForTests(nullptr);
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        engine::FileService::resetForTests();
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir_ + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& name) { return access((dir_ + name).c_str(), F_OK) == 0; }

    std::string dir_;
};

TEST_F(TnFiles, SaveThenLoadInWritableDirectory) {
    char data[] = "0123456789";
    ASSERT_TRUE(tnutils::saveFile("tnsi.sav", data, 10));
    EXPECT_EQ(read("tnsi.sav"), "0123456789");
    EXPECT_FALSE(exists("tnsi.sav.tmp"));
    EXPECT_TRUE(tnutils::bExistFile((dir_ + "tnsi.sav").c_str()));
    EXPECT_FALSE(tnutils::bExistFile("tnsi.sav"));  // the path is taken unchanged

    unsigned long length = 0;
    unsigned char* bytes = tnutils::loadFile("tnsi.sav", "rb", &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), length), "0123456789");
    delete[] bytes;

    // Replacing keeps only the new content.
    char shorter[] = "abc";
    ASSERT_TRUE(tnutils::saveFile("tnsi.sav", shorter, 3));
    EXPECT_EQ(read("tnsi.sav"), "abc");
}

TEST_F(TnFiles, MissingAndEmptyFiles) {
    unsigned long length = 77;
    EXPECT_EQ(tnutils::loadFile("missing.sav", "rb", &length), nullptr);
    // A file that cannot be opened leaves length untouched, while an empty one sets it to 0. Both
    // return null, so only length tells them apart.
    EXPECT_EQ(length, 77u);

    ASSERT_TRUE(tnutils::saveFile("empty.sav", nullptr, 0));
    EXPECT_TRUE(exists("empty.sav"));
    EXPECT_EQ(tnutils::loadFile("empty.sav", "rb", &length), nullptr);
    EXPECT_EQ(length, 0u);
}

// Writes at most ten bytes and returns that count. For the 100-byte save below it returns 10, and
// the short count is the only sign of failure.
size_t failAfterTen(const void* data, size_t size, FILE* file) {
    return std::fwrite(data, 1, size < 10 ? size : 10, file);
}

TEST_F(TnFiles, FailedWriteKeepsThePreviousFile) {
    char old[] = "previous save content";
    ASSERT_TRUE(tnutils::saveFile("scsave.sav", old, static_cast<int>(sizeof old - 1)));

    foundation::setFileWriteForTests(&failAfterTen);
    std::string next(100, 'n');
    EXPECT_FALSE(tnutils::saveFile("scsave.sav", &next[0], static_cast<int>(next.size())));
    EXPECT_EQ(read("scsave.sav"), "previous save content");
    EXPECT_FALSE(exists("scsave.sav.tmp"));
}

TEST_F(TnFiles, UncreatableFileReportsFailure) {
    char data[] = "x";
    EXPECT_FALSE(tnutils::saveFile("no_such_dir/file.sav", data, 1));
    ASSERT_EQ(mkdir((dir_ + "adir").c_str(), 0700), 0);
    // The rename cannot replace a directory: failure, and no temporary left behind.
    EXPECT_FALSE(tnutils::saveFile("adir", data, 1));
    EXPECT_FALSE(exists("adir.tmp"));
}

}  // namespace
