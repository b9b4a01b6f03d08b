// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_routines.hpp"

#include <gtest/gtest.h>

#include "support/file_folder.hpp"

namespace talvorn::platform {
namespace {

using testing::directory_names;
using testing::fail_call;
using testing::FsCall;
using testing::read_bytes;
using testing::write_bytes;
using CheckFileExist = testing::FileFolderTest;
using CopyFile = testing::FileFolderTest;
using DeleteFile = testing::FileFolderTest;

TEST_F(CheckFileExist, SizeOfAFileAndZeroWhenMissing) {
    write_bytes(dir.path() / "TVCTL.DAT", std::string(128, 'x'));
    write_bytes(dir.path() / "EMPTY.DAT", "");

    const FileDetails present = check_file_exist(fs, dir.path() / "TVCTL.DAT");
    EXPECT_TRUE(present.exists());
    EXPECT_EQ(present.size, 128u);

    const FileDetails empty = check_file_exist(fs, dir.path() / "EMPTY.DAT");
    EXPECT_TRUE(empty.exists());
    EXPECT_EQ(empty.size, 0u);

    const FileDetails missing = check_file_exist(fs, dir.path() / "NONE.DAT");
    EXPECT_FALSE(missing.exists());
    EXPECT_EQ(missing.status, ENOENT);
    EXPECT_EQ(missing.size, 0u);
}

TEST_F(CopyFile, CopiesTheBytes) {
    std::string big;
    for (int i = 0; i < 5000; ++i) {
        big += std::to_string(i) + "\r\n";
    }
    write_bytes(dir.path() / "from.txt", big);
    write_bytes(dir.path() / "to.txt", "old");
    EXPECT_EQ(copy_file(fs, dir.path() / "from.txt", dir.path() / "to.txt"), std::nullopt);
    EXPECT_EQ(read_bytes(dir.path() / "to.txt"), big);
}

TEST_F(CopyFile, FailedCopyLeavesTheDestinationWhole) {
    struct Case {
        const char* name;
        FsCall call;
    };
    for (const Case c : {Case{"read", FsCall::Read}, Case{"write", FsCall::Write},
                         Case{"rename", FsCall::Rename}}) {
        testing::FileFolder folder;
        folder.faulty_fs.add_fault(fail_call(c.call, 1, EIO));
        write_bytes(folder.dir.path() / "from.txt", "new lines");
        write_bytes(folder.dir.path() / "to.txt", "old lines");
        const auto error = copy_file(folder.faulty_fs, folder.dir.path() / "from.txt",
                                     folder.dir.path() / "to.txt");
        ASSERT_TRUE(error.has_value()) << c.name;
        EXPECT_EQ(error->error_number, EIO) << c.name;
        EXPECT_EQ(read_bytes(folder.dir.path() / "to.txt"), "old lines") << c.name;
        EXPECT_EQ(directory_names(folder.dir.path()), (std::set<std::string>{"from.txt", "to.txt"}))
            << c.name;
    }
}

TEST_F(CopyFile, MissingSourceOrDestinationDirectory) {
    auto error = copy_file(fs, dir.path() / "none.txt", dir.path() / "to.txt");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->error_number, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "to.txt"));

    write_bytes(dir.path() / "from.txt", "x");
    error = copy_file(fs, dir.path() / "from.txt", dir.path() / "gone" / "to.txt");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->error_number, ENOENT);
}

TEST_F(CopyFile, ADirectoryIsNotCopied) {
    std::filesystem::create_directory(dir.path() / "sub");
    const auto error = copy_file(fs, dir.path() / "sub", dir.path() / "to.txt");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->error_number, EISDIR);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "to.txt"));
}

TEST_F(DeleteFile, RemovesTheFileOrSaysWhy) {
    write_bytes(dir.path() / "TEMPTV.TXT", "x");
    EXPECT_EQ(delete_file(fs, dir.path() / "TEMPTV.TXT"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "TEMPTV.TXT"));
    const auto error = delete_file(fs, dir.path() / "TEMPTV.TXT");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->error_number, ENOENT);
}

}  // namespace
}  // namespace talvorn::platform
