/*
 * Adds echo and reverb to a stereo block in place. Init builds the echo line and a private reverb
 * chain, and FreeAll takes them down in an order set by who refers to whom. The 16-bit and float
 * paths both reduce the input to mono, run the echo line over it, and meet in RenderReverb, which
 * reads m_Mono and fills the four pair arrays; each path then mixes in its own sample format. The
 * work arrays belong to the object, so one block must finish before the next begins.
 */
#include "MicEffect.h"

#include "EngineParameters.h"
#include "EngineTrace.h"
#include "OutputNode.h"
#include "ReverbListener.h"
#include "ReverbProcessor.h"
#include "SourceFilterNode.h"

#include <cstring>

namespace {

constexpr ULONG N = kMicEffectFrames;
constexpr ULONG kReverbRate = 44100;
constexpr float kMixPerLevel = kEchoMix / static_cast<float>(kMicEchoUnity);
// Level 0xFFFF gives a mix of about 1.6, so the limit stops only levels above 81920, which lie
// outside the documented range.
constexpr float kMaximumMix = 2.0f;

// The block buffer: the four pair accumulators, then the float and 16-bit
// mono and second-tap blocks.
struct MIC_EFFECT_BLOCK {
    LONG Pairs[4][N];
    float Mono[N];
    float SecondTap[N];
    SHORT Mono16[N];
    SHORT SecondTap16[N];
};

LONG Saturate(LONG64 v)
{
    return v > 32767 ? 32767 : v < -32768 ? -32768 : static_cast<LONG>(v);
}

// (sum x 7) >> 3, saturated: products of 0x3FFF8 and up give 32767, below
// -0x40000 -32768. Taken in 64 bits, so no sum of reverb pairs wraps.
LONG SevenEighths(LONG64 sum)
{
    // A sum of 30000 gives 210000 >> 3 = 26250; 37448 is the first sum to reach 32767. The shift
    // rounds down, so -1 stays -1.
    const LONG64 product = sum * 7;
    return product >= 0x3FFF8 ? 32767 : product < -0x40000 ? -32768 : static_cast<LONG>(product >> 3);
}

float SaturateFloat(float v)
{
    // A NaN fails both comparisons and passes through. Float samples use the 16-bit scale, not -1
    // to 1.
    return v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v;
}

}  // namespace

CMicEffect::CMicEffect()
    : m_Params(nullptr), m_Echo(nullptr), m_Output(nullptr), m_EchoLevel(0x7FFF), m_Listener(nullptr),
      m_Source(nullptr), m_SendNode(nullptr), m_Block(nullptr), m_Pair1Left(nullptr), m_Pair1Right(nullptr),
      m_Pair2Left(nullptr), m_Pair2Right(nullptr), m_Mono(nullptr), m_SecondTap(nullptr), m_Mono16(nullptr),
      m_SecondTap16(nullptr), m_Processor(nullptr)
{
}

CMicEffect::~CMicEffect()
{
    FreeAll();
}

HRESULT CMicEffect::Init(CEngineParameters* params)
{
    // The pointers below are overwritten without a look at their old values, so FreeAll must come
    // before a second Init.
    m_Params = params;
    auto* block = static_cast<MIC_EFFECT_BLOCK*>(EngineAlloc(sizeof(MIC_EFFECT_BLOCK)));
    if (block) {
        memset(block, 0, sizeof(*block));
        m_Block = block;
        m_Pair1Left = block->Pairs[0];
        m_Pair1Right = block->Pairs[1];
        m_Pair2Left = block->Pairs[2];
        m_Pair2Right = block->Pairs[3];
        m_Mono = block->Mono;
        m_SecondTap = block->SecondTap;
        m_Mono16 = block->Mono16;
        m_SecondTap16 = block->SecondTap16;
    }
    m_Echo = new CEchoLine();
    m_Output = new COutputNode();
    // This reference is the object's own; FreeAll gives it back with Release, whereas the
    // listener, source and processor are deleted.
    if (m_Output)
        m_Output->AddRef();
    m_Listener = new CReverbListener(nullptr);
    m_Source = m_Listener ? new CReverbSource(m_Listener) : nullptr;
    m_Processor = new CReverbProcessor();
    m_SendNode = new CSourceFilterNode();
    if (m_SendNode)
        m_SendNode->AddRef();
    // One check covers all the allocations above; nothing is undone here, since FreeAll copes with
    // a partly built object.
    if (!m_Block || !m_Echo || !m_Output || !m_Listener || !m_Source || !m_Processor || !m_SendNode)
        return E_OUTOFMEMORY;
    if (!m_Echo->SetRate(kReverbRate) || !m_SendNode->Init(kReverbRate, N, 1))
        return E_OUTOFMEMORY;
    m_Source->AttachNode(m_SendNode);
    m_Source->ResetParameters();
    // External: the node neither joins a mixer nor reads the record's reverb levels.
    const HRESULT output = m_Output->Init(nullptr, nullptr, m_Processor, m_SendNode, kReverbRate, 1);
    // E_FAIL is reported as E_OUTOFMEMORY, the code Init uses for its own failures; other errors
    // pass unchanged.
    if (FAILED(output))
        return output == E_FAIL ? E_OUTOFMEMORY : output;
    m_Listener->AttachProcessor(m_Processor);
    m_Listener->ResetForApplication();
    m_Listener->ResetForGlobalReverb();
    m_Listener->SetEnvironmentRecord(&kI3DL2DefaultEnvironment, 0);
    m_Listener->Update();
    m_EchoLevel = params ? static_cast<ULONG>(params->m_MicEchoGain) : kMicEchoUnity;
    // The same level on both sides keeps the source centred.
    m_Source->SetPan(static_cast<LONG>(m_EchoLevel), static_cast<LONG>(m_EchoLevel));
    m_SendNode->Start();
    return S_OK;
}

VOID CMicEffect::FreeAll()
{
    // The send node is stopped and lets go of the output node first, so that the Release below is
    // not held up by that reference.
    if (m_SendNode) {
        m_SendNode->Stop();
        m_SendNode->SetSink(nullptr);  // its reference on the output node
    }
    if (m_Output) {
        m_Output->Release();  // frees the processor's buffers
        m_Output = nullptr;
    } else if (m_Processor) {
        // Without an output node nothing else would free the processor's buffers before it is
        // deleted.
        m_Processor->Free();
    }
    if (m_SendNode) {
        m_SendNode->Release();
        m_SendNode = nullptr;
    }
    // The source goes before the listener it was built on, and the processor after the output node
    // that was given it. Clearing the pointers lets the destructor run FreeAll again.
    delete m_Source;
    m_Source = nullptr;
    delete m_Processor;
    m_Processor = nullptr;
    delete m_Listener;
    m_Listener = nullptr;
    delete m_Echo;
    m_Echo = nullptr;
    EngineFree(m_Block);
    m_Block = nullptr;
    m_Pair1Left = m_Pair1Right = m_Pair2Left = m_Pair2Right = nullptr;
    m_Mono = m_SecondTap = nullptr;
    m_Mono16 = m_SecondTap16 = nullptr;
}

HRESULT CMicEffect::SetEchoGain(ULONG level)
{
    // Stored even when E_FAIL follows, but a later Init replaces it with the record's level or
    // unity.
    m_EchoLevel = level;
    if (!m_Source || !m_Echo)
        return E_FAIL;
    m_Source->SetPan(static_cast<LONG>(level), static_cast<LONG>(level));
    const float mix = static_cast<float>(level) * kMixPerLevel;
    if (mix >= 0.0f && mix <= kMaximumMix)
        m_Echo->SetMix(mix);
    ENGINE_TRACE("Echo gain is %d", static_cast<int>(level));
    return S_OK;
}

VOID CMicEffect::SetReverbParameters(const ECHO_REVERB_PARAMS* record)
{
    if (m_Listener && record)
        m_Listener->SetEnvironmentRecord(record, 0);
}

VOID CMicEffect::RenderReverb()
{
    // The order matters: listener and source settings are brought up to date before the block is
    // sent, and the block must be sent before the output node is read. There are no checks here;
    // the callers make them.
    m_Listener->Update();
    m_Source->Apply();
    m_SendNode->Send(m_Mono, N);
    m_Output->ReadExternal(m_Pair1Left, m_Pair1Right, m_Pair2Left, m_Pair2Right, N);
}

LONG CMicEffect::ProcessInt16(SHORT* left, SHORT* right, BOOLEAN mixDry)
{
    if (!m_Block || !m_Output || !left || !right)
        return 0;
    // Added as LONG, so two full-scale samples cannot overflow: 32767 + 32767 halves back to
    // 32767. Odd sums round down, -3 to -2.
    for (ULONG i = 0; i < N; ++i)
        m_Mono16[i] = static_cast<SHORT>((static_cast<LONG>(left[i]) + right[i]) >> 1);
    // The echo line replaces m_Mono16 with its main output, so the reverb hears the echoed signal
    // and not the plain mono.
    m_Echo->ProcessInt16(m_Mono16, m_SecondTap16, N, mixDry ? 0 : kMicEchoDrylessTapSteps);
    for (ULONG i = 0; i < N; ++i)
        m_Mono[i] = m_Mono16[i];
    RenderReverb();
    for (ULONG i = 0; i < N; ++i) {
        // Widened before the first addition, as two 32-bit pair values could overflow a LONG.
        const LONG64 l = static_cast<LONG64>(m_Pair1Left[i]) + m_Pair2Left[i] + m_SecondTap16[i];
        const LONG64 r = static_cast<LONG64>(m_Pair1Right[i]) + m_Pair2Right[i] + m_SecondTap16[i];
        if (mixDry) {
            // left[i] still holds the dry sample here, so the effect must work in place frame by
            // frame: dry 16000 with wet 8000 gives 24000 x 7 / 8 = 21000.
            left[i] = static_cast<SHORT>(SevenEighths(l + left[i]));
            right[i] = static_cast<SHORT>(SevenEighths(r + right[i]));
        } else {
            left[i] = static_cast<SHORT>(Saturate(l));
            right[i] = static_cast<SHORT>(Saturate(r));
        }
    }
    return 1;
}

LONG CMicEffect::ProcessFloat(float* left, float* right, BOOLEAN mixDry)
{
    if (!m_Block || !m_Output || !left || !right)
        return 0;
    for (ULONG i = 0; i < N; ++i)
        m_Mono[i] = (left[i] + right[i]) * 0.5f;
    m_Echo->ProcessFloat(m_Mono, m_SecondTap, N, mixDry ? 0 : kMicEchoDrylessTapSteps);
    RenderReverb();
    for (ULONG i = 0; i < N; ++i) {
        const float l = static_cast<float>(m_Pair1Left[i]) + static_cast<float>(m_Pair2Left[i]) + m_SecondTap[i];
        const float r = static_cast<float>(m_Pair1Right[i]) + static_cast<float>(m_Pair2Right[i]) + m_SecondTap[i];
        if (mixDry) {
            // The same 7/8 scaling as the 16-bit path but without rounding; sums above 37448 clip.
            // Without the dry mix the wet sum is clipped at full level.
            left[i] = SaturateFloat((l + left[i]) * 0.875f);
            right[i] = SaturateFloat((r + right[i]) * 0.875f);
        } else {
            left[i] = SaturateFloat(l);
            right[i] = SaturateFloat(r);
        }
    }
    return 1;
}
