// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/files/results_report.hpp"

#include <cstdio>

#include "timer/model/text_forms.hpp"

namespace talvorn::timer {

namespace {

// Prints the results in pages of 50 rows by 5 groups, 250 places a page, by sending commands and
// lines to a print module. print_results_report opens the printer, stops at once if that is
// cancelled, and otherwise sends headings and detail lines and ends with a reset. Each group lies
// 50 slots after the one to its left, so the first row of page 1 shows places 1, 51, 101, 151 and
// 201.
constexpr int kRowsPerPage = 50;
constexpr int kGroups = 5;

// Numbers past kSlotCount count as empty, and testing that first keeps them from reaching
// table.slot.
bool slot_is_empty(const FinishTable& table, int slot) {
    return slot > kSlotCount || table.slot(slot).is_empty();
}

// The row after the last row of pages 1 to 3, and the first row of the next page.
int first_row_after_page_end(int row) {
    // Row 51 would repeat page 1's second group; that page ends at place 50 + 4 * 50 = 250, so the
    // next starts at 251.
    switch (row) {
        case 51:
            return 251;
        case 301:
            return 501;
        case 551:
            return 751;
        default:
            return row;
    }
}

// One request is reused for every call, so each method sets the command it needs. The race name is
// copied, but the module is held by reference and must outlive the sender.
class ReportSender {
  public:
    ReportSender(print::PrintModule& module, platform::CalendarDate today,
                 std::string_view race_name)
        : module_(module), today_(today), race_name_(race_name) {}

    bool open() {
        request_.set_printer_info_value("999");
        request_.set_command("OPEN");
        module_.call(request_);
        // The module answers in the request itself, by changing its command to CANCEL.
        return !request_.command_is("CANCEL");
    }

    void page_heading(int page) {
        request_.set_command("C12");
        module_.call(request_);
        if (page > 1) {
            line("", "99");
        }
        line(report_page_heading(today_, race_name_, page), "02");
        line(report_column_heading(), "02");
    }

    void line(std::string_view text, std::string_view advance) {
        // Clears the command left by the call before, such as C12, which would otherwise be sent
        // again with the text.
        request_.set_command("");
        request_.set_text(text);
        request_.set_line_advance(advance);
        module_.call(request_);
    }

    void reset() {
        request_.set_command("RESET");
        module_.call(request_);
    }

  private:
    print::PrintModule& module_;
    platform::CalendarDate today_;
    std::string race_name_;
    print::PrintRequest request_;
};

}  // namespace

std::string report_page_heading(platform::CalendarDate date, std::string_view race_name, int page) {
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d", date.month % 100, date.day % 100,
                  date.year % 100);
    std::string name(race_name.substr(0, 15));
    name.resize(15, ' ');
    std::string heading = std::string(stamp) + std::string(17, ' ') + name + std::string(15, ' ') +
                          "RESULTS" + std::string(22, ' ') + "PAGE ";
    // Room for one digit only, which is enough because the row limit of 801 ends the report on
    // page 4.
    heading += static_cast<char>('0' + page % 10);
    return heading;
}

std::string report_column_heading() {
    std::string heading;
    for (int group = 0; group < kGroups; ++group) {
        heading += " FIN  BIB  TIME    ";
    }
    return heading;
}

std::string report_cell(const FinishTable& table, int slot) {
    if (slot_is_empty(table, slot)) {
        // As wide as a filled cell; with the two blanks report_detail_line adds, it makes 19, the
        // width of one group in the column heading.
        return std::string(17, ' ');
    }
    const FinishSlot& s = table.slot(slot);
    return place_form(slot) + ". " + bib_form(s.bib) + " " + minutes_blank_form(s.minutes) + ":" +
           seconds_form(s.seconds_tenths);
}

std::string report_detail_line(const FinishTable& table, int row) {
    std::string line;
    for (int group = 0; group < kGroups; ++group) {
        line += report_cell(table, row + kRowsPerPage * group);
        line += "  ";
    }
    return line;
}

void print_results_report(const FinishTable& table, std::string_view race_name,
                          platform::CalendarDate today, print::PrintModule& module) {
    ReportSender sender(module, today, race_name);
    if (!sender.open()) {
        return;
    }
    int page = 1;
    sender.page_heading(page);
    int row = 1;
    for (;;) {
        // The first row is sent before any test, so an empty table still prints a heading and one
        // blank row.
        sender.line(report_detail_line(table, row), "01");
        ++row;
        // Only the first group's slot decides: with 30 places, slot 31 is empty and the report
        // ends after 30 rows.
        if (slot_is_empty(table, row)) {
            break;
        }
        // Page 4 starts at 751 and is full after row 800; no further page follows.
        if (row == 801) {
            break;
        }
        const int moved = first_row_after_page_end(row);
        if (moved != row) {
            row = moved;
            // With 60 places, slot 51 is filled, so the loop gets here, moves to 251, finds it
            // empty and stops before heading a page with no places.
            if (slot_is_empty(table, row)) {
                break;
            }
            sender.page_heading(++page);
        }
    }
    sender.reset();
}

}  // namespace talvorn::timer
