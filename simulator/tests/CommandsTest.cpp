// The command set: the update table, a disabled accelerator, display-mode and pano ids, the menus.
#include <gtest/gtest.h>

#include "platform/ui/CommandRegistry.h"
#include "simulator/Commands.h"
#include "simulator/ShellLogic.h"

#include <QApplication>

namespace {

// Keeps only the enabled flag of the rule.
bool Enabled(int id, const CommandContext& c) {
    return CommandRule(id, c).enabled;
}

// Runs every combination: 4 recorder states times 2 each for running, interface, panorama and
// model type gives 64 contexts.
TEST(CommandRules, RecorderStatesAndRunState) {
    // recorder state, running, interface, panorama, model type
    struct Case {
        int recorder, running, port, pano, type;
    };
    const int recorderIdle[] = {
        cmd::SimulationOpen,  cmd::SimulationSave,    cmd::LoadChannelAssignment, cmd::SaveChannelAssignment,
        cmd::SimParameters,   cmd::PhysicsParameters, cmd::ModelSelect,           cmd::SaveModel,
        cmd::ModelParameters, cmd::StartModelEditor,  cmd::GraphicsDriver,        cmd::GraphicsCard,
        cmd::RecordFlight,    cmd::ShowFlights,       cmd::PlayAllDemos,          cmd::WebSite};
    for (int recorder : {0, 2, 3, 6})
        for (int running : {0, 1})
            for (int port : {0, 1})
                for (int pano : {0, 1})
                    for (int type : {0, 1}) {
                        CommandContext c;
                        c.recorderState = recorder;
                        c.simRunning = running;
                        c.interfacePort = port;
                        // Interface type and port are set together, so "port" stands for both
                        // being present.
                        c.interfaceType = port ? 2 : 0;
                        c.panoramaMode = pano;
                        c.modelType = type;
                        // A fixed resolution, so that exactly one panorama item, 32878, is
                        // expected to be checked in every context.
                        c.panoResolution = 3;
                        const std::string what = "recorder " + std::to_string(recorder) + " running " +
                                                 std::to_string(running) + " port " + std::to_string(port) +
                                                 " pano " + std::to_string(pano) + " type " +
                                                 std::to_string(type);
                        // These commands are enabled exactly when the recorder is idle (0), in
                        // every other combination.
                        for (int id : recorderIdle)
                            EXPECT_EQ(recorder == 0, Enabled(id, c)) << id << " " << what;
                        EXPECT_EQ(port && recorder == 0, Enabled(cmd::ChannelAssignment, c)) << what;
                        EXPECT_EQ(port && recorder == 0, Enabled(cmd::Calibrate, c)) << what;
                        EXPECT_TRUE(Enabled(cmd::ChannelMonitor, c)) << what;
                        EXPECT_EQ(!running, Enabled(cmd::SimStart, c)) << what;
                        EXPECT_EQ(running == 1, Enabled(cmd::SimStop, c)) << what;
                        EXPECT_EQ(recorder == 0 && !pano, Enabled(cmd::SzenerieAendern, c)) << what;
                        EXPECT_EQ(recorder == 0 && !pano, Enabled(cmd::Promenade, c)) << what;
                        // Recorder state 3 alone disables scenery selection, About, autostart and
                        // the panorama items; states 2 and 6 leave them enabled.
                        EXPECT_EQ(recorder != 3, Enabled(cmd::SzenerieAuswaehlen, c)) << what;
                        EXPECT_EQ(recorder != 3, Enabled(cmd::AppAbout, c)) << what;
                        EXPECT_EQ(port && recorder != 3, Enabled(cmd::Autostart, c)) << what;
                        EXPECT_EQ(type == 0 && recorder == 0 && !running, Enabled(cmd::HoverTraining, c))
                            << what;
                        EXPECT_EQ(type == 1 && recorder == 0 && !running, Enabled(cmd::TorqueTraining, c))
                            << what;
                        // The loop covers the whole range, both ends included.
                        for (int id = cmd::PanoResolutionFirst; id <= cmd::PanoResolutionLast; ++id) {
                            platform::CommandState s = CommandRule(id, c);
                            EXPECT_EQ(pano && recorder != 3, s.enabled) << id << " " << what;
                            EXPECT_EQ(id == 32878, s.checked.value_or(false)) << id;
                        }
                        EXPECT_TRUE(Enabled(cmd::HelpIndex, c));
                    }
}

TEST(CommandRules, ChecksAndMonitorLimit) {
    CommandContext c;
    // The limit lies between 22 and 24: 22 still allows the monitor, 24 does not.
    c.monitorOpenCount = 22;
    EXPECT_TRUE(Enabled(cmd::ChannelMonitor, c));
    c.monitorOpenCount = 24;
    EXPECT_FALSE(Enabled(cmd::ChannelMonitor, c)) << "twelve openings a run";
    c.autostart = 1;
    c.interfaceType = 2;
    EXPECT_TRUE(CommandRule(cmd::Autostart, c).checked.value_or(false));
    c.vsync = 1;
    // Checked and enabled are separate: VSync shows as checked even while it is disabled.
    c.vsyncAvailable = false;
    EXPECT_FALSE(Enabled(cmd::VSync, c));
    EXPECT_TRUE(CommandRule(cmd::VSync, c).checked.value_or(false));
    c.simFullScreen = 0;
    EXPECT_TRUE(CommandRule(cmd::WindowMode, c).checked.value_or(false));
    c.simFullScreen = 1;
    // Index -1 means the current desktop mode, whose item is disabled once that mode is
    // unavailable.
    c.fullScreenModeIndex = -1;
    EXPECT_TRUE(CommandRule(cmd::FullScreenCurrent, c).checked.value_or(false));
    c.desktopModeAvailable = false;
    EXPECT_FALSE(Enabled(cmd::FullScreenCurrent, c));
    c.fullScreenModeIndex = 21;
    // Mode 21 maps to 32855 + 1, and the item of mode 1 stays unchecked.
    EXPECT_TRUE(CommandRule(32856, c).checked.value_or(false));
    EXPECT_FALSE(CommandRule(32795, c).checked.value_or(true));
    c.currentLanguage = 1;
    EXPECT_TRUE(CommandRule(32837, c).checked.value_or(false));
    EXPECT_FALSE(CommandRule(32836, c).checked.value_or(true));
}

TEST(CommandRules, ADisabledAcceleratorDoesNothing) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    // A QApplication is created first, because the registry and QKeySequence need one.
    QApplication app(argc, argv);
    platform::CommandRegistry registry;
    CommandContext c;
    int starts = 0;
    registry.On(cmd::SimStart, [&] { ++starts; });
    // Execute asks the update rule first. While the simulation runs, the rule disables the start,
    // so Execute returns false and the handler does not run.
    registry.OnUpdate(cmd::SimStart, [&](platform::CommandState& s) { s = CommandRule(s.id, c); });
    c.simRunning = 1;
    EXPECT_FALSE(registry.Execute(cmd::SimStart));
    EXPECT_EQ(0, starts);
    c.simRunning = 0;
    EXPECT_TRUE(registry.Execute(cmd::SimStart));
    EXPECT_EQ(1, starts);
    // F4 is the start's key.
    bool found = false;
    for (const auto& a : AcceleratorTable())
        found |= a.id == cmd::SimStart && a.key == QKeySequence(Qt::Key_F4);
    EXPECT_TRUE(found);
    // The table is expected to hold exactly 14 accelerators.
    EXPECT_EQ(14u, AcceleratorTable().size());
}

TEST(DisplayModes, IdsAndTexts) {
    // Modes 0 to 19 map to 32794 + index and modes 20 to 39 to 32855 + (index - 20); 32814,
    // between the two blocks, maps back to -1.
    EXPECT_EQ(32794, DisplayModeCommand(0));
    EXPECT_EQ(32813, DisplayModeCommand(19));
    EXPECT_EQ(32855, DisplayModeCommand(20));
    EXPECT_EQ(32874, DisplayModeCommand(39));
    EXPECT_EQ(0, DisplayModeCommand(40)) << "modes from 40 on get no item";
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(i, DisplayModeIndexOf(DisplayModeCommand(i)));
    EXPECT_EQ(-1, DisplayModeIndexOf(32814));
    // The last argument is a format code, given in the text as BitsPerPixel of it: 23 gives 16 and
    // 22 gives 32.
    EXPECT_EQ("Vollbild in   800 x   600 x 16", DisplayModeText("Vollbild in ", 800, 600, 23));
    EXPECT_EQ("Vollbild in 1024 x   768 x 32", DisplayModeText("Vollbild in ", 1024, 768, 22));
    EXPECT_EQ("Vollbild in 10240 x     64 x 15", DisplayModeText("Vollbild in ", 10240, 64, 25));
    EXPECT_EQ(32, BitsPerPixel(21));
    EXPECT_EQ(12, BitsPerPixel(30));
    EXPECT_EQ(8, BitsPerPixel(41));
    // A code without a known depth gives 0.
    EXPECT_EQ(0, BitsPerPixel(28));
    EXPECT_EQ(30, BitsPerPixel(31));
    EXPECT_EQ(4, BitsPerPixel(52));
    EXPECT_EQ(16, BitsPerPixel(23));
    EXPECT_EQ(2, PanoResolutionOf(32877));
    EXPECT_EQ(8, PanoResolutionOf(32880));
}

TEST(Menus, MainMenuOrderAndDisplayModePopup) {
    platform::MenuResource m = MainMenuResource();
    // Seven top-level menus, from "&Datei" first to "&?" last.
    ASSERT_EQ(7u, m.items.size());
    EXPECT_EQ("&Datei", m.items[0].text);
    EXPECT_EQ("&?", m.items[6].text);
    // Simulation > item 4 is the display-mode popup with its three fixed items.
    const auto& sim = m.items[4];
    // At least five items are required before index 4 is read.
    ASSERT_GT(sim.items.size(), 4u);
    ASSERT_EQ(platform::MenuItem::Kind::Popup, sim.items[4].kind);
    ASSERT_EQ(3u, sim.items[4].items.size());
    EXPECT_EQ(cmd::VSync, sim.items[4].items[2].id);
    // Modell holds four items before the model's web link.
    EXPECT_EQ(4u, m.items[1].items.size());
}

} // namespace
