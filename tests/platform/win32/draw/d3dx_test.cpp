// The left-handed matrix helpers against an independent implementation
// (GLM's left-handed, zero-to-one depth functions).
#include "win32/d3dx9.h"

#include <gtest/gtest.h>

#include <cmath>

#if __has_include(<glm/glm.hpp>)
#define KX_HAVE_GLM 1
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#endif

namespace {

#ifdef KX_HAVE_GLM
// GLM multiplies column vectors, so its matrix is the transpose of ours:
// glm[i][j] (column i, row j) equals our m[i][j].
void ExpectSame(const D3DXMATRIX& d, const glm::mat4& g, const char* what)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(d.m[i][j], g[i][j], 1e-5f * std::max(1.0f, std::fabs(g[i][j]))) << what << " [" << i << "][" << j << "]";
}
#endif

TEST(D3dx, AgainstGlm)
{
#ifndef KX_HAVE_GLM
    GTEST_SKIP() << "GLM is not installed";
#else
    struct Persp {
        float fov, aspect, zn, zf;
    } persp[] = {{0.20943951f, 490.0f / 66.0f, 1.0f, 313.9f}, {1.0f, 1.0f, 0.1f, 100.0f}, {2.5f, 0.5f, 3.0f, 4.0f}};
    for (const Persp& p : persp) {
        D3DXMATRIX d;
        D3DXMatrixPerspectiveFovLH(&d, p.fov, p.aspect, p.zn, p.zf);
        ExpectSame(d, glm::perspectiveLH_ZO(p.fov, p.aspect, p.zn, p.zf), "perspective");
    }
    struct Ortho {
        float w, h, zn, zf;
    } ortho[] = {{490, 66, 0, 1}, {2, 8, -5, 5}};
    for (const Ortho& o : ortho) {
        D3DXMATRIX d;
        D3DXMatrixOrthoLH(&d, o.w, o.h, o.zn, o.zf);
        ExpectSame(d, glm::orthoLH_ZO(-o.w / 2, o.w / 2, -o.h / 2, o.h / 2, o.zn, o.zf), "ortho");
    }
    struct Look {
        D3DXVECTOR3 eye, at, up;
    } looks[] = {{{0, 0, -9.514364f}, {0, 0, 0}, {0, 1, 0}}, {{3, 4, 5}, {-1, 0.5f, 2}, {0, 1, 0}}, {{1, 1, 1}, {0, 0, 0}, {0, 0, 1}}};
    for (const Look& l : looks) {
        D3DXMATRIX d;
        D3DXMatrixLookAtLH(&d, &l.eye, &l.at, &l.up);
        ExpectSame(d, glm::lookAtLH(glm::vec3(l.eye.x, l.eye.y, l.eye.z), glm::vec3(l.at.x, l.at.y, l.at.z), glm::vec3(l.up.x, l.up.y, l.up.z)),
                   "lookAt");
    }
    // The same matrix turns clockwise seen down the axis in a left-handed
    // system and anticlockwise in GLM's right-handed one.
    for (float a : {0.3f, 0.785398f, 1.5707963f}) {
        D3DXMATRIX d;
        D3DXMatrixRotationX(&d, a);
        ExpectSame(d, glm::rotate(glm::mat4(1.0f), a, glm::vec3(1, 0, 0)), "rotationX");
    }
    D3DXMATRIX s, t, st;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixTranslation(&t, 5, 6, 7);
    D3DXMatrixMultiply(&st, &s, &t);  // scale, then translate
    ExpectSame(st, glm::translate(glm::mat4(1.0f), glm::vec3(5, 6, 7)) * glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 4)), "scale then move");
#endif
}

TEST(D3dx, PerspectiveMapsNearAndFarToZeroAndOne)
{
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, 1.0f, 1.5f, 2.0f, 50.0f);
    D3DXVECTOR3 nearPoint(0, 0, 2), farPoint(0, 0, 50), out;
    D3DXVec3TransformCoord(&out, &nearPoint, &p);
    EXPECT_NEAR(out.z, 0.0f, 1e-6f);
    D3DXVec3TransformCoord(&out, &farPoint, &p);
    EXPECT_NEAR(out.z, 1.0f, 1e-6f);
    // Half the vertical field of view reaches the top of the picture.
    D3DXVECTOR3 top(0, std::tan(0.5f) * 10, 10);
    D3DXVec3TransformCoord(&out, &top, &p);
    EXPECT_NEAR(out.y, 1.0f, 1e-5f);
}

}  // namespace

namespace {

// Properties that hold without a second implementation at hand.
TEST(D3dx, LookAtAndOrthoPlacePointsWhereTheyBelong)
{
    const struct {
        D3DXVECTOR3 eye, at;
    } cases[] = {{{0, 0, -9.5f}, {0, 0, 0}}, {{3, 4, 5}, {-1, 0.5f, 2}}, {{-2, 1, 0}, {4, 1, 3}}};
    for (const auto& c : cases) {
        const D3DXVECTOR3 up(0, 1, 0);
        D3DXMATRIX view;
        D3DXMatrixLookAtLH(&view, &c.eye, &c.at, &up);
        D3DXVECTOR3 e, a, above;
        D3DXVec3TransformCoord(&e, &c.eye, &view);
        D3DXVec3TransformCoord(&a, &c.at, &view);
        const D3DXVECTOR3 raised(c.at.x, c.at.y + 1, c.at.z);
        D3DXVec3TransformCoord(&above, &raised, &view);
        const D3DXVECTOR3 d(c.at.x - c.eye.x, c.at.y - c.eye.y, c.at.z - c.eye.z);
        EXPECT_NEAR(D3DXVec3Length(&e), 0, 1e-5f);
        EXPECT_NEAR(a.x, 0, 1e-5f);
        EXPECT_NEAR(a.y, 0, 1e-5f);
        EXPECT_NEAR(a.z, D3DXVec3Length(&d), 1e-4f);  // straight ahead, +z in a left-handed view
        EXPECT_GT(above.y, 0);
    }
    D3DXMATRIX ortho;
    D3DXMatrixOrthoLH(&ortho, 490, 66, 0, 1);
    D3DXVECTOR3 corner(245, 33, 1), out;
    D3DXVec3TransformCoord(&out, &corner, &ortho);
    EXPECT_FLOAT_EQ(out.x, 1);
    EXPECT_FLOAT_EQ(out.y, 1);
    EXPECT_FLOAT_EQ(out.z, 1);
    // A quarter turn about x takes +y to +z (clockwise looking along +x).
    D3DXMATRIX r;
    D3DXMatrixRotationX(&r, D3DX_PI / 2);
    const D3DXVECTOR3 y(0, 1, 0);
    D3DXVec3TransformCoord(&out, &y, &r);
    EXPECT_NEAR(out.z, 1, 1e-6f);
    EXPECT_NEAR(out.y, 0, 1e-6f);
}

}  // namespace
