// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer/print_destinations.hpp"

#include <algorithm>

#include "platform/printer/scheduler_connection.hpp"

namespace talvorn::platform {

namespace {

// Asks CUPS for its destinations and turns them into a list of names, or into one chosen name with
// its paper size. find_print_destination starts from the list, lets a chooser pick from it, then
// connects again and looks the name up afresh, since the first connection and its CUPS array are
// gone by then. Destinations owns that array and frees it with the count it came with, so it can't
// be copied.
class Destinations {
  public:
    explicit Destinations(http_t* http) : count_(cupsGetDests2(http, &dests_)) {}
    ~Destinations() { cupsFreeDests(count_, dests_); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    int count() const { return count_; }
    cups_dest_t& operator[](int i) const { return dests_[i]; }

  private:
    // Must stay declared before count_: members are initialised in this order, and the other way
    // round this nullptr would overwrite the array cupsGetDests2 had just stored.
    cups_dest_t* dests_ = nullptr;
    int count_ = 0;
};

std::string name_of(const cups_dest_t& dest) {
    std::string name = dest.name;
    if (dest.instance != nullptr) {
        name += '/';
        name += dest.instance;
    }
    return name;
}

// Why a scheduler gave no destinations.
PrinterStatus empty_list_status() {
    const ipp_status_t last = cupsLastError();
    // A count of 0 doesn't tell a scheduler without printers from a failed request, so the last
    // CUPS error decides.
    return last == IPP_STATUS_OK || last == IPP_STATUS_ERROR_NOT_FOUND
               ? PrinterStatus::no_destination
               : PrinterStatus::no_scheduler;
}

// The destinations with the default first.
std::vector<int> in_order(const Destinations& dests) {
    std::vector<int> order;
    for (int i = 0; i < dests.count(); ++i) {
        order.push_back(i);
    }
    // Sorts indices and leaves the CUPS array as it is; being stable, it keeps the rest in CUPS
    // order: with the default at 2 of four, the result is 2, 0, 1, 3.
    std::stable_partition(order.begin(), order.end(),
                          [&](int i) { return dests[i].is_default != 0; });
    return order;
}

std::optional<PaperSize> paper_of(http_t* http, cups_dest_t& dest) {
    int width = 0;
    int length = 0;
    if (const char* media = cupsGetOption("media", dest.num_options, dest.options)) {
        // The option may hold a PWG, a legacy or a PPD media name, so each lookup is tried in
        // turn. A name that none of them knows leaves both sizes 0, which leads to the query
        // below.
        const pwg_media_t* pwg = pwgMediaForPWG(media);
        if (pwg == nullptr) {
            pwg = pwgMediaForLegacy(media);
        }
        if (pwg == nullptr) {
            pwg = pwgMediaForPPD(media);
        }
        if (pwg != nullptr) {
            width = pwg->width;
            length = pwg->length;
        }
    }
    if (width <= 0 || length <= 0) {
        if (cups_dinfo_t* info = cupsCopyDestInfo(http, &dest)) {
            cups_size_t size{};
            if (cupsGetDestMediaDefault(http, &dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
                width = size.width;
                length = size.length;
            }
            cupsFreeDestInfo(info);
        }
    }
    if (width <= 0 || length <= 0) {
        return std::nullopt;
    }
    // Hundredths of a millimetre to points, portrait.
    const double a = width * 72.0 / 2540.0;
    const double b = length * 72.0 / 2540.0;
    // A4, 21000 by 29700, becomes about 595.3 by 841.9 points, and a size given with the long side
    // first comes out the same.
    return PaperSize{std::min(a, b), std::max(a, b)};
}

}  // namespace

DestinationList list_print_destinations(const PrinterEnvironment& environment) {
    DestinationList list;
    const SchedulerConnection connection(environment);
    if (!connection.answers()) {
        list.status = PrinterStatus::no_scheduler;
        return list;
    }
    const Destinations dests(connection.get());
    if (dests.count() == 0) {
        list.status = empty_list_status();
        return list;
    }
    for (const int i : in_order(dests)) {
        list.names.push_back(name_of(dests[i]));
    }
    return list;
}

PrinterStatus find_print_destination(const PrinterEnvironment& environment,
                                     const DestinationChooser* chooser, PrintDestination& found) {
    const DestinationList list = list_print_destinations(environment);
    if (list.status != PrinterStatus::ok) {
        return list.status;
    }
    // There is a first name whenever the status is ok, because an empty list is always reported
    // with another status.
    std::string name = list.names.front();
    // No connection is held while the operator chooses: that may take a while.
    if (chooser != nullptr && *chooser) {
        const std::optional<std::string> choice = (*chooser)(list.names);
        if (!choice) {
            return PrinterStatus::cancelled;
        }
        if (std::find(list.names.begin(), list.names.end(), *choice) == list.names.end()) {
            return PrinterStatus::no_destination;
        }
        name = *choice;
    }
    const SchedulerConnection connection(environment);
    cups_dest_t* dest = connection.get() == nullptr ? nullptr : named_dest(connection.get(), name);
    if (dest == nullptr) {
        return PrinterStatus::no_destination;
    }
    // found is written only from here on, so every earlier return leaves the caller's value
    // untouched.
    found.name = name;
    found.paper = paper_of(connection.get(), *dest);
    cupsFreeDests(1, dest);
    return PrinterStatus::ok;
}

}  // namespace talvorn::platform
