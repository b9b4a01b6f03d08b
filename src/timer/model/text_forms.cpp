// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/model/text_forms.hpp"

#include <algorithm>

namespace talvorn::timer {

namespace {

// Right-aligned decimal of the given width; the lowest `zeros` digits are always
// shown, higher leading zeros become blanks.
std::string decimal(int value, int width, int zeros) {
    int modulus = 1;
    for (int i = 0; i < width; ++i) {
        modulus *= 10;
    }
    // Negative values become 0, and the modulus keeps the low digits: 12345 at width 4 leaves
    // 2345.
    int rest = std::max(value, 0) % modulus;
    std::string out(static_cast<std::size_t>(width), ' ');
    for (int i = width - 1; i >= 0; --i) {
        // Digits are written from the right until nothing is left and the forced zeros are used
        // up: 27 at width 4 with one zero writes 7, then 2, then stops. The forced digit is what
        // makes 0 show as "0" and not as blanks.
        const bool shown = rest != 0 || (width - 1 - i) < zeros;
        if (!shown) {
            break;
        }
        out[static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    return out;
}

}  // namespace

std::string bib_form(int bib) {
    return decimal(bib, 4, 1);
}

std::string bib_digits(int bib) {
    return decimal(bib, 4, 4);
}

std::string place_form(int place) {
    return decimal(place, 3, 1);
}

std::string minutes_form(int minutes) {
    return decimal(minutes, 2, 2);
}

std::string minutes_blank_form(int minutes) {
    return decimal(minutes, 2, 1);
}

std::string seconds_form(int seconds_tenths) {
    // All three digits are forced, so the cut always falls before the tenths: 5 gives "005", then
    // "00.5".
    const std::string digits = decimal(seconds_tenths, 3, 3);
    return digits.substr(0, 2) + "." + digits.substr(2, 1);
}

}  // namespace talvorn::timer
