// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/model/race_settings_rules.hpp"

#include <algorithm>
#include <iterator>

#include "platform/text_helpers.hpp"
#include "platform/typed_file_name.hpp"

namespace talvorn::timer {

namespace {

using platform::is_digit;

bool is_printable_ascii(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 32 && byte < 127;
}

// Code page 437 above 127 is all letters and signs but 255, a no-break space
// that would pass for a blank.
bool is_printable(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return is_printable_ascii(c) || (byte >= 128 && byte < 255);
}

std::string kept_name(std::string_view field, bool (*keeps)(char)) {
    std::string name(field.substr(0, std::min(field.size(), kNameLength)));
    std::replace_if(
        name.begin(), name.end(), [keeps](char c) { return !keeps(c); }, ' ');
    name.resize(kNameLength, ' ');
    return name;
}

}  // namespace

bool is_field_done(screen::KeyRecord status) {
    using namespace screen;
    // Codes are judged within their key class, so the same number can end a field in one class and
    // not in another.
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
    // The name is cut to 15 characters before it is widened, so the last 5 positions are blank
    // even if the input was longer.
    std::string value = stored_name(stored);
    value.resize(kNameFieldLength, ' ');
    return value;
}

std::string stored_name(std::string_view field) {
    return kept_name(field, is_printable);
}

std::string stored_file_name(std::string_view field) {
    return kept_name(field, is_printable_ascii);
}

bool name_is_blank(std::string_view stored) {
    // An empty view counts as blank too, as all_of is true for no characters.
    return std::all_of(stored.begin(), stored.end(), [](char c) { return c == ' '; });
}

std::string normalise_bib(std::string_view field) {
    std::string digits;
    std::copy_if(field.begin(), field.end(), std::back_inserter(digits), is_digit);
    if (digits.size() > kBibLength) {
        // The leading digits go and the last four stay: "12345" becomes "2345".
        digits.erase(0, digits.size() - kBibLength);
    }
    return std::string(kBibLength - digits.size(), '0') + digits;
}

int bib_number(std::string_view bib) {
    int number = 0;
    // Normalising first means that stray characters cannot upset the sum, and four digits keep it
    // at 9999 or less.
    for (const char c : normalise_bib(bib)) {
        number = number * 10 + (c - '0');
    }
    return number;
}

RangeCheck check_bib_range(int starting_bib, int ending_bib) {
    // Equal bibs are refused as well. From a start of 1, an end of 1000 spans 999 and passes,
    // while 1001 spans 1000 and is too high.
    if (starting_bib >= ending_bib) {
        return RangeCheck::EndNotAboveStart;
    }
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
    // Ok gives two empty lines.
    return {};
}

namespace {

platform::TypedFileNameCheck typed_check(FileNameCheck check) {
    using platform::TypedFileNameCheck;
    switch (check) {
        case FileNameCheck::Blank:
            return TypedFileNameCheck::Blank;
        case FileNameCheck::HasFolder:
            return TypedFileNameCheck::HasFolder;
        case FileNameCheck::Reserved:
            return TypedFileNameCheck::Reserved;
        case FileNameCheck::SameAsReport:
            return TypedFileNameCheck::SameAsOther;
        case FileNameCheck::Ok:
            break;
    }
    return TypedFileNameCheck::Ok;
}

}  // namespace

FileNameCheck check_file_save_name(std::string_view stored) {
    using platform::TypedFileNameCheck;
    switch (platform::check_typed_file_name(stored, platform::kDefaultReportFileName)) {
        case TypedFileNameCheck::Blank:
            return FileNameCheck::Blank;
        case TypedFileNameCheck::HasFolder:
            return FileNameCheck::HasFolder;
        case TypedFileNameCheck::Reserved:
            return FileNameCheck::Reserved;
        case TypedFileNameCheck::SameAsOther:
            return FileNameCheck::SameAsReport;
        case TypedFileNameCheck::Ok:
            break;
    }
    return FileNameCheck::Ok;
}

SettingsMessage file_name_message(FileNameCheck check) {
    const platform::TypedFileNameMessage message =
        platform::typed_file_name_message(typed_check(check));
    return {message.line1, message.line2};
}

SettingsCheck check_race_settings(const RaceSettings& settings) {
    if (settings.race_name != stored_name(settings.race_name)) {
        return SettingsCheck::RaceNameNotStored;
    }
    if (name_is_blank(settings.race_name)) {
        return SettingsCheck::RaceNameBlank;
    }
    if (settings.file_save_name != stored_file_name(settings.file_save_name)) {
        return SettingsCheck::FileNameNotStored;
    }
    switch (check_file_save_name(settings.file_save_name)) {
        case FileNameCheck::Blank:
            return SettingsCheck::FileNameBlank;
        case FileNameCheck::HasFolder:
            // Only a "/" was refused when older journals were written.
            if (settings.file_save_name.find('/') != std::string::npos) {
                return SettingsCheck::FileNameHasFolder;
            }
            break;
        case FileNameCheck::Reserved:
            return SettingsCheck::FileNameReserved;
        case FileNameCheck::SameAsReport:
        case FileNameCheck::Ok:
            break;
    }
    for (const std::string* bib : {&settings.starting_bib, &settings.ending_bib}) {
        if (bib->size() != kBibLength || !std::all_of(bib->begin(), bib->end(), is_digit)) {
            return SettingsCheck::BibNotStored;
        }
    }
    switch (check_bib_range(settings)) {
        case RangeCheck::EndNotAboveStart:
            return SettingsCheck::EndNotAboveStart;
        case RangeCheck::RangeTooHigh:
            return SettingsCheck::RangeTooHigh;
        case RangeCheck::Ok:
            break;
    }
    return SettingsCheck::Ok;
}

}  // namespace talvorn::timer
