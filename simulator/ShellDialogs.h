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
// Asks once to switch the transmitter off: the request closes itself when it goes off, or on OK.
void AskTransmitterOff(QWidget* parent);
// Asks until the transmitter is off (pumping messages).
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
// A start position offered by a training: its kind and parameter, and its text (the string `textId`
// when `text` is empty).
struct StartOption {
    int kind = 8, ext = 0;
    int textId = 0;
    std::string text;
};
// The 3D world's: kinds 8 to 11, views from four sides.
std::vector<StartOption> WorldStartOptions(bool torque);
// The start positions of a panorama scenery (`kinds` and `exts` in file order, `texts` their display
// texts); the torque trainer shows kinds 8 and 9 as the views from above and below.
std::vector<StartOption> PanoStartOptions(const std::vector<int>& kinds, const std::vector<int>& exts,
                                          const std::vector<std::string>& texts, bool torque);
// The option of a saved start: in the 3D world the one of its kind, in a panorama the one of its kind
// whose parameter agrees or whose kind is above 2. -1 when none is (the dialog then takes the first).
int StartOptionIndex(const std::vector<StartOption>& options, int kind, int ext, bool panorama);
// True when "Training beginnen" closed the dialog. `apply` runs at the start and on every change.
bool RunHoverTrainingDialog(QWidget* parent, const std::vector<StartOption>& options, bool panorama,
                            TrainingChoice& choice, const std::function<void(const TrainingChoice&)>& apply);
bool RunTorqueTrainingDialog(QWidget* parent, const std::vector<StartOption>& options, bool panorama,
                             TrainingChoice& choice, const std::function<void(const TrainingChoice&)>& apply);
