/*
 * Sets the trainer's holds for each phase of the hover and torque trainings, and builds the status
 * text that names the axes left to the pilot. Each Set call clears every hold first. The status
 * functions read only those holds and append one text per axis that is not held.
 */
#include "flight/Training.h"

#include "flight/FlightTexts.h"

TrainingHolds Training;

void TrainingHolds::SetHoverPhase(int phase) {
    Clear();
    // Out of range, the holds stay cleared and hoverActive stays false.
    if (phase < 0 || phase > 7) return;
    hoverActive = true;
    // Phase 0 holds tail, pitch and collective; 1 tail and pitch; 2 tail, roll and collective; 3
    // tail and roll; 4 tail and collective; 5 tail; 6 collective; 7 nothing.
    hoverTail = phase < 6;
    hoverPitch = phase < 2;
    hoverRoll = phase == 2 || phase == 3;
    hoverCollective = (phase % 2) == 0;
}

void TrainingHolds::SetTorquePhase(int phase) {
    Clear();
    if (phase < 0 || phase > 4) return;
    torqueActive = true;
    // Phase 0 holds all three; 1 aileron and rudder; 2 aileron and elevator; 3 aileron; 4 nothing.
    torqueAileron = phase <= 3;
    torqueElevator = phase == 0 || phase == 2;
    torqueRudder = phase <= 1;
}

namespace {
// Replaces only the last comma with a full stop; a string without any comma comes back unchanged.
std::string EndWithFullStop(std::string s) {
    auto p = s.rfind(',');
    if (p != std::string::npos) s[p] = '.';
    return s;
}
} // namespace

std::string HoverTrainingStatus(const TrainingHolds& h, int phase) {
    // Phase 7 holds nothing, so the ready text replaces the list of axes.
    if (phase == 7) return FlightTextOf(FlightText::Ready);
    std::string s = FlightTextOf(FlightText::HoverTraining);
    if (!h.hoverPitch) s += FlightTextOf(FlightText::HoverPitch);
    if (!h.hoverRoll) s += FlightTextOf(FlightText::HoverRoll);
    if (!h.hoverCollective) s += FlightTextOf(FlightText::HoverCollective);
    if (!h.hoverTail) s += FlightTextOf(FlightText::HoverTail);
    return EndWithFullStop(s);
}

std::string TorqueTrainingStatus(const TrainingHolds& h) {
    std::string s = FlightTextOf(FlightText::TorqueTraining);
    if (!h.torqueElevator) s += FlightTextOf(FlightText::TorqueElevator);
    if (!h.torqueRudder) s += FlightTextOf(FlightText::TorqueRudder);
    if (!h.torqueAileron) s += FlightTextOf(FlightText::TorqueAileron);
    return EndWithFullStop(s);
}
