#pragma once
// Training holds: a set hold means the trainer, not the pilot, controls that axis.
#include <string>

struct TrainingHolds {
    // A training runs, in any of its phases: the last phase of each holds nothing of the pilot's controls
    // but still starts from the training's place, view and attitude.
    bool hoverActive = false, torqueActive = false;
    bool hoverTail = false, hoverPitch = false, hoverRoll = false, hoverCollective = false;
    bool torqueAileron = false, torqueElevator = false, torqueRudder = false;

    // A hover training runs (the dialog set a phase, or a hold is set).
    bool AnyHover() const { return hoverActive || hoverTail || hoverPitch || hoverRoll || hoverCollective; }
    bool Any() const { return AnyHover() || torqueActive; }
    void Clear() { *this = TrainingHolds{}; }
    // Phase 0..7 of hover training (sets hoverActive): clears every hold first.
    void SetHoverPhase(int phase);
    // Phase 0..4 of the torque trainer (sets torqueActive).
    void SetTorquePhase(int phase);
};

extern TrainingHolds Training;

// Status text: who controls what, by the flight's text ids.
std::string HoverTrainingStatus(const TrainingHolds& holds, int phase);
std::string TorqueTrainingStatus(const TrainingHolds& holds);
