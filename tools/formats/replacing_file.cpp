#include "formats/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "formats/input_file.h"
#include "util/native_path.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tool {
namespace {

#if defined(_WIN32)
// The system's reason as errno says it, for the few a create meets.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        default:
            return EIO;
    }
}

// Marks the open file to go when its last handle closes, or keeps it again. The system closes the
// handles of a process however it ends, so a temporary file marked so never outlives the tool:
// not after Ctrl-C, nor after the process is terminated (under wine, after any signal).
bool MarkHandleForDeletion(HANDLE handle, bool deleted) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

bool MarkForDeletion(std::FILE* file, bool deleted) {
    return MarkHandleForDeletion(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), deleted);
}
#endif

// Opens a file that did not exist before, so a temporary file never takes over another's.
std::FILE* CreateNew(const std::string& path) {
#if defined(_WIN32)
    HANDLE handle =
        CreateFileW(Wide(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(GetLastError());
        return nullptr;
    }
    // Marked at once, before the runtime wraps the handle: a process ended in between would
    // leave the file behind.
    const bool marked = MarkHandleForDeletion(handle, true);
    const DWORD why = marked ? 0 : GetLastError();
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    std::FILE* file = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
    if (file == nullptr || !marked) {
        errno = file == nullptr ? EMFILE : ErrnoOf(why);
        if (file != nullptr) {
            std::fclose(file);
        } else if (descriptor >= 0) {
            _close(descriptor);
        } else {
            CloseHandle(handle);
        }
        DeleteFileW(Wide(path).c_str());
        return nullptr;
    }
    return file;
#else
    int descriptor = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    return descriptor < 0 ? nullptr : fdopen(descriptor, "wb");
#endif
}

bool Replace(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
        return true;
    }
    // The call sets no errno: the system's reason, as errno says it.
    switch (GetLastError()) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            errno = EACCES;
            break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            errno = ENOENT;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        default:
            errno = EIO;
            break;
    }
    return false;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

#if defined(_WIN32)
// The temporary files are marked for deletion (MarkForDeletion): the tool only has to go, with the
// status a shell gives a process that Ctrl-C (SIGINT) or a closing console (SIGHUP) ended.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    constexpr UINT kInterrupted = 128 + 2;
    constexpr UINT kHungUp = 128 + 1;
    ExitProcess(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? kInterrupted : kHungUp);
    return TRUE;
}

void WatchForSignals() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

int Enlist(const std::string&) {
    return -1;
}

void Delist(int) {}

#else

// The temporary files being written, as fixed buffers a signal handler can read: it may not
// allocate or take a lock, only remove the files named here and go.
constexpr int kSlots = 16;
constexpr size_t kLongestPath = 4096;
char gTemporaries[kSlots][kLongestPath];
volatile std::sig_atomic_t gUsed[kSlots];

void RemoveTemporaries() {
    for (int i = 0; i < kSlots; ++i) {
        if (gUsed[i] != 0) unlink(gTemporaries[i]);
    }
}

void OnSignal(int signal) {
    RemoveTemporaries();
    // As if the handler had never been there: the process ends with the signal's status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void WatchForSignals() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        // A signal the shell made the tool ignore (a job in the background) stays ignored.
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

int Enlist(const std::string& path) {
    if (path.size() >= kLongestPath) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (gUsed[i] == 0) {
            std::memcpy(gTemporaries[i], path.c_str(), path.size() + 1);
            gUsed[i] = 1;
            return i;
        }
    }
    return -1;
}

void Delist(int slot) {
    if (slot >= 0) gUsed[slot] = 0;
}

#endif

// The folder part of a path, with its separator; empty for a bare name.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int ProcessId() {
#if defined(_WIN32)
    return static_cast<int>(GetCurrentProcessId());
#else
    return static_cast<int>(getpid());
#endif
}

int SeekTo(std::FILE* file, uint64_t position, int origin) {
#if defined(_WIN32)
    return _fseeki64(file, static_cast<int64_t>(position), origin);
#else
    return fseeko(file, static_cast<off_t>(position), origin);
#endif
}

}  // namespace

ReplacingFile::~ReplacingFile() {
    Discard();
}

bool ReplacingFile::Create(const std::string& target) {
    Discard();
    WatchForSignals();
    target_ = target;
    error_.clear();
    // Said now, not when the whole file has been written and cannot take the directory's place.
    if (IsDirectory(target)) {
        error_ = std::strerror(EISDIR);
        failed_ = true;
        return false;
    }
    // A short name of its own beside the target: ".sonaq-PID-N.part" fits wherever the target
    // fits, and a process's own number keeps it from another's.
    const std::string folder = FolderOf(target);
    for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
        temporary_ = folder + ".sonaq-" + std::to_string(ProcessId()) + "-" +
                     std::to_string(attempt) + ".part";
        // Enlisted before it is made, so that a signal the moment it appears removes it too; a
        // file of this name that was there before is a dead process's of the same number.
        slot_ = Enlist(temporary_);
        file_ = CreateNew(temporary_);
        if (file_ != nullptr) break;
        const int why = errno;
        Delist(slot_);
        slot_ = -1;
        errno = why;
        if (why != EEXIST) break;
    }
    if (file_ == nullptr) {
        error_ = std::strerror(errno);
        temporary_.clear();
        failed_ = true;
        return false;
    }
    failed_ = false;
    return true;
}

void ReplacingFile::Failed() {
    if (!failed_) error_ = std::strerror(errno);
    failed_ = true;
}

bool ReplacingFile::Put(const void* bytes, size_t count) {
    size_t written = std::fwrite(bytes, 1, count, file_);
    if (written == count) return true;
    // A write the system took only in part gives no reason on Windows, and leaves errno as an
    // earlier call set it: the rest, asked for again, meets what stopped it. The file is given
    // up either way. A part taken with no reason at all is the disk running full.
    errno = 0;
    std::clearerr(file_);
    std::fwrite(static_cast<const char*>(bytes) + written, 1, count - written, file_);
    if (errno == 0) errno = ENOSPC;
    Failed();
    return false;
}

bool ReplacingFile::Write(const void* bytes, size_t count) {
    if (file_ == nullptr || failed_) return false;
    return Put(bytes, count);
}

bool ReplacingFile::WriteAt(uint64_t position, const void* bytes, size_t count) {
    if (file_ == nullptr || failed_) return false;
    if (SeekTo(file_, position, SEEK_SET) != 0) {
        Failed();
    } else if (Put(bytes, count) && SeekTo(file_, 0, SEEK_END) != 0) {
        Failed();
    }
    return !failed_;
}

bool ReplacingFile::Commit() {
    if (file_ == nullptr) return false;
    bool closed = std::fflush(file_) == 0;
    if (!closed) Failed();
#if defined(_WIN32)
    // Kept after all, now that it is whole.
    if (closed && !failed_ && !MarkForDeletion(file_, false)) {
        errno = ErrnoOf(GetLastError());
        Failed();
    }
#endif
    closed = std::fclose(file_) == 0 && closed;
    if (!closed) Failed();
    file_ = nullptr;
    if (failed_ || !Replace(temporary_, target_)) {
        Failed();
        Discard();
        return false;
    }
    Delist(slot_);
    slot_ = -1;
    temporary_.clear();
    return true;
}

void ReplacingFile::Discard() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) RemoveFile(temporary_);
    Delist(slot_);
    slot_ = -1;
    temporary_.clear();
}

bool CanReplace(const std::string& target, std::string& why) {
    ReplacingFile trial;
    if (trial.Create(target)) return true;
    why = trial.Error();
    return false;
}

bool SameFile(const std::string& first, const std::string& second) {
#if defined(_WIN32)
    auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        HANDLE handle = CreateFileW(Wide(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
        bool known = GetFileInformationByHandle(handle, &info) != 0;
        CloseHandle(handle);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    return identity(first, a) && identity(second, b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
#else
    struct stat a;
    struct stat b;
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
#endif
}

}  // namespace tool
