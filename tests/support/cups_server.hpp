// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/paths.hpp"

// Linking this helper also tells LeakSanitizer about fontconfig's and pango's process-long
// caches (see cups_server.cpp).

namespace talvorn::testing {

// A private CUPS scheduler for one test, touching nothing of the system's: its own
// configuration, spool, cache, state and logs in a temporary directory, listening only on
// DIR/cups.sock. Each queue prints through a small backend that copies every job's file
// into the queue's output directory. Clients reach it through socket_path() (as CUPS_SERVER,
// or PrinterEnvironment::cups_server).
class CupsServer {
  public:
    // Starts cupsd and adds the queues; the first one is the default destination. Throws
    // std::runtime_error, with the scheduler's log, when it is not ready within `timeout`.
    explicit CupsServer(std::vector<std::string> queues = {"test"},
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Stops the scheduler by its pid.
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    std::string socket_path() const;
    std::filesystem::path output_dir(std::string_view queue) const;

    // Waits until `count` jobs have landed in the queue's output directory, or the timeout
    // passes; gives the files landed so far in job order.
    std::vector<std::filesystem::path> wait_for_jobs(std::string_view queue, std::size_t count,
                                                     std::chrono::milliseconds timeout) const;

    // The scheduler's error log, for failure messages.
    std::string log() const;

  private:
    void write_configuration(const std::vector<std::string>& queues) const;
    void start(std::chrono::milliseconds timeout);
    void add_queue(const std::string& queue, bool make_default) const;
    void stop();

    TempDir dir_;
    pid_t pid_ = -1;
};

// Runs a shell command and gives its standard output; the exit status goes to *status.
std::string run_command(const std::string& command, int* status = nullptr);

// Reading printed PDFs back with poppler-utils.
std::string pdf_text(const std::filesystem::path& pdf);  // pdftotext -layout
std::string pdf_info(const std::filesystem::path& pdf);  // pdfinfo
// One "Name: value" field of pdfinfo's output, the value trimmed.
std::optional<std::string> pdf_info_field(const std::filesystem::path& pdf, std::string_view name);

struct PdfPageSize {
    double width = 0;
    double height = 0;
};
std::optional<PdfPageSize> pdf_page_size(const std::filesystem::path& pdf);
int pdf_page_count(const std::filesystem::path& pdf);

// One page drawn at `dpi` by pdftoppm, as 8-bit RGB pixels.
struct PageImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    struct Pixel {
        int red, green, blue;
    };
    Pixel at(int x, int y) const {
        const auto i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};
std::optional<PageImage> pdf_page_image(const std::filesystem::path& pdf, int page, int dpi);

}  // namespace talvorn::testing
