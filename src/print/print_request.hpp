// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace talvorn::print {

// The 513-character record passed on every call of the print module.
struct PrintRequest {
    // The widths fix the record's layout: the command starts at offset 0, the text at 8, the
    // advance at 508 and the info value at 510, 513 characters in all. Changing one moves the
    // fields after it.
    static constexpr std::size_t kCommandLength = 8;
    static constexpr std::size_t kTextLength = 500;
    static constexpr std::size_t kAdvanceLength = 2;
    static constexpr std::size_t kInfoLength = 3;
    static constexpr std::size_t kRecordLength =
        kCommandLength + kTextLength + kAdvanceLength + kInfoLength;

    std::array<char, kCommandLength> print_command{};    // `PrintCommand`
    std::array<char, kTextLength> print_text{};          // `PrintText`
    std::array<char, kAdvanceLength> line_advance{};     // `LineAdvance`
    std::array<char, kInfoLength> printer_info_value{};  // `PrinterInfoValue`

    // An empty field is spaces, not the zero bytes the member initializers give.
    PrintRequest() { clear(); }

    void clear() {
        print_command.fill(' ');
        print_text.fill(' ');
        line_advance.fill(' ');
        printer_info_value.fill(' ');
    }

    void set_command(std::string_view word) { fill(print_command, word); }
    void set_text(std::string_view text) { fill(print_text, text); }
    void set_line_advance(std::string_view code) { fill(line_advance, code); }
    void set_printer_info_value(std::string_view value) { fill(printer_info_value, value); }

    // The readers return the full width with its padding, so "HALT" comes back with four trailing
    // spaces.
    std::string command() const { return {print_command.begin(), print_command.end()}; }
    std::string text() const { return {print_text.begin(), print_text.end()}; }
    std::string advance() const { return {line_advance.begin(), line_advance.end()}; }
    std::string info_value() const {
        return {printer_info_value.begin(), printer_info_value.end()};
    }
    // The command word compared as its whole 8 characters.
    bool command_is(std::string_view word) const {
        // The word is padded like the stored command, so "HALT" matches without its spaces being
        // typed out. Case counts, and a word longer than 8 characters is compared by its first 8.
        std::array<char, kCommandLength> padded{};
        fill(padded, word);
        return padded == print_command;
    }

    // The record as its 513 characters, and back.
    std::string to_record() const { return command() + text() + advance() + info_value(); }
    void from_record(std::string_view record);

    bool operator==(const PrintRequest&) const = default;

    template <std::size_t N>
    static void fill(std::array<char, N>& field, std::string_view value) {
        // Blanking first keeps the tail of an earlier, longer value from showing through: "12" in
        // a three-character field gives "12" and a space. A value longer than the field is cut.
        field.fill(' ');
        std::copy_n(value.begin(), std::min(value.size(), N), field.begin());
    }
};

}  // namespace talvorn::print
