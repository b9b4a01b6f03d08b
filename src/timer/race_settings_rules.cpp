/*
 * Brings the text of the set-up fields into the fixed forms that the settings keep, and judges the
 * bib range. Names are cut, cleaned and padded with blanks; bibs are reduced to digits and padded
 * with zeros. The range check reads both bibs as numbers through that same normal form, and its
 * result selects the message to show.
 */
#include "timer/race_settings_rules.hpp"

#include <algorithm>
#include <iterator>

namespace talvorn::timer {

namespace {

bool is_printable(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 32 && byte < 127;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// The set-up screen's field_input repeats the entry while this is false, so a key not listed here
// reopens the field with what was typed so far.
bool is_field_done(screen::KeyRecord status) {
    using namespace screen;
    switch (status.key_class) {
        case kNormalEnd:
            return status.code == 0 || status.code == 1;
        case kEditingKey:
            switch (status.code) {
                case kEditBackTab:
                case kEditRight:
                case kEditDown:
                case kEditTab:
                case kEditHome:
                case kEditEnd:
                case kEditInsert:
                case kEditMouseClick:
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

std::string name_field_value(std::string_view stored) {
    std::string value = stored_name(stored);
    value.resize(kNameFieldLength, ' ');
    return value;
}

std::string stored_name(std::string_view field) {
    std::string name(field.substr(0, std::min(field.size(), kNameLength)));
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !is_printable(c); }, ' ');
    name.resize(kNameLength, ' ');
    return name;
}

bool name_is_blank(std::string_view stored) {
    return std::all_of(stored.begin(), stored.end(), [](char c) { return c == ' '; });
}

// Surplus digits go from the front: with a length of four, "12-345" becomes "2345", "7" becomes
// "0007" and a field without digits becomes all zeros.
std::string normalise_bib(std::string_view field) {
    std::string digits;
    std::copy_if(field.begin(), field.end(), std::back_inserter(digits), is_digit);
    if (digits.size() > kBibLength) {
        digits.erase(0, digits.size() - kBibLength);
    }
    return std::string(kBibLength - digits.size(), '0') + digits;
}

int bib_number(std::string_view bib) {
    int number = 0;
    // Normalising first leaves digits alone, and a field without them counts as 0.
    for (const char c : normalise_bib(bib)) {
        number = number * 10 + (c - '0');
    }
    return number;
}

RangeCheck check_bib_range(int starting_bib, int ending_bib) {
    if (starting_bib >= ending_bib) {
        return RangeCheck::EndNotAboveStart;
    }
    // The span is a difference, not a count: with 999 as the limit, 1 to 1000 passes and 1 to 1001
    // does not.
    if (ending_bib - starting_bib > kMaximumBibSpan) {
        return RangeCheck::RangeTooHigh;
    }
    return RangeCheck::Ok;
}

RangeCheck check_bib_range(const RaceSettings& settings) {
    return check_bib_range(bib_number(settings.starting_bib), bib_number(settings.ending_bib));
}

RangeMessage range_message(RangeCheck check) {
    switch (check) {
        case RangeCheck::EndNotAboveStart:
            return {"END MUST BE MORE THAN START NUMBER", ""};
        case RangeCheck::RangeTooHigh:
            return {"START -END RANGE TOO HIGH!", "999 IS MAXIMUM RANGE START - END"};
        case RangeCheck::Ok:
            break;
    }
    return {};
}

}  // namespace talvorn::timer
