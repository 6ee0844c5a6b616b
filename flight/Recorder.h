#pragma once
// The flight recorder and demo player: a ring of 400 records written to "DEMO\TMPDEMO" in blocks
// while recording and saved as "demo\<name>.dmo" at the stop; playback reads a .DMO through the same
// ring and interpolates the record for the playback clock, forwards or backwards.
//
// The simulation step calls BeginSubStep / EndSubStep while recording and Play while playing back;
// the application (the simulator program) calls StartRecording, FinishRecording, Save or Discard, and
// OpenPlayback / ClosePlayback. Nothing here shows a message: results say which message to show.
#include <cstdio>
#include <string>
#include <string_view>

#include "flight/DemoFile.h"
#include "flight/ParamTable.h"

// The demo control window as the player sees it (the simulator program's dialog).
class DemoControl {
  public:
    virtual ~DemoControl() = default;
    virtual bool IsOpen() const = 0;
    // 23 is normal speed, 0 paused, negative backwards.
    virtual int Speed() const = 0;
    // The speed slider to the middle: paused.
    virtual void Pause() = 0;
    // The rewind request, cleared by taking it.
    virtual bool TakeRewindRequest() = 0;
    // Another flight of the play list follows this one: its end is not held but stands for a second.
    virtual bool SeriesGoesOn() const { return false; }
};

constexpr int RECORDER_IDLE = 0, RECORDER_RECORDING = 2, RECORDER_PLAYBACK = 3, RECORDER_DEMO_ENDED = 6;
constexpr int DEMO_RING = 400;
constexpr const char* TMPDEMO_PATH = "DEMO\\TMPDEMO";

class CFlugrecorder {
  public:
    int RecorderState = RECORDER_IDLE;
    DemoRecord* current = nullptr; // the record this sub-step fills while recording
    DemoRecord playback;           // fields 1 to 32 for the playback clock
    DemoRecord ring[DEMO_RING];
    unsigned recordIndex = 0, recordCount = 0, blockSize = DEMO_RING - 1;
    int byteCount = DEMO_HEADER_SIZE; // status bar: 2048 + 132 per record
    float firstTime = 0;
    DemoHeader header; // of the demo being played
    float accumulator = 0;

    CFlugrecorder() = default;
    CFlugrecorder(const CFlugrecorder&) = delete;
    CFlugrecorder& operator=(const CFlugrecorder&) = delete;
    ~CFlugrecorder();

    // ResetFlugrecorder.
    void Reset();

    // Opens "DEMO\TMPDEMO" anew (the folder made when missing); false when it cannot be opened, and
    // the state stays idle (WriteError then says why).
    bool StartRecording();
    // Every sub-step before the step fills the record: the current record is the ring slot.
    void BeginSubStep();
    // After the integration: the record interval is 0.025 s in free flight, 0.03 s with contact.
    void EndSubStep(float dt, bool freeFlight);
    // At the stop: the ring slots 0 to count are appended. False when any write of the recording
    // failed (the flight cannot be saved whole).
    bool FinishRecording();
    // The system's reason for the first failed write of the recording, or for a start that could not
    // open its file (0 while none failed).
    int WriteError() const { return writeErrno_; }
    // Records in the temporary file (after FinishRecording).
    long RecordedRecords() const;

    // TextTooLong: a text of `h` is longer than its header field holds (DemoHeaderTextTooLong); nothing
    // is written.
    enum class SaveResult { Saved, BadName, Exists, WriteFailed, TooShort, TextTooLong };
    // Saves the recording as "demo\" + name + ".dmo" (written to a temporary file beside it and
    // renamed over it). Exists unless `overwrite`. On success the temporary recording is deleted and
    // the state becomes idle; otherwise it is kept for another try or Discard.
    SaveResult Save(std::string_view name, const DemoHeader& h, bool overwrite);
    // Cancel: the temporary recording is deleted, the state idle.
    void Discard();

    // Opens a demo, checks its header and fills the ring; the state becomes playback on success.
    DemoError OpenPlayback(std::string_view windowsPath);
    void ClosePlayback();
    // Back to the start (the demo window's rewind): the clock becomes the first time + 0.0001.
    void Rewind(float& clock);

    enum class PlayResult {
        Playing,
        Paused,    // clock held at the first or the last record: the speed goes to paused
        EndOfDemo, // past the last record without a control window: the next entry follows
    };
    // Moves the ring to the clock and interpolates `playback`. `window`: the demo control window is
    // open, so the end holds instead of ending.
    PlayResult Play(float& clock, bool window);

  private:
    std::FILE* temp_ = nullptr; // recording
    std::FILE* demo_ = nullptr; // playback
    bool writeFailed_ = false;
    int writeErrno_ = 0;
    DemoRecord lastWritten_; // the last record written, which the next one follows
    long written_ = 0;       // records written to the scratch file
    long ringStart_ = 0;     // record number (from 0) of ring slot 0 during playback
    bool ReadRing(long first, int slot, int count, int& read);
    bool AppendSlots(unsigned count);
    void Failed(); // a write of the recording failed: the first reason is kept
};

extern CFlugrecorder Flugrecorder;

// The header of a recording of the model the parameter table describes.
DemoHeader RecordingHeader(std::span<const ParamSlot> table, const std::string& modelPath,
                           const std::string& sceneryPath);
