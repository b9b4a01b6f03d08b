// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/cups_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs a private cupsd in its own directory, with queues whose backend copies each job to a file,
// and examines PDFs through command-line tools. The constructor writes the configuration, starts
// the scheduler, waits until its socket accepts a connection and then adds the queues;
// wait_for_jobs polls a queue's output directory, and the destructor ends the process. pid_ links
// these steps: it is positive while there is a child to reap and -1 once it is gone. The pdf
// functions need no server and work on the output of run_command.
extern char** environ;

namespace talvorn::testing {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// Copies each job's file into the directory named by its device URI (testcopy:/dir), under
// a temporary name first, so a test never reads a half-written job.
constexpr const char* kBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct testcopy "Unknown" "Talvorn test copy"'
  exit 0
fi
out="${DEVICE_URI#testcopy:}"
part="$out/.job-$1.part"
if [ $# -ge 6 ]; then cat "$6" > "$part" || exit 1; else cat > "$part" || exit 1; fi
mv "$part" "$out/job-$1.pdf"
)";

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    // A failed open also leaves the stream in a failed state, so this check covers it too.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// A file that cannot be opened gives an empty string, so log() works even before cupsd has created
// its error log.
std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            // A single quote cannot be escaped inside single quotes, so the string is closed, an
            // escaped quote added and the string reopened: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Only tries to connect and sends nothing; success means that the scheduler is listening.
bool socket_answers(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the array holds keeps the terminating zero left by the value
    // initialisation.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

// The real ServerBin, whose filters and helper programs the private scheduler borrows.
fs::path system_server_bin() {
    if (fs::exists("/usr/lib/cups/daemon")) {
        return "/usr/lib/cups";  // Debian's; asking cups-config costs a tenth of a second
    }
    std::string bin = run_command("cups-config --serverbin 2>/dev/null");
    // Cuts the trailing newline. If the output is empty or blank, the search gives npos, npos + 1
    // wraps to 0 and everything is erased, which leads to the default path below.
    bin.erase(bin.find_last_not_of(" \n") + 1);
    return bin.empty() ? fs::path("/usr/lib/cups") : fs::path(bin);
}

int job_number(const fs::path& file) {
    const std::string name = file.filename().string();  // job-N.pdf
    // Skips the four characters of "job-"; atoi then stops at the dot, so job-12.pdf gives 12.
    return std::atoi(name.c_str() + 4);
}

}  // namespace

CupsServer::CupsServer(std::vector<std::string> queues, std::chrono::milliseconds timeout) {
    if (queues.empty()) {
        throw std::invalid_argument("a CupsServer needs at least one queue");
    }
    write_configuration(queues);
    start(timeout);
    // The destructor does not run when a constructor throws, so the running scheduler has to be
    // stopped here. start() cleans up after its own failures.
    try {
        for (std::size_t i = 0; i < queues.size(); ++i) {
            // The first queue in the list becomes the default one.
            add_queue(queues[i], i == 0);
        }
    } catch (...) {
        stop();
        throw;
    }
}

CupsServer::~CupsServer() {
    stop();
}

std::string CupsServer::socket_path() const {
    return (dir_.path() / "cups.sock").string();
}

fs::path CupsServer::output_dir(std::string_view queue) const {
    return dir_.path() / "out" / std::string(queue);
}

std::string CupsServer::log() const {
    // error_log is the scheduler's configured log; cupsd.out holds what it wrote to standard
    // output and standard error.
    return read_file(dir_.path() / "error_log") + read_file(dir_.path() / "cupsd.out");
}

void CupsServer::write_configuration(const std::vector<std::string>& queues) const {
    const fs::path& d = dir_.path();
    for (const char* sub : {"spool", "cache", "state", "tmp", "bin/backend"}) {
        fs::create_directories(d / sub);
    }
    // The backend does not create its target directory, so each must exist before a job arrives.
    for (const auto& queue : queues) {
        fs::create_directories(output_dir(queue));
    }
    const fs::path real_bin = system_server_bin();
    // The backend directory is left out of this list: it is a real directory holding only
    // testcopy, while the others are links into the system's installation.
    for (const char* sub : {"filter", "daemon", "notifier", "monitor", "cgi-bin", "driver"}) {
        if (fs::exists(real_bin / sub)) {
            fs::create_symlink(real_bin / sub, d / "bin" / sub);
        }
    }
    // cupsd runs only backends owned by root and writable by no one else; 0700 runs it as root.
    const fs::path backend = d / "bin/backend/testcopy";
    write_file(backend, kBackend);
    fs::permissions(backend, fs::perms::owner_all, fs::perm_options::replace);

    // The only Listen line names the socket in the private directory, so this scheduler opens no
    // TCP port and does not compete with a system one for it.
    write_file(d / "cupsd.conf", "Listen " + socket_path() + "\n" + R"(LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)");
    // Spool, cache, state and logs all go under the private directory, apart from those of a
    // system scheduler.
    write_file(d / "cups-files.conf",
               "ServerRoot " + d.string() + "\nRequestRoot " + (d / "spool").string() +
                   "\nCacheDir " + (d / "cache").string() + "\nStateDir " + (d / "state").string() +
                   "\nTempDir " + (d / "tmp").string() + "\nServerBin " + (d / "bin").string() +
                   "\nErrorLog " + (d / "error_log").string() + "\nAccessLog " +
                   (d / "access_log").string() + "\nPageLog " + (d / "page_log").string() + "\n");
}

void CupsServer::start(std::chrono::milliseconds timeout) {
    const fs::path& d = dir_.path();
    const std::string conf = (d / "cupsd.conf").string();
    const std::string files = (d / "cups-files.conf").string();
    const std::string out = (d / "cupsd.out").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order added, so standard error is duplicated after standard output
    // has been opened on cupsd.out, and both end up there.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // -f keeps cupsd in the foreground, so pid_ is the scheduler itself and waitpid can tell when
    // it ends. The list must finish with a null pointer.
    std::array<const char*, 7> argv{"/usr/sbin/cupsd", "-f",   "-c", conf.c_str(), "-s",
                                    files.c_str(),     nullptr};
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr,
                                   const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno, hence strerror on the result.
    if (failed != 0) {
        pid_ = -1;
        throw std::runtime_error(std::string("cannot start cupsd: ") + std::strerror(failed));
    }
    const auto deadline = Clock::now() + timeout;
    while (!socket_answers(socket_path())) {
        int status = 0;
        // A match means the child has ended and has now been reaped. Its number may be reused, so
        // pid_ is cleared to keep stop() from signalling another process.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("cupsd ended at start:\n" + log());
        }
        if (Clock::now() > deadline) {
            // This runs outside the constructor's try block, so the child must be ended here
            // before throwing.
            stop();
            throw std::runtime_error("cupsd did not answer in time:\n" + log());
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

void CupsServer::add_queue(const std::string& queue, bool make_default) const {
    const std::string host = "lpadmin -h " + quoted(socket_path());
    int status = 0;
    // -E after -p enables the queue and lets it accept jobs; -m raw passes files on unfiltered.
    // 2>&1 brings lpadmin's messages into the text of the exception.
    std::string said =
        run_command(host + " -p " + quoted(queue) + " -E -v " +
                        quoted("testcopy:" + output_dir(queue).string()) + " -m raw 2>&1",
                    &status);
    // The default is set only if the queue was added; status then holds the result of this second
    // command, so one check serves both.
    if (status == 0 && make_default) {
        said += run_command(host + " -d " + quoted(queue) + " 2>&1", &status);
    }
    if (status != 0) {
        throw std::runtime_error("lpadmin failed for queue " + queue + ": " + said + log());
    }
}

void CupsServer::stop() {
    // Makes a second call harmless, and keeps kill from getting 0 or -1, which would address a
    // whole group or every process it may signal.
    if (pid_ <= 0) {
        return;
    }
    // cupsd lingers up to a second over a client that has just closed; the test is over and
    // the directory goes away, so a short grace is enough before it is killed.
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::milliseconds(300);
    int status = 0;
    // 0 means the child is still running; its pid or an error ends the loop.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid_, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait ends soon and leaves no zombie.
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    pid_ = -1;
}

// Returns at the deadline with whatever has arrived, so the result can be shorter than count, and
// callers have to check its size. It can also be longer.
std::vector<fs::path> CupsServer::wait_for_jobs(std::string_view queue, std::size_t count,
                                                std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    std::vector<fs::path> jobs;
    for (;;) {
        jobs.clear();
        // With an error code, a directory that cannot be opened counts as empty instead of
        // throwing.
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(output_dir(queue), ignored)) {
            const std::string name = entry.path().filename().string();
            // The backend's temporary files start with a dot and end in .part, so they fail both
            // tests.
            if (name.rfind("job-", 0) == 0 && entry.path().extension() == ".pdf") {
                jobs.push_back(entry.path());
            }
        }
        // Tested after the scan, so the directory is read at least once even with a zero timeout.
        if (jobs.size() >= count || Clock::now() > deadline) {
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    // Directory order is unspecified, and sorting by name would put job-10 before job-9, so the
    // numbers are compared.
    std::sort(jobs.begin(), jobs.end(),
              [](const fs::path& a, const fs::path& b) { return job_number(a) < job_number(b); });
    return jobs;
}

// Collects the command's standard output; standard error is included only if the command redirects
// it. status may be null; it receives the exit code, or -1 if the shell could not be started or
// did not exit normally.
std::string run_command(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr) {
            *status = -1;
        }
        return output;
    }
    std::array<char, 4096> buffer;
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), got);
    }
    const int result = pclose(pipe);
    if (status != nullptr) {
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    }
    return output;
}

// Error messages are discarded, so a PDF that cannot be read usually shows up as empty text.
std::string pdf_text(const fs::path& pdf) {
    return run_command("pdftotext -layout " + quoted(pdf.string()) + " - 2>/dev/null");
}

std::string pdf_info(const fs::path& pdf) {
    return run_command("pdfinfo " + quoted(pdf.string()) + " 2>/dev/null");
}

std::optional<std::string> pdf_info_field(const fs::path& pdf, std::string_view name) {
    std::istringstream lines(pdf_info(pdf));
    // The colon is part of the match, so a name must be the whole label and not just its
    // beginning.
    const std::string prefix = std::string(name) + ":";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0) {
            const auto start = line.find_first_not_of(' ', prefix.size());
            // A label with no value gives an empty string, which stays distinct from nullopt for a
            // label that is absent.
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    }
    return std::nullopt;
}

std::optional<PdfPageSize> pdf_page_size(const fs::path& pdf) {
    const auto field = pdf_info_field(pdf, "Page size");  // "595.276 x 841.89 pts (A4)"
    PdfPageSize size;
    // Both numbers must convert; the unit and paper name after them are ignored.
    if (!field || std::sscanf(field->c_str(), "%lf x %lf", &size.width, &size.height) != 2) {
        return std::nullopt;
    }
    return size;
}

int pdf_page_count(const fs::path& pdf) {
    const auto field = pdf_info_field(pdf, "Pages");
    // 0 stands for a missing field, for instance when pdfinfo failed.
    return field ? std::atoi(field->c_str()) : 0;
}

std::optional<PageImage> pdf_page_image(const fs::path& pdf, int page, int dpi) {
    const std::string ppm =
        run_command("pdftoppm -f " + std::to_string(page) + " -l " + std::to_string(page) + " -r " +
                    std::to_string(dpi) + " " + quoted(pdf.string()) + " 2>/dev/null");
    // Binary PPM: "P6", width, height, maximum value, one whitespace, then the pixels.
    std::istringstream header(ppm);
    std::string magic;
    int maximum = 0;
    PageImage image;
    header >> magic >> image.width >> image.height >> maximum;
    // An empty output, as after a failed command, already fails in the extraction above and is
    // turned away here.
    if (!header || magic != "P6" || maximum != 255 || image.width <= 0 || image.height <= 0) {
        return std::nullopt;
    }
    // The read position is just after the last digit of the maximum. Exactly one byte is skipped,
    // because a pixel byte may itself look like whitespace.
    const auto start = static_cast<std::size_t>(header.tellg()) + 1;
    // Three bytes per pixel, so 100 x 50 needs 15,000. Casting the width first makes the whole
    // product std::size_t instead of int.
    const auto bytes = static_cast<std::size_t>(image.width) * image.height * 3;
    if (ppm.size() < start + bytes) {
        return std::nullopt;
    }
    image.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(start),
                     ppm.begin() + static_cast<std::ptrdiff_t>(start + bytes));
    return image;
}

}  // namespace talvorn::testing
