// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer/scheduler_connection.hpp"

#include "platform/text_helpers.hpp"

namespace talvorn::platform {

namespace {

// Opens a CUPS connection to the environment's server, or to the library's default when none is
// given, and holds it until destruction. A failed connection leaves http_ null, which answers()
// reports as false and the destructor skips. Returning 0 from this callback makes CUPS give up
// once a wait has timed out.
int give_up(http_t*, void*) {
    return 0;
}

}  // namespace

SchedulerConnection::SchedulerConnection(const PrinterEnvironment& environment) {
    std::string host = environment.cups_server.value_or(cupsServer());
    int port = ippPort();
    if (!host.empty() && host.front() != '/') {
        const auto colon = host.rfind(':');
        // "[::1]:8631" gives host "[::1]" and port 8631; in a bare "[::1]" a bracket follows the
        // last colon, so nothing is cut off.
        if (colon != std::string::npos && host.find(']', colon) == std::string::npos &&
            colon + 1 < host.size() && is_digit(host[colon + 1])) {
            port = std::stoi(host.substr(colon + 1));
            host.erase(colon);
        }
    }
    const int milliseconds = static_cast<int>(environment.scheduler_timeout.count());
    http_ = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, milliseconds,
                         nullptr);
    if (http_ != nullptr) {
        // httpConnect2 takes milliseconds but this call takes seconds, so 1500 becomes 1.5.
        httpSetTimeout(http_, milliseconds / 1000.0, give_up, nullptr);
    }
}

SchedulerConnection::~SchedulerConnection() {
    if (http_ != nullptr) {
        httpClose(http_);
    }
}

bool SchedulerConnection::answers() const {
    if (http_ == nullptr) {
        return false;
    }
    // cupsDoRequest frees the request; a response carrying an IPP error still counts as an answer.
    ipp_t* response = cupsDoRequest(http_, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    const bool answered = response != nullptr;
    ippDelete(response);
    return answered;
}

cups_dest_t* named_dest(http_t* http, const std::string& name) {
    const auto slash = name.find('/');
    const std::string queue = name.substr(0, slash);
    const std::string instance = slash == std::string::npos ? "" : name.substr(slash + 1);
    return cupsGetNamedDest(http, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
}

}  // namespace talvorn::platform
