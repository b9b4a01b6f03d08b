// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/input_decoder.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace talvorn::screen {
namespace {

// Feeds raw terminal bytes with made-up arrival times to the decoder and compares the key and
// mouse events that come out. In the tables, decode plays the chunks of a case in order, lets the
// time run out and turns the events into short texts through describe, so that expected results
// read as lists of words. Further tests call feed and expire directly to check stamps and
// deadlines, or put garbage before good input. A decoder carries unfinished sequences and held
// buttons from one byte to the next, so independent inputs need a decoder each.
std::string describe(const InputEvent& e) {
    switch (e.kind) {
        case InputKind::Mouse:
            return "mouse " + std::to_string(e.mouse.type) + " " + std::to_string(e.mouse.line) +
                   "," + std::to_string(e.mouse.column);
        case InputKind::Resize:
            return "resize";
        case InputKind::Terminate:
            return "terminate";
        case InputKind::Key:
            break;
    }
    switch (e.key.name) {
        case KeyName::Character:
            // The code goes out as a number, so control codes and codes above 127 stay readable:
            // 'a' gives "char 97", Ctrl-C "char 3".
            return "char " + std::to_string(e.key.character);
        case KeyName::Function:
            return "F" + std::to_string(e.key.number);
        case KeyName::Enter:
            return "Enter";
        case KeyName::Escape:
            return "Escape";
        case KeyName::Left:
            return "Left";
        case KeyName::Right:
            return "Right";
        case KeyName::Up:
            return "Up";
        case KeyName::Down:
            return "Down";
        case KeyName::Tab:
            return "Tab";
        case KeyName::BackTab:
            return "BackTab";
        case KeyName::Home:
            return "Home";
        case KeyName::End:
            return "End";
        case KeyName::PageUp:
            return "PageUp";
        case KeyName::PageDown:
            return "PageDown";
        case KeyName::Insert:
            return "Insert";
        case KeyName::Delete:
            return "Delete";
        case KeyName::Backspace:
            return "Backspace";
    }
    // Reached only by a name outside the cases above. No table expects this text, so such a key
    // shows up as a mismatch.
    return "?";
}

// Bytes that arrive together, at a time in milliseconds.
struct Chunk {
    std::int64_t at_ms = 0;
    std::string bytes;
};
using Input = std::vector<Chunk>;

// Everything at time 0. A literal passed here ends at its first NUL, so a zero byte cannot be
// given this way.
Input bytes(std::string_view s) {
    return {Chunk{0, std::string(s)}};
}

Input at(std::int64_t ms, std::string_view s) {
    return {Chunk{ms, std::string(s)}};
}

// Each byte of s as the character key it is, after the events before.
std::vector<std::string> with_chars(std::vector<std::string> before, std::string_view s) {
    for (const char c : s) {
        before.push_back("char " + std::to_string(static_cast<unsigned char>(c)));
    }
    return before;
}

std::vector<std::string> operator+(std::vector<std::string> events, const std::string& last) {
    events.push_back(last);
    return events;
}

// Typed by a person: one byte every gap_ms from from_ms on.
Input typed(std::int64_t from_ms, std::int64_t gap_ms, std::string_view s) {
    Input input;
    for (const char c : s) {
        input.push_back(Chunk{from_ms, std::string(1, c)});
        from_ms += gap_ms;
    }
    return input;
}

// Joins the chunks without shifting their times: at(40, ...) stays at 40 ms wherever it stands.
// Chunks are fed in list order, so they should be joined in the order of their times.
Input operator+(Input a, const Input& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A whole SGR report after its "ESC [ <".
Input report(std::string_view rest) {
    // The fields are button, column and line, with M for a press or motion and m for a release.
    // They count from 1 with the column first, while events count from 0 and describe prints the
    // line first: "0;10;5M" becomes "mouse 2 4,9".
    return bytes("\x1b[<" + std::string(rest));
}

std::vector<std::string> described(const std::vector<InputEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
        out.push_back(describe(e));
    }
    return out;
}

// Feeds every chunk at its time, then lets time run out.
std::vector<InputEvent> decode_events(InputDecoder& decoder, const Input& input) {
    std::vector<InputEvent> events;
    std::int64_t last_us = 0;
    for (const Chunk& chunk : input) {
        last_us = chunk.at_ms * 1000;
        for (const char c : chunk.bytes) {
            decoder.feed(static_cast<std::uint8_t>(c), last_us, events);
        }
    }
    decoder.expire(last_us + 10'000'000, events);
    EXPECT_FALSE(decoder.deadline_us().has_value());
    return events;
}

std::vector<std::string> decode(InputDecoder& decoder, const Input& input) {
    return described(decode_events(decoder, input));
}

// A new decoder for each input, so a button left held in one case, such as a press without its
// release, cannot change the next.
std::vector<std::string> decode(const Input& input) {
    InputDecoder decoder;
    return decode(decoder, input);
}

struct Case {
    const char* name;
    Input input;
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so other characters
// turn into underscores: "tab and back-tab" becomes "tab_and_back_tab". Names within one
// instantiation must still differ after that. The cast matters because isalnum is undefined for
// negative values.
std::string case_name(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    }
    return name;
}

class DecodeTable : public testing::TestWithParam<Case> {};

TEST_P(DecodeTable, GivesTheExpectedEvents) {
    EXPECT_EQ(decode(GetParam().input), GetParam().expected);
}

// The event type is a sum: 1 for motion, 2 for the left button, 4 for the right, 8 for the middle,
// counting the buttons still down. Left and then right give 2 and 6; releasing the left leaves 4.
// In the report the button codes are 0 left, 1 middle, 2 right and 3 none, with 32 added for
// motion, so 35 is motion with no button and gives 1. Modifiers add 4 or 16 and do not count;
// codes from 64 are the wheel.
INSTANTIATE_TEST_SUITE_P(
    Mouse, DecodeTable,
    testing::Values(
        Case{"left press and release",
             report("0;10;5M") + report("0;10;5m"),
             {"mouse 2 4,9", "mouse 0 4,9"}},
        Case{"right is button 2",
             report("2;1;1M") + report("2;1;1m"),
             {"mouse 4 0,0", "mouse 0 0,0"}},
        Case{"middle is button 3",
             report("1;80;25M") + report("1;80;25m"),
             {"mouse 8 24,79", "mouse 0 24,79"}},
        Case{"motion with no button", report("35;12;3M"), {"mouse 1 2,11"}},
        Case{"drag with left held",
             report("0;3;3M") + report("32;4;3M") + report("0;4;3m"),
             {"mouse 2 2,2", "mouse 3 2,3", "mouse 0 2,3"}},
        Case{"second button while one is held",
             report("0;5;5M") + report("2;5;5M") + report("0;5;5m") + report("2;5;5m"),
             {"mouse 2 4,4", "mouse 6 4,4", "mouse 4 4,4", "mouse 0 4,4"}},
        Case{"modifier bits are ignored",
             report("16;7;2M") + report("20;7;2m"),
             {"mouse 2 1,6", "mouse 0 1,6"}},
        Case{"wheel is dropped",
             report("64;5;5M") + report("65;5;5M") + report("0;6;6M"),
             {"mouse 2 5,5"}},
        Case{"a report split over two reads", at(0, "\x1b[<0;1") + at(3, "0;5M"), {"mouse 2 4,9"}}),
    case_name);

// Positions beyond the 80 x 25 cells are no clicks, however large the number.
INSTANTIATE_TEST_SUITE_P(
    BeyondTheScreen, DecodeTable,
    testing::Values(
        Case{"65537 is not column 1", report("0;65537;65537M") + report("32;65537;1M"), {}},
        Case{"65598 and 65560 are not Save", report("0;65598;65560M"), {}},
        Case{"one beyond each edge",
             report("0;81;1M") + report("0;1;26M") + report("32;81;25M"),
             {}},
        Case{"the last cell is inside", report("0;80;25M"), {"mouse 2 24,79"}},
        Case{"six digits are no number",
             report("0;100001;1M") + report("0;1;100001M") + bytes("e"),
             {"char 101"}},
        Case{"a release beyond the edge still releases, at the nearest cell",
             report("0;80;25M") + report("32;90;30M") + report("0;90;30m"),
             {"mouse 2 24,79", "mouse 0 24,79"}}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    MalformedMouse, DecodeTable,
    testing::Values(
        Case{"truncated at the end is dropped", report("0;10;"), {}},
        Case{"truncated then a valid report", report("0;10") + report("0;3;4M"), {"mouse 2 3,2"}},
        Case{"truncated then a key", report("0;10;5") + bytes("\x1b[A"), {"Up"}},
        Case{"truncated then spaces", report("0;10") + bytes("  "), {"char 32", "char 32"}},
        Case{"a tilde right after the start", bytes("\x1b[<~ "), {"char 126", "char 32"}},
        Case{"two fields only", report("0;10M") + bytes("a"), {"char 97"}},
        Case{"four fields", report("0;1;2;3M") + report("0;1;1M"), {"mouse 2 0,0"}},
        Case{"empty field", report(";1;1M") + report("0;;1M") + bytes("b"), {"char 98"}},
        Case{"a letter inside ends the report and is typed; the report's rest is not",
             report("0;1x;1M") + report("0;2;2M"),
             {"char 120", "mouse 2 1,1"}},
        Case{"too many digits are skipped, not typed",
             report("0;1234567890;1M") + bytes("c"),
             {"char 99"}},
        Case{"zero coordinates", report("0;0;5M") + report("0;5;0M"), {}},
        Case{
            "odd parameter byte skips to the final", report("0:1;2;3M") + bytes("d"), {"char 100"}},
        Case{"control byte ends it and counts", report("0;1\r"), {"Enter"}},
        Case{"the rest of a report that comes too late is dropped",
             at(0, "\x1b[<0;1") + at(200, "5;5M"),
             {}},
        Case{"release of no button clears all",
             report("0;1;1M") + report("3;1;1m"),
             {"mouse 2 0,0", "mouse 0 0,0"}},
        Case{"press of no button is dropped", report("3;1;1M"), {}}),
    case_name);

// Several byte forms lead to the same key, since terminals differ. The numbers before a tilde have
// gaps: 15 is F5 but 17 is F6, and 16 and 22 give no event. The application keypad sends the
// character's code plus 64 after ESC O, so 'p' (112) is '0' (48) and 'n' (110) is '.' (46).
INSTANTIATE_TEST_SUITE_P(
    Keys, DecodeTable,
    testing::Values(
        Case{"printable characters",
             bytes("aZ 9~"),
             {"char 97", "char 90", "char 32", "char 57", "char 126"}},
        Case{"enter by CR, LF and the keypad", bytes("\r\n\x1bOM"), {"Enter", "Enter", "Enter"}},
        Case{"tab and back-tab", bytes("\t\x1b[Z"), {"Tab", "BackTab"}},
        Case{"backspace two ways", bytes("\x7f\b"), {"Backspace", "Backspace"}},
        Case{"arrows in normal and application mode",
             bytes("\x1b[D\x1b[C\x1bOA\x1bOB"),
             {"Left", "Right", "Up", "Down"}},
        Case{"home and end in three forms",
             bytes("\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"),
             {"Home", "End", "Home", "End", "Home", "End", "Home", "End"}},
        Case{"editing keys",
             bytes("\x1b[2~\x1b[3~\x1b[5~\x1b[6~"),
             {"Insert", "Delete", "PageUp", "PageDown"}},
        Case{"function keys",
             bytes("\x1bOP\x1bOS\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~"),
             {"F1", "F4", "F1", "F5", "F6", "F10", "F11", "F12"}},
        Case{"unused numbers", bytes("\x1b[16~\x1b[22~\x1b[25~\x1b[99~"), {}},
        Case{"application keypad",
             bytes("\x1bOp\x1bOy\x1bOn\x1bOw\x1bOu"),
             {"char 48", "char 57", "char 46", "char 55", "char 53"}},
        Case{"ctrl-c is the character 3", bytes("\x03"), {"char 3"}}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Escape, DecodeTable,
    testing::Values(
        Case{"escape alone, once the time is up", bytes("\x1b"), {"Escape"}},
        Case{"two escapes", bytes("\x1b\x1b"), {"Escape", "Escape"}},
        Case{"escape then a mouse report",
             bytes("\x1b") + report("0;2;2M"),
             {"Escape", "mouse 2 1,1"}},
        Case{"escape and space in one read", bytes("\x1b "), {"Escape", "char 32"}},
        Case{"escape and space 5 ms apart", at(0, "\x1b") + at(5, " "), {"Escape", "char 32"}},
        Case{"escape and space 20 ms apart", at(0, "\x1b") + at(20, " "), {"Escape", "char 32"}},
        Case{"space then escape 0 ms apart", bytes(" \x1b"), {"char 32", "Escape"}},
        Case{"escape then a letter is both, never an Alt key",
             bytes("\x1bxy"),
             {"Escape", "char 120", "char 121"}},
        Case{"a sequence whose rest comes 30 ms after its escape",
             at(0, "\x1b") + at(30, "[A"),
             {"Up"}},
        Case{"a sequence in two reads in time", at(0, "\x1b[") + at(50, "A"), {"Up"}},
        Case{"a sequence whose rest comes too late is dropped, the rest typed",
             at(0, "\x1b[") + at(150, "A"),
             {"char 65"}},
        Case{"unknown CSI sequence is swallowed", bytes("\x1b[1;5Xq"), {"char 113"}},
        Case{"private CSI reply is swallowed", bytes("\x1b[?1;2c\x1b[>0;10;1cq"), {"char 113"}},
        Case{"keys with a modifier are swallowed",
             bytes("\x1b[1;5A\x1b[3;2~\x1b[1;3H\x1bO2Pq"),
             {"char 113"}},
        Case{"unknown SS3 sequence is swallowed", bytes("\x1bOzq"), {"char 113"}},
        Case{"CSI cut by a control byte", bytes("\x1b[12\r"), {"Enter"}},
        Case{"CSI cut by a space", bytes("\x1b[12 "), {"char 32"}},
        Case{"SS3 cut by a space", bytes("\x1bO "), {"char 32"}},
        Case{"truncated CSI at the end", bytes("\x1b[12"), {}}),
    case_name);

// A key holds a single byte, so each UTF-8 character becomes its code in the code page, as é, two
// bytes long, becomes 130, or is dropped if it has none. An ASCII byte that cuts a character short
// is still decoded. Overlong forms, here two spellings of '/', must not come out as that
// character. The letters a and b stand in literals of their own because a hex escape would swallow
// them as further digits.
INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodeTable,
    testing::Values(
        Case{"box drawing and accents", bytes("┌─é"), {"char 218", "char 196", "char 130"}},
        Case{"letters of the code page",
             bytes("üäöåÄÖÅñ½"),
             {"char 129", "char 132", "char 148", "char 134", "char 142", "char 153", "char 143",
              "char 164", "char 171"}},
        Case{"four-byte character the code page lacks is dropped", bytes("😀a"), {"char 97"}},
        Case{"euro sign has no code and is dropped", bytes("€"), {}},
        Case{"truncated sequence then ASCII", bytes("\xe2\x94") + bytes("a"), {"char 97"}},
        Case{"truncated then a space", bytes("\xc3 "), {"char 32"}},
        Case{"truncated at the end", bytes("\xc3"), {}},
        Case{"stray continuation and invalid lead bytes",
             bytes("\x80\xc0\xff") + bytes("b"),
             {"char 98"}},
        Case{"overlong form is dropped", bytes("\xc0\xaf\xe0\x80\xaf"), {}}),
    case_name);

// The old mouse forms, from terminals that honour any-event tracking but not
// SGR reports: X10 "ESC [ M Cb Cx Cy" and urxvt "ESC [ b ; x ; y M".
INSTANTIATE_TEST_SUITE_P(
    OldMouseForms, DecodeTable,
    testing::Values(
        Case{"an X10 left press and release",
             bytes("\x1b[M *%") + bytes("\x1b[M#*%"),
             {"mouse 2 4,9", "mouse 0 4,9"}},
        Case{"an X10 click then a SPACE is one finish",
             bytes("\x1b[M !!\x1b[M#!! "),
             {"mouse 2 0,0", "mouse 0 0,0", "char 32"}},
        Case{"an X10 right press", bytes("\x1b[M\"!!"), {"mouse 4 0,0"}},
        Case{"X10 motion over column 53 is no U", bytes("\x1b[MCU#"), {"mouse 1 2,52"}},
        Case{"an X10 drag with left held",
             bytes("\x1b[M !!\x1b[M@\"!"),
             {"mouse 2 0,0", "mouse 3 0,1"}},
        Case{"an X10 wheel is dropped", bytes("\x1b[M`!!a"), {"char 97"}},
        Case{"an X10 press beyond the cells is dropped", bytes("\x1b[M q!\x1b[M \xff!"), {}},
        Case{"an X10 report cut by a control byte", bytes("\x1b[M \r"), {"Enter"}},
        Case{"an urxvt press, motion and release",
             bytes("\x1b[32;10;5M\x1b[67;53;3M\x1b[35;53;3M"),
             {"mouse 2 4,9", "mouse 1 2,52", "mouse 0 2,52"}},
        Case{"an urxvt report with no legacy code", bytes("\x1b[1;10;5M "), {"char 32"}}),
    case_name);

// An Escape stands alone only after 150 ms with nothing that could go on
// from it; a sequence whose rest comes later is no key.
INSTANTIATE_TEST_SUITE_P(
    SlowEscape, DecodeTable,
    testing::Values(
        Case{"a click 50 ms after its escape", at(0, "\x1b") + at(50, "[<0;1;1M"), {"mouse 2 0,0"}},
        Case{"a key 149 ms after its escape", at(0, "\x1b") + at(149, "[A"), {"Up"}},
        Case{"a late click's press is dropped", at(0, "\x1b") + at(200, "[<0;1;1M"), {"Escape"}},
        Case{"a late click's release still releases",
             at(0, "\x1b") + at(200, "[<0;1;1m"),
             {"Escape", "mouse 0 0,0"}},
        Case{"a late cursor key in both forms",
             at(0, "\x1b") + at(200, "[A") + at(1000, "\x1b") + at(1300, "OB"),
             {"Escape", "Escape"}},
        Case{"a bracket typed after an escape is kept",
             at(0, "\x1b") + at(300, "[") + at(600, "x"),
             {"Escape", "char 91", "char 120"}},
        Case{"a bracket and a space after an escape",
             at(0, "\x1b") + at(300, "[ "),
             {"Escape", "char 91", "char 32"}},
        Case{"beyond a second it is typing again",
             at(0, "\x1b") + at(1500, "[A"),
             {"Escape", "char 91", "char 65"}},
        Case{"a key between ends the watch",
             at(0, "\x1b") + at(200, "a[A"),
             {"Escape", "char 97", "char 91", "char 65"}},
        Case{"after a late click the next key counts",
             at(0, "\x1b") + at(200, "[<0;1;1M") + at(300, "\x1b[A"),
             {"Escape", "Up"}},
        // Longer than any key or report: typing, every byte of it (a digit
        // held down repeats every 30 ms or so).
        Case{"a bracket and a held-down digit after an escape",
             at(0, "\x1b") + at(300, "[") + typed(330, 30, "11111111111111111111") + at(950, "\r"),
             with_chars({"Escape"}, "[11111111111111111111") + "Enter"},
        Case{"a bracket, digits and a key's end after an escape",
             at(0, "\x1b") + at(300, "[") + typed(330, 30, "1234567890123456") + at(810, "~"),
             with_chars({"Escape"}, "[1234567890123456~")},
        Case{"an O and digits after an escape, ended by time",
             at(0, "\x1b") + at(300, "O") + typed(330, 30, "12345678901234567"),
             with_chars({"Escape"}, "O12345678901234567")}),
    case_name);

// After a mouse report is cut short, digits and semicolons ending in M or m
// are its tail, however late within a second; anything else is typed.
INSTANTIATE_TEST_SUITE_P(
    CutReportTails, DecodeTable,
    testing::Values(Case{"a tail 500 ms late lands nowhere",
                         at(0, "\x1b[<0;30") + at(500, ";16M\x1b[<0;30;16m"),
                         {"mouse 0 15,29"}},
                    Case{"a release's tail", at(0, "\x1b[<0;30;1") + at(300, "6m"), {}},
                    Case{"digits typed after a cut report are kept",
                         at(0, "\x1b[<0;30") + at(500, "12") + at(800, "\r"),
                         {"char 49", "char 50", "Enter"}},
                    Case{"a digit then a space is typing",
                         at(0, "\x1b[<0;30") + at(500, "1 "),
                         {"char 49", "char 32"}},
                    Case{"a tail after a second is typed",
                         at(0, "\x1b[<0;30") + at(1500, ";16M"),
                         {"char 59", "char 49", "char 54", "char 77"}},
                    Case{"an X10 report's tail", at(0, "\x1b[M ") + at(300, "*%"), {}},
                    Case{"an X10 report's whole tail", at(0, "\x1b[M") + at(300, " *%"), {}},
                    Case{"spaces after a cut X10 report are SPACEs",
                         at(0, "\x1b[M") + at(300, "   "),
                         {"char 32", "char 32", "char 32"}},
                    Case{"once the tail came, typing is typing",
                         at(0, "\x1b[<0;30") + at(300, ";16M") + at(400, "2M"),
                         {"char 50", "char 77"}},
                    Case{"once an X10 tail came, typing is typing",
                         at(0, "\x1b[M") + at(300, " *%") + at(400, "abc"),
                         {"char 97", "char 98", "char 99"}}),
    case_name);

// Sequences decoded whole, so that none swallows a key or leaks one.
INSTANTIATE_TEST_SUITE_P(
    WholeSequences, DecodeTable,
    testing::Values(Case{"rxvt's Shift, Ctrl and Ctrl-Shift keys",
                         bytes("\x1b[7$x\x1b[2$ \x1b[7^ \x1b[3@q"),
                         {"char 120", "char 32", "char 32", "char 113"}},
                    Case{"the Linux console's F-keys",
                         bytes("\x1b[[A\x1b[[E\x1b[[Zq"),
                         {"F1", "F5", "char 113"}},
                    Case{"an OSC colour reply ended by ST",
                         bytes("\x1b]11;rgb:0000/0000/0000\x1b\\ "),
                         {"char 32"}},
                    Case{"an OSC ended by BEL", bytes("\x1b]0;title\x07q"), {"char 113"}},
                    Case{"DCS, APC and PM strings",
                         bytes("\x1bP1$r0m\x1b\\\x1b_abc\x1b\\\x1b^x y\x1b\\q"),
                         {"char 113"}},
                    Case{"a string cut by a key sequence", bytes("\x1b]11;rgb\x1b[A"), {"Up"}},
                    Case{"a string cut short by time is no Escape",
                         at(0, "\x1b]11;rgb") + at(200, " "),
                         {"char 32"}}),
    case_name);

// Pasted text ("ESC [ 200 ~" to "ESC [ 201 ~"): nothing in it acts as a key,
// a space above all, whatever ESCs it holds; a paste whose end is lost ends
// rest_us after its last byte, so the keyboard never stays dead.
INSTANTIATE_TEST_SUITE_P(
    Paste, DecodeTable,
    testing::Values(
        Case{"a paste with spaces gives no key", bytes("\x1b[200~1 2  3\r\n\t\x7f q\x1b[201~"), {}},
        Case{"typing after the paste's end is typing",
             bytes("a\x1b[200~ x \x1b[201~ b"),
             {"char 97", "char 32", "char 98"}},
        Case{"a paste in many reads, its end split",
             at(0, "\x1b[200~ ") + at(30, " \xc3\xa9 ") + at(60, "\x1b[20") + at(90, "1~ "),
             {"char 32"}},
        Case{"pasted colours are pasted text",
             bytes("\x1b[200~\x1b[1;31mred\x1b[0m and \x1b]0;t\x07 \x1bOA \x1b[M   \x1b[201~ "),
             {"char 32"}},
        Case{"an ESC that only looks like the end is pasted text",
             bytes("\x1b[200~\x1b") + bytes("[201x \x1b[20~ \x1b[2011~ \x1b[A") + at(300, " "),
             {"char 32"}},
        Case{"an ESC right before the end still lets it end",
             bytes("\x1b[200~ \x1b\x1b[201~ ") + bytes("\x1b[200~ \x1b[2\x1b[201~ "),
             {"char 32", "char 32"}},
        Case{"a start inside a paste does not nest",
             bytes("\x1b[200~a \x1b[200~b \x1b[201~ c \x1b[201~ "),
             {"char 32", "char 99", "char 32", "char 32"}},
        Case{"a paste ending in an ESC then a space", bytes("\x1b[200~x y\x1b "), {}},
        Case{"a paste whose end never comes ends by time",
             at(0, "\x1b[200~ a b") + at(99, " c ") + at(200, " d"),
             {"char 32", "char 100"}},
        Case{"a key pressed within the time of a paste whose end is lost is pasted",
             at(0, "\x1b[200~ a") + at(60, " ") + at(150, "\x1b[A") + at(260, " \x1b[A"),
             {"char 32", "Up"}},
        Case{"an Escape after a paste whose end is lost is pasted, and a key after it counts",
             at(0, "\x1b[200~x y\x1b") + at(400, " ") + at(500, "\x1b") + at(900, "\x1b[B"),
             {"char 32", "Escape", "Down"}},
        Case{"an end split by a pause past the time: its rest is dropped",
             at(0, "\x1b[200~ \x1b") + at(300, "[201~ ") + at(400, "\x1b[200~ \x1b[20") +
                 at(1300, "1~ "),
             {"char 32", "char 32"}},
        Case{"what follows a paste cut at an ESC and is not the end is typed",
             at(0, "\x1b[200~ \x1b[2") + at(300, "0x") + at(400, "\x1b[200~ \x1b[") +
                 at(500, "[A") + at(600, "\x1b[200~ \x1b") + at(700, "[") + at(900, " "),
             {"char 48", "char 120", "char 91", "char 65", "char 91", "char 32"}},
        Case{"the rest of a split end after a second is typed",
             at(0, "\x1b[200~ \x1b[2") + at(1200, "01~"),
             {"char 48", "char 49", "char 126"}},
        Case{"a paste's end alone is nothing", bytes("\x1b[201~ "), {"char 32"}},
        Case{"a second paste after the first",
             bytes("\x1b[200~ \x1b[201~\x1b[200~ \x1b[201~ "),
             {"char 32"}},
        Case{"a paste started late after a lone Escape",
             at(0, "\x1b") + at(300, "[200~ \x1b[A \x1b[201~ "),
             {"Escape", "char 32"}}),
    case_name);

// The terminal's own sequences, as its description names them.
class TerminalKeys : public testing::TestWithParam<Case> {};

TEST_P(TerminalKeys, GivesTheExpectedEvents) {
    // In the first two sequences the second bracket would by the general CSI rule be the final
    // byte, leaving the letter to be typed, so they need the description. A function key carries
    // its number in the third field of KeyInput, which describe prints after the F.
    InputDecoder decoder({KeySequence{"\x1b[[A", KeyInput{KeyName::Function, 0, 1}},
                          KeySequence{"\x1b[[E", KeyInput{KeyName::Function, 0, 5}},
                          KeySequence{"\x1b[1~", KeyInput{KeyName::Home, 0, 0}},
                          KeySequence{"\x1b[4~", KeyInput{KeyName::End, 0, 0}}});
    EXPECT_EQ(decode(decoder, GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Named, TerminalKeys,
    testing::Values(
        Case{"the description's own forms", bytes("\x1b[[A\x1b[[E\x1b[1~"), {"F1", "F5", "Home"}},
        Case{"the usual forms beside them",
             bytes("\x1b[A\x1bOB\x1b[11~\x1b[5~"),
             {"Up", "Down", "F1", "PageUp"}},
        Case{"escape alone and before a space",
             bytes("\x1b") + at(40, "\x1b ") + at(80, "\x1b\x1b"),
             {"Escape", "Escape", "char 32", "Escape", "Escape"}},
        Case{"a mouse report", report("0;3;3M"), {"mouse 2 2,2"}},
        Case{"cut inside the description's form", bytes("\x1b[[ x"), {"char 32", "char 120"}},
        Case{"cut short at the end", bytes("\x1b[["), {}},
        Case{"a paste holding the description's forms",
             bytes("\x1b[200~ \x1b[1~ \x1b[[A\x1b \x1b[201~\x1b[4~ "),
             {"End", "char 32"}}),
    case_name);

// Each event with the time of its first byte, in milliseconds.
class StampTable : public testing::TestWithParam<Case> {};

TEST_P(StampTable, StampsEachEventWithItsFirstByte) {
    InputDecoder decoder;
    std::vector<std::string> stamped;
    for (const InputEvent& e : decode_events(decoder, GetParam().input)) {
        stamped.push_back(describe(e) + " @" + std::to_string(e.stamp_us / 1000));
    }
    EXPECT_EQ(stamped, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, StampTable,
    testing::Values(
        Case{"an Escape that cuts a string short, then a SPACE",
             at(0, "\x1b]11;rgb") + at(10, "\x1b") + at(20, " "),
             {"Escape @10", "char 32 @20"}},
        Case{"a key sequence that cuts a string short",
             at(0, "\x1b]11;rgb") + at(10, "\x1b") + at(20, "[A"),
             {"Up @10"}},
        Case{"what follows a paste cut at an ESC, typed",
             at(0, "\x1b[200~ \x1b[2") + at(300, "0") + at(350, "x "),
             {"char 48 @300", "char 120 @350", "char 32 @350"}},
        Case{"a long late sequence typed",
             at(0, "\x1b") + at(300, "[") + typed(310, 10, "1234567890123456") + at(500, " "),
             {"Escape @0", "char 91 @300", "char 49 @310", "char 50 @320", "char 51 @330",
              "char 52 @340", "char 53 @350", "char 54 @360", "char 55 @370", "char 56 @380",
              "char 57 @390", "char 48 @400", "char 49 @410", "char 50 @420", "char 51 @430",
              "char 52 @440", "char 53 @450", "char 54 @460", "char 32 @500"}}),
    case_name);

TEST(InputDecoder, StampsEachEventWithItsFirstByte) {
    InputDecoder decoder;
    std::vector<InputEvent> events;
    decoder.feed('a', 100, events);
    for (const char c : std::string("\x1b[<0;1;1")) {
        decoder.feed(static_cast<std::uint8_t>(c), 200, events);
    }
    decoder.feed('M', 300, events);
    decoder.feed(0x1b, 400, events);
    decoder.expire(400 + 150'000, events);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].stamp_us, 100);
    EXPECT_EQ(events[1].stamp_us, 200);
    EXPECT_EQ(events[2].stamp_us, 400);
    EXPECT_EQ(events[2].key.name, KeyName::Escape);
}

TEST(InputDecoder, TheTimeAfterAnEscapeTellsALoneEscapeFromASequence) {
    InputDecoder decoder;
    std::vector<InputEvent> events;
    EXPECT_FALSE(decoder.deadline_us().has_value());
    decoder.feed(0x1b, 1'000, events);
    EXPECT_EQ(decoder.deadline_us(), 1'000 + 150'000);
    decoder.expire(150'999, events);
    EXPECT_TRUE(events.empty());  // still waiting: the sequence may go on
    decoder.feed('[', 140'000, events);
    EXPECT_EQ(decoder.deadline_us(), 140'000 + 100'000);
    decoder.expire(239'999, events);
    EXPECT_TRUE(events.empty());
    decoder.feed('B', 239'999, events);
    EXPECT_EQ(described(events), std::vector<std::string>{"Down"});
    EXPECT_FALSE(decoder.deadline_us().has_value());

    decoder.feed(0x1b, 300'000, events);
    decoder.expire(449'999, events);
    EXPECT_EQ(described(events), std::vector<std::string>{"Down"});
    decoder.expire(450'000, events);
    EXPECT_EQ(described(events), (std::vector<std::string>{"Down", "Escape"}));
    EXPECT_FALSE(decoder.deadline_us().has_value());
}

// The same decoder serves all three calls. The long expiry at the end of each decode settles
// unfinished sequences but must not let go of a button.
TEST(InputDecoder, KeepsTheButtonsHeldAcrossReads) {
    InputDecoder decoder;
    EXPECT_EQ(decode(decoder, report("2;9;9M")), std::vector<std::string>{"mouse 4 8,8"});
    EXPECT_EQ(decoder.buttons_held(), kButton2Down);
    // 34 is 32 for motion plus 2 for the right button, so the type is 4 + 1 = 5.
    EXPECT_EQ(decode(decoder, report("34;10;9M")), std::vector<std::string>{"mouse 5 8,9"});
    // A plain motion report shows that the release went missing.
    EXPECT_EQ(decode(decoder, report("35;11;9M")), std::vector<std::string>{"mouse 1 8,10"});
    EXPECT_EQ(decoder.buttons_held(), 0);
}

// A hundred SPACEs, 10 ms apart, after garbage of each kind: none is lost.
TEST(InputDecoder, NoSpaceIsLostAfterGarbage) {
    // Each string leaves the decoder in a different spot: within a report or just after it broke
    // off, in a CSI or SS3 sequence, after a bare escape, within a UTF-8 character, or with too
    // many fields.
    for (const std::string garbage : {"\x1b[<0;10", "\x1b[<~", "\x1b[<0;1x", "\x1b[12", "\x1bO",
                                      "\x1b", "\xe2\x94", "\x1b[<0;1;1;1;1"}) {
        InputDecoder decoder;
        Input input = bytes(garbage);
        for (int i = 0; i < 100; ++i) {
            // The first SPACE has the same time as the garbage, so it meets the unfinished input
            // before any limit has passed.
            input = input + at(i * 10, " ");
        }
        const auto events = decode(decoder, input);
        // Only the SPACEs are counted, because some garbage rightly gives events of its own, such
        // as the Escape or the typed x.
        EXPECT_EQ(std::count(events.begin(), events.end(), "char 32"), 100)
            << "after " << testing::PrintToString(garbage);
    }
}

TEST(InputDecoder, GarbageNeverStopsLaterInput) {
    // Whatever byte comes inside a report, a valid report right after it in the
    // same read is still decoded.
    for (int value = 0; value < 256; ++value) {
        InputDecoder decoder;
        std::vector<InputEvent> events;
        std::string input = "\x1b[<0;1";
        // The value also runs through bytes with a meaning here: a digit lengthens the field, M
        // ends a report with too few fields, and an escape byte stands right before that of the
        // next report.
        input.push_back(static_cast<char>(value));
        input += "\x1b[<0;2;3M";
        for (const char c : input) {
            decoder.feed(static_cast<std::uint8_t>(c), 0, events);
        }
        // All bytes carry time 0, so no limit passes during the loop; the flush comes before the
        // count so that pending input is settled first.
        decoder.flush(events);
        int mice = 0;
        for (const auto& e : events) {
            if (e.kind == InputKind::Mouse) {
                ++mice;
                EXPECT_EQ(e.mouse.line, 2);
                EXPECT_EQ(e.mouse.column, 1);
            }
        }
        EXPECT_EQ(mice, 1) << "after byte " << value;
    }
}

}  // namespace
}  // namespace talvorn::screen
