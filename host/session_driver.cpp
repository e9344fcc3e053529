/*
 * Drives the loaded module through a chosen sequence of host and script calls and collects each
 * broken property as a text. RunSession makes a Session, whose Run resets the module, takes up to
 * 96 steps, closes and releases, then reads the buffer pool, the script side and the flags set by
 * its transcript observer. The steps are drawn from Choices in a fixed order, so the same bytes or
 * seed choose the same steps again; adding or moving a draw changes what a stored input means.
 */
#include "session_driver.h"

#include <algorithm>
#include <filesystem>

#include "wav_builder.h"

namespace host {

uint32_t ByteChoices::Next(uint32_t bound) {
    uint32_t value = 0;
    // Two bytes for wide choices, so lengths can reach past 255.
    int bytes = bound > 256 ? 2 : 1;
    for (int i = 0; i < bytes; ++i) {
        // The first byte is the high one: 0x01 0x2C under a bound of 2000 gives 300. Past the end
        // zeros are read, so a step begun on the last byte can still finish.
        value = value << 8 | (position_ < size_ ? data_[position_] : 0);
        ++position_;
    }
    return value % bound;
}

uint32_t SeededChoices::Next(uint32_t bound) {
    // Counts draws, not session steps, and one step may take several. It stops at 0 instead of
    // wrapping, and numbers still come after that, so a step under way can finish.
    if (left_ > 0) --left_;
    return std::uniform_int_distribution<uint32_t>(0, bound - 1)(generator_);
}

namespace {

fixtures::Bytes Wav(size_t sampleBytes, uint16_t formatTag = 1, uint16_t channels = 2) {
    fixtures::WavFields fields;
    fields.samples = fixtures::Ramp(sampleBytes, 3);
    fields.formatTag = formatTag;
    fields.channels = channels;
    return fixtures::BuildWav(fields);
}

// Made once: a session picks names by the thousand. The last does not fit a field.
const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = {
        "a.raw",       "b.wav", "odd.wav",         "empty.wav",  "bad.wav",  "mono.wav",
        "missing.raw", "",      "..\\missing.raw", "sub\\c.raw", "a..b.wav", std::string(300, 'n'),
    };
    return names;
}

const std::string& Name(Choices& choices) {
    return Names()[choices.Next(static_cast<uint32_t>(Names().size()))];
}

const std::string& TooLongPath() {
    static const std::string path(280, 'd');
    return path;
}

uint32_t BufferLength(Choices& choices) {
    static const uint32_t kLengths[] = {0, 1, 2, 3, 5, 16, 64, 100, 250, 1024};
    // Picks 0 to 9 take a listed length; 10 and 11 draw a second time for a length from 0 to 1999.
    uint32_t pick = choices.Next(12);
    return pick < 10 ? kLengths[pick] : choices.Next(2000);
}

// One run over a borrowed host, files and choices. Make a new one for each run, since rawEnded_
// and misuse_ are not cleared between runs.
class Session {
  public:
    Session(HostSession& host, const SessionFiles& files, Choices& choices)
        : host_(host), files_(files), choices_(choices) {}

    std::vector<std::string> Run() {
        Reset();
        // Half the sessions play one raw file once and check its bytes come back unchanged.
        bool playsRawOnce = choices_.Next(2) == 0;
        // The contents of every hand-back are kept only where they are read: for the raw file's
        // bytes, and to find late writes where nothing else does.
        host_.buffers.keepHistory = playsRawOnce || !BufferPool::CatchesLateWrites();
        if (playsRawOnce) host_.SetFile("a.raw");
        // The choices are asked only between steps, so a short input ends the session early but
        // never in the middle of a step.
        for (int step = 0; step < 96 && !choices_.Exhausted(); ++step) {
            if (playsRawOnce) {
                RawStep();
            } else {
                AnyStep();
            }
        }
        // The module is closed before anything is counted, because a buffer it still holds after
        // Close is reported as a problem.
        host_.Close();
        host_.Release();

        std::vector<std::string> problems = host_.buffers.Problems();
        if (host_.buffers.Outstanding() != 0) problems.push_back("buffers kept after Close");
        if (host_.script.callsAfterRelease != 0) {
            problems.push_back("a notification reached a released callback");
        }
        if (host_.script.wrongLengthWords != 0) {
            problems.push_back("a notification's length word was not its text's length");
        }
        if (!misuse_.empty()) problems.push_back("the module called the host wrongly: " + misuse_);
        if (playsRawOnce) CheckRawStream(problems);
        // The observer captures this Session, which is gone once RunSession returns, while the
        // host session lives on with the caller.
        host_.transcript.observer = nullptr;
        host_.transcript.observedKinds = ~0u;
        return problems;
    }

  private:
    // Brings a module that may carry an earlier session's state to a known one.
    void Reset() {
        // Both services are bound before the first call that may need them, and Open comes last,
        // so the steps begin on an opened stream with no file waiting.
        host_.BindStream();
        host_.BindScript();
        host_.Close();
        host_.SetRepeat(0);
        host_.SetVerbose(0);
        host_.SetSampleFreq(1);
        host_.SetDefaultPath(files_.Dir());
        host_.SetFile("");  // cannot be opened: nothing stays pending
        host_.Open(4);
        // The session needs no transcript lines, only to see whether the raw file ended and
        // whether the module called a slot it has no business calling.
        host_.transcript.keep = false;
        host_.transcript.observedKinds =
            Transcript::KindBit(CallKind::kError) | Transcript::KindBit(CallKind::kMisuse);
        // Installed after the calls above, so an error they cause, such as the one for the empty
        // file name, does not reach the flags.
        host_.transcript.observer = [this](const CallRecord& call) {
            // Code 5 is end of file. From here on CheckRawStream expects the whole file, not just
            // its beginning.
            if (call.IsError(5) && call.text == "a.raw") rawEnded_ = true;
            if (call.kind == CallKind::kMisuse) misuse_ = call.text;
        };
    }

    // Keeps to calls that should not change which bytes are played: half the picks submit a
    // buffer, the rest send an event or set the verbosity from -1 to 4. A step that chose a file,
    // closed or repeated would make the comparison with the raw file meaningless.
    void RawStep() {
        switch (choices_.Next(4)) {
            case 0:
                host_.Event(41);
                break;
            case 1:
                host_.SetVerbose(static_cast<int32_t>(choices_.Next(6)) - 1);
                break;
            default:
                host_.Submit(BufferLength(choices_));
                break;
        }
    }

    // Sixteen equal picks, three of them submits, with no regard for whether the call makes sense
    // at this point. Calls on a closed stream, repeated binds and events without a file are all
    // meant to be survived.
    void AnyStep() {
        switch (choices_.Next(16)) {
            case 0:
                host_.Open(choices_.Next(7));
                break;
            case 1:
            case 2:
            case 3:
                host_.Submit(BufferLength(choices_));
                break;
            case 4:
                host_.Event(choices_.Next(2) ? 41 : 40);
                break;
            case 5:
                host_.Close();
                break;
            case 6:
                host_.Release();
                break;
            case 7:
                host_.SetFile(Name(choices_));
                break;
            case 8:
                host_.SetNextFile(Name(choices_));
                break;
            case 9:
                // Three draws in four give the real directory; a 0 gives the 280-character one.
                host_.SetDefaultPath(choices_.Next(4) ? files_.Dir() : TooLongPath());
                break;
            case 10:
                host_.SetRepeat(static_cast<int32_t>(choices_.Next(2)));
                break;
            case 11:
                host_.SetVerbose(static_cast<int32_t>(choices_.Next(6)) - 1);
                break;
            case 12:
                host_.SetSampleFreq(choices_.Next(2) ? 1 : 48000);
                break;
            case 13:
                ArmFromReturnBuffer();
                break;
            case 14:
                if (choices_.Next(2)) {
                    host_.BindScript();
                } else {
                    host_.BindScriptWithoutHost();
                }
                break;
            case 15:
                host_.BindStream();
                break;
        }
    }

    // The next ReturnBuffer makes one call back into the module, as a host or a script may.
    void ArmFromReturnBuffer() {
        // All values are drawn when the hook is armed, not when it runs, so the order of draws
        // does not depend on when, or whether, the module returns a buffer. Arming again before
        // that replaces the earlier call.
        armed_.action = choices_.Next(7);
        armed_.length = BufferLength(choices_);
        armed_.name = &Name(choices_);
        // Only `this` is captured, so the hook needs no allocation.
        host_.stream.onReturn = [this](uint8_t*, uint32_t) { CallFromReturnBuffer(); };
    }

    void CallFromReturnBuffer() {
        // One shot: the hook is dropped before its call, which may hand a buffer back itself.
        host_.stream.onReturn = nullptr;
        switch (armed_.action) {
            case 0:
                host_.Submit(armed_.length);
                break;
            case 1:
                host_.SetFile(*armed_.name);
                break;
            case 2:
                host_.SetNextFile(*armed_.name);
                break;
            case 3:
                host_.Close();
                break;
            case 4:
                host_.SetRepeat(0);
                break;
            case 5:
                host_.Release();
                break;
            case 6:
                host_.Event(41);
                break;
        }
    }

    // A session may stop in mid-file, so a matching beginning is enough until end of file was
    // reported; after that the lengths must agree too. Of the 1000-byte raw file, 640 correct
    // bytes pass without the report and fail with it.
    void CheckRawStream(std::vector<std::string>& problems) const {
        fixtures::Bytes stream = host_.buffers.Stream();
        const fixtures::Bytes& file = files_.Raw();
        bool ended = rawEnded_;
        // The size test must come first: std::equal takes its length from the stream and would
        // read past the end of a shorter file.
        bool prefix =
            stream.size() <= file.size() && std::equal(stream.begin(), stream.end(), file.begin());
        if (!prefix || (ended && stream.size() != file.size())) {
            problems.push_back("the raw file came back as " + std::to_string(stream.size()) +
                               " bytes that are not " + (ended ? "the file" : "its beginning"));
        }
    }

    HostSession& host_;
    const SessionFiles& files_;
    Choices& choices_;
    bool rawEnded_ = false;
    std::string misuse_;
    // The call waiting for the next ReturnBuffer. `name` points into the static list of Names(),
    // so it stays valid however late the hook runs.
    struct ArmedCall {
        uint32_t action = 0;
        uint32_t length = 0;
        const std::string* name = nullptr;
    } armed_;
};

}  // namespace

SessionFiles::SessionFiles() : raw_(fixtures::Ramp(1000, 11)) {
    dir_.Write("a.raw", raw_);
    dir_.Write("b.wav", Wav(50));
    // Five bytes are one whole 4-byte stereo frame and one byte over.
    dir_.Write("odd.wav", Wav(5));
    dir_.Write("empty.wav", Wav(0));
    // Tag 3 means float samples, here declared with the default 16 bits.
    dir_.Write("bad.wav", Wav(8, 3));
    dir_.Write("mono.wav", Wav(8, 1, 1));
    dir_.Write("a..b.wav", Wav(12));
    std::error_code ignored;
    std::filesystem::create_directory(dir_.Path() + "sub", ignored);
    dir_.Write("sub/c.raw", fixtures::Ramp(33));
}

std::vector<std::string> RunSession(HostSession& session, const SessionFiles& files,
                                    Choices& choices) {
    return Session(session, files, choices).Run();
}

}  // namespace host
