// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/atomic_file_writer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "support/file_folder.hpp"

namespace talvorn::platform {
namespace {

using testing::directory_names;
using testing::fail_call;
using testing::FsCall;
using testing::read_bytes;
using testing::short_call;
using testing::write_bytes;
using AtomicFileWriterTest = testing::FileFolderTest;

TEST_F(AtomicFileWriterTest, CreatesANewFile) {
    const auto target = dir.path() / "NEW.TXT";
    EXPECT_EQ(replace_file(fs, target, "hello\r\n"), std::nullopt);
    EXPECT_EQ(read_bytes(target), "hello\r\n");
    EXPECT_EQ(directory_names(dir.path()), std::set<std::string>{"NEW.TXT"});
}

TEST_F(AtomicFileWriterTest, ReplacesTheOldFileWhole) {
    const auto target = dir.path() / "OLD.TXT";
    write_bytes(target, "a much longer old content that must not show through");
    EXPECT_EQ(replace_file(fs, target, "new"), std::nullopt);
    EXPECT_EQ(read_bytes(target), "new");
}

TEST_F(AtomicFileWriterTest, NewFileIsNotPrivate) {
    const auto target = dir.path() / "MODE.TXT";
    ASSERT_EQ(replace_file(fs, target, "x"), std::nullopt);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // mkstemp makes 0600; a results file is readable like any other new file.
    EXPECT_NE(st.st_mode & S_IRGRP, 0u);
}

TEST_F(AtomicFileWriterTest, SymlinkUnderTheNameIsReplacedNotFollowed) {
    const auto victim = dir.path() / "victim.txt";
    const auto target = dir.path() / "RESULTS.TXT";
    write_bytes(victim, "precious");
    std::filesystem::create_symlink(victim, target);

    ASSERT_EQ(replace_file(fs, target, "lines"), std::nullopt);
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(read_bytes(target), "lines");
    EXPECT_EQ(read_bytes(victim), "precious");
}

TEST_F(AtomicFileWriterTest, NoPartialContentIsVisibleBeforeCommit) {
    const auto target = dir.path() / "R.TXT";
    write_bytes(target, "old");
    AtomicFileWriter writer(fs);
    ASSERT_TRUE(writer.open(target));
    ASSERT_TRUE(writer.write("new"));
    EXPECT_EQ(read_bytes(target), "old");
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(read_bytes(target), "new");
}

TEST_F(AtomicFileWriterTest, AbandonedWriterLeavesNothingBehind) {
    const auto target = dir.path() / "R.TXT";
    write_bytes(target, "old");
    {
        AtomicFileWriter writer(fs);
        ASSERT_TRUE(writer.open(target));
        ASSERT_TRUE(writer.write("half of it"));
    }
    EXPECT_EQ(read_bytes(target), "old");
    EXPECT_EQ(directory_names(dir.path()), std::set<std::string>{"R.TXT"});
}

TEST_F(AtomicFileWriterTest, ShortWritesAreCarriedOn) {
    faulty_fs.add_fault(short_call(FsCall::Write, 1, 2));
    const auto target = dir.path() / "R.TXT";
    EXPECT_EQ(replace_file(faulty_fs, target, "0123456789"), std::nullopt);
    EXPECT_EQ(read_bytes(target), "0123456789");
    EXPECT_EQ(faulty_fs.calls(FsCall::Write), 2);
}

// One step made to fail: name becomes the suffix of the test name, error is the errno injected,
// and operation is the word that the error description must contain.
struct FailureCase {
    const char* name;
    FsCall call;
    int error;
    const char* operation;
};

class AtomicFileWriterFailure : public testing::FileFolderTest,
                                public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AtomicFileWriterFailure, OldFileSurvivesAndTempIsRemoved) {
    const FailureCase& c = GetParam();
    faulty_fs.add_fault(fail_call(c.call, 1, c.error));
    const auto target = dir.path() / "R.TXT";
    write_bytes(target, "old results");

    AtomicFileWriter writer(faulty_fs);
    const bool done =
        writer.open(target) && writer.write("new ") && writer.write("results") && writer.commit();
    EXPECT_FALSE(done);
    ASSERT_TRUE(writer.error().has_value());
    EXPECT_EQ(writer.error()->error_number, c.error);
    EXPECT_NE(writer.error()->describe().find(c.operation), std::string::npos)
        << writer.error()->describe();
    EXPECT_EQ(read_bytes(target), "old results");
    EXPECT_EQ(directory_names(dir.path()), std::set<std::string>{"R.TXT"});
    // Once failed, the writer stays failed.
    EXPECT_FALSE(writer.write("more"));
    EXPECT_FALSE(writer.commit());
}

// SyncDirectory is not among the cases because it comes after the rename, when the old content is
// already replaced; it has a test of its own below.
INSTANTIATE_TEST_SUITE_P(EachStep, AtomicFileWriterFailure,
                         ::testing::Values(FailureCase{"Create", FsCall::CreateTemp, EACCES,
                                                       "create"},
                                           FailureCase{"Write", FsCall::Write, ENOSPC, "write"},
                                           FailureCase{"Sync", FsCall::Sync, EIO, "sync"},
                                           FailureCase{"Close", FsCall::Close, EIO, "close"},
                                           FailureCase{"Rename", FsCall::Rename, EXDEV, "rename"}),
                         [](const auto& test) { return std::string(test.param.name); });

// The order that makes a commit durable: data synced before the rename, the
// directory synced after it and before the commit reports success.
TEST_F(AtomicFileWriterTest, SyncsTheDataRenamesThenSyncsTheDirectory) {
    const auto target = dir.path() / "R.TXT";
    ASSERT_EQ(replace_file(faulty_fs, target, "lines"), std::nullopt);
    std::vector<FsCall> order;
    for (const auto& [call, path] : faulty_fs.history()) {
        if (call == FsCall::Sync || call == FsCall::Rename || call == FsCall::SyncDirectory) {
            order.push_back(call);
        }
        if (call == FsCall::SyncDirectory) {
            EXPECT_EQ(path, dir.path().string());
        }
    }
    EXPECT_EQ(order, (std::vector<FsCall>{FsCall::Sync, FsCall::Rename, FsCall::SyncDirectory}));
}

TEST_F(AtomicFileWriterTest, AFailedDirectorySyncIsAFailedCommit) {
    faulty_fs.add_fault(fail_call(FsCall::SyncDirectory, 1, EIO));
    const auto target = dir.path() / "R.TXT";
    AtomicFileWriter writer(faulty_fs);
    ASSERT_TRUE(writer.open(target));
    ASSERT_TRUE(writer.write("lines"));
    EXPECT_FALSE(writer.commit());
    ASSERT_TRUE(writer.error().has_value());
    EXPECT_EQ(writer.error()->error_number, EIO);
    EXPECT_NE(writer.error()->describe().find("sync the directory"), std::string::npos);
    // The rename happened; no temporary file is left beside it.
    EXPECT_EQ(directory_names(dir.path()), std::set<std::string>{"R.TXT"});
}

TEST_F(AtomicFileWriterTest, TheSecondWriteFailing) {
    faulty_fs.add_fault(fail_call(FsCall::Write, 2, ENOSPC));
    const auto target = dir.path() / "R.TXT";
    write_bytes(target, "old");
    AtomicFileWriter writer(faulty_fs);
    ASSERT_TRUE(writer.open(target));
    EXPECT_TRUE(writer.write("first"));
    EXPECT_FALSE(writer.write("second"));
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(read_bytes(target), "old");
    EXPECT_EQ(directory_names(dir.path()), std::set<std::string>{"R.TXT"});
}

TEST_F(AtomicFileWriterTest, TargetThatIsADirectoryIsLeftAlone) {
    const auto target = dir.path() / "RESULTS";
    std::filesystem::create_directory(target);
    write_bytes(target / "inside.txt", "kept");
    const auto error = replace_file(fs, target, "x");
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(read_bytes(target / "inside.txt"), "kept");
    EXPECT_EQ(directory_names(dir.path()), std::set<std::string>{"RESULTS"});
}

TEST_F(AtomicFileWriterTest, MissingDirectoryFailsWithItsReason) {
    const auto error = replace_file(fs, dir.path() / "no-such-dir" / "R.TXT", "x");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->error_number, ENOENT);
    EXPECT_NE(error->describe().find("No such file or directory"), std::string::npos);
}

// A new file that must not take the place of one already there: also a file
// made under the name between the look and the commit, on file systems with
// hard links and (by their look-then-rename) on those without.
TEST_F(AtomicFileWriterTest, ANewFileNeverReplacesOneUnderItsName) {
    struct Case {
        const char* what;
        bool links_refused;
        bool made_meanwhile;
    };
    const Case cases[] = {
        {"nothing there", false, false},
        {"a file made while writing", false, true},
        {"no hard links, nothing there", true, false},
        {"no hard links, a file made while writing", true, true},
    };
    for (const Case& c : cases) {
        testing::FileFolder folder;
        if (c.links_refused) {
            folder.faulty_fs.add_fault(fail_call(FsCall::Link, 0, EPERM));
        }
        const auto target = folder.dir.path() / "EXPORT.TXT";
        AtomicFileWriter writer(folder.faulty_fs);
        ASSERT_TRUE(writer.open(target)) << c.what;
        ASSERT_TRUE(writer.write("new")) << c.what;
        if (c.made_meanwhile) {
            write_bytes(target, "someone else's");
        }
        EXPECT_EQ(writer.commit_as_new(), !c.made_meanwhile) << c.what;
        EXPECT_EQ(read_bytes(target), c.made_meanwhile ? "someone else's" : "new") << c.what;
        if (c.made_meanwhile) {
            ASSERT_TRUE(writer.error()) << c.what;
            EXPECT_EQ(writer.error()->error_number, EEXIST) << c.what;
        }
        EXPECT_EQ(directory_names(folder.dir.path()), std::set<std::string>{"EXPORT.TXT"})
            << c.what;
    }
}

TEST_F(AtomicFileWriterTest, ANewFileIsSyncedLinkedInThenItsDirectorySynced) {
    const auto target = dir.path() / "EXPORT.TXT";
    ASSERT_EQ(replace_file(faulty_fs, target, "new", ExistingFile::Keep), std::nullopt);
    std::vector<FsCall> order;
    for (const auto& [call, path] : faulty_fs.history()) {
        if (call == FsCall::Sync || call == FsCall::Link || call == FsCall::Rename ||
            call == FsCall::SyncDirectory) {
            order.push_back(call);
        }
    }
    EXPECT_EQ(order, (std::vector<FsCall>{FsCall::Sync, FsCall::Link, FsCall::SyncDirectory}));
}

}  // namespace
}  // namespace talvorn::platform
