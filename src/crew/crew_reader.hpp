// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crew/crew_address.hpp"
#include "crew/redis_connection.hpp"

namespace talvorn::crew {

// One entry of a station's stream: its id and the journal line it carries.
struct StreamEntry {
    EntryId id;
    std::string line;
    friend bool operator==(const StreamEntry&, const StreamEntry&) = default;
};

// The desk's reading of a crew's streams over one connection. Every read
// returns none when the link failed (the connection says why) or the server
// answered with an error (error() says which).
class CrewReader {
  public:
    CrewReader(RedisConnection& connection, std::string crew)
        : connection_(connection), crew_(std::move(crew)) {}

    // The stations that have joined the crew, valid names only, sorted.
    std::optional<std::vector<std::string>> stations();
    // The station's role as it said it ("full", "times", "bibs"); "" unknown.
    std::optional<std::string> role(const std::string& station);
    // The entries after `after` (all when none), oldest first, at most
    // `count` read; an entry whose id or fields are not the crew's form is
    // skipped but still counts as read.
    struct Page {
        std::vector<StreamEntry> entries;
        std::optional<EntryId> last;  // the last entry read, of the crew's form or not
        int read = 0;
    };
    std::optional<Page> entries_after(const std::string& station,
                                      const std::optional<EntryId>& after, int count);

    // Blocks up to `block_ms` until one of the stations' streams holds an
    // entry after its given last one (a station with none: any entry). True
    // when one does, false at the timeout, none when the link failed.
    std::optional<bool> wait_for_entries(
        const std::vector<std::pair<std::string, std::optional<EntryId>>>& last, int block_ms);

    const std::string& error() const { return error_; }

  private:
    std::optional<RedisReply> ask(const std::vector<std::string>& arguments);

    RedisConnection& connection_;
    std::string crew_;
    std::string error_;
};

}  // namespace talvorn::crew
