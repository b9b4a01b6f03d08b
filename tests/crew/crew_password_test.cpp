// SPDX-License-Identifier: GPL-3.0-or-later
#include "crew/crew_password.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/files.hpp"
#include "support/paths.hpp"

namespace talvorn::crew {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_bytes;

fs::path private_file(const TempDir& dir, const std::string& name, const std::string& text,
                      mode_t mode) {
    const fs::path path = dir.path() / name;
    write_bytes(path, text);
    ::chmod(path.c_str(), mode);
    return path;
}

TEST(CrewPassword, NoneSetMeansNoAuth) {
    const PasswordResult result = read_crew_password({});
    EXPECT_FALSE(result.password);
    EXPECT_TRUE(result.error.empty());
}

TEST(CrewPassword, ComesFromTheVariableOrFromAPrivateFile) {
    TempDir dir;
    EXPECT_EQ(read_crew_password({"s3cret", std::nullopt}).password, "s3cret");
    for (const char* text : {"s3cret", "s3cret\n", "s3cret\r\n", "s3cret\nsecond line\n"}) {
        SCOPED_TRACE(text);
        const fs::path path = private_file(dir, "pw", text, 0600);
        const PasswordResult result = read_crew_password({std::nullopt, path.string()});
        EXPECT_EQ(result.password, "s3cret") << result.error;
    }
    const fs::path owner_read_only = private_file(dir, "ro", "abc\n", 0400);
    EXPECT_EQ(read_crew_password({std::nullopt, owner_read_only.string()}).password, "abc");
}

TEST(CrewPassword, RefusesAFileOthersCanReachNamingTheFileAndTheFix) {
    TempDir dir;
    struct Case {
        const char* name;
        mode_t mode;
        const char* says;
    };
    const Case cases[] = {
        {"group-read", 0640, "chmod 600"},
        {"other-read", 0604, "chmod 600"},
        {"group-write", 0620, "chmod 600"},
        {"all", 0666, "chmod 600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = private_file(dir, c.name, "topsecret\n", c.mode);
        const PasswordResult result = read_crew_password({std::nullopt, path.string()});
        EXPECT_FALSE(result.password);
        EXPECT_NE(result.error.find(path.string()), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
        EXPECT_EQ(result.error.find("topsecret"), std::string::npos);
    }
}

TEST(CrewPassword, RefusesWhatIsNoPrivateRegularFile) {
    TempDir dir;
    const fs::path target = private_file(dir, "target", "pw\n", 0600);
    const fs::path link = dir.path() / "link";
    fs::create_symlink(target, link);
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path empty = private_file(dir, "empty", "\n", 0600);
    struct Case {
        fs::path path;
        const char* says;
    };
    const Case cases[] = {
        {link, "symbolic link"},
        {fifo, "not a regular file"},
        {dir.path(), "not a regular file"},
        {dir.path() / "missing", "cannot open"},
        {empty, "is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const PasswordResult result = read_crew_password({std::nullopt, c.path.string()});
        EXPECT_FALSE(result.password);
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
    }
}

TEST(CrewPassword, RefusesAFileOwnedBySomeoneElse) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another owner";
    }
    TempDir dir;
    const fs::path path = private_file(dir, "theirs", "pw\n", 0600);
    ASSERT_EQ(::chown(path.c_str(), 1, 1), 0);
    const PasswordResult result = read_crew_password({std::nullopt, path.string()});
    EXPECT_FALSE(result.password);
    EXPECT_NE(result.error.find("not owned by you"), std::string::npos) << result.error;
}

TEST(CrewPassword, RefusesAmbiguousOrEmptySettings) {
    EXPECT_NE(read_crew_password({"a", "b"}).error.find("set only one"), std::string::npos);
    EXPECT_NE(read_crew_password({"", std::nullopt}).error.find("empty"), std::string::npos);
    EXPECT_NE(read_crew_password({std::nullopt, ""}).error.find("empty"), std::string::npos);
}

}  // namespace
}  // namespace talvorn::crew
