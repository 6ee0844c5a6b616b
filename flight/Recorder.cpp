#include "flight/Recorder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Paths.h"

CFlugrecorder Flugrecorder;

namespace {

bool Seek(std::FILE* f, long offset) {
    return f && std::fseek(f, offset, SEEK_SET) == 0;
}

// The recording's scratch file, made anew for reading and writing. Only a file will do: a pipe, a device
// or a link in its place is refused at once, never waited on and never written through.
std::FILE* OpenScratchFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL; // the reason the program's other writes give for what is no file
    else if (::ftruncate(fd, 0) != 0)
        err = errno;
    if (err != 0) {
        ::close(fd);
        errno = err;
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "w+b");
    if (!f) ::close(fd);
    return f;
}

} // namespace

CFlugrecorder::~CFlugrecorder() {
    if (temp_) std::fclose(temp_);
    if (demo_) std::fclose(demo_);
}

void CFlugrecorder::Reset() {
    blockSize = DEMO_RING - 1;
    RecorderState = RECORDER_IDLE;
    recordIndex = recordCount = 0;
}

bool CFlugrecorder::StartRecording() {
    if (temp_) std::fclose(temp_);
    temp_ = nullptr;
    std::error_code ec;
    std::filesystem::path path = platform::ResolvePath(TMPDEMO_PATH);
    std::filesystem::create_directories(path.parent_path(), ec);
    errno = 0;
    temp_ = OpenScratchFile(path);
    if (!temp_ || !Seek(temp_, DEMO_HEADER_SIZE)) {
        writeErrno_ = errno != 0 ? errno : EIO;
        if (temp_) std::fclose(temp_);
        temp_ = nullptr;
        return false;
    }
    RecorderState = RECORDER_RECORDING;
    written_ = 0;
    recordIndex = recordCount = 0;
    byteCount = DEMO_HEADER_SIZE;
    accumulator = 0;
    writeFailed_ = false;
    writeErrno_ = 0;
    current = &ring[0];
    return true;
}

void CFlugrecorder::BeginSubStep() {
    recordCount = recordIndex;
    current = &ring[recordIndex];
}

void CFlugrecorder::Failed() {
    if (!writeFailed_) writeErrno_ = errno != 0 ? errno : EIO;
    writeFailed_ = true;
}

bool CFlugrecorder::AppendSlots(unsigned count) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * DEMO_RECORD_SIZE);
    // Only what the player can use is written: a flight that went beyond the demo's limits is held at them.
    for (unsigned i = 0; i < count; ++i) {
        const DemoRecord stored = UsableDemoRecord(ring[i], written_ > 0 ? &lastWritten_ : nullptr);
        StoreDemoRecord(stored, bytes.data() + static_cast<std::size_t>(i) * DEMO_RECORD_SIZE);
        lastWritten_ = stored;
        ++written_;
    }
    errno = 0;
    if (!temp_ || std::fwrite(bytes.data(), 1, bytes.size(), temp_) != bytes.size()) Failed();
    return !writeFailed_;
}

void CFlugrecorder::EndSubStep(float dt, bool freeFlight) {
    accumulator += dt;
    if (accumulator <= (freeFlight ? 0.025f : 0.03f)) return;
    accumulator = 0;
    ++recordIndex;
    byteCount += DEMO_RECORD_SIZE;
    if (recordIndex > blockSize) {
        AppendSlots(DEMO_RING);
        recordIndex = recordCount = 0;
    }
}

bool CFlugrecorder::FinishRecording() {
    if (recordCount != 0) AppendSlots(recordCount + 1);
    errno = 0;
    if (temp_ && std::fflush(temp_) != 0) Failed();
    return !writeFailed_;
}

long CFlugrecorder::RecordedRecords() const {
    if (!temp_) return 0;
    long pos = std::ftell(temp_);
    if (std::fseek(temp_, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(temp_);
    std::fseek(temp_, pos, SEEK_SET);
    return end > DEMO_HEADER_SIZE ? (end - DEMO_HEADER_SIZE) / DEMO_RECORD_SIZE : 0;
}

CFlugrecorder::SaveResult CFlugrecorder::Save(std::string_view name, const DemoHeader& h, bool overwrite) {
    if (!IsPlainFlightName(name)) return SaveResult::BadName;
    if (!temp_ || writeFailed_) return SaveResult::WriteFailed;
    const long records = RecordedRecords();
    if (records < 2) return SaveResult::TooShort;
    // A cut path would name a model or scenery that is not there.
    if (DemoHeaderTextTooLong(h)) return SaveResult::TextTooLong;
    std::string target = "demo\\" + std::string(name) + ".dmo";
    std::error_code ec;
    if (!overwrite && std::filesystem::exists(platform::ResolvePath(target), ec)) return SaveResult::Exists;
    std::filesystem::create_directories(platform::ResolvePath(target).parent_path(), ec);
    // What a save ended in the middle left behind goes before this one takes room of its own.
    platform::RemoveLeftOverTemporaries("demo", ".dmo");
    // The header, then the recording's records as they lie in the scratch file, written beside the
    // target under a name of its own and renamed over it: an older demo stays until the new one is whole,
    // and nothing sitting at a fixed name (a pipe) can hold the save up.
    if (std::fflush(temp_) != 0) return SaveResult::WriteFailed;
    const auto head = EncodeDemoHeader(h);
    if (!platform::WriteHeadAndRest(target,
                                    std::string_view(reinterpret_cast<const char*>(head.data()), head.size()),
                                    TMPDEMO_PATH, DEMO_HEADER_SIZE))
        return SaveResult::WriteFailed;
    Discard();
    return SaveResult::Saved;
}

void CFlugrecorder::Discard() {
    if (temp_) std::fclose(temp_);
    temp_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(platform::ResolvePath(TMPDEMO_PATH), ec);
    RecorderState = RECORDER_IDLE;
    current = nullptr;
}

bool CFlugrecorder::ReadRing(long first, int slot, int count, int& read) {
    read = 0;
    if (!demo_ || first < 0 || count <= 0) return count <= 0;
    if (!Seek(demo_, header.headerSize + first * DEMO_RECORD_SIZE)) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * DEMO_RECORD_SIZE);
    const std::size_t available = std::fread(bytes.data(), 1, bytes.size(), demo_) / DEMO_RECORD_SIZE;
    // Every value of a record is a number within the demo's limit, and record times never fall (a NaN time
    // is never passed by the clock, and a NaN position or speed crashes the played flight). A record that
    // breaks this is made usable from the one before it, and the rest of the demo plays on.
    std::size_t got = 0;
    for (; got < available; ++got) {
        const int at = slot + static_cast<int>(got);
        ring[at] = UsableDemoRecord(LoadDemoRecord(bytes.data() + got * DEMO_RECORD_SIZE),
                                    at > 0 ? &ring[at - 1] : nullptr);
    }
    read = static_cast<int>(got);
    return true;
}

DemoError CFlugrecorder::OpenPlayback(std::string_view windowsPath) {
    ClosePlayback();
    // Opened the one way files are: a pipe or a device named like a demo is refused, never waited on.
    const int fd = platform::OpenRegularFile(windowsPath);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        return DemoError::Damaged;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    demo_ = ::fdopen(fd, "rb");
    if (!demo_) {
        ::close(fd);
        return DemoError::Damaged;
    }
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(size, DEMO_HEADER_SIZE)));
    DemoHeader h;
    DemoError err = DemoError::Damaged;
    if (std::fread(head.data(), 1, head.size(), demo_) == head.size()) err = DecodeDemoHeader(head, size, h);
    int read = 0;
    if (err == DemoError::None) {
        header = h;
        if (!ReadRing(0, 0, DEMO_RING, read) || read < 2) err = DemoError::Damaged;
    }
    if (err != DemoError::None) {
        ClosePlayback();
        return err;
    }
    ringStart_ = 0;
    recordIndex = 0;
    recordCount = static_cast<unsigned>(read - 1);
    firstTime = ring[0].v[DemoField::TIME];
    RecorderState = RECORDER_PLAYBACK;
    return DemoError::None;
}

void CFlugrecorder::ClosePlayback() {
    if (demo_) std::fclose(demo_);
    demo_ = nullptr;
    if (RecorderState == RECORDER_PLAYBACK || RecorderState == RECORDER_DEMO_ENDED)
        RecorderState = RECORDER_IDLE;
}

void CFlugrecorder::Rewind(float& clock) {
    int read = 0;
    if (ReadRing(0, 0, DEMO_RING, read) && read >= 1) {
        ringStart_ = 0;
        recordIndex = 0;
        recordCount = static_cast<unsigned>(read - 1);
        firstTime = ring[0].v[DemoField::TIME];
    }
    clock = firstTime + 0.0001f;
}

CFlugrecorder::PlayResult CFlugrecorder::Play(float& clock, bool window) {
    PlayResult result = PlayResult::Playing;
    auto time = [&](unsigned i) { return ring[i].v[DemoField::TIME]; };
    if (clock < firstTime) {
        clock = firstTime;
        result = PlayResult::Paused;
    }
    // Backwards.
    while (clock < time(recordIndex)) {
        if (recordIndex > 0) {
            --recordIndex;
            continue;
        }
        if (time(0) < 3.0f || ringStart_ == 0) break; // the start of the demo
        // The ring moves back by a block: it then holds the records before the old slot 0 and after.
        const long first = std::max(0L, ringStart_ - (DEMO_RING - 1));
        int read = 0;
        if (!ReadRing(first, 0, DEMO_RING, read) || read <= ringStart_ - first) break; // "!err": not refilled
        recordIndex = static_cast<unsigned>(ringStart_ - first - 1);
        recordCount = static_cast<unsigned>(read - 1);
        ringStart_ = first;
    }
    // Forwards.
    for (;;) {
        if (recordIndex + 1 > recordCount) {
            if (recordCount == blockSize) {
                ring[0] = ring[DEMO_RING - 1];
                ringStart_ += DEMO_RING - 1;
                int read = 0;
                ReadRing(ringStart_ + 1, 1, DEMO_RING - 1, read);
                recordIndex = 0;
                recordCount = static_cast<unsigned>(read);
                while (recordCount > 0 && time(recordCount) < time(recordCount - 1))
                    --recordCount;
                if (recordCount > 0) continue;
            }
            // The end of the demo.
            if (window) {
                clock = time(recordCount) - 0.00001f;
                result = PlayResult::Paused;
                break;
            }
            return PlayResult::EndOfDemo;
        }
        if (time(recordIndex + 1) < clock)
            ++recordIndex;
        else
            break;
    }
    // Interpolation.
    const unsigned i = recordIndex, j = std::min(recordIndex + 1, recordCount);
    const float span = time(j) - time(i);
    const float t = span > 1e-9f ? (clock - time(i)) / span : 0.0f;
    playback.v[DemoField::TIME] = clock;
    for (int f = 1; f < DEMO_RECORD_FIELDS; ++f)
        playback.v[f] = ring[i].v[f] + (ring[j].v[f] - ring[i].v[f]) * t;
    return result;
}

DemoHeader RecordingHeader(std::span<const ParamSlot> t, const std::string& modelPath,
                           const std::string& sceneryPath) {
    // The values the flight flew with, within the slots' limits: the header a player reads back.
    auto f = [&](int slot) { return LimitedSlotNumber(t[slot]); };
    DemoHeader h;
    h.modelType = InfoOf(t).modelType == 1 ? 1 : 0;
    h.modelSize = f(12);
    h.modelPath = modelPath;
    h.sceneryPath = sceneryPath;
    if (h.modelType == 0) {
        h.value1 = f(HelSlot::ROTORDURCHM_H);
        h.value2 = f(HelSlot::HELI_RAUCHDICHTE);
        h.value3 = f(HelSlot::D_SCHWERP_Y);
        h.value4 = f(HelSlot::D_SCHWERP_Z);
        h.soundName = SlotName(t[HelSlot::HELI_SND_NAME]);
    } else {
        h.value1 = 0;
        h.value2 = f(FluSlot::ACRO_RAUCHDICHTE);
        h.value3 = LimitedCentreOfGravity(t[ParSlot::CG_FW_Y]);
        h.value4 = LimitedCentreOfGravity(t[ParSlot::CG_FW_Z]);
        h.soundName = SlotName(t[FluSlot::ACRO_SND_NAME]);
        h.wGier = f(FluSlot::W_GIER);
        h.wNick = f(FluSlot::W_NICK);
        h.wRoll = f(FluSlot::W_ROLL);
        h.wKlappen = f(FluSlot::W_KLAPPEN);
    }
    return h;
}
