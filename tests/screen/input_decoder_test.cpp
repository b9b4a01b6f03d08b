#include "screen/input_decoder.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace talvorn::screen {
namespace {

namespace ck = curses_key;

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
    return "?";
}

// The codes the backend would read: bytes of a string, then key codes.
std::vector<int> bytes(std::string_view s) {
    std::vector<int> codes;
    for (const char c : s) {
        codes.push_back(static_cast<unsigned char>(c));
    }
    return codes;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds one batch of codes and flushes, as the backend does after each read.
std::vector<std::string> decode(InputDecoder& decoder, const std::vector<int>& codes) {
    std::vector<InputEvent> events;
    for (const int code : codes) {
        decoder.feed(code, 0, events);
    }
    decoder.flush(events);
    std::vector<std::string> out;
    for (const auto& e : events) {
        out.push_back(describe(e));
    }
    return out;
}

std::vector<std::string> decode(const std::vector<int>& codes) {
    InputDecoder decoder;
    return decode(decoder, codes);
}

// A mouse report as the private key code followed by the rest of its bytes,
// the way the backend hands it over.
std::vector<int> report(std::string_view rest) {
    return std::vector<int>{ck::kMouseReport} + bytes(rest);
}

struct Case {
    const char* name;
    std::vector<int> codes;
    std::vector<std::string> expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    }
    return name;
}

class DecodeTable : public testing::TestWithParam<Case> {};

TEST_P(DecodeTable, GivesTheExpectedEvents) {
    EXPECT_EQ(decode(GetParam().codes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Mouse, DecodeTable,
    testing::Values(Case{"left press and release",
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
                    Case{"raw report without the bound prefix",
                         bytes("\x1b[<0;10;5M\x1b[<0;10;5m"),
                         {"mouse 2 4,9", "mouse 0 4,9"}},
                    Case{"large coordinates", report("0;200;60M"), {"mouse 2 59,199"}}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    MalformedMouse, DecodeTable,
    testing::Values(
        Case{"truncated at the end is dropped", report("0;10;"), {}},
        Case{"truncated then a valid report", report("0;10") + report("0;3;4M"), {"mouse 2 3,2"}},
        Case{"truncated then a key",
             report("0;10;5") + bytes("\x1b") + std::vector<int>{ck::kUp},
             {}},
        Case{"truncated by a key code", report("0;1") + std::vector<int>{ck::kLeft}, {"Left"}},
        Case{"two fields only", report("0;10M") + bytes("a"), {"char 97"}},
        Case{"four fields", report("0;1;2;3M") + report("0;1;1M"), {"mouse 2 0,0"}},
        Case{"empty field", report(";1;1M") + report("0;;1M") + bytes("b"), {"char 98"}},
        Case{"letter inside", report("0;1x;1M") + report("0;2;2M"), {"mouse 2 1,1"}},
        Case{"too many digits are skipped, not typed",
             report("0;1234567890;1M") + bytes("c"),
             {"char 99"}},
        Case{"zero coordinates", report("0;0;5M") + report("0;5;0M"), {}},
        Case{
            "odd parameter byte skips to the final", report("0:1;2;3M") + bytes("d"), {"char 100"}},
        Case{"control byte ends it and counts", report("0;1\r"), {"Enter"}},
        Case{"release of no button clears all",
             report("0;1;1M") + report("3;1;1m"),
             {"mouse 2 0,0", "mouse 0 0,0"}},
        Case{"press of no button is dropped", report("3;1;1M"), {}}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Keys, DecodeTable,
    testing::Values(
        Case{"printable characters",
             bytes("aZ 9~"),
             {"char 97", "char 90", "char 32", "char 57", "char 126"}},
        Case{"enter by CR, LF and the keypad",
             bytes("\r\n") + std::vector<int>{ck::kEnter},
             {"Enter", "Enter", "Enter"}},
        Case{"tab and back-tab", bytes("\t") + std::vector<int>{ck::kBackTab}, {"Tab", "BackTab"}},
        Case{"backspace three ways",
             bytes("\x7f\b") + std::vector<int>{ck::kBackspace},
             {"Backspace", "Backspace", "Backspace"}},
        Case{
            "arrows", {ck::kLeft, ck::kRight, ck::kUp, ck::kDown}, {"Left", "Right", "Up", "Down"}},
        Case{"editing keys",
             {ck::kHome, ck::kEnd, ck::kPageUp, ck::kPageDown, ck::kInsert, ck::kDelete},
             {"Home", "End", "PageUp", "PageDown", "Insert", "Delete"}},
        Case{"find and select are home and end", {ck::kFind, ck::kSelect}, {"Home", "End"}},
        Case{"keypad keys in application mode are digits",
             {ck::kKeypadUpperLeft, ck::kKeypadUpperRight, ck::kKeypadCentre, ck::kKeypadLowerLeft,
              ck::kKeypadLowerRight},
             {"char 55", "char 57", "char 53", "char 49", "char 51"}},
        Case{"function keys", {ck::kF0 + 1, ck::kF0 + 10, ck::kF0 + 12}, {"F1", "F10", "F12"}},
        Case{"keys beyond F12 and unknown codes are dropped", {ck::kF0 + 13, 0777, 01000, -1}, {}},
        Case{"ctrl-c is the character 3", bytes("\x03"), {"char 3"}}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Escape, DecodeTable,
    testing::Values(
        Case{"escape alone", bytes("\x1b"), {"Escape"}},
        Case{"two escapes", bytes("\x1b\x1b"), {"Escape", "Escape"}},
        Case{"escape then a mouse report",
             bytes("\x1b") + report("0;2;2M"),
             {"Escape", "mouse 2 1,1"}},
        Case{"unknown CSI sequence is swallowed", bytes("\x1b[1;5Xq"), {"char 113"}},
        Case{"private CSI reply is swallowed", bytes("\x1b[?1;2c\x1b[>0;10;1cq"), {"char 113"}},
        Case{"keys with a modifier are swallowed",
             bytes("\x1b[1;5A\x1b[3;2~\x1b[1;3Hq"),
             {"char 113"}},
        Case{"unknown SS3 sequence is swallowed", bytes("\x1bOzq"), {"char 113"}},
        Case{"CSI cut by a control byte", bytes("\x1b[12\r"), {"Enter"}},
        Case{"truncated CSI at the end", bytes("\x1b[12"), {}},
        Case{"alt combination is dropped", bytes("\x1bxy"), {"char 121"}},
        Case{"escape glued to a key code is dropped",
             bytes("\x1b") + std::vector<int>{ck::kLeft},
             {}}),
    case_name);

// Key sequences the terminal description did not name reach the decoder as bytes.
INSTANTIATE_TEST_SUITE_P(
    UnnamedKeySequences, DecodeTable,
    testing::Values(Case{"home and end as VT220 keys",
                         bytes("\x1b[1~\x1b[4~\x1b[7~\x1b[8~"),
                         {"Home", "End", "Home", "End"}},
                    Case{"editing keys",
                         bytes("\x1b[2~\x1b[3~\x1b[5~\x1b[6~"),
                         {"Insert", "Delete", "PageUp", "PageDown"}},
                    Case{"function keys",
                         bytes("\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~"),
                         {"F1", "F5", "F6", "F10", "F11", "F12"}},
                    Case{"unused numbers", bytes("\x1b[16~\x1b[22~\x1b[25~\x1b[99~"), {}},
                    Case{"cursor keys both ways",
                         bytes("\x1b[A\x1b[B\x1bOC\x1bOD\x1b[H\x1bOF"),
                         {"Up", "Down", "Right", "Left", "Home", "End"}},
                    Case{"back-tab", bytes("\x1b[Z"), {"BackTab"}},
                    Case{"F1 to F4", bytes("\x1bOP\x1bOQ\x1bOR\x1bOS"), {"F1", "F2", "F3", "F4"}},
                    Case{"application keypad",
                         bytes("\x1bOp\x1bOy\x1bOn\x1bOM"),
                         {"char 48", "char 57", "char 46", "Enter"}}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodeTable,
    testing::Values(
        Case{"box drawing and accents", bytes("┌─é"), {"char 218", "char 196", "char 130"}},
        Case{"four-byte character the code page lacks is dropped", bytes("😀a"), {"char 97"}},
        Case{"euro sign has no code and is dropped", bytes("€"), {}},
        Case{"truncated sequence then ASCII", bytes("\xe2\x94") + bytes("a"), {"char 97"}},
        Case{"truncated at the end", bytes("\xc3"), {}},
        Case{"stray continuation and invalid lead bytes",
             bytes("\x80\xc0\xff") + bytes("b"),
             {"char 98"}},
        Case{"overlong form is dropped", bytes("\xc0\xaf\xe0\x80\xaf"), {}}),
    case_name);

TEST(InputDecoder, StampsEachEventWithItsFirstByte) {
    InputDecoder decoder;
    std::vector<InputEvent> events;
    decoder.feed('a', 100, events);
    decoder.feed(ck::kMouseReport, 200, events);
    for (const char c : std::string("0;1;1")) {
        decoder.feed(c, 250, events);
    }
    decoder.feed('M', 300, events);
    decoder.feed(0x1b, 400, events);
    decoder.flush(events);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].stamp_us, 100);
    EXPECT_EQ(events[1].stamp_us, 200);
    EXPECT_EQ(events[2].stamp_us, 400);
    EXPECT_EQ(events[2].key.name, KeyName::Escape);
}

TEST(InputDecoder, WaitsForTheRestOfAReportOrCharacterButNotForEscape) {
    InputDecoder decoder;
    std::vector<InputEvent> events;
    decoder.feed(ck::kMouseReport, 0, events);
    decoder.feed('0', 0, events);
    EXPECT_TRUE(decoder.awaiting_rest());
    for (const char c : std::string(";1;1M")) {
        decoder.feed(c, 0, events);
    }
    EXPECT_FALSE(decoder.awaiting_rest());
    decoder.feed(0xE2, 0, events);
    EXPECT_TRUE(decoder.awaiting_rest());
    decoder.flush(events);
    decoder.feed(0x1b, 0, events);
    EXPECT_FALSE(decoder.awaiting_rest());
    decoder.flush(events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].key.name, KeyName::Escape);
}

TEST(InputDecoder, ReportSplitAcrossReadsStillDecodes) {
    InputDecoder decoder;
    std::vector<InputEvent> events;
    decoder.feed(ck::kMouseReport, 0, events);
    decoder.feed('0', 0, events);
    decoder.feed(';', 0, events);
    // The backend does not flush while awaiting_rest() holds and the rest comes in time.
    for (const char c : std::string("4;2M")) {
        decoder.feed(c, 0, events);
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mouse.type, kButton1Down);
    EXPECT_EQ(events[0].mouse.line, 1);
    EXPECT_EQ(events[0].mouse.column, 3);
}

TEST(InputDecoder, KeepsTheButtonsHeldAcrossBatches) {
    InputDecoder decoder;
    EXPECT_EQ(decode(decoder, report("2;9;9M")), std::vector<std::string>{"mouse 4 8,8"});
    EXPECT_EQ(decoder.buttons_held(), kButton2Down);
    EXPECT_EQ(decode(decoder, report("34;10;9M")), std::vector<std::string>{"mouse 5 8,9"});
    // A plain motion report shows that the release went missing.
    EXPECT_EQ(decode(decoder, report("35;11;9M")), std::vector<std::string>{"mouse 1 8,10"});
    EXPECT_EQ(decoder.buttons_held(), 0);
}

TEST(InputDecoder, GarbageNeverStopsLaterInput) {
    // Whatever value comes inside a report, a valid report right after it in the
    // same read is still decoded.
    std::vector<int> values;
    for (int b = 0; b < 256; ++b) {
        values.push_back(b);
    }
    values.insert(values.end(), {ck::kLeft, ck::kF0 + 1, ck::kMouseReport, 0777, -5});
    for (const int value : values) {
        InputDecoder decoder;
        std::vector<InputEvent> events;
        for (const int code : report("0;1") + std::vector<int>{value} + report("0;2;3M")) {
            decoder.feed(code, 0, events);
        }
        decoder.flush(events);
        int mice = 0;
        for (const auto& e : events) {
            if (e.kind == InputKind::Mouse) {
                ++mice;
                EXPECT_EQ(e.mouse.line, 2);
                EXPECT_EQ(e.mouse.column, 1);
            }
        }
        EXPECT_EQ(mice, 1) << "after value " << value;
    }
}

}  // namespace
}  // namespace talvorn::screen
