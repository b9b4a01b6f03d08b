// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace talvorn::print {

// The operator's messages from the print module.
inline constexpr std::string_view kPrinterNotResponding = "Printer not Responding";
inline constexpr std::string_view kCancellingReportPrint = "Cancelling Report Print";
inline constexpr std::string_view kPrinterErrorOrJobAborted = "Printer Error or Job aborted";
inline constexpr std::string_view kOutOfDiskSpaceForCopies = "OUT OF DISK SPACE FOR COPIES";
// A report's text file that could not be written, told as a failed save is.
inline constexpr std::string_view kTextFileSaveFailed = "FILE SAVE FAILED";
inline constexpr std::string_view kTextFileCheckNameAndDisk = "CHECK THE FILE NAME AND THE DISK";

}  // namespace talvorn::print
