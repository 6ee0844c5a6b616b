// The simulator as the end-to-end test runs it: a fake USB interface box whose sticks follow a text
// file, and a state file the test polls. Everything else is the real program.
#include "engine/DX.h"
#include "flight/Recorder.h"
#include "flight/Sim.h"
#include "platform/ui/tests/TextProbe.h"
#include "simulator/AppState.h"
#include "simulator/MainFrame.h"
#include "simulator/SimApp.h"
#include "simulator/SimView.h"
#include "simulator/tests/FileSticks.h"
#include "transmitter/Transmitter.h"

#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    const char* state = std::getenv("TALVER_E2E_STATE");
    auto sticks = InstallFileSticks("TALVER_E2E_STICKS");
    program_test::StartTextProbe();
    QTimer* poll = nullptr;
    float maxHeight = -1e9f;
    int flights = 0, wasRunning = 0, reloads = 0;
    long long lastTime = 0;
    const int code = RunTalver(argc, argv, [&] {
        poll = new QTimer();
        lastTime = theApp->modelFileTime;
        QObject::connect(poll, &QTimer::timeout, [&] {
            if (SimRunning && !wasRunning) ++flights;
            wasRunning = SimRunning;
            if (SimRunning) maxHeight = std::max(maxHeight, Simulation.model.position.y);
            if (theApp->modelFileTime != lastTime) {
                lastTime = theApp->modelFileTime;
                ++reloads;
            }
            if (!state) return;
            CMainFrame* frame = theApp->Frame();
            std::ostringstream out;
            out << "started 1\nrunning " << SimRunning << "\nflights " << flights << "\nmaxheight "
                << maxHeight << "\nreloads " << reloads << "\ninterface " << InterfacePort.load()
                << "\nrecorder " << Flugrecorder.RecorderState << "\nfullscreen "
                << (frame && frame->FullScreenActive() ? 1 : 0) << "\nviewwidth "
                << (frame ? frame->View()->width() : 0) << "\nviewheight "
                << (frame ? frame->View()->height() : 0) << "\nmenubar "
                << (frame && frame->MenuShown() ? 1 : 0) << "\nrenderwidth " << RenderViewRect.width
                << "\nrenderheight " << RenderViewRect.height << "\nmenu " << theApp->LastContextMenu()
                << "\n";
            std::ofstream(std::string(state) + ".tmp") << out.str();
            std::rename((std::string(state) + ".tmp").c_str(), state);
        });
        poll->start(50);
    });
    delete poll;
    SetHidBackend(nullptr);
    return code;
}
