#include <cmath>

#include "GLTestHelper.h"

using namespace gfxtest;


TEST_F(GLDeviceTest, ClearsAndReadsBackWithRowZeroAtTheTop) {
    D3DRECT top{0, 0, kW, 8};
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(10, 20, 30), 1.0f, 0);
    dev->Clear(1, &top, D3DCLEAR_TARGET, D3DCOLOR_XRGB(200, 100, 50), 1.0f, 0);
    Image img = ReadBack();
    ASSERT_EQ(img.width, int(kW));
    Rgba t = At(img, 5, 2), b = At(img, 5, 40);
    EXPECT_EQ(t.r, 200);
    EXPECT_EQ(t.g, 100);
    EXPECT_EQ(t.b, 50);
    EXPECT_EQ(b.r, 10);
    EXPECT_EQ(b.b, 30);
}
