// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_names.hpp"
#include "timer/files/results_report.hpp"

namespace talvorn::timer {
namespace {

// Keeps every request the report sends; can cancel the dialog.
class RecordingPrintModule final : public print::PrintModule {
  public:
    explicit RecordingPrintModule(bool cancel = false) : cancel_(cancel) {}

    int call(print::PrintRequest& request) override {
        // A cancel is answered through the request itself: its command is rewritten before the
        // copy below is kept, so a cancelled run records CANCEL and not OPEN.
        if (request.command_is("OPEN") && cancel_) {
            request.set_command("CANCEL");
        }
        // A copy is kept, so later changes to the caller's request cannot alter the record.
        calls.push_back(request);
        return 0;
    }

    std::vector<print::PrintRequest> calls;

  private:
    bool cancel_;
};

// Fills slots 1 to finishes without gaps. Minutes run from 10 to 59, so no slot has a zero time,
// and both next-slot fields end on the first free slot: 60 finishes leave them at 61.
FinishTable table_with(int finishes) {
    FinishTable table;
    for (int s = 1; s <= finishes; ++s) {
        table.slot(s).bib = static_cast<std::uint16_t>(s + 100);
        table.slot(s).minutes = static_cast<std::uint8_t>(10 + s % 50);
        table.slot(s).seconds_tenths = static_cast<std::uint16_t>(s % 600);
    }
    table.next_time_slot = finishes + 1;
    table.next_bib_slot = finishes + 1;
    return table;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// A compact trace of the calls: command word (or the advance code for a line)
// and, for detail lines, the places of the first group.
std::vector<std::string> trace(const std::vector<print::PrintRequest>& calls) {
    std::vector<std::string> out;
    for (const auto& r : calls) {
        const std::string command = trimmed(r.command());
        if (!command.empty()) {
            out.push_back(command);
        } else {
            // Taking three characters from position 0 is valid even for an empty string, so a
            // blank row traces as 01: with nothing after it.
            out.push_back(r.advance() + ":" + trimmed(r.text()).substr(0, 3));
        }
    }
    return out;
}

const platform::CalendarDate kDate{2026, 3, 7};

TEST(ResultsReport, PageHeadingAndColumnHeading) {
    const std::string heading = report_page_heading(kDate, "XC Race        ", 2);
    ASSERT_EQ(heading.size(), 90u);
    EXPECT_EQ(heading.substr(0, 8), "03/07/26");
    EXPECT_EQ(heading.substr(25, 15), "XC Race        ");
    EXPECT_EQ(heading.substr(55, 7), "RESULTS");
    EXPECT_EQ(heading.substr(84, 6), "PAGE 2");
    const std::string columns = report_column_heading();
    // Five groups of 19 columns make 95; the last group starts at column 76.
    ASSERT_EQ(columns.size(), 95u);
    EXPECT_EQ(columns.substr(0, 19), " FIN  BIB  TIME    ");
    EXPECT_EQ(columns.substr(76, 19), " FIN  BIB  TIME    ");
}

// A cell is 17 characters: place, bib and time. Seconds are held in tenths, so 345 prints as 34.5,
// and minutes past 59 are not turned into hours. An unfilled slot and a number above the table's
// last slot both give blanks.
TEST(ResultsReport, CellsOfSlots) {
    FinishTable table;
    table.slot(1) = FinishSlot{5, 73, 27, 27};    // 5:07.3 bib 27
    table.slot(2) = FinishSlot{0, 0, 31, 31};     // a bib without a time
    table.slot(3) = FinishSlot{12, 345, 0, 0};    // a time without a bib
    table.slot(4) = FinishSlot{63, 50, 9999, 0};  // an unknown runner past the hour
    EXPECT_EQ(report_cell(table, 1), "  1.   27  5:07.3");
    EXPECT_EQ(report_cell(table, 2), "  2.   31  0:00.0");
    EXPECT_EQ(report_cell(table, 3), "  3.    0 12:34.5");
    EXPECT_EQ(report_cell(table, 4), "  4. 9999 63:05.0");
    EXPECT_EQ(report_cell(table, 5), std::string(17, ' '));
    EXPECT_EQ(report_cell(table, 1000), std::string(17, ' '));
}

// Even without finishes the page is complete: two heading lines, then one blank detail row. The
// call at index 4 is that row.
TEST(ResultsReport, EmptyTableSendsHeadingsOneBlankRowAndReset) {
    RecordingPrintModule module;
    print_results_report(FinishTable{}, "XC Race        ", kDate, module);
    EXPECT_EQ(trace(module.calls),
              (std::vector<std::string>{"OPEN", "C12", "02:03/", "02: FI", "01:", "RESET"}));
    EXPECT_EQ(module.calls[0].info_value(), "999");
    EXPECT_EQ(trimmed(module.calls[4].text()), "");
}

// The single recorded call is the opening request; after a cancel not even RESET follows.
TEST(ResultsReport, CancelledDialogSendsNothingMore) {
    RecordingPrintModule module(true);
    print_results_report(table_with(7), "XC Race", kDate, module);
    ASSERT_EQ(module.calls.size(), 1u);
}

// A page holds 250 places, five groups of 50 rows. Rows are counted over all pages: 251 finishes
// fill 50 rows on page one and one on page two, giving 51.
struct PagingCase {
    int finishes;
    int pages;
    int detail_rows;
};

void PrintTo(const PagingCase& c, std::ostream* out) {
    *out << c.finishes << " finishes";
}

class ResultsReportPaging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(ResultsReportPaging, PagesRowsAndEveryPlacePrinted) {
    const PagingCase c = GetParam();
    RecordingPrintModule module;
    const FinishTable table = table_with(c.finishes);
    print_results_report(table, "XC Race", kDate, module);

    int pages = 0;
    int rows = 0;
    std::vector<int> places;
    for (std::size_t i = 0; i < module.calls.size(); ++i) {
        const auto& r = module.calls[i];
        if (r.command_is("C12")) {
            ++pages;
            // Every page after the first starts with a blank new-page line.
            if (pages > 1) {
                ASSERT_EQ(module.calls[i + 1].advance(), "99");
                EXPECT_EQ(trimmed(module.calls[i + 1].text()), "");
            }
            // On later pages the blank advance-99 line stands between the C12 request and the
            // heading, so the heading is two calls on instead of one.
            const std::size_t heading = i + (pages > 1 ? 2 : 1);
            EXPECT_EQ(trimmed(module.calls[heading].text()).substr(84),
                      "PAGE " + std::to_string(pages));
        }
        if (r.command_is("") && r.advance() == "01") {
            ++rows;
            const std::string text = r.text();
            for (int g = 0; g < 5; ++g) {
                // The place takes the first three columns of a group; three blanks mean an empty
                // cell.
                const std::string place = text.substr(static_cast<std::size_t>(g * 19), 3);
                if (place != "   ") {
                    places.push_back(std::stoi(place));
                }
            }
        }
    }
    EXPECT_EQ(pages, c.pages);
    EXPECT_EQ(rows, c.detail_rows);
    // Places run down the groups, so reading by row yields 1, 51, 101 and so on; sorting lets the
    // check below find gaps and duplicates.
    std::sort(places.begin(), places.end());
    ASSERT_EQ(static_cast<int>(places.size()), c.finishes);
    for (int p = 1; p <= c.finishes; ++p) {
        EXPECT_EQ(places[static_cast<std::size_t>(p - 1)], p);
    }
    EXPECT_TRUE(module.calls.back().command_is("RESET"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultsReportPaging,
                         ::testing::Values(PagingCase{7, 1, 7}, PagingCase{50, 1, 50},
                                           PagingCase{60, 1, 50}, PagingCase{250, 1, 50},
                                           PagingCase{251, 2, 51}, PagingCase{260, 2, 60},
                                           PagingCase{999, 4, 200}),
                         ::talvorn::testing::CaseName{});

TEST(ResultsReport, SixtyFinishesFillTheSecondGroupOnTenRows) {
    RecordingPrintModule module;
    print_results_report(table_with(60), "XC Race", kDate, module);
    std::vector<std::string> details;
    for (const auto& r : module.calls) {
        if (r.command_is("") && r.advance() == "01") {
            details.push_back(r.text().substr(0, 95));
        }
    }
    ASSERT_EQ(details.size(), 50u);
    // Row index 9 holds place 10 in the first group and 60 in the second. One row further the
    // second group is blank, and the third is blank from the first row on.
    EXPECT_EQ(details[9].substr(19, 4), " 60.");
    EXPECT_EQ(details[10].substr(19, 17), std::string(17, ' '));
    EXPECT_EQ(details[0].substr(38, 17), std::string(17, ' '));
}

TEST(ResultsReport, FourthPageFifthGroupHoldsThePlacesFrom951) {
    RecordingPrintModule module;
    print_results_report(table_with(999), "XC Race", kDate, module);
    std::vector<std::string> details;
    for (const auto& r : module.calls) {
        if (r.command_is("") && r.advance() == "01") {
            details.push_back(r.text());
        }
    }
    ASSERT_EQ(details.size(), 200u);
    // Three full pages take 150 rows, so index 150 is the first row of page four, with place 751
    // in group one and 951 in group five. Place 999 is at index 198; the last row would be place
    // 1000 and stays blank.
    EXPECT_EQ(details[150].substr(76, 4), "951.");
    EXPECT_EQ(details[198].substr(76, 4), "999.");
    EXPECT_EQ(details[199].substr(76, 17), std::string(17, ' '));
}

}  // namespace
}  // namespace talvorn::timer
