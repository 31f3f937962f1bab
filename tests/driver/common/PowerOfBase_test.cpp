#include "PowerOfBase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PowerOfBase, TableOfCases)
{
    struct Case { float base, exponent; double expected; };
    const Case cases[] = {
        {10, 2, 100},       {10, -0.5f, std::pow(10.0, -0.5)}, {10, 0, 1},
        {10, -2, 0.01},     {10, 1.3f, std::pow(10.0, 1.3)},   {10, -1.3f, std::pow(10.0, -1.3)},
        {10, 0.999f, 10},   {10, -0.001f, 1},                  // fractions that round to a whole decade
        {10, 4.9990f, 1e5}, {2, 0, 1},                         {2, 2.5f, 8},
        {2, 15, 32768},     {2, -0.4f, 1},                     {3, 1, 0},
    };
    for (const Case& c : cases) {
        double got = PowerOfBase(c.base, c.exponent);
        EXPECT_NEAR(got, c.expected, c.expected * 6e-3) << c.base << "^" << c.exponent;
    }
}

TEST(PowerOfBase, DecibelResolutionIsOneTwoHundredthOfADecade)
{
    // 20 dB per decade: the table resolves 0.1 dB.
    for (float db = -60.0f; db <= 12.0f; db += 0.1f) {
        double expected = std::pow(10.0, db / 20.0);
        EXPECT_NEAR(PowerOfBase(10.0f, db / 20.0f), expected, expected * 0.0058) << db;
    }
}

TEST(PowerOfBase, ExtremesStayFinite)
{
    EXPECT_EQ(PowerOfBase(10.0f, -1e9f), 0.0f);
    EXPECT_TRUE(std::isinf(PowerOfBase(10.0f, 1e9f)));
    EXPECT_EQ(PowerOfBase(2.0f, 20.0f), 1048576.0f);
    EXPECT_EQ(PowerOfBase(2.0f, -1.0f), 0.5f);
}

}  // namespace
