// SPDX-License-Identifier: GPL-3.0-or-later
#include "crew/crew_reader.hpp"

#include <algorithm>

namespace talvorn::crew {

namespace {

// The field's value in an entry's [field, value, field, value ...] array.
const RedisReply* field_of(const RedisReply& fields, std::string_view name) {
    for (std::size_t i = 0; i + 1 < fields.elements.size(); i += 2) {
        if (fields.elements[i].text == name) {
            return &fields.elements[i + 1];
        }
    }
    return nullptr;
}

}  // namespace

std::optional<RedisReply> CrewReader::ask(const std::vector<std::string>& arguments) {
    auto reply = connection_.command(arguments);
    if (!reply) {
        error_ = connection_.message();
        return std::nullopt;
    }
    if (reply->is_error()) {
        error_ = arguments[0] + ": " + reply->text;
        return std::nullopt;
    }
    return reply;
}

std::optional<std::vector<std::string>> CrewReader::stations() {
    auto reply = ask({"SMEMBERS", stations_key(crew_)});
    if (!reply) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const auto& element : reply->elements) {
        if (is_valid_name(element.text)) {
            names.push_back(element.text);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> CrewReader::role(const std::string& station) {
    auto reply = ask({"HGET", station_info_key(crew_, station), "role"});
    if (!reply) {
        return std::nullopt;
    }
    return reply->kind == RedisReply::Kind::String ? reply->text : std::string();
}

std::optional<CrewReader::Page> CrewReader::entries_after(const std::string& station,
                                                          const std::optional<EntryId>& after,
                                                          int count) {
    // "(" makes the start exclusive: the entries after the last one kept.
    const std::string start = after ? "(" + entry_id_text(*after) : std::string("-");
    auto reply = ask({"XRANGE", station_journal_key(crew_, station), start, "+", "COUNT",
                      std::to_string(count)});
    if (!reply) {
        return std::nullopt;
    }
    Page page;
    for (const auto& entry : reply->elements) {
        ++page.read;
        if (entry.elements.size() != 2) {
            continue;
        }
        const auto id = parse_entry_id(entry.elements[0].text);
        if (id) {
            page.last = id;
        }
        const RedisReply* line = field_of(entry.elements[1], "line");
        const RedisReply* race = field_of(entry.elements[1], "race");
        // A journal line never holds a line end or a zero byte.
        if (!id || line == nullptr || race == nullptr || race->text != std::to_string(id->race) ||
            id->line == 0 ||
            line->text.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos) {
            continue;
        }
        page.entries.push_back({*id, line->text});
    }
    return page;
}

std::optional<bool> CrewReader::wait_for_entries(
    const std::vector<std::pair<std::string, std::optional<EntryId>>>& last, int block_ms) {
    if (last.empty()) {
        return false;
    }
    std::vector<std::string> arguments = {"XREAD",  "COUNT", "1", "BLOCK", std::to_string(block_ms),
                                          "STREAMS"};
    for (const auto& [station, id] : last) {
        arguments.push_back(station_journal_key(crew_, station));
    }
    for (const auto& [station, id] : last) {
        arguments.push_back(id ? entry_id_text(*id) : "0-0");
    }
    auto reply = ask(arguments);
    if (!reply) {
        return std::nullopt;
    }
    return reply->kind == RedisReply::Kind::Array && !reply->elements.empty();
}

}  // namespace talvorn::crew
