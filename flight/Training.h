#pragma once
// Training holds: a set hold means the trainer, not the pilot, controls that axis.
#include <string>

struct TrainingHolds {
    bool hoverTail = false, hoverPitch = false, hoverRoll = false, hoverCollective = false;
    bool torqueActive = false, torqueAileron = false, torqueElevator = false, torqueRudder = false;

    bool AnyHover() const { return hoverTail || hoverPitch || hoverRoll || hoverCollective; }
    void Clear() { *this = TrainingHolds{}; }
    // Phase 0..7 of hover training: clears every hold first.
    void SetHoverPhase(int phase);
    // Phase 0..4 of the torque trainer (sets torqueActive).
    void SetTorquePhase(int phase);
};

extern TrainingHolds Training;

// Status text: who controls what, by the flight's text ids.
std::string HoverTrainingStatus(const TrainingHolds& holds, int phase);
std::string TorqueTrainingStatus(const TrainingHolds& holds);
