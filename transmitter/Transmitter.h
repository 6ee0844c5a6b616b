#pragma once
// Transmitter interfaces (USB box, parallel-port box, ISA card) and the calibrated channel values.
#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {
class HidBackend;
class PortIO;
} // namespace platform

enum InterfaceKind : int { INTERFACE_ISA = 0, INTERFACE_PARALLEL = 1, INTERFACE_USB = 2 };

constexpr std::uint16_t USB_VENDOR_ID = 0x7C5B;
constexpr std::uint16_t USB_PRODUCT_ID = 0x2A9D;

// Interface state. Written by the main thread, and by the USB reader thread when the box is lost.
extern std::atomic<int> InterfaceType;  // InterfaceKind
extern std::atomic<int> InterfacePort;  // port base address; 1 for the USB box; 0 = none
extern std::atomic<int> InterfaceError; // 0 running, 1 lost, 2 too many checksum errors
extern int InterfaceVariant;            // 0 or 1: channel scaling of a port interface
extern int ChannelCount;                // 6 port interfaces, 8 USB box

// Raw channel block of the USB box, written by its reader thread.
struct UsbChannelBlock {
    std::atomic<int> raw[8] = {};               // 988 .. 2011
    std::atomic<std::uint32_t> lastReportMs{0}; // TimeGetTime() of the last report
    std::atomic<int> transmitterOn{0};
    std::atomic<std::uint32_t> checkMismatches{0}; // reports whose 2-bit check did not match (diagnosis)
    std::atomic<std::uint32_t> reports{0};
};
extern UsbChannelBlock UsbChannels;

// Waits more than s seconds on the current clock (the interface search and calibration poll with it).
// The simulation restarts its own frame step after such a wait.
void InterfaceWait(float s);

// What start-up copies aside while it loads the stored calibration, and puts back.
struct InterfaceSnapshot {
    int type = 0, port = 0, error = 0, variant = 0, channelCount = 0;
    int raw[8] = {};
    std::uint32_t lastReportMs = 0;
    int transmitterOn = 0;
};
InterfaceSnapshot CaptureInterfaceState();
void RestoreInterfaceState(const InterfaceSnapshot& s);

// The channel monitor's sliders (the dialog fills this while it is open).
struct ChannelMonitorOverride {
    bool open = false;
    int grabbed[8] = {}; // non-zero while the user holds that channel's slider
    int slider[8] = {};  // -110 .. 110
};
extern ChannelMonitorOverride ChannelMonitor;

// Port interfaces run only where the system permits port I/O (the Windows 9x case). Off on Linux;
// tests switch it on with a fake PortIO.
void SetPortInterfaceAccess(platform::PortIO* io); // nullptr: no port interfaces
bool PortInterfacesAvailable();

// Search: TALVER_ADR, the USB box, then (where permitted) the port interfaces.
// Returns the port found, 0 for none, -1 for a TALVER_ADR that names no interface address.
int FindInterface();
// With `startReader` false (the installer's search) the box is only looked for: no reader thread,
// no status text, the interface state is set all the same.
bool FindUsbInterface(bool startReader = true);
// True when the last search saw the box but could not open it (on Linux: no access to its hidraw
// node, a missing udev rule), so the shell can say why no interface was found.
bool UsbBoxWithoutAccess();
// Stops and joins the USB reader thread and closes the device (before a new search and at exit).
void StopUsbReader();
bool UsbReaderRunning();
// The main loop's watch: a USB box silent for more than 5000 ms is lost (port 0, type 0, error 1).
// True when this call marked it lost.
bool CheckInterfaceSilence();
// The HID backend the search uses (hidapi by default; tests install a fake).
void SetHidBackend(platform::HidBackend* backend);

// Decodes one 9-byte report (report id first) into the block; false when the report carries a 2-bit
// check that does not match our reading of it (counted in checkMismatches, never rejected).
bool DecodeUsbReport(const std::uint8_t report[9], UsbChannelBlock& block);

// Port interfaces.
bool OpenParallelInterface();
bool OpenInternalInterface();
void RestoreParallelPort();
int ReadInterfaceVariant();
int ReadExternalByte(int command);
int ReadInternalByte(int command);
int UpdatePortChecksum(int x);
void CheckPortChecksum(int received, int computed);
int ReadExternalChannel(int i);
int ReadInternalChannel(int i);

struct PortChecksumState {
    std::uint8_t checksum = 0;
    int byteCounter = 0;
    int frameCounter = 0;
    int goodFrames = 0;
    int badFrames = 0;
};
extern PortChecksumState PortChecksum;

// The calibrated value of a channel, about -1 .. +1.
float GetChannelValue(int channel);
// Forgets the port channel cache (a new interface or a reset in tests).
void ResetPortChannelCache();
