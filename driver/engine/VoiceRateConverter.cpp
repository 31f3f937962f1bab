/*
 * Raises a voice's audio from a lower client rate to the engine's internal rate by stepping
 * through a polyphase filter table. Init allocates the buffer and clears the step, so SetRates has
 * to follow it before Read will produce anything. Each Read works out how many new input frames it
 * needs, pulls them from the mix kernel behind the saved history, filters them, then carries the
 * newest frames and the cursor into the next pass.
 */
#include "VoiceRateConverter.h"

#include <cstring>

#include "EngineAlloc.h"
#include "VoicePolyphaseTable.h"

namespace {

// Frames of history kept in front of each pass: the oldest tap of an output
// whose cursor the last pass left one frame behind its end.
constexpr ULONG kHistory = kVoicePolyphaseTaps;

ULONG Gcd(ULONG a, ULONG b)
{
    while (b) {
        const ULONG t = a % b;
        a = b;
        b = t;
    }
    return a;
}

}  // namespace

CVoiceRateConverter::CVoiceRateConverter()
    : m_Table{&g_VoicePolyphase[0][0], static_cast<int>(kVoicePolyphaseTaps),
              static_cast<int>(kVoicePolyphasePhases), 0},
      m_Cursor{0, 0},
      m_Channels(0),
      m_MaxOutputs(0),
      m_MaxInputs(0),
      m_Stride(0),
      m_Buffer(nullptr)
{
}

CVoiceRateConverter::~CVoiceRateConverter() { Release(); }

// Returns the table phases to advance per output, or 0 when the pair is not served. For 32000 to
// 48000 the gcd is 16000, so up is 3 and down is 2, and the step is two thirds of the phase count.
ULONG CVoiceRateConverter::StepFor(ULONG clientRate, ULONG internalRate)
{
    if (clientRate == 0 || internalRate == 0 || clientRate >= internalRate)
        return 0;
    // internal / client = phases / step in lowest terms times k.
    const ULONG g = Gcd(clientRate, internalRate);
    const ULONG up = internalRate / g, down = clientRate / g;
    // The step must be a whole number of phases, so a ratio whose reduced numerator does not
    // divide the phase count is refused.
    if (kVoicePolyphasePhases % up != 0)
        return 0;
    return down * (kVoicePolyphasePhases / up);
}

HRESULT CVoiceRateConverter::Init(ULONG channels, ULONG maxOutputs)
{
    // Releasing first means a failed Init leaves no buffer and a zero step, which Read refuses.
    Release();
    if (channels == 0 || channels > kMaxVoiceChannels || maxOutputs == 0 || maxOutputs > 0x100000)
        return E_INVALIDARG;
    // A pass of n outputs takes at most n + 1 inputs (steps below L).
    m_MaxInputs = maxOutputs + 2;
    m_Stride = kHistory + m_MaxInputs;
    m_Buffer = EngineAllocArray<float>(static_cast<SIZE_T>(m_Stride) * channels);
    if (!m_Buffer)
        return E_OUTOFMEMORY;
    m_Channels = channels;
    m_MaxOutputs = maxOutputs;
    Reset();
    return S_OK;
}

VOID CVoiceRateConverter::Release()
{
    EngineFree(m_Buffer);
    m_Buffer = nullptr;
    m_Channels = 0;
    m_MaxOutputs = 0;
    m_Table.step = 0;
}

BOOLEAN CVoiceRateConverter::SetRates(ULONG clientRate, ULONG internalRate)
{
    m_Table.step = static_cast<int>(StepFor(clientRate, internalRate));
    Reset();
    return m_Table.step != 0;
}

ULONG CVoiceRateConverter::DelayOutputs() const
{
    if (m_Table.step == 0)
        return 0;
    // Half the filter length in phase units, divided by the step and rounded up to whole outputs.
    return (kVoicePolyphaseTaps / 2 * kVoicePolyphasePhases + m_Table.step - 1) / m_Table.step;
}

VOID CVoiceRateConverter::Reset()
{
    m_Cursor = {0, 0};
    if (m_Buffer)
        memset(m_Buffer, 0, static_cast<SIZE_T>(m_Stride) * m_Channels * sizeof(float));
}

ULONG CVoiceRateConverter::InputsFor(ULONG frames) const
{
    if (frames == 0 || m_Table.step == 0)
        return 0;
    // The last output's newest input, relative to this pass's first input.
    const LONG64 last = m_Cursor.position + static_cast<LONG64>((static_cast<ULONG64>(m_Cursor.phase) +
                                                                 static_cast<ULONG64>(frames - 1) * m_Table.step) /
                                                                m_Table.phases);
    // A negative index means history already covers every output. Index 0 still needs one new
    // frame, hence the + 1.
    return last < 0 ? 0 : static_cast<ULONG>(last + 1);
}

BOOLEAN CVoiceRateConverter::Read(MIX_KERNEL_STATE* kernel, float* const* outputs, ULONG frames)
{
    if (!m_Buffer || m_Table.step == 0 || !kernel || !outputs || frames > m_MaxOutputs || kernel->Channels != m_Channels ||
        kernel->Step != kUnityStep)
        return FALSE;
    for (ULONG c = 0; c < m_Channels; ++c)
        if (!outputs[c])
            return FALSE;
    if (frames == 0)
        return TRUE;
    const ULONG inputs = InputsFor(frames);
    if (inputs > m_MaxInputs)
        return FALSE;
    float* in[kMaxVoiceChannels];
    LONG map[kMaxVoiceChannels];
    for (ULONG c = 0; c < m_Channels; ++c) {
        // Points past the history, so the filter can reach older frames at negative offsets.
        in[c] = m_Buffer + static_cast<SIZE_T>(c) * m_Stride + kHistory;
        map[c] = static_cast<LONG>(c);
    }
    if (inputs > 0 && !MixKernelRead(kernel, in, map, m_Channels, inputs, FALSE))
        return FALSE;
    kx::dsp::PolyphaseCursor end = m_Cursor;
    // Channels go through in pairs, each starting from the same saved cursor so that all stay in
    // phase; an odd last channel runs at width 1.
    for (ULONG c = 0; c < m_Channels; c += 2) {
        const int width = c + 1 < m_Channels ? 2 : 1;
        const float* src[2] = {in[c], width == 2 ? in[c + 1] : in[c]};
        float* dst[2] = {outputs[c], width == 2 ? outputs[c + 1] : outputs[c]};
        kx::dsp::PolyphaseCursor cursor = m_Cursor;
        int produced = 0;
        if (kx::dsp::PolyphaseResample(m_Table, src, width, static_cast<int>(inputs), &cursor, dst,
                                       static_cast<int>(frames), &produced) != kx::dsp::Status::Ok ||
            produced != static_cast<int>(frames))
            return FALSE;
        end = cursor;
    }
    // Keep the newest kHistory frames in front of the next pass's inputs.
    for (ULONG c = 0; c < m_Channels; ++c) {
        float* base = m_Buffer + static_cast<SIZE_T>(c) * m_Stride;
        // The ranges overlap when inputs is below kHistory, so this must be memmove.
        memmove(base, base + inputs, kHistory * sizeof(float));
    }
    // Rebases the position to the next pass's first input; it can be -1 when the next output still
    // starts on a kept frame.
    m_Cursor.position = end.position - static_cast<int32_t>(inputs);
    m_Cursor.phase = end.phase;
    return TRUE;
}
