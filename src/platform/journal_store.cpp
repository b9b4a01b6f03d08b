#include "platform/journal_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

namespace talvorn::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kArchivePrefix = "race-";
constexpr std::string_view kArchiveSuffix = ".journal";
constexpr int kNameAttempts = 1000;

bool is_absolute(const std::string& value) {
    return !value.empty() && value.front() == '/';
}

tm local_time_of(std::int64_t wall_clock_ms, int& milliseconds) {
    std::int64_t seconds = wall_clock_ms / 1000;
    std::int64_t ms = wall_clock_ms % 1000;
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    milliseconds = static_cast<int>(ms);
    const time_t t = static_cast<time_t>(seconds);
    tm local{};
    localtime_r(&t, &local);
    return local;
}

// mkdir for each missing component, 0700 as the state directory should be.
bool make_directories(const fs::path& path) {
    fs::path so_far;
    for (const fs::path& part : path) {
        so_far /= part;
        if (::mkdir(so_far.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool write_all_at(int fd, std::string_view data, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void sync_directory(const fs::path& directory) {
    // Best effort: the data itself is already on disk, this makes the name durable.
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool name_exists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The sequence number of an archive name "race-NNNNNN-YYYYMMDD-HHMMSS.journal";
// none for any other name, which is then never touched.
std::optional<long long> archive_sequence(std::string_view name) {
    if (!name.starts_with(kArchivePrefix) || !name.ends_with(kArchiveSuffix)) {
        return std::nullopt;
    }
    std::string_view rest = name.substr(
        kArchivePrefix.size(), name.size() - kArchivePrefix.size() - kArchiveSuffix.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 12) {
        return std::nullopt;
    }
    const std::string_view digits = rest.substr(0, dash);
    const std::string_view stamp = rest.substr(dash + 1);  // YYYYMMDD-HHMMSS
    if (stamp.size() != 15 || stamp[8] != '-') {
        return std::nullopt;
    }
    auto all_digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!all_digits(digits) || !all_digits(stamp.substr(0, 8)) || !all_digits(stamp.substr(9))) {
        return std::nullopt;
    }
    return std::stoll(std::string(digits));
}

struct ArchiveEntry {
    long long sequence;
    fs::path path;
};

std::vector<ArchiveEntry> list_archives(const fs::path& folder) {
    std::vector<ArchiveEntry> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (const auto seq = archive_sequence(it->path().filename().string())) {
            out.push_back(ArchiveEntry{*seq, it->path()});
        }
    }
    std::sort(out.begin(), out.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
        return a.sequence != b.sequence ? a.sequence < b.sequence : a.path < b.path;
    });
    return out;
}

std::string archive_name(long long sequence, std::int64_t wall_clock_ms) {
    int ms = 0;
    const tm t = local_time_of(wall_clock_ms, ms);
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "race-%06lld-%04d%02d%02d-%02d%02d%02d.journal", sequence,
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

}  // namespace

StateEnvironment read_state_environment() {
    StateEnvironment environment;
    if (const char* xdg = std::getenv("XDG_STATE_HOME")) {
        environment.xdg_state_home = xdg;
    }
    if (const char* home = std::getenv("HOME")) {
        environment.home = home;
    }
    return environment;
}

std::optional<fs::path> journal_directory(const StateEnvironment& environment) {
    if (is_absolute(environment.xdg_state_home)) {
        return fs::path(environment.xdg_state_home) / "talvorn";
    }
    if (is_absolute(environment.home)) {
        return fs::path(environment.home) / ".local" / "state" / "talvorn";
    }
    return std::nullopt;
}

std::string journal_timestamp(std::int64_t wall_clock_ms) {
    int ms = 0;
    const tm t = local_time_of(wall_clock_ms, ms);
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ms);
    return buffer;
}

JournalStore::JournalStore(std::optional<fs::path> directory) : directory_(std::move(directory)) {}

JournalStore::~JournalStore() {
    close();
}

std::optional<fs::path> JournalStore::current_path() const {
    if (!directory_) {
        return std::nullopt;
    }
    return *directory_ / kCurrentJournalName;
}

void JournalStore::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    good_size_ = 0;
    dirty_ = false;
}

JournalStatus JournalStore::make_directory() const {
    if (!directory_) {
        return JournalStatus::NoStateDirectory;
    }
    return make_directories(*directory_) ? JournalStatus::Ok : JournalStatus::CannotCreate;
}

JournalStatus JournalStore::start(std::string_view content, std::int64_t wall_clock_ms) {
    if (injected_error_ != 0) {
        errno = injected_error_;
        return JournalStatus::WriteFailed;
    }
    if (const JournalStatus made = make_directory(); made != JournalStatus::Ok) {
        return made;
    }
    close();
    const fs::path current = *current_path();
    std::string pattern = current.string() + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return JournalStatus::CannotCreate;
    }
    const fs::path temporary = pattern;
    auto give_up = [&](JournalStatus status) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return status;
    };
    if (!write_all_at(fd, content, 0)) {
        return give_up(JournalStatus::WriteFailed);
    }
    if (::fdatasync(fd) != 0) {
        return give_up(JournalStatus::SyncFailed);
    }
    if (name_exists(current)) {
        // Keep the old journal under its archive name before the new one replaces it.
        if (archive_existing(wall_clock_ms, true) != JournalStatus::Ok) {
            return give_up(JournalStatus::ArchiveFailed);
        }
    }
    if (::rename(temporary.c_str(), current.c_str()) != 0) {
        return give_up(JournalStatus::WriteFailed);
    }
    sync_directory(*directory_);
    fd_ = fd;
    good_size_ = content.size();
    dirty_ = false;
    prune_archives();
    return JournalStatus::Ok;
}

JournalStatus JournalStore::append(std::string_view lines) {
    if (injected_error_ != 0) {
        errno = injected_error_;
        return JournalStatus::WriteFailed;
    }
    if (fd_ < 0) {
        return JournalStatus::NotOpen;
    }
    if (dirty_) {
        if (::ftruncate(fd_, static_cast<off_t>(good_size_)) != 0) {
            return JournalStatus::WriteFailed;
        }
        dirty_ = false;
    }
    if (!write_all_at(fd_, lines, good_size_)) {
        dirty_ = ::ftruncate(fd_, static_cast<off_t>(good_size_)) != 0;
        return JournalStatus::WriteFailed;
    }
    if (::fdatasync(fd_) != 0) {
        // Whether the bytes reached the disk is unknown: the retry writes them again in place.
        dirty_ = true;
        return JournalStatus::SyncFailed;
    }
    good_size_ += lines.size();
    return JournalStatus::Ok;
}

JournalStatus JournalStore::archive_existing(std::int64_t wall_clock_ms, bool keep_current) {
    const fs::path folder = *directory_ / kArchiveFolderName;
    if (!make_directories(folder)) {
        return JournalStatus::ArchiveFailed;
    }
    const fs::path current = *current_path();
    const std::vector<ArchiveEntry> existing = list_archives(folder);
    long long sequence = existing.empty() ? 1 : existing.back().sequence + 1;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt, ++sequence) {
        const fs::path target = folder / archive_name(sequence, wall_clock_ms);
        if (::link(current.c_str(), target.c_str()) == 0) {
            if (!keep_current && ::unlink(current.c_str()) != 0) {
                // Two names for one journal are better than none: undo the archive name.
                ::unlink(target.c_str());
                return JournalStatus::ArchiveFailed;
            }
            sync_directory(folder);
            sync_directory(*directory_);
            return JournalStatus::Ok;
        }
        if (errno == EEXIST) {
            continue;
        }
        // A file system without hard links: a rename that never overwrites.
        if (name_exists(target)) {
            continue;
        }
        if (::rename(current.c_str(), target.c_str()) != 0) {
            return JournalStatus::ArchiveFailed;
        }
        sync_directory(folder);
        sync_directory(*directory_);
        return JournalStatus::Ok;
    }
    return JournalStatus::ArchiveFailed;
}

JournalStatus JournalStore::archive(std::int64_t wall_clock_ms) {
    close();
    if (!directory_ || !name_exists(*current_path())) {
        return JournalStatus::Ok;
    }
    const JournalStatus status = archive_existing(wall_clock_ms, false);
    if (status == JournalStatus::Ok) {
        prune_archives();
    }
    return status;
}

void JournalStore::prune_archives() const {
    std::vector<ArchiveEntry> entries = list_archives(*directory_ / kArchiveFolderName);
    const std::size_t kept = static_cast<std::size_t>(kArchivesKept);
    if (entries.size() <= kept) {
        return;
    }
    for (std::size_t i = 0; i + kept < entries.size(); ++i) {
        ::unlink(entries[i].path.c_str());
    }
}

std::vector<fs::path> JournalStore::archives() const {
    std::vector<fs::path> out;
    if (directory_) {
        for (ArchiveEntry& entry : list_archives(*directory_ / kArchiveFolderName)) {
            out.push_back(std::move(entry.path));
        }
    }
    return out;
}

JournalStatus JournalStore::read_unfinished(std::string& text) const {
    text.clear();
    if (!directory_) {
        return JournalStatus::NoStateDirectory;
    }
    const int fd = ::open(current_path()->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? JournalStatus::NoJournal : JournalStatus::ReadFailed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return JournalStatus::ReadFailed;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > kJournalReadLimit) {
        ::close(fd);
        return JournalStatus::TooLarge;
    }
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(done);
    return JournalStatus::Ok;
}

}  // namespace talvorn::platform
