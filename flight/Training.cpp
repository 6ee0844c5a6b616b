#include "flight/Training.h"

TrainingHolds Training;

void TrainingHolds::SetHoverPhase(int phase) {
    Clear();
    if (phase < 0 || phase > 7) return;
    hoverTail = phase < 6;
    hoverPitch = phase < 2;
    hoverRoll = phase == 2 || phase == 3;
    hoverCollective = (phase % 2) == 0;
}

void TrainingHolds::SetTorquePhase(int phase) {
    Clear();
    if (phase < 0 || phase > 4) return;
    torqueActive = true;
    torqueAileron = phase <= 3;
    torqueElevator = phase == 0 || phase == 2;
    torqueRudder = phase <= 1;
}

namespace {
std::string EndWithFullStop(std::string s) {
    auto p = s.rfind(',');
    if (p != std::string::npos) s[p] = '.';
    return s;
}
} // namespace

std::string HoverTrainingStatus(const TrainingHolds& h, int phase) {
    if (phase == 7) return "Bereit.";
    std::string s = "Schwebeflugtraining: Sie steuern ";
    if (!h.hoverPitch) s += "Nick, ";
    if (!h.hoverRoll) s += "Roll, ";
    if (!h.hoverCollective) s += "Pitch, ";
    if (!h.hoverTail) s += "Heckrotor, ";
    return EndWithFullStop(s);
}

std::string TorqueTrainingStatus(const TrainingHolds& h) {
    std::string s = "Torque-Trainer: Sie steuern Motordrossel, ";
    if (!h.torqueElevator) s += "Höhenruder, ";
    if (!h.torqueRudder) s += "Seitenruder, ";
    if (!h.torqueAileron) s += "Querruder, ";
    return EndWithFullStop(s);
}
