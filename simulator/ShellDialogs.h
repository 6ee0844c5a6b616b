#pragma once
// The small dialogs of the shell: language choice, interface search and error, transmitter on and
// off, About, the graphics device and adapter lists, and the two training dialogs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class QDialog;

// The chosen name; empty when the dialog was closed without OK.
std::string RunLanguageDialog(QWidget* parent, const std::vector<std::string>& names, int current);
// Shown while the interface is searched; destroyed with the pointer.
std::unique_ptr<QDialog> ShowInterfaceSearchDialog(QWidget* parent);
// 4 "Wiederholen", 2 "Abbrechen".
int RunInterfaceErrorDialog(QWidget* parent);
// IDOK once the transmitter is on, IDCANCEL on "Abbrechen".
int RunTransmitterOnDialog(QWidget* parent);
// Waits (pumping messages) until the transmitter is off.
void WaitTransmitterOff(QWidget* parent);
// 1 (OK), 1175 (web site) or 1176 (demo flights).
int RunAboutDialog(QWidget* parent, const std::string& version, const std::string& webSite);
// Dialog 158 or 169: a list with the current entry selected; IDOK with `chosen` set, IDCANCEL, or
// 1147 ("Schnellsten Treiber wählen", changes nothing).
int RunListDialog(QWidget* parent, int dialogId, const std::vector<std::string>& names, std::string& chosen,
                  const std::string& helpTopic);

// A training's phase, inverted start (hover only) and start position.
struct TrainingChoice {
    int phase = 0;
    int inverted = 0;
    int startKind = 8;
    int startExt = 0;
};
// Start positions of the 3D world offered by a training: kinds 8 to 11 with their texts.
struct StartOption {
    int kind = 8, ext = 0;
    int textId = 0;
};
std::vector<StartOption> WorldStartOptions(bool torque);
// The option index for a saved start kind; an unknown kind gives the kind-8 entry (index 0).
int StartOptionIndex(const std::vector<StartOption>& options, int kind);
// True when "Training beginnen" closed the dialog. `apply` runs at the start and on every change.
bool RunHoverTrainingDialog(QWidget* parent, TrainingChoice& choice,
                            const std::function<void(const TrainingChoice&)>& apply);
bool RunTorqueTrainingDialog(QWidget* parent, TrainingChoice& choice,
                             const std::function<void(const TrainingChoice&)>& apply);
