// The stream source: the host's buffers are queued, filled from the current file in the order
// they came, and handed back.
#include "frame/notification_codes.h"
#include "frame/vfromfile.h"
#include "platform/file_access.h"
#include "stream/byte_swap.h"

namespace sonaq {
namespace {

constexpr uint32_t kSupportedKind = 1;
constexpr int32_t kAnswerKindRefused = 11;
constexpr int32_t kEventNeedsFile = 41;

const char kQueueFullText[] = "Out of memory, stream buffer handed back empty.";

}  // namespace

int32_t SONAQ_CALL VFromFile::GetVersion(int32_t* first, int32_t* second) {
    if (first != nullptr) *first = 1;
    if (second != nullptr) *second = 3;
    return 0;
}

int32_t SONAQ_CALL VFromFile::CheckKind(uint32_t kind) {
    return kind == kSupportedKind ? 0 : kAnswerKindRefused;
}

int32_t SONAQ_CALL VFromFile::Open(uint32_t streamBandwidth, uint32_t, uint32_t, uint32_t,
                                   uint32_t) {
    bandwidth = streamBandwidth;
    return 0;
}

int32_t SONAQ_CALL VFromFile::Close() {
    // A Close made from inside one of this loop's hand-backs leaves the rest to this loop, so
    // the stack does not grow with the number of waiting buffers.
    if (closing_) return 0;
    closing_ = true;
    while (!bufferQueue.Empty()) {
        QueuedBuffer buffer = bufferQueue.Pop();
        if (buffer.host != nullptr) buffer.host->ReturnBuffer(0, buffer.address, 0);
    }
    CloseFile();
    closing_ = false;
    return 0;
}

int32_t SONAQ_CALL VFromFile::Reserved6(uint32_t, uint32_t, uint32_t, uint32_t) {
    return 0;
}

int32_t SONAQ_CALL VFromFile::Reserved7(uint32_t, uint32_t, uint32_t, uint32_t) {
    return 0;
}

int32_t SONAQ_CALL VFromFile::SubmitBuffer(void* buffer, uint32_t length, uint32_t, uint32_t,
                                           uint32_t, uint32_t) {
    if (!bufferQueue.Push({static_cast<uint8_t*>(buffer), length, streamHost})) {
        // Without a queue entry the buffer cannot wait; it goes back at once rather than being
        // lost to the host.
        WriteLog(kSeverityError, kQueueFullText);
        if (streamHost != nullptr) streamHost->ReturnBuffer(0, buffer, 0);
        return 0;
    }
    RunFillLoop();
    return 0;
}

int32_t SONAQ_CALL VFromFile::OnEvent(int32_t code) {
    if (code == kEventNeedsFile && file == nullptr) {
        NotifyError(kErrorEventWithoutFile, currentName);
    }
    return 0;
}

void VFromFile::RunFillLoop() {
    // ReturnBuffer may hand in the next buffer or call a script function; such a call only
    // queues or sets what it must, and this loop fills what it left, so the stack never grows
    // with the number of buffers.
    if (filling_) return;
    filling_ = true;
    while (FillNextBuffer()) {
    }
    filling_ = false;
}

bool VFromFile::Restart() {
    // A seek clears only the end-of-file indicator. One that fails leaves the file at its end:
    // the buffer goes back short and the next one tries again.
    if (!platform::SeekFromStart(file, isWav ? dataOffset : 0)) readFault_ = true;
    return platform::AtEnd(file);
}

void VFromFile::ReportReadFault() {
    readFault_ = false;
    platform::ClearIndicators(file);
    if (readsFailing_) return;
    readsFailing_ = true;
    char line[kTextFieldSize + 100];
    FormatText(line, sizeof line,
               "Cannot read file '%s', stream buffer handed back short. The next buffer tries "
               "again.",
               currentName);
    WriteLog(kSeverityError, line);
}

bool VFromFile::FillNextBuffer() {
    if (bufferQueue.Empty() || bufferQueue.Front().host == nullptr) return false;
    if (file == nullptr) {
        if (pendingName[0] != '\0') OpenPending();
        if (file == nullptr) {
            if (!noFileReported) {
                noFileReported = true;
                NotifyError(kErrorNoFile, "");
            }
            return false;
        }
    }
    noFileReported = false;

    const QueuedBuffer head = bufferQueue.Front();
    uint32_t got = 0;
    // End of file is the indicator of buffered input: set by a read that runs into the end, not
    // by one that stops exactly at it. It is asked once after each read and kept in `atEnd`.
    bool atEnd = platform::AtEnd(file);
    while ((!atEnd || repeat != 0) && got < head.length) {
        size_t count = platform::Read(head.address + got, head.length - got, file);
        atEnd = platform::AtEnd(file);
        if (count == 0) {
            if (!atEnd || repeat == 0) break;
            Restart();
            count = platform::Read(head.address + got, head.length - got, file);
            atEnd = platform::AtEnd(file);
            if (count == 0) break;
        }
        readsFailing_ = false;
        got += static_cast<uint32_t>(count);
        if (atEnd && repeat != 0) atEnd = Restart();
    }
    // A failed read or seek always leaves the buffer short; only then is it worth asking.
    if (got < head.length && (readFault_ || platform::Failed(file))) ReportReadFault();
    if (isWav) SwapBytePairs(head.address, head.length);

    if (atEnd && repeat == 0) {
        NotifyError(kErrorEndOfFile, currentName);
        CloseFile();
    }
    // A zero-length buffer stays at the head of the queue until Close.
    if (head.length == 0) return false;

    bufferQueue.Pop();
    head.host->ReturnBuffer(0, head.address, got);
    return true;
}

}  // namespace sonaq
