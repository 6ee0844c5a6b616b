/*
 * Unit tests of the D3DX math helpers: the order in which matrix products apply, left-handed
 * rotations, inversion, view and projection matrices, and vector normalization and transforms.
 * Transform sends a point with w = 1 through a matrix and returns the full 4-vector, so the tests
 * can check translation and the perspective w.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/D3DX.h"

using namespace platform;

namespace {

void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float tol = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a(r, c), b(r, c), tol) << "row " << r << " col " << c;
}

D3DXVECTOR4 Transform(float x, float y, float z, const D3DXMATRIX& m) {
    D3DXVECTOR3 v(x, y, z);
    D3DXVECTOR4 r;
    D3DXVec3Transform(&r, &v, &m);
    return r;
}

} // namespace

TEST(D3DX, MultiplyAppliesLeftMatrixFirstWithRowVectors) {
    D3DXMATRIX t, s, ts, st;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixScaling(&s, 2, 2, 2);
    D3DXMatrixMultiply(&ts, &t, &s); // translate, then scale
    D3DXMatrixMultiply(&st, &s, &t); // scale, then translate
    // ts maps (1,1,1) to (2,3,4) and then to (4,6,8); st maps it to (2,2,2) and then to (3,4,5).
    D3DXVECTOR4 a = Transform(1, 1, 1, ts), b = Transform(1, 1, 1, st);
    EXPECT_FLOAT_EQ(a.x, 4);
    EXPECT_FLOAT_EQ(a.z, 8);
    EXPECT_FLOAT_EQ(b.x, 3);
    EXPECT_FLOAT_EQ(b.z, 5);
    // Output aliasing an input still gives the product.
    D3DXMATRIX alias = t;
    D3DXMatrixMultiply(&alias, &alias, &s);
    ExpectMatrixNear(alias, ts);
}

TEST(D3DX, RotationsTurnLeftHandedAxesTheD3DXWay) {
    const float q = 3.14159265f / 2;
    struct Case {
        const char* name;
        D3DXMATRIX m;
        D3DXVECTOR3 in, out;
    } cases[3];
    // A quarter turn about X takes +y to +z; about Y it takes +z to +x; about Z it takes +x to +y.
    D3DXMatrixRotationX(&cases[0].m, q), cases[0].in = {0, 1, 0}, cases[0].out = {0, 0, 1}, cases[0].name = "X";
    D3DXMatrixRotationY(&cases[1].m, q), cases[1].in = {0, 0, 1}, cases[1].out = {1, 0, 0}, cases[1].name = "Y";
    D3DXMatrixRotationZ(&cases[2].m, q), cases[2].in = {1, 0, 0}, cases[2].out = {0, 1, 0}, cases[2].name = "Z";
    for (const auto& c : cases) {
        D3DXVECTOR4 r = Transform(c.in.x, c.in.y, c.in.z, c.m);
        EXPECT_NEAR(r.x, c.out.x, 1e-6) << c.name;
        EXPECT_NEAR(r.y, c.out.y, 1e-6) << c.name;
        EXPECT_NEAR(r.z, c.out.z, 1e-6) << c.name;
    }
    // About a coordinate axis (any length) RotationAxis equals the dedicated rotation.
    D3DXMATRIX ax, ref;
    D3DXVECTOR3 axis(0, 5, 0);
    D3DXMatrixRotationAxis(&ax, &axis, 0.7f);
    D3DXMatrixRotationY(&ref, 0.7f);
    ExpectMatrixNear(ax, ref);
    // A general axis: 120 degrees about (1,1,1) cycles x -> y -> z.
    D3DXVECTOR3 diag(1, 1, 1);
    D3DXMatrixRotationAxis(&ax, &diag, 2.0943951f);
    D3DXVECTOR4 r = Transform(1, 0, 0, ax);
    EXPECT_NEAR(r.x, 0, 1e-5);
    EXPECT_NEAR(r.y, 1, 1e-5);
    EXPECT_NEAR(r.z, 0, 1e-5);
    // A zero axis gives no NaN.
    D3DXVECTOR3 zero(0, 0, 0);
    D3DXMatrixRotationAxis(&ax, &zero, 1.0f);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&ax));
}

TEST(D3DX, InverseUndoesAndRefusesSingular) {
    D3DXMATRIX a, b, m, inv, prod, id;
    D3DXVECTOR3 axis(0.3f, -1, 2);
    D3DXMatrixRotationAxis(&a, &axis, 1.1f);
    D3DXMatrixTranslation(&b, 4, -5, 6);
    D3DXMatrixMultiply(&m, &a, &b);
    // The rotation and translation have determinant 1; doubling one row doubles it to 2.
    m._11 *= 2, m._12 *= 2, m._13 *= 2; // first row doubled: determinant 2
    float det = 0;
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &m), nullptr);
    EXPECT_NEAR(det, 2.0f, 1e-5);
    D3DXMatrixMultiply(&prod, &m, &inv);
    ExpectMatrixNear(prod, *D3DXMatrixIdentity(&id));

    D3DXMATRIX singular;
    D3DXMatrixScaling(&singular, 1, 0, 1);
    D3DXMATRIX untouched = id;
    // A singular input makes the call return null and leave the output matrix as it was.
    EXPECT_EQ(D3DXMatrixInverse(&untouched, nullptr, &singular), nullptr);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&untouched));
}

TEST(D3DX, ViewAndProjectionMatchHandComputedValues) {
    // Eye at (0,0,-10) looking at the origin: world z goes into the screen.
    D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The view only shifts z by +10, so the eye at z = -10 lands at the origin.
    ExpectMatrixNear(view, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1));
    // Looking along +x from the origin: the view's x axis is world -z (left-handed).
    D3DXVECTOR3 e2(0, 0, 0), a2(1, 0, 0);
    D3DXMatrixLookAtLH(&view, &e2, &a2, &up);
    D3DXVECTOR4 r = Transform(0, 0, -1, view);
    EXPECT_NEAR(r.x, 1, 1e-6);
    EXPECT_NEAR(r.z, 0, 1e-6);

    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, 3.14159265f / 2, 2.0f, 1.0f, 101.0f);
    // For fov pi/2 the y scale is cot(pi/4) = 1 and x is 1/aspect = 0.5; zf/(zf-zn) = 101/100 =
    // 1.01 and -zn*zf/(zf-zn) = -1.01.
    ExpectMatrixNear(proj, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0));
    // Depth 0 at the near plane, 1 at the far plane.
    D3DXVECTOR4 n = Transform(0, 0, 1, proj), f = Transform(0, 0, 101, proj);
    EXPECT_NEAR(n.z / n.w, 0, 1e-6);
    EXPECT_NEAR(f.z / f.w, 1, 1e-6);

    D3DXMATRIX ortho;
    D3DXMatrixOrthoLH(&ortho, 4, 2, 1, 55);
    // 2/width = 0.5, 2/height = 1, 1/(zf-zn) = 1/54, and the offset is -zn/(zf-zn) = -1/54.
    ExpectMatrixNear(ortho, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.0f / 54, 0, 0, 0, -1.0f / 54, 1));
}

TEST(D3DX, VectorHelpers) {
    D3DXVECTOR3 v(3, 0, 4), n;
    D3DXVec3Normalize(&n, &v);
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    D3DXVECTOR3 zero(0, 0, 0);
    // A zero-length vector normalizes to zero rather than dividing by zero.
    D3DXVec3Normalize(&n, &zero);
    EXPECT_FALSE(std::isnan(n.x));
    EXPECT_EQ(n, zero);

    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXVECTOR4 r = Transform(1, 1, 1, t);
    EXPECT_FLOAT_EQ(r.y, 3);
    EXPECT_FLOAT_EQ(r.w, 1);
    D3DXVECTOR3 normal;
    D3DXVec3TransformNormal(&normal, &v, &t); // translation ignored
    EXPECT_EQ(normal, v);
}
