// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/entry_columns.hpp"

#include <initializer_list>
#include <string_view>

#include "platform/text_helpers.hpp"

namespace talvorn::results {

namespace {

struct Kind {
    int EntryColumns::*column;
    const char* plain;  // the spelling that needs no word
    std::initializer_list<std::string_view> spellings;
};

const Kind kKinds[] = {
    {&EntryColumns::bib,
     "bib",
     {"bib", "bib no", "bib no.", "bib #", "bib number", "number", "race number", "race no",
      "race no.", "no", "no."}},
    {&EntryColumns::name, "name", {"name", "full name", "runner"}},
    {&EntryColumns::first_name, nullptr, {"first name", "firstname", "forename", "given name"}},
    {&EntryColumns::last_name, nullptr, {"last name", "lastname", "surname", "family name"}},
    {&EntryColumns::club, "club", {"club", "team", "school"}},
    {&EntryColumns::category, "category", {"category", "class", "age group", "division"}},
};

}  // namespace

std::string tidied(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

std::string folded(std::string_view text) {
    return platform::lower_ascii(tidied(text));
}

EntryColumns find_entry_columns(const std::vector<std::string>& header) {
    EntryColumns columns;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string name = folded(header[i]);
        for (const Kind& kind : kKinds) {
            int& slot = columns.*kind.column;
            for (std::string_view spelling : kind.spellings) {
                if (slot < 0 && name == spelling) {
                    slot = static_cast<int>(i);
                }
            }
        }
    }
    return columns;
}

std::optional<std::string> describe_columns(const EntryColumns& columns,
                                            const std::vector<std::string>& header) {
    auto quoted = [&](int column) {
        return "\"" + header[static_cast<std::size_t>(column)] + "\"";
    };
    bool unusual = false;
    std::string text = "columns:";
    auto add = [&](const char* what, const std::string& from) {
        text += text.back() == ':' ? " " : ", ";
        text.append(what).append(" from ").append(from);
    };
    for (const Kind& kind : kKinds) {
        const int column = columns.*kind.column;
        if (column < 0 || kind.plain == nullptr) {
            continue;
        }
        unusual = unusual || folded(header[static_cast<std::size_t>(column)]) != kind.plain;
        add(kind.plain, quoted(column));
    }
    if (columns.name < 0 && columns.first_name >= 0 && columns.last_name >= 0) {
        unusual = true;
        add("name", quoted(columns.first_name) + " + " + quoted(columns.last_name));
    }
    if (!unusual) {
        return std::nullopt;
    }
    return text;
}

}  // namespace talvorn::results
