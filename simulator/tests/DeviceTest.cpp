// The device choice on the null graphics layer, and a device that reports itself lost.
#include <gtest/gtest.h>

#include "engine/DX.h"
#include "platform/gfx/NullDevice.h"
#include "simulator/DeviceChoice.h"

namespace {

// Enumerates the null layer's adapters with no saved adapter or device name, then creates a 640 x
// 480 windowed device with no window; Enumerate and CreateWindowedDevice return 0 when they
// succeed.
TEST(DeviceChoice, EnumeratesAndCreatesTheWindowedDevice) {
    platform::Direct3D* d3d = platform::CreateNullDirect3D({});
    ASSERT_NE(nullptr, d3d);
    DeviceChoice choice;
    ASSERT_EQ(0, choice.Enumerate(*d3d, "", ""));
    ASSERT_NE(nullptr, choice.SelectedDevice());
    EXPECT_EQ("Null device", choice.SelectedDevice()->name); // the name the graphics layer gives
    EXPECT_TRUE(choice.DesktopModeAvailable());
    // A settings choice that names no adapter keeps the default.
    ASSERT_EQ(0, choice.Enumerate(*d3d, "Gone Card", "Null device"));
    EXPECT_EQ(0u, choice.selectedAdapter);
    platform::Device* device = nullptr;
    ASSERT_EQ(0, choice.CreateWindowedDevice(*d3d, nullptr, 640, 480, &device));
    ASSERT_NE(nullptr, device);
    // lastGoodParams holds the size the device was created with, while presentParams keeps zero
    // there, as the next test checks.
    EXPECT_EQ(640u, choice.lastGoodParams.BackBufferWidth);
    // The device is released before the Direct3D object that created it, the reverse of their
    // creation.
    device->Release();
    d3d->Release();
}

// The windowed device's parameters leave the back buffer's size to the view, so a reset after the window
// changed size takes the new size; a reset that would give the device what it has changes nothing.
TEST(DeviceChoice, TheWindowedSizeIsLeftToTheViewAndAResetToItIsSeenAsNoChange) {
    platform::Direct3D* d3d = platform::CreateNullDirect3D({});
    DeviceChoice choice;
    ASSERT_EQ(0, choice.Enumerate(*d3d, "", ""));
    platform::Device* device = nullptr;
    ASSERT_EQ(0, choice.CreateWindowedDevice(*d3d, nullptr, 640, 480, &device));
    ASSERT_NE(nullptr, device);
    // A zero width and height in presentParams leave the back buffer's size to the view, so a
    // later reset after a resize takes the window's new size.
    EXPECT_EQ(0u, choice.presentParams.BackBufferWidth) << "the size the device took is not kept";
    EXPECT_EQ(0u, choice.presentParams.BackBufferHeight);

    // kept is the device's own set; with() copies it and applies one change, so each case below
    // differs from what the device has in one field only.
    const platform::D3DPRESENT_PARAMETERS kept = choice.presentParams;
    auto with = [&](auto change) {
        platform::D3DPRESENT_PARAMETERS pp = kept;
        change(pp);
        return pp;
    };
    // nothing is what ResetChangesNothing is expected to return for pp when the view measures
    // viewWidth x viewHeight.
    struct Case {
        const char* what;
        platform::D3DPRESENT_PARAMETERS pp;
        int viewWidth, viewHeight;
        bool nothing;
    } cases[] = {
        {"the view's size", kept, 640, 480, true},
        {"a wider view", kept, 641, 480, false},
        {"a lower view", kept, 640, 479, false},
        {"the size named", with([](auto& p) { p.BackBufferWidth = 640, p.BackBufferHeight = 480; }), 800, 600,
         true},
        {"another size named", with([](auto& p) { p.BackBufferWidth = 800, p.BackBufferHeight = 600; }), 640,
         480, false},
        {"another colour format", with([](auto& p) { p.BackBufferFormat = platform::D3DFMT_A8R8G8B8; }), 640,
         480, false},
        {"another depth format", with([](auto& p) { p.AutoDepthStencilFormat = platform::D3DFMT_D16; }), 640,
         480, false},
        {"no depth buffer", with([](auto& p) { p.EnableAutoDepthStencil = 0; }), 640, 480, false},
    };
    // With kept's zero size the view decides: 640 x 480 matches the device and 641 x 480 does not.
    // When pp names 640 x 480 itself, the 800 x 600 view is ignored and the reset still changes
    // nothing.
    for (const Case& c : cases)
        EXPECT_EQ(c.nothing, ResetChangesNothing(*device, c.pp, c.viewWidth, c.viewHeight)) << c.what;
    // A device reporting DEVICENOTRESET must be reset even when the parameters match, so
    // ResetChangesNothing has to answer false.
    platform::SetNullDeviceCooperativeLevel(device, platform::D3DERR_DEVICENOTRESET);
    EXPECT_FALSE(ResetChangesNothing(*device, kept, 640, 480)) << "a device waiting for its reset";
    device->Release();
    d3d->Release();
}

// The choice is built by hand with no enumeration: one adapter, one device and three modes, with
// mode 2 (1024 x 768) as both the full-screen and the windowed mode.
TEST(DeviceChoice, FullScreenParametersComeFromTheChosenMode) {
    DeviceChoice choice;
    choice.adapters.resize(1);
    D3DDeviceEntry& dev = choice.adapters[0].devices.emplace_back();
    // Every mode shares the X8R8G8B8 colour format and 2-sample full-screen multisampling; only
    // size, refresh rate and depth format differ.
    auto mode = [](unsigned w, unsigned h, unsigned hz, platform::D3DFORMAT depth) {
        D3DModeEntry m;
        m.width = w, m.height = h, m.refreshRate = hz, m.format = platform::D3DFMT_X8R8G8B8,
        m.depthFormat = depth;
        m.multiSampleFullScreen = platform::D3DMULTISAMPLE_2_SAMPLES;
        return m;
    };
    dev.modes = {mode(640, 480, 75, platform::D3DFMT_D16), mode(800, 600, 60, platform::D3DFMT_D24S8),
                 mode(1024, 768, 60, platform::D3DFMT_D24X8)};
    dev.fullScreenMode = dev.windowedMode = 2;
    struct Case {
        int index;
        bool ok;
        unsigned width;
    } cases[] = {{-1, true, 1024}, {0, true, 640}, {1, true, 800}, {3, false, 0}, {-2, false, 0}};
    for (const Case& c : cases) {
        platform::D3DPRESENT_PARAMETERS pp{};
        // 77 is a marker: a refused call must leave it in place, showing nothing was written.
        pp.BackBufferWidth = 77;
        ASSERT_EQ(c.ok, FullScreenPresentParams(choice, c.index, nullptr, &pp)) << c.index;
        if (!c.ok) {
            EXPECT_EQ(77u, pp.BackBufferWidth) << "a refused mode leaves the parameters alone";
            continue;
        }
        // A negative index stands for mode 2, matching fullScreenMode, so the expected values come
        // from that entry.
        const D3DModeEntry& m = dev.modes[c.index < 0 ? 2 : c.index];
        EXPECT_EQ(c.width, pp.BackBufferWidth) << c.index;
        EXPECT_EQ(m.height, pp.BackBufferHeight) << c.index;
        EXPECT_EQ(m.format, pp.BackBufferFormat);
        EXPECT_EQ(m.depthFormat, pp.AutoDepthStencilFormat) << c.index;
        EXPECT_EQ(m.refreshRate, pp.FullScreen_RefreshRateInHz) << c.index;
        EXPECT_EQ(platform::D3DMULTISAMPLE_2_SAMPLES, pp.MultiSampleType);
        // Each accepted full-screen set is not windowed, has two back buffers, an automatic depth
        // buffer and the mode's multisample type.
        EXPECT_EQ(0, pp.Windowed);
        EXPECT_EQ(2u, pp.BackBufferCount);
        EXPECT_EQ(1, pp.EnableAutoDepthStencil);
    }
    // With the adapter's device list empty there is no mode to take, so even index -1 is refused.
    choice.adapters[0].devices.clear();
    platform::D3DPRESENT_PARAMETERS pp{};
    EXPECT_FALSE(FullScreenPresentParams(choice, -1, nullptr, &pp)) << "no device, no full screen";
}

// The null graphics layer's windowed device of 320 x 240, as the program makes it.
class WindowedNullDevice : public ::testing::Test {
  protected:
    // Each test starts from a 320 x 240 windowed device; the cast to DeviceBase gives the null
    // layer's call log, used through ClearCalls and CountCalls.
    void SetUp() override {
        ASSERT_EQ(0, choice.Enumerate(*d3d, "", ""));
        ASSERT_EQ(0, choice.CreateWindowedDevice(*d3d, nullptr, 320, 240, &device));
        null = dynamic_cast<platform::DeviceBase*>(device);
        ASSERT_NE(nullptr, null);
    }
    // The device is released only if SetUp created it; d3d is always released.
    void TearDown() override {
        if (device) device->Release();
        d3d->Release();
    }

    // d3d is created when the fixture is constructed, before SetUp, so Enumerate and
    // CreateWindowedDevice can use it.
    platform::Direct3D* d3d = platform::CreateNullDirect3D({});
    DeviceChoice choice;
    platform::Device* device = nullptr;
    platform::DeviceBase* null = nullptr;
};

TEST_F(WindowedNullDevice, ALostDeviceIsResetAtTheFrameStartAndDrawsAgain) {
    // UNKNOWN here lets the test see that the reset fills in a real format.
    choice.presentParams.BackBufferFormat = platform::D3DFMT_UNKNOWN;
    Renderer.SetDevice(device);
    DeviceReady = 1;
    int refreshed = 0, waits = 0;
    // The renderer resets through this hook; refreshed counts the callback ResetLostDevice makes
    // afterwards.
    ResetDeviceHook = [&] { return ResetLostDevice(*d3d, *device, choice, false, [&] { ++refreshed; }); };
    // A shown wait cursor counts +1 and a hidden one -1, so 0 at the end means each one shown was
    // taken away.
    FrameWaitCursorHook = [&](bool on) { waits += on ? 1 : -1; };

    // While the device reports DEVICELOST the frame draws nothing, so no BeginScene is logged.
    platform::SetNullDeviceCooperativeLevel(device, platform::D3DERR_DEVICELOST);
    null->ClearCalls();
    Renderer.RenderFrame(1);
    EXPECT_EQ(0u, null->CountCalls("BeginScene")) << "nothing is drawn while the device is lost";

    // Once the device reports DEVICENOTRESET, the next frame resets it and draws in that same
    // frame.
    platform::SetNullDeviceCooperativeLevel(device, platform::D3DERR_DEVICENOTRESET);
    Renderer.RenderFrame(1);
    EXPECT_EQ(1u, null->CountCalls("Reset"));
    EXPECT_EQ(1, refreshed) << "the view's rectangle is read again";
    EXPECT_NE(platform::D3DFMT_UNKNOWN, choice.presentParams.BackBufferFormat) << "the desktop's format";
    EXPECT_EQ(1u, null->CountCalls("BeginScene"));
    Renderer.RenderFrame(1);
    EXPECT_EQ(1u, null->CountCalls("Reset")) << "reset once, then drawn as usual";
    EXPECT_EQ(2u, null->CountCalls("BeginScene"));
    EXPECT_EQ(0, waits) << "every wait cursor is taken away again";

    // Renderer, DeviceReady and both hooks are shared global state; the hooks capture this test's
    // locals by reference, so they are cleared before those locals go out of scope and before
    // later tests run.
    ResetDeviceHook = nullptr;
    FrameWaitCursorHook = nullptr;
    DeviceReady = 0;
    Renderer.SetDevice(nullptr);
}

// A resize whose reset fails is reset again with the last set that worked, and that set, not the failed
// one, is what the next lost-device reset and the next resize start from; the back buffer's size stays
// the view's.
TEST_F(WindowedNullDevice, AFailedResizeFallsBackToTheLastGoodParametersAndKeepsThem) {
    // Reads the description of the current back buffer; d stays zeroed if GetBackBuffer fails or
    // yields no surface.
    auto backBuffer = [&] {
        platform::RefPtr<platform::Surface> back;
        platform::D3DSURFACE_DESC d{};
        if (platform::SUCCEEDED(device->GetBackBuffer(0, platform::D3DBACKBUFFER_TYPE_MONO, back.Put())) &&
            back)
            back->GetDesc(&d);
        return d;
    };

    // A reset that succeeds at 400 x 300 records that size in lastGoodParams.
    ASSERT_EQ(platform::D3D_OK, ResetForView(*device, choice, 400, 300));
    const platform::D3DPRESENT_PARAMETERS good = choice.lastGoodParams;
    EXPECT_EQ(400u, good.BackBufferWidth) << "a reset that worked keeps the view's size";
    EXPECT_EQ(300u, good.BackBufferHeight);

    // Parameters the device will not take.
    choice.presentParams.BackBufferFormat = platform::D3DFMT_R5G6B5;
    choice.presentParams.AutoDepthStencilFormat = platform::D3DFMT_D16;
    ASSERT_NE(good.BackBufferFormat, platform::D3DFMT_R5G6B5);
    ASSERT_NE(good.AutoDepthStencilFormat, platform::D3DFMT_D16);
    // Only the next reset fails, so ResetForView's first reset with the bad formats fails and its
    // retry with lastGoodParams succeeds: two Reset calls.
    platform::FailNullDeviceResets(device, 1);
    null->ClearCalls();
    EXPECT_EQ(platform::D3D_OK, ResetForView(*device, choice, 500, 400));
    EXPECT_EQ(2u, null->CountCalls("Reset")) << "no second reset with the last good set";
    // The back buffer is 400 wide from the good set, not the 500 the view asked for.
    EXPECT_EQ(400u, backBuffer().Width) << "the second reset took the last good size";
    EXPECT_EQ(good.BackBufferFormat, choice.presentParams.BackBufferFormat) << "the failed format was kept";
    EXPECT_EQ(good.AutoDepthStencilFormat, choice.presentParams.AutoDepthStencilFormat);
    EXPECT_EQ(0u, choice.presentParams.BackBufferWidth) << "the size is no longer left to the view";
    EXPECT_EQ(0u, choice.presentParams.BackBufferHeight);
    EXPECT_EQ(400u, choice.lastGoodParams.BackBufferWidth) << "a failed reset is no good set";

    // The next resize resets to the view's size, and the next lost-device reset starts from the good set.
    EXPECT_FALSE(ResetChangesNothing(*device, choice.presentParams, 500, 400)) << "the size is held";
    // This resize succeeds, so lastGoodParams now records 500.
    ASSERT_EQ(platform::D3D_OK, ResetForView(*device, choice, 500, 400));
    EXPECT_EQ(500u, choice.lastGoodParams.BackBufferWidth);
    // ResetLostDevice gets an empty callback here, so nothing is refreshed after its reset.
    ASSERT_EQ(platform::D3D_OK, ResetLostDevice(*d3d, *device, choice, true, {}));
    // The lost-device reset used the good set's format, not R5G6B5.
    EXPECT_EQ(good.BackBufferFormat, backBuffer().Format);
}

// Back from a full-screen flight on the same device, a reset to the windowed set that fails is done again
// with the last set that worked, and that set, not the failed one, is what the next resize and lost-device
// reset start from.
TEST_F(WindowedNullDevice, AFailedResetBackToTheWindowKeepsTheLastGoodParameters) {
    // A good 400 x 300 windowed set is recorded first, so there is a set to fall back to.
    ASSERT_EQ(platform::D3D_OK, ResetForView(*device, choice, 400, 300));
    const platform::D3DPRESENT_PARAMETERS good = choice.lastGoodParams;

    // The full-screen flight, as its start sets the device up.
    platform::D3DPRESENT_PARAMETERS windowed = choice.presentParams;
    platform::D3DPRESENT_PARAMETERS full{};
    ASSERT_TRUE(FullScreenPresentParams(choice, -1, nullptr, &full));
    // The reset gets a copy, so full stays as FullScreenPresentParams built it before it is stored
    // in presentParams.
    platform::D3DPRESENT_PARAMETERS taken = full;
    ASSERT_EQ(platform::D3D_OK, device->Reset(&taken));
    choice.presentParams = full;

    // The way back with a windowed set the device will not take.
    windowed.AutoDepthStencilFormat = platform::D3DFMT_D16;
    ASSERT_NE(good.AutoDepthStencilFormat, platform::D3DFMT_D16);
    // One reset fails, so ResetToWindow's reset with the bad windowed set fails and its retry with
    // the last good set succeeds.
    platform::FailNullDeviceResets(device, 1);
    null->ClearCalls();
    EXPECT_EQ(platform::D3D_OK, ResetToWindow(*device, choice, windowed, 500, 400));
    EXPECT_EQ(2u, null->CountCalls("Reset")) << "no second reset with the last good set";
    EXPECT_EQ(good.AutoDepthStencilFormat, choice.presentParams.AutoDepthStencilFormat)
        << "the failed set was kept";
    EXPECT_EQ(good.BackBufferFormat, choice.presentParams.BackBufferFormat);
    EXPECT_EQ(1, choice.presentParams.Windowed) << "the full-screen set was kept";
    EXPECT_EQ(0u, choice.presentParams.BackBufferWidth) << "the size is no longer left to the view";
    EXPECT_EQ(400u, choice.lastGoodParams.BackBufferWidth) << "a failed reset is no good set";

    // The next lost-device reset and resize work from the good set.
    null->ClearCalls();
    // Both resets start from the good set and the failure is used up, so each resets once: two
    // calls in all.
    ASSERT_EQ(platform::D3D_OK, ResetLostDevice(*d3d, *device, choice, true, {}));
    ASSERT_EQ(platform::D3D_OK, ResetForView(*device, choice, 500, 400));
    EXPECT_EQ(2u, null->CountCalls("Reset")) << "a reset failed again";
    EXPECT_EQ(500u, choice.lastGoodParams.BackBufferWidth);
    EXPECT_EQ(good.AutoDepthStencilFormat, choice.lastGoodParams.AutoDepthStencilFormat);
}

} // namespace

// Texture memory in bytes maps to a panorama tile count with inclusive bounds: up to 40,000,000
// gives 2, up to 70,000,000 gives 3, up to 130,000,000 gives 4, and more gives 8; so 40,000,001
// already gives 3, zero gives 2 and the largest unsigned value gives 8.
TEST(DeviceChoice, PanoramaResolutionFollowsTheTextureMemory) {
    struct Case {
        unsigned bytes;
        int tiles;
    };
    const Case cases[] = {{0, 2},          {40000000, 2},  {40000001, 3},  {70000000, 3},
                          {70000001, 4},   {130000000, 4}, {130000001, 8}, {256u * 1024u * 1024u, 8},
                          {0xFFFFFFFFu, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(c.tiles, PanoResolutionForTextureMemory(c.bytes)) << c.bytes;
}
