// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer/printer_routines.hpp"

namespace talvorn::print::testing {

// Printer routines that keep every call as a line of text, for comparing what the module
// sends against tables:
//   "open 20 MORVA REPORT"  "font COURIER NEW 10 0"  "write AB"  "eol"  "control 2"
//   "colour 1 255 0 0"  "info"  "close"  "discard"
// Calls for another handle than the open job's are kept with a "!" in front.
class RecordingPrinter final : public platform::PrinterRoutines {
  public:
    static constexpr platform::PrinterHandle kHandle = 7;

    // --- what the printer answers ---
    platform::PrinterStatus open_status = platform::PrinterStatus::ok;
    platform::PrinterStatus close_status = platform::PrinterStatus::ok;
    std::set<std::string> rejected_fonts;
    // The nth write of text (line ends not counted) fails, 1-based; 0 = none.
    int fail_text_write = 0;
    // The count the information block reports.
    std::uint32_t info_count = 1;

    // --- what the module did ---
    std::vector<std::string> calls;

    // The calls without the information reads, which come after every font change and line.
    std::vector<std::string> without_info() const {
        std::vector<std::string> out;
        for (const auto& call : calls) {
            if (call != "info") {
                out.push_back(call);
            }
        }
        return out;
    }
    // Only the calls that put something on paper (writes, line ends, pages, close, discard).
    std::vector<std::string> output() const {
        std::vector<std::string> out;
        for (const auto& call : calls) {
            if (call.starts_with("write") || call == "eol" || call.starts_with("control") ||
                call == "close" || call == "discard") {
                out.push_back(call);
            }
        }
        return out;
    }
    // The job as the print system would see it: the open and what goes on paper.
    std::vector<std::string> job() const {
        std::vector<std::string> out;
        for (const auto& call : calls) {
            if (call.starts_with("open") || call.starts_with("write") || call == "eol" ||
                call.starts_with("control") || call == "close" || call == "discard") {
                out.push_back(call);
            }
        }
        return out;
    }
    int count(std::string_view call) const {
        int n = 0;
        for (const auto& c : calls) {
            n += c == call ? 1 : 0;
        }
        return n;
    }

    platform::PrinterStatus open(platform::PrinterHandle& handle, std::string_view title,
                                 std::uint32_t flags, std::uint32_t parent) override {
        calls.push_back("open " + std::to_string(flags) + " " + std::string(title) +
                        (parent == 0 ? "" : " parent"));
        handle = open_status == platform::PrinterStatus::ok ? kHandle : 0;
        open_ = open_status == platform::PrinterStatus::ok;
        return open_status;
    }
    platform::PrinterStatus set_font(platform::PrinterHandle handle, std::string_view name,
                                     std::uint32_t size, std::uint32_t style) override {
        record(handle, "font " + std::string(name) + " " + std::to_string(size) + " " +
                           std::to_string(style));
        return rejected_fonts.contains(std::string(name)) ? platform::PrinterStatus::font_rejected
                                                          : platform::PrinterStatus::ok;
    }
    platform::PrinterStatus write(platform::PrinterHandle handle, const char* bytes,
                                  std::uint32_t length) override {
        const std::string text(bytes, length);
        if (text == "\r\n") {
            record(handle, "eol");
            return platform::PrinterStatus::ok;
        }
        record(handle, "write " + text);
        ++text_writes_;
        if (fail_text_write != 0 && text_writes_ >= fail_text_write) {
            return platform::PrinterStatus::output_failed;
        }
        return platform::PrinterStatus::ok;
    }
    platform::PrinterStatus control(platform::PrinterHandle handle,
                                    std::uint16_t request) override {
        record(handle, "control " + std::to_string(request));
        return platform::PrinterStatus::ok;
    }
    platform::PrinterStatus set_color(platform::PrinterHandle handle, std::uint16_t kind,
                                      std::uint16_t red, std::uint16_t green,
                                      std::uint16_t blue) override {
        record(handle, "colour " + std::to_string(kind) + " " + std::to_string(red) + " " +
                           std::to_string(green) + " " + std::to_string(blue));
        return platform::PrinterStatus::ok;
    }
    platform::PrinterStatus info(platform::PrinterHandle handle,
                                 platform::PrinterInformationBlock& block) override {
        record(handle, "info");
        block.count = info_count;
        return platform::PrinterStatus::ok;
    }
    platform::PrinterStatus close(platform::PrinterHandle handle) override {
        record(handle, "close");
        open_ = false;
        return close_status;
    }
    platform::PrinterStatus discard(platform::PrinterHandle handle) override {
        record(handle, "discard");
        open_ = false;
        return platform::PrinterStatus::ok;
    }

    bool job_open() const { return open_; }

  private:
    void record(platform::PrinterHandle handle, std::string call) {
        std::string kept(handle == kHandle && open_ ? 0 : 1, '!');
        kept += call;
        calls.push_back(std::move(kept));
    }

    bool open_ = false;
    int text_writes_ = 0;
};

}  // namespace talvorn::print::testing
