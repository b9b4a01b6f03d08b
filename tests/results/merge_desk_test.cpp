// SPDX-License-Identifier: GPL-3.0-or-later
// `talvorn-results --merge`: station journals from files to the merged
// results file, its conflicts, and the usual output.

#include "results/merge_desk.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/files.hpp"
#include "support/paths.hpp"
#include "support/station_journal.hpp"

namespace talvorn::results {
namespace {

using testing::read_bytes;
using testing::StationJournalWriter;
using testing::TempDir;
using testing::write_bytes;

constexpr std::int64_t kGunUs = 600'000'000;

// Three runners 2 s apart; the primary misses the second, the backup's
// machine is 1000 s ahead on its monotonic clock.
void write_journals() {
    StationJournalWriter finish({0, 0});
    StationJournalWriter backup({1'000'000'000, 300'000});
    StationJournalWriter chute({-5'000'000, 0});
    finish.start_clock(kGunUs);
    backup.start_clock(kGunUs + 400'000);
    for (int k = 0; k < 3; ++k) {
        const std::int64_t cross = kGunUs + 600'000'000 + k * 2'000'000;
        if (k != 1) {
            finish.press(cross + 200'000);
        }
        backup.press(cross + 230'000);
        chute.click(cross + 20'000'000 + k * 1'500'000, 3 - k);
    }
    write_bytes("finish.journal", finish.text());
    write_bytes("backup.journal", backup.text());
    write_bytes("chute.journal", chute.text());
}

class MergeDeskTest : public ::testing::Test {
  protected:
    MergeDeskTest() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.path());
        write_journals();
        write_bytes("entries.csv", "bib,name,club,category\n1,Ann,A,W\n2,Bo,A,W\n3,Cy,B,W\n");
    }
    ~MergeDeskTest() override { std::filesystem::current_path(previous_); }

    int run(std::vector<std::string> words) {
        words.insert(words.begin(), {"talvorn-results", "--merge"});
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        auto parsed = parse_options(static_cast<int>(words.size()), argv.data());
        if (!std::holds_alternative<Options>(parsed)) {
            ADD_FAILURE() << std::get<UsageError>(parsed).message;
            return -1;
        }
        out_.str("");
        err_.str("");
        DeskServices services{fs_, [] { return platform::DriveA{}; }, out_, err_};
        return run_merge_desk(std::get<Options>(parsed), services);
    }

    TempDir dir_;
    std::filesystem::path previous_;
    platform::PosixFileSystem fs_;
    std::ostringstream out_;
    std::ostringstream err_;
};

const std::vector<std::string> kCrew = {"finish=full:finish.journal", "backup=times:backup.journal",
                                        "chute=bibs:chute.journal"};

TEST_F(MergeDeskTest, WritesTheMergedResultsFileAndItsConflictsBesideIt) {
    ASSERT_EQ(run(kCrew), 0) << err_.str();
    // The race's own file save name; the second place is the backup's press
    // on the primary's clock (2.0 s after the first, 0.03 s slower hand).
    EXPECT_EQ(read_bytes("TALVORN.TXT"),
              "0003     10 00.2\r\n0002     10 02.2\r\n0001     10 04.2\r\n");
    const std::string conflicts = read_bytes("TALVORN-conflicts.txt");
    EXPECT_NE(conflicts.find("merged 3 places: times from finish checked against backup"),
              std::string::npos)
        << conflicts;
    EXPECT_NE(conflicts.find("place 2 [finish, backup]: recorded finish none; backup 10:01.8 on "
                             "its own clock | took 10:02.2, backup's press on finish's clock"),
              std::string::npos)
        << conflicts;
    EXPECT_NE(err_.str().find("see TALVORN-conflicts.txt"), std::string::npos) << err_.str();
    EXPECT_EQ(out_.str(), "");
    // The journals as the stations export them, roles read from what they hold.
    ASSERT_EQ(run({"--merged", "PLAIN.TXT", "finish.journal", "backup.journal", "chute.journal"}),
              0)
        << err_.str();
    EXPECT_EQ(read_bytes("PLAIN.TXT"), read_bytes("TALVORN.TXT"));
    EXPECT_EQ(read_bytes("PLAIN-conflicts.txt"), conflicts);
}

TEST_F(MergeDeskTest, WithEntriesTheUsualOutputComesFromTheMergedFile) {
    std::vector<std::string> words = {"--entries", "entries.csv", "--merged",
                                      "RACE.TXT",  "--primary",   "finish"};
    words.insert(words.end(), kCrew.begin(), kCrew.end());
    ASSERT_EQ(run(words), 0) << err_.str();
    EXPECT_TRUE(std::filesystem::exists("RACE-conflicts.txt"));
    const std::string out = out_.str();
    EXPECT_LT(out.find("Cy"), out.find("Bo"));
    EXPECT_LT(out.find("Bo"), out.find("Ann"));
}

TEST_F(MergeDeskTest, RefusesWhatWouldReplaceAJournalOrCannotBeRead) {
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    const Case kCases[] = {
        {{"--merged", "finish.journal", "finish=full:finish.journal"}, "is the journal"},
        {{"finish=full:finish.journal", "finish=times:backup.journal"}, "is given twice"},
        {{"finish=full:nothing.journal"}, "nothing.journal"},
        {{"finish=full:entries.csv"}, "not a race journal"},
        {{"chute=bibs:chute.journal"}, "no full or times station"},
    };
    for (const Case& c : kCases) {
        const std::string before = read_bytes("finish.journal");
        EXPECT_EQ(run(c.words), 1) << c.error;
        EXPECT_NE(err_.str().find(c.error), std::string::npos) << err_.str();
        EXPECT_EQ(read_bytes("finish.journal"), before);
        EXPECT_FALSE(std::filesystem::exists("TALVORN.TXT")) << c.error;
    }
}

TEST(MergeOptions, TheMergesOwnOptionsGoWithIt) {
    struct Case {
        std::vector<std::string> words;
        const char* error;  // "" parses
    };
    const Case kCases[] = {
        {{"--merge", "a=full:a.journal"}, ""},
        {{"--merge"}, "--merge needs the station journals"},
        {{"--primary", "a", "--entries", "e.csv", "RACE.TXT"}, "go with --merge"},
        {{"--merge", "--watch", "a=full:a.journal"}, "--watch does not go with --merge"},
        {{"--merge", "-o", "x.html", "a=full:a.journal"}, "need --entries"},
    };
    for (const Case& c : kCases) {
        std::vector<std::string> words = c.words;
        words.insert(words.begin(), "talvorn-results");
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const auto parsed = parse_options(static_cast<int>(words.size()), argv.data());
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(std::holds_alternative<Options>(parsed));
        } else {
            ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << c.error;
            EXPECT_NE(std::get<UsageError>(parsed).message.find(c.error), std::string::npos)
                << std::get<UsageError>(parsed).message;
        }
    }
}

}  // namespace
}  // namespace talvorn::results
