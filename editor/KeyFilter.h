#pragma once
// The editor's key filter, applied before the accelerators (PreTranslateMessage): function keys,
// Shift+Tab, Enter during a click definition and Esc, and the mouse wheel and middle button over
// the 3D view wherever the keyboard focus is.
class CEditorApp;

struct KeyFilterAction {
    int command = 0;          // the command to run (0 none)
    bool focus3D = false;     // the 3D view takes the focus first
    bool endFace = false;     // Enter / middle button: end the face definition
    bool endCylinder = false; // ... or the cylinder definition
    bool consumed = false;    // the key goes no further
};

// `key` is a Qt key code; `faceDefining` and `cylinderDefining` tell the pages' definition modes.
KeyFilterAction FilterKey(int key, bool shift, bool faceDefining, bool cylinderDefining);
// Runs an action's parts; false when nothing ran that consumes the key.
bool RunKeyAction(CEditorApp& app, const KeyFilterAction& action);

void InstallKeyFilter(CEditorApp& app);
