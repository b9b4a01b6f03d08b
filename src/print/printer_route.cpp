#include "print/printer_route.hpp"

#include <cstdio>
#include <optional>

#include "popups/err001.hpp"
#include "print/colour_codes.hpp"
#include "print/line_writer.hpp"
#include "print/print_messages.hpp"

namespace talvorn::print {

namespace {

using platform::PrinterStatus;

constexpr std::uint32_t kLandscapeExtraPoints = 2;
constexpr std::string_view kLineEnd = "\r\n";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// "P01" to "P24": the size in points.
std::optional<std::uint32_t> point_size_of(const PrintRequest& request) {
    const auto& word = request.print_command;
    if (word[0] != 'P' || !is_digit(word[1]) || !is_digit(word[2])) {
        return std::nullopt;
    }
    for (std::size_t i = 3; i < word.size(); ++i) {
        if (word[i] != ' ') {
            return std::nullopt;
        }
    }
    const auto points = static_cast<std::uint32_t>((word[1] - '0') * 10 + (word[2] - '0'));
    if (points < 1 || points > 24) {
        return std::nullopt;
    }
    return points;
}

// The pitch commands and their sizes in points.
std::optional<std::uint32_t> pitch_size_of(const PrintRequest& request) {
    struct Pitch {
        std::string_view word;
        std::uint32_t points;
    };
    static constexpr Pitch kPitches[] = {{"C10", 12}, {"C12", 10}, {"C15", 8}, {"C17", 7}};
    for (const Pitch& pitch : kPitches) {
        if (request.command_is(pitch.word)) {
            return pitch.points;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> style_of(const PrintRequest& request) {
    struct Style {
        std::string_view word;
        std::uint32_t style;
    };
    static constexpr Style kStyles[] = {{"BOLD", platform::kFontBold},
                                        {"ITALIC", platform::kFontItalic},
                                        {"UNDER", platform::kFontUnderline},
                                        {"BOLD-REL", platform::kFontRegular}};
    for (const Style& style : kStyles) {
        if (request.command_is(style.word)) {
            return style.style;
        }
    }
    return std::nullopt;
}

bool is_ignored_word(const PrintRequest& request) {
    for (std::string_view word : {"R6", "R8", "R12", "R36", "OPEN"}) {
        if (request.command_is(word)) {
            return true;
        }
    }
    return false;
}

// The number of `LineAdvance`; anything but two digits counts as "01".
int advance_of(const PrintRequest& request) {
    const auto& digits = request.line_advance;
    if (!is_digit(digits[0]) || !is_digit(digits[1])) {
        return 1;
    }
    return (digits[0] - '0') * 10 + (digits[1] - '0');
}

}  // namespace

std::uint32_t printer_open_flags(const PrintOptions& options) {
    std::uint32_t flags = platform::kPrinterOpenBase;
    flags |= options.landscape() ? platform::kPrinterOpenLandscape : platform::kPrinterOpenPortrait;
    if (options.alternate_printer) {
        flags |= platform::kPrinterOpenAlternate;
    }
    return flags;
}

PrinterRoute::PrinterRoute(platform::PrinterRoutines& printer, screen::ScreenServices& screen,
                           PrintStorage& storage)
    : printer_(printer), screen_(screen), storage_(storage) {}

PrinterRoute::~PrinterRoute() {
    if (job_open_) {
        printer_.discard(handle_);
    }
}

bool PrinterRoute::open(PrintRequest& request) {
    status_ = printer_.open(handle_, kDocumentTitle, printer_open_flags(storage_.options), 0);
    if (status_ != PrinterStatus::ok) {
        popups::show_message(screen_, kPrinterNotResponding, kCancellingReportPrint);
        request.set_command("CANCEL");
        return false;
    }
    job_open_ = true;
    information_ = platform::PrinterInformationBlock{};
    for (std::size_t slot = 0; slot < information_.text_slots.size(); ++slot) {
        // The interface fills no text buffers; each slot names its own.
        information_.text_slots[slot] = platform::PrinterTextSlot{255, std::uint32_t(slot + 1)};
    }
    if (!choose_default_font()) {
        // The job has been opened but is not used: nothing of it is printed.
        printer_.discard(handle_);
        job_open_ = false;
        popups::show_message(screen_, kPrinterNotResponding, kCancellingReportPrint);
        request.set_command("CANCEL");
        return false;
    }
    return true;
}

bool PrinterRoute::choose_default_font() {
    for (std::string_view name : {kCourierNew, kCourier, kLetterGothic}) {
        current_font_ = FontNameRecord::of(name);
        status_ = printer_.set_font(handle_, current_font_.name(), 10, platform::kFontRegular);
        if (status_ == PrinterStatus::ok) {
            break;
        }
    }
    default_font_ = current_font_;
    return status_ == PrinterStatus::ok;
}

void PrinterRoute::handle(PrintRequest& request, EndAction end_action) {
    if (!job_open_) {
        return;
    }
    if (request.command_is("RESET") || request.command_is("HALT")) {
        const EndMode mode = storage_.job.end_mode;
        if (end_action == EndAction::NewPage || mode == EndMode::MultiReport ||
            mode == EndMode::Copies) {
            status_ = printer_.control(handle_, platform::kPrinterNewPage);
        } else {
            close();
        }
        return;
    }
    if (const auto points = point_size_of(request)) {
        set_size(*points, request);
        return;
    }
    if (const auto points = pitch_size_of(request)) {
        set_size(*points, request);
        return;
    }
    if (const auto style = style_of(request)) {
        set_style(*style, request);
        return;
    }
    if (request.command_is("FONT")) {
        use_requested_font(request);
        return;
    }
    if (request.command_is("FONT-REL")) {
        current_font_ = default_font_;
        set_font(request);
        return;
    }
    if (is_ignored_word(request)) {
        return;
    }
    print_line(request);
}

void PrinterRoute::close() {
    if (!job_open_) {
        return;
    }
    job_open_ = false;
    status_ = printer_.close(handle_);
    if (status_ != PrinterStatus::ok) {
        // The pages did not reach the printer: as good as a failed write.
        failed_ = true;
        popups::show_message(screen_, kPrinterErrorOrJobAborted);
    }
}

void PrinterRoute::set_size(std::uint32_t points, PrintRequest& request) {
    font_size_ = points + (storage_.options.landscape() ? kLandscapeExtraPoints : 0);
    set_font(request);
}

void PrinterRoute::set_style(std::uint32_t style, PrintRequest& request) {
    font_style_ = style;
    set_font(request);
}

void PrinterRoute::set_font(PrintRequest& request) {
    status_ = printer_.set_font(handle_, current_font_.name(), font_size_, font_style_);
    read_printer_information(request);
}

void PrinterRoute::use_requested_font(PrintRequest& request) {
    requested_font_ = FontNameRecord::from_bytes(
        std::string_view(request.print_text.data(), FontNameRecord::kFieldLength - 1));
    status_ = printer_.set_font(handle_, requested_font_.name(), font_size_, font_style_);
    if (status_ == PrinterStatus::ok) {
        current_font_ = requested_font_;
    }
    read_printer_information(request);
}

void PrinterRoute::read_printer_information(PrintRequest& request) {
    status_ = printer_.info(handle_, information_);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(information_.count % 1000));
    request.set_printer_info_value(digits);
}

void PrinterRoute::print_line(PrintRequest& request) {
    if (request.line_advance[0] == '9' && request.line_advance[1] == '9') {
        status_ = printer_.control(handle_, platform::kPrinterNewPage);
        return;
    }
    for (int empty = 1; empty < advance_of(request); ++empty) {
        line_end();
    }
    if (!write_line(request)) {
        return;
    }
    read_printer_information(request);
}

bool PrinterRoute::write_line(PrintRequest& request) {
    set_font(request);
    PieceKind font_kind = PieceKind::Text;
    const std::string_view line(request.print_text.data(), request.print_text.size());
    for (const LinePiece& piece : split_line(line)) {
        if (piece.kind == PieceKind::Colour) {
            if (const auto entry = colour_entry(piece.bytes)) {
                const bool text = entry->group == ColourGroup::Text;
                const Rgb coloured = entry->colour;
                const std::uint16_t first =
                    text ? platform::kPrinterTextColour : platform::kPrinterBackgroundColour;
                const std::uint16_t second =
                    text ? platform::kPrinterBackgroundColour : platform::kPrinterTextColour;
                status_ =
                    printer_.set_color(handle_, first, coloured.red, coloured.green, coloured.blue);
                status_ =
                    printer_.set_color(handle_, second, kWhite.red, kWhite.green, kWhite.blue);
            }
            continue;
        }
        if (piece.kind != font_kind) {
            font_kind = piece.kind;
            if (piece.kind == PieceKind::LineDraw) {
                status_ = printer_.set_font(handle_, kLineDraw, font_size_, platform::kFontRegular);
            } else {
                set_font(request);
            }
        }
        if (!write_run(piece.bytes)) {
            return false;
        }
    }
    line_end();
    return true;
}

bool PrinterRoute::write_run(const std::string& run) {
    status_ = printer_.write(handle_, run.data(), static_cast<std::uint32_t>(run.size()));
    if (status_ != PrinterStatus::ok) {
        abandon_after_failed_write();
        return false;
    }
    return true;
}

void PrinterRoute::line_end() {
    status_ = printer_.write(handle_, kLineEnd.data(), static_cast<std::uint32_t>(kLineEnd.size()));
}

void PrinterRoute::abandon_after_failed_write() {
    // Half a job is never printed: it is dropped, and the rest goes to the junk file.
    printer_.discard(handle_);
    job_open_ = false;
    failed_ = true;
    popups::show_message(screen_, kPrinterErrorOrJobAborted);
    divert_to_junk_file(storage_);
}

}  // namespace talvorn::print
