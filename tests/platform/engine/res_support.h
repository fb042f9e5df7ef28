// Shared set-up of the resource tests: a fresh engine, the fixture tree as asset root and a
// temporary writable directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/FileService.h"
#include "engine/Log.h"

namespace restest {

// Falls back to the current directory when the variable is unset, so the tests then have to run
// from the source root.
inline std::string fixtureDir() {
    const char* root = std::getenv("GAME_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/platform/engine/fixtures/res/";
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the bytes can be read as soon as
    // this returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool hasDiag(const std::string& category, const std::string& fragment) {
    for (const auto& d : engine::diagnostics(category))
        if (d.message.find(fragment) != std::string::npos) return true;
    return false;
}

class ResTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset first, then set the paths, so that the paths belong to the fresh engine.
        engine::resetForTests();
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/engine-res-XXXXXX";
        char* dir = ::mkdtemp(tmpl);
        ASSERT_NE(dir, nullptr);
        tmp = std::string(dir) + "/";
        fs()->setAssetRoot(fixtureDir());
        fs()->setWritablePath(tmp + "writable");
        std::filesystem::create_directories(tmp + "writable");
    }
    void TearDown() override {
        engine::resetForTests();
        std::error_code ec;
        // With an error code the removal reports failure without throwing, so a failed clean-up
        // does not fail the test.
        std::filesystem::remove_all(tmp, ec);
    }
    static engine::FileService* fs() { return engine::FileService::getInstance(); }
    std::string writable() const { return tmp + "writable/"; }

    std::string tmp;
};

}  // namespace restest
