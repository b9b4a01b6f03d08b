// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "support/case_names.hpp"
#include "timer/model/race_settings_rules.hpp"

namespace talvorn::timer {
namespace {

using screen::KeyRecord;

struct StatusCase {
    const char* name;
    // The first part is a digit character, '2' and not 2, while the second is a plain number
    // except for the data key. Mixing the two forms up would still compile.
    KeyRecord status;
    bool done;
};

class FieldDone : public ::testing::TestWithParam<StatusCase> {};

TEST_P(FieldDone, DecidesWhetherTheOperatorMayLeaveTheField) {
    EXPECT_EQ(is_field_done(GetParam().status), GetParam().done);
}

// Codes under '2' follow no range or parity: 4, 6 and 8 leave the field and 3, 5, 7 and 9 do not,
// while 13 stays although 12 and 27 leave. Each code has to be decided by itself. The case names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Statuses, FieldDone,
    ::testing::Values(
        StatusCase{"Enter", {'0', 0}, true}, StatusCase{"FieldFull", {'0', 1}, true},
        StatusCase{"BackTab", {'2', 0}, true}, StatusCase{"LeftOutOfTheField", {'2', 3}, false},
        StatusCase{"RightOutOfTheField", {'2', 4}, true}, StatusCase{"Up", {'2', 5}, false},
        StatusCase{"Down", {'2', 6}, true}, StatusCase{"PageUp", {'2', 7}, false},
        StatusCase{"Tab", {'2', 8}, true}, StatusCase{"PageDown", {'2', 9}, false},
        StatusCase{"Home", {'2', 10}, true}, StatusCase{"End", {'2', 11}, true},
        StatusCase{"Insert", {'2', 12}, true}, StatusCase{"ClickOutside", {'2', 27}, true},
        StatusCase{"OtherEditingKey", {'2', 13}, false}, StatusCase{"Escape", {'1', 0}, false},
        StatusCase{"F1", {'1', 1}, false}, StatusCase{"F10", {'1', 10}, false},
        StatusCase{"DataKey", {'3', 'A'}, false}),
    [](const auto& c) { return std::string(c.param.name); });

struct RangeCase {
    int start;
    int end;
    RangeCheck expected;
};

// googletest finds this through the type of its argument, so it has to stay in the namespace of
// RangeCase. A failure then reads "100 to 1100".
void PrintTo(const RangeCase& c, std::ostream* out) {
    *out << c.start << " to " << c.end;
}

class BibRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(BibRange, MustAscendAndSpanAtMost999) {
    EXPECT_EQ(check_bib_range(GetParam().start, GetParam().end), GetParam().expected);
}

// The limit is on end minus start, not on the number of bibs: 100 to 1099 is 999 apart and passes
// though it holds 1000 bibs, while 100 to 1100 is 1000 apart and fails. Equal ends fail as well as
// falling ones, so a range has at least two bibs.
INSTANTIATE_TEST_SUITE_P(Ranges, BibRange,
                         ::testing::Values(RangeCase{100, 1099, RangeCheck::Ok},
                                           RangeCase{100, 1100, RangeCheck::RangeTooHigh},
                                           RangeCase{333, 333, RangeCheck::EndNotAboveStart},
                                           RangeCase{334, 333, RangeCheck::EndNotAboveStart},
                                           RangeCase{1, 1000, RangeCheck::Ok},
                                           RangeCase{1, 1001, RangeCheck::RangeTooHigh},
                                           RangeCase{0, 999, RangeCheck::Ok},
                                           RangeCase{0, 1000, RangeCheck::RangeTooHigh},
                                           RangeCase{9000, 9999, RangeCheck::Ok},
                                           RangeCase{9999, 0, RangeCheck::EndNotAboveStart},
                                           RangeCase{1, 333, RangeCheck::Ok}),
                         ::talvorn::testing::CaseName{});

TEST(BibRange, ChecksTheStoredSettingsAsNumbers) {
    RaceSettings settings;
    // The leading zero must not make the number octal. Read that way "0100" would be 64, and 1099
    // - 64 = 1035 would be refused, where 1099 - 100 = 999 passes.
    settings.starting_bib = "0100";
    settings.ending_bib = "1099";
    EXPECT_EQ(check_bib_range(settings), RangeCheck::Ok);
    settings.ending_bib = "1100";
    EXPECT_EQ(check_bib_range(settings), RangeCheck::RangeTooHigh);
    settings.starting_bib = "0333";
    settings.ending_bib = "0333";
    EXPECT_EQ(check_bib_range(settings), RangeCheck::EndNotAboveStart);
    // "900" sorts after "1000" as text, but not as a number.
    settings.starting_bib = "0900";
    // 1000 - 900 is 100, well inside the limit.
    settings.ending_bib = "1000";
    EXPECT_EQ(check_bib_range(settings), RangeCheck::Ok);
}

TEST(BibRange, MessagesForEachFailure) {
    const RangeMessage order = range_message(RangeCheck::EndNotAboveStart);
    EXPECT_EQ(order.line1, "END MUST BE MORE THAN START NUMBER");
    // This refusal needs one line only, so the second must be empty.
    EXPECT_EQ(order.line2, "");
    const RangeMessage span = range_message(RangeCheck::RangeTooHigh);
    EXPECT_EQ(span.line1, "START -END RANGE TOO HIGH!");
    EXPECT_EQ(span.line2, "999 IS MAXIMUM RANGE START - END");
}

struct NameCase {
    const char* name;
    // A std::string and not a pointer, because some cases are built on the spot, as
    // std::string(20, ' ') is, and must own their characters.
    std::string field;
    std::string stored;
};

class NameRule : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameRule, StoresTheFirst15PrintableCharacters) {
    EXPECT_EQ(stored_name(GetParam().field), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, NameRule,
    ::testing::Values(NameCase{"TwentyTyped", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
                      NameCase{"ShortName", "XC Race             ", "XC Race        "},
                      NameCase{"Blank", std::string(20, ' '), std::string(15, ' ')},
                      NameCase{"ShorterThanStored", "AB", "AB             "},
                      NameCase{"ControlCharacters", std::string("A\tB\x1b", 4) + "C",
                               "A B C          "},
                      // Code page 437 letters are kept; 255 (a no-break space) is a blank.
                      NameCase{"Cp437Letters",
                               "Caf\x82 \x9a"
                               "ber",
                               "Caf\x82 \x9a"
                               "ber      "},
                      NameCase{"NoBreakSpace",
                               "A\xff"
                               "B",
                               "A B            "}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(NameRule, AFileSaveNameKeepsPrintableAsciiOnly) {
    EXPECT_EQ(stored_file_name("R\x82SULTS.TXT"), "R SULTS.TXT    ");
    EXPECT_EQ(stored_file_name("RES.TXT"), "RES.TXT        ");
}

// The field is 20 wide and the stored name 15, so five blanks are added even when the name fills
// all 15.
TEST(NameRule, FieldShowsTheStoredNameAndFiveBlanks) {
    EXPECT_EQ(name_field_value("XC Race        "), "XC Race             ");
    EXPECT_EQ(name_field_value("ABCDEFGHIJKLMNO"), "ABCDEFGHIJKLMNO     ");
    EXPECT_EQ(name_field_value("ABCDEFGHIJKLMNO").size(), kNameFieldLength);
}

// The X stands at the last and then the first position, so a check that skips either end fails.
TEST(NameRule, OnlyAnAllBlankNameIsBlank) {
    EXPECT_TRUE(name_is_blank(std::string(15, ' ')));
    EXPECT_FALSE(name_is_blank("              X"));
    EXPECT_FALSE(name_is_blank("X              "));
}

struct BibCase {
    std::string field;
    std::string stored;
    int number;
};

void PrintTo(const BibCase& c, std::ostream* out) {
    *out << "field " << c.field;
}

class BibField : public ::testing::TestWithParam<BibCase> {};

// Both functions get the field as typed, so they have to treat blanks alike; otherwise the stored
// text and the number would disagree.
TEST_P(BibField, NormalisesToFourDigits) {
    EXPECT_EQ(normalise_bib(GetParam().field), GetParam().stored);
    EXPECT_EQ(bib_number(GetParam().field), GetParam().number);
}

// Blanks are dropped wherever they stand and the digits left are moved to the right: "1 2 " is 12
// and is stored as "0012". A field without digits counts as 0 and is no error.
INSTANTIATE_TEST_SUITE_P(Fields, BibField,
                         ::testing::Values(BibCase{"0333", "0333", 333},
                                           BibCase{"12  ", "0012", 12}, BibCase{"  12", "0012", 12},
                                           BibCase{"1 2 ", "0012", 12}, BibCase{"    ", "0000", 0},
                                           BibCase{"", "0000", 0}, BibCase{"9999", "9999", 9999},
                                           BibCase{"7   ", "0007", 7},
                                           BibCase{"1001", "1001", 1001}),
                         ::talvorn::testing::CaseName{});

// --- the file save name ---

std::string stored(std::string name) {
    // Gives a name the full stored length, as the checks expect; a short one would be refused for
    // its form. Note that resize() also cuts a name that is too long.
    name.resize(kNameLength, ' ');
    return name;
}

TEST(FileSaveName, ReservedNamesInAnyCaseAndFoldersAreRefused) {
    struct Case {
        const char* name;
        FileNameCheck expected;
    };
    const Case cases[] = {
        {"TALVORN.TXT", FileNameCheck::Ok},
        {"TVCTL.DAT", FileNameCheck::Reserved},
        {"tvctl.dat", FileNameCheck::Reserved},
        {"TempTv.Txt", FileNameCheck::Reserved},
        {"QEL145N.DAT", FileNameCheck::Reserved},
        {"junk.txt", FileNameCheck::Reserved},
        {"TVCTL.DAT.OLD", FileNameCheck::Ok},
        {"MY TVCTL.DAT", FileNameCheck::Ok},
        {" JUNK.TXT", FileNameCheck::Ok},  // another file: the leading blank is part of it
        {"../outside/x.t", FileNameCheck::HasFolder},
        {"/tmp/A", FileNameCheck::HasFolder},
        {"RESULTS/", FileNameCheck::HasFolder},
        {"../TVCTL.DAT", FileNameCheck::HasFolder},
        // The folders themselves: every save there would fail.
        {".", FileNameCheck::HasFolder},
        {"..", FileNameCheck::HasFolder},
        {"....", FileNameCheck::HasFolder},
        {". .", FileNameCheck::HasFolder},
        {" .", FileNameCheck::HasFolder},
        {".HIDDEN", FileNameCheck::Ok},
        {"A.", FileNameCheck::Ok},
        // The report's text file would be written over the results.
        {"GEREPORT.TXT", FileNameCheck::SameAsReport},
        {"gereport.txt", FileNameCheck::SameAsReport},
        {"GEREPORT.TXT.1", FileNameCheck::Ok},
        {"", FileNameCheck::Blank},
        {"   ", FileNameCheck::Blank},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_file_save_name(stored(c.name)), c.expected) << '"' << c.name << '"';
    }
}

TEST(FileSaveName, MessagesForEachRefusal) {
    const SettingsMessage reserved = file_name_message(FileNameCheck::Reserved);
    EXPECT_EQ(reserved.line1, "FILE NAME IS RESERVED");
    EXPECT_EQ(reserved.line2, "CHOOSE ANOTHER FILE SAVE NAME");
    const SettingsMessage folder = file_name_message(FileNameCheck::HasFolder);
    EXPECT_EQ(folder.line1, "NO FOLDERS IN THE FILE SAVE NAME");
    EXPECT_EQ(folder.line2, "THE FILE GOES IN THE CURRENT DIRECTORY");
    const SettingsMessage report = file_name_message(FileNameCheck::SameAsReport);
    EXPECT_EQ(report.line1, "RESULTS AND REPORT NEED NAMES OF THEIR OWN");
    EXPECT_EQ(report.line2, "CHOOSE ANOTHER FILE SAVE NAME");
    EXPECT_TRUE(file_name_message(FileNameCheck::Blank).line1.empty());
    EXPECT_TRUE(file_name_message(FileNameCheck::Ok).line1.empty());
}

// A whole settings record, as a journal replay hands it over, gets every check
// the set-up screen makes, the first failure first.
TEST(WholeSettings, PassOnlyWhatTheSetUpScreenWouldHaveLeft) {
    struct Case {
        const char* what;
        void (*change)(RaceSettings&);
        SettingsCheck expected;
    };
    const Case cases[] = {
        {"the first values", [](RaceSettings&) {}, SettingsCheck::Ok},
        {"a 300-character race name", [](RaceSettings& s) { s.race_name = std::string(300, 'R'); },
         SettingsCheck::RaceNameNotStored},
        {"a control character in the race name",
         [](RaceSettings& s) { s.race_name = stored("XC\x1b[2J"); },
         SettingsCheck::RaceNameNotStored},
        {"a blank race name", [](RaceSettings& s) { s.race_name = stored(""); },
         SettingsCheck::RaceNameBlank},
        {"a short file name", [](RaceSettings& s) { s.file_save_name = "A.TXT"; },
         SettingsCheck::FileNameNotStored},
        {"a blank file name", [](RaceSettings& s) { s.file_save_name = stored(""); },
         SettingsCheck::FileNameBlank},
        {"a folder in the file name",
         [](RaceSettings& s) { s.file_save_name = stored("../x.txt"); },
         SettingsCheck::FileNameHasFolder},
        {"a reserved file name", [](RaceSettings& s) { s.file_save_name = stored("tvctl.dat"); },
         SettingsCheck::FileNameReserved},
        // Journals kept from before these were refused still recover.
        {"the report's name", [](RaceSettings& s) { s.file_save_name = stored("GEREPORT.TXT"); },
         SettingsCheck::Ok},
        {"dots alone", [](RaceSettings& s) { s.file_save_name = stored(".."); }, SettingsCheck::Ok},
        {"a bib of letters", [](RaceSettings& s) { s.starting_bib = "00A1"; },
         SettingsCheck::BibNotStored},
        {"a five-digit bib", [](RaceSettings& s) { s.ending_bib = "10000"; },
         SettingsCheck::BibNotStored},
        {"a range that falls", [](RaceSettings& s) { s.ending_bib = "0001"; },
         SettingsCheck::EndNotAboveStart},
        {"a range over 999", [](RaceSettings& s) { s.ending_bib = "1001"; },
         SettingsCheck::RangeTooHigh},
        {"exactly 999", [](RaceSettings& s) { s.ending_bib = "1000"; }, SettingsCheck::Ok},
    };
    for (const Case& c : cases) {
        RaceSettings settings;
        c.change(settings);
        EXPECT_EQ(check_race_settings(settings), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace talvorn::timer
