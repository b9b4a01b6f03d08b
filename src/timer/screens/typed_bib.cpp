// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/screens/typed_bib.hpp"

#include "screen/attribute.hpp"
#include "timer/model/finish_records.hpp"

namespace talvorn::timer {

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kDelete = 127;

}  // namespace

TypedBibKey type_bib_key(TypedBib& entry, const screen::KeyRecord& key) {
    if (key.key_class == screen::kDataKey && key.code >= '0' && key.code <= '9') {
        if (entry.digits.size() < kTypedBibDigits) {
            entry.digits += static_cast<char>(key.code);
        }
        return TypedBibKey::Taken;
    }
    if (key.key_class == screen::kDataKey && (key.code == kBackspace || key.code == kDelete)) {
        if (entry.digits.empty()) {
            return TypedBibKey::Other;
        }
        entry.digits.pop_back();
        return TypedBibKey::Taken;
    }
    if (key == screen::KeyRecord{screen::kNormalEnd, 0} && !entry.digits.empty()) {
        return TypedBibKey::Enter;
    }
    return TypedBibKey::Other;
}

std::optional<ChangeValue> typed_bib_change(const FinishTable& table, int bib) {
    if (bib <= 0) {
        return std::nullopt;
    }
    for (int k = 1; k <= kGridCellCount; ++k) {
        if (table.cell(k).bib != bib) {
            continue;
        }
        if (const int target = change_target(table)) {
            return ReplaceBib{target, k, 0, 0, 0};
        }
        return AssignBib{k, 0, 0};
    }
    return std::nullopt;
}

std::string typed_bib_text(const TypedBib& entry) {
    std::string text = entry.digits + "_";
    text.resize(kTypedBibWidth, ' ');
    return text;
}

void draw_typed_bib(const TypedBib& entry, screen::CellBuffer& cells) {
    std::string label(kTypedBibLabel);
    label.resize(kTypedBibWidth, ' ');
    cells.write_text(kTypedBibLine - 1, kTypedBibColumn - 1, label, screen::kGreyOnBlack);
    cells.write_text(kTypedBibLine, kTypedBibColumn - 1, typed_bib_text(entry),
                     screen::kGreyOnBlack);
}

}  // namespace talvorn::timer
