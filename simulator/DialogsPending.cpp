// The dialogs that this build does not hold yet: each is reported as not available, and a call says so.
#include "simulator/Dialogs.h"

bool DialogAvailable(SimDialog) {
    return false;
}

void ChannelAssignmentDialog(int) {
    ShowDialogNotAvailable();
}
void CalibrateNeutralDialog() {
    ShowDialogNotAvailable();
}
void ChannelMonitorDialog() {
    ShowDialogNotAvailable();
}
void LoadChannelAssignmentDialog() {
    ShowDialogNotAvailable();
}
void SaveChannelAssignmentDialog() {
    ShowDialogNotAvailable();
}
void SaveModelDialog() {
    ShowDialogNotAvailable();
}
void ModelSelectDialog() {
    ShowDialogNotAvailable();
}
void ModelParametersDialog() {
    ShowDialogNotAvailable();
}
void PhysicsParametersDialog(int) {
    ShowDialogNotAvailable();
}
void SimParametersDialog(int) {
    ShowDialogNotAvailable();
}
void SzenerieAendernDialog() {
    ShowDialogNotAvailable();
}
void SzenerieAuswaehlenDialog() {
    ShowDialogNotAvailable();
}
void ShowFlightsDialog() {
    ShowDialogNotAvailable();
}
void SaveFlightDialog() {
    ShowDialogNotAvailable();
}
void RecordFlight() {
    ShowDialogNotAvailable();
}
void PlayAllDemos() {
    ShowDialogNotAvailable();
}
