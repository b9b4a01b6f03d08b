// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer/print_destinations.hpp"

#include <cups/cups.h>

#include <algorithm>

#include "platform/cp437.hpp"
#include "platform/text_helpers.hpp"

namespace talvorn::platform {

namespace {

int give_up(http_t*, void*) {
    return 0;
}

// A connection to the scheduler whose every wait ends after the environment's timeout.
class Connection {
  public:
    explicit Connection(const PrinterEnvironment& environment) {
        std::string host = environment.cups_server.value_or(cupsServer());
        int port = ippPort();
        if (!host.empty() && host.front() != '/') {
            const auto colon = host.rfind(':');
            if (colon != std::string::npos && host.find(']', colon) == std::string::npos &&
                colon + 1 < host.size() && is_digit(host[colon + 1])) {
                port = std::stoi(host.substr(colon + 1));
                host.erase(colon);
            }
        }
        const int milliseconds = static_cast<int>(environment.scheduler_timeout.count());
        http_ = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             milliseconds, nullptr);
        if (http_ != nullptr) {
            httpSetTimeout(http_, milliseconds / 1000.0, give_up, nullptr);
        }
    }
    ~Connection() {
        if (http_ != nullptr) {
            httpClose(http_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    http_t* get() const { return http_; }

    // One small request first: a scheduler that takes the connection and never answers
    // costs one timeout here, not one for each request the library makes after it.
    bool answers() const {
        if (http_ == nullptr) {
            return false;
        }
        ipp_t* response = cupsDoRequest(http_, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
        const bool answered = response != nullptr;
        ippDelete(response);
        return answered;
    }

  private:
    http_t* http_ = nullptr;
};

class Destinations {
  public:
    explicit Destinations(http_t* http) : count_(cupsGetDests2(http, &dests_)) {}
    ~Destinations() { cupsFreeDests(count_, dests_); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    int count() const { return count_; }
    cups_dest_t& operator[](int i) const { return dests_[i]; }

  private:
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

// "queue" or "queue/instance"; the caller frees it with cupsFreeDests(1, dest).
cups_dest_t* named_dest(http_t* http, const std::string& name) {
    const auto slash = name.find('/');
    const std::string queue = name.substr(0, slash);
    const std::string instance = slash == std::string::npos ? "" : name.substr(slash + 1);
    return cupsGetNamedDest(http, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
}

// Why a scheduler gave no destinations.
PrinterStatus empty_list_status() {
    const ipp_status_t last = cupsLastError();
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
    std::stable_partition(order.begin(), order.end(),
                          [&](int i) { return dests[i].is_default != 0; });
    return order;
}

std::optional<PaperSize> paper_of(http_t* http, cups_dest_t& dest) {
    int width = 0;
    int length = 0;
    if (const char* media = cupsGetOption("media", dest.num_options, dest.options)) {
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
    return PaperSize{std::min(a, b), std::max(a, b)};
}

}  // namespace

DestinationList list_print_destinations(const PrinterEnvironment& environment) {
    DestinationList list;
    const Connection connection(environment);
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
    const Connection connection(environment);
    cups_dest_t* dest = connection.get() == nullptr ? nullptr : named_dest(connection.get(), name);
    if (dest == nullptr) {
        return PrinterStatus::no_destination;
    }
    found.name = name;
    found.paper = paper_of(connection.get(), *dest);
    cupsFreeDests(1, dest);
    return PrinterStatus::ok;
}

PrinterStatus submit_pdf(const PrinterEnvironment& environment, const std::string& destination,
                         std::string_view title, std::string_view pdf) {
    const Connection connection(environment);
    http_t* http = connection.get();
    if (http == nullptr) {
        return PrinterStatus::no_scheduler;
    }
    cups_dest_t* dest = named_dest(http, destination);
    if (dest == nullptr) {
        return PrinterStatus::no_destination;
    }
    cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
    PrinterStatus status = PrinterStatus::submit_failed;
    if (info != nullptr) {
        const std::string job_title = cp437_to_utf8(title);
        // The print module makes copies itself; the queue's own default must not multiply them.
        cups_option_t* options = nullptr;
        const int option_count = cupsAddOption("copies", "1", 0, &options);
        int job_id = 0;
        if (cupsCreateDestJob(http, dest, info, &job_id, job_title.c_str(), option_count,
                              options) == IPP_STATUS_OK &&
            job_id > 0) {
            const bool started =
                cupsStartDestDocument(http, dest, info, job_id, job_title.c_str(), CUPS_FORMAT_PDF,
                                      0, nullptr, 1) == HTTP_STATUS_CONTINUE;
            if (started) {
                const bool written =
                    cupsWriteRequestData(http, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
                const bool accepted = cupsFinishDestDocument(http, dest, info) == IPP_STATUS_OK;
                if (written && accepted) {
                    status = PrinterStatus::ok;
                }
            }
            if (status != PrinterStatus::ok) {
                cupsCancelDestJob(http, dest, job_id);
            }
        }
        cupsFreeOptions(option_count, options);
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return status;
}

}  // namespace talvorn::platform
