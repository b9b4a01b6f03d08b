// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "print/print_module.hpp"
#include "timer/model/finish_table.hpp"

namespace talvorn::timer {

// The lines of the results report.
std::string report_page_heading(platform::CalendarDate date, std::string_view race_name, int page);
std::string report_column_heading();
std::string report_detail_line(const FinishTable& table, int row);
// 17 characters for one slot: place, ".", bib, minutes, ":", seconds; blank
// for an empty slot or one past the table.
std::string report_cell(const FinishTable& table, int slot);

// Sends the paged results report to a fresh print module, one call per
// command or line: the options dialog ("OPEN"), then per page the pitch, the
// headings and up to fifty detail rows of five places each, then "RESET".
// The caller drops the module afterwards.
void print_results_report(const FinishTable& table, std::string_view race_name,
                          platform::CalendarDate today, print::PrintModule& module);

}  // namespace talvorn::timer
