// Opening the pending file, checking a WAV header, and closing the current file.
#include <cstring>

#include "frame/notification_codes.h"
#include "frame/vfromfile.h"
#include "platform/file_access.h"
#include "stream/path_resolution.h"
#include "stream/wav_header.h"

namespace sonaq {
namespace {

const char kNameTooLongText[] = "File name longer than 259 characters, file not opened.";
const char kPathTooLongText[] = "Path of file longer than 259 characters, file not opened.";

// Compares the last four characters, folding ASCII letters to upper case, so "a.Wav" and a bare
// ".wav" both pass while a shorter name fails.
bool IsWavName(const char* name) {
    size_t length = std::strlen(name);
    if (length < 4) return false;
    const char* extension = name + length - 4;
    static const char kWav[] = ".WAV";
    for (size_t i = 0; i < 4; ++i) {
        char c = extension[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != kWav[i]) return false;
    }
    return true;
}

}  // namespace

bool VFromFile::SetPendingName(const char* name) {
    if (CopyText(pendingName, name)) return true;
    // The script still learns which name was refused, as far as it fits a field.
    TextField shown;
    // A refused name is longer than a field, so a view one short of the field size stays inside it
    // and leaves room for the terminating null.
    CopyText(shown, std::string_view(name, kTextFieldSize - 1));
    NotifyError(kErrorCannotOpen, shown);
    WriteLog(kSeverityError, kNameTooLongText);
    return false;
}

bool VFromFile::OpenPending() {
    noFileReported = false;
    isWav = false;
    // Closing comes before the new name is tried, so a failed open leaves no current file rather
    // than the old one.
    CloseFile();

    TextField path;
    if (!ResolvePath(pendingName, defaultDir, path)) {
        NotifyError(kErrorCannotOpen, pendingName);
        WriteLog(kSeverityError, kPathTooLongText);
        // An empty pending name keeps later fills from trying the same name again.
        pendingName[0] = '\0';
        return false;
    }
    platform::File* opened = platform::OpenForReading(path);
    if (opened == nullptr) {
        NotifyError(kErrorCannotOpen, pendingName);
        pendingName[0] = '\0';
        return false;
    }
    // A C stream takes its buffer before the first read, so this must precede the header check.
    platform::SetBuffer(opened, fileBuffer_, sizeof fileBuffer_);

    if (IsWavName(pendingName)) {
        isWav = true;
        WavHeaderCheck check = CheckWavHeader(opened, bandwidth, rateSelector);
        if (check.sampleRateMismatch) WriteLog(kSeverityWarning, kSampleRateText);
        if (check.failure != nullptr) {
            // The name stays pending, so the next fill tries the file again.
            NotifyError(kErrorCannotOpen, pendingName);
            WriteLog(kSeverityError, check.failure);
            platform::Close(opened);
            return false;
        }
        dataOffset = check.dataOffset;
    }

    // Set only once the header has passed, so a non-null file is ready to be read from its first
    // sample.
    file = opened;
    CopyText(currentName, pendingName);
    NotifyState(kStateOpened, currentName);
    pendingName[0] = '\0';
    return true;
}

void VFromFile::CloseFile() {
    if (file == nullptr) return;
    // The notification needs currentName, so it is sent before the name is cleared.
    NotifyState(kStateClosed, currentName);
    platform::Close(file);
    file = nullptr;
    currentName[0] = '\0';
    noFileReported = false;
    readsFailing_ = false;
}

}  // namespace sonaq
