// The matrix decoders' property objects over the driver context: what the
// engine keeps, what is persisted and answered, and the caller's buffer.
#include "EngineParameters.h"
#include "MatrixDecoderProperty.h"
#include "support/LoggedPropertyFixture.h"

#include <cmath>
#include <limits>

namespace {

using kx::test::LoggedPropertyFixture;

class MatrixDecoderPropertyTest : public LoggedPropertyFixture {};

constexpr LONG kSign = static_cast<LONG>(0x80000000u);

// Mode 3 marks words 0, 3 and 4 with the sign bit and mode 2 clears them:
// the record as it stands after the call is what GET answers and what is
// persisted; the engine keeps the clean words; the caller's buffer is left
// as the caller wrote it.
TEST_F(MatrixDecoderPropertyTest, Pl2xKeepsTheNormalisedRecordAndLeavesTheCallersBuffer)
{
    struct Case {
        PL2X_PARAMS written;
        PL2X_PARAMS kept;
    };
    const Case cases[] = {
        {{{1, 3, 7, 3, 0}}, {{1 | kSign, 3, 7, 3 | kSign, 0 | kSign}}},
        {{{1 | kSign, 2, 5, 4 | kSign, 1}}, {{1, 2, 5, 4, 1}}},
        {{{1, 1, 9, 2, 1}}, {{1, 1, 9, 2, 1}}},
    };
    UseRealEngine();
    Make(kPl2xPropertyId);
    for (const Case& c : cases) {
        PL2X_PARAMS caller = c.written;
        ASSERT_EQ(m_Object->SetValue(&caller, sizeof(caller)), STATUS_SUCCESS);
        EXPECT_EQ(memcmp(&caller, &c.written, sizeof(caller)), 0) << "the caller's buffer changed";
        PL2X_PARAMS answer{};
        ASSERT_EQ(m_Object->GetValue(&answer, sizeof(answer)), STATUS_SUCCESS);
        EXPECT_EQ(memcmp(&answer, &c.kept, sizeof(answer)), 0) << "mode " << c.written.Words[1];
        const PL2X_PARAMS stored = Stored<PL2X_PARAMS>(u"Pl2xParam");
        EXPECT_EQ(memcmp(&stored, &c.kept, sizeof(stored)), 0);
        for (ULONG w = 0; w < 5; ++w)
            EXPECT_EQ(Real()->Parameters()->m_Pl2x[w], c.written.Words[w] & 0x7FFFFFFF) << "word " << w;
    }
    // A restart loads the persisted record into the engine.
    Restart();
    Make(kPl2xPropertyId);
    EXPECT_EQ(Real()->Parameters()->m_Pl2x[2], 9);
    EXPECT_EQ(Real()->Parameters()->m_Pl2x[0], 1);
}

TEST_F(MatrixDecoderPropertyTest, ShortRecordsAndNonFiniteCentreGainsAreRefused)
{
    UseRealEngine();
    Make(kPl2xPropertyId);
    PL2X_PARAMS pl2x = {{1, 2, 7, 3, 0}};
    EXPECT_EQ(m_Object->SetValue(&pl2x, 19), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(m_Object->GetValue(&pl2x, 19), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(Real()->Parameters()->m_Pl2x[0], 0) << "nothing reached the engine";

    Make(kNeoPropertyId);
    NEO_PARAMS neo = {1, 2, 0.25f, 9};
    EXPECT_EQ(m_Object->SetValue(&neo, 15), STATUS_UNSUCCESSFUL);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        NEO_PARAMS wrong = {1, 2, bad, 9};
        EXPECT_EQ(m_Object->SetValue(&wrong, sizeof(wrong)), STATUS_INVALID_PARAMETER);
    }
    EXPECT_EQ(Real()->Parameters()->m_Neo.Enable, 0);
    ASSERT_EQ(Set(neo), STATUS_SUCCESS);
    NEO_PARAMS answer{};
    ASSERT_EQ(m_Object->GetValue(&answer, sizeof(answer)), STATUS_SUCCESS);
    EXPECT_EQ(memcmp(&answer, &neo, sizeof(neo)), 0);
    EXPECT_EQ(Real()->Parameters()->m_Neo.Level, 9);
    EXPECT_EQ(Real()->Parameters()->m_Neo.CenterGain, 0.25f);
    const NEO_PARAMS stored = Stored<NEO_PARAMS>(u"NeoParam");
    EXPECT_EQ(memcmp(&stored, &neo, sizeof(neo)), 0);
}

}  // namespace
