// 3D voice node: interaural delays and gains, channel gains, cross-fades.
#include "VoiceNode3D.h"

#include "MixerNode.h"
#include "dsp/Vector.h"

#include <cstring>

// 65536 x 2^(-1/4) x cos(2i deg) and 65536 / sqrt(2) x cos^2(2i deg).
const ULONG kCentreT1[45] = {55109, 55075, 54975, 54807, 54573, 54272, 53905, 53472, 52974, 52412, 51786, 51096, 50345, 49532, 48658, 47726, 46735, 45687, 44584, 43426, 42216, 40954, 39642, 38282, 36875, 35423, 33928, 32392, 30817, 29203, 27554, 25872, 24158, 22415, 20644, 18848, 17030, 15190, 13332, 11458, 9570, 7670, 5760, 3844, 1923};
// Both tables are indexed by whole degrees from 0 to 44, so callers check the angle before the
// lookup. With both angles 0, 46341 x 46341 >> 16 is 32768, which leaves half of the front gain.
const ULONG kCentreT2[45] = {46341, 46285, 46115, 45835, 45443, 44944, 44338, 43629, 42820, 41916, 40920, 39838, 38675, 37436, 36127, 34756, 33328, 31850, 30331, 28776, 27194, 25592, 23979, 22362, 20749, 19147, 17565, 16010, 14491, 13013, 11585, 10214, 8905, 7666, 6503, 5421, 4425, 3521, 2712, 2003, 1397, 898, 506, 225, 56};

namespace {

// Replaces an exact zero in the kernel gains only. The audibility test reads the untouched gains,
// so a silent set still counts as silent.
constexpr float kTinyGain = 1e-10f;

// Gains are 16.16 fixed point: 0x10000 is 1.0 and 0x8000 is 0.5.
float G16(ULONG g) { return static_cast<float>(g) * (1.0f / 65536.0f); }
float NonZero(float g) { return g == 0.0f ? kTinyGain : g; }

// Signed, so that a falling gain gives a small negative number instead of wrapping to a huge
// unsigned one.
LONG Diff(ULONG a, ULONG b) { return static_cast<LONG>(a) - static_cast<LONG>(b); }

// First engine channel of each pair of a one- to four-pair read: readers
// pass front, back for two pairs, and front, centre/LFE, back, side for
// three and four.
constexpr ULONG kPairChannel[5][4] = {{}, {0}, {0, 2}, {0, 4, 2}, {0, 4, 2, 6}};

}  // namespace

C3DVoiceNode::C3DVoiceNode() = default;

C3DVoiceNode::~C3DVoiceNode()
{
    // Frees the channel buffers too: m_ChannelBuffers points into this same block.
    EngineFree(m_Line);
    if (m_Sink)
        m_Sink->Release();
}

STDMETHODIMP C3DVoiceNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNodeOutput)) {
        *object = static_cast<IAudioNodeOutput*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Derives the frame and fade lengths from the rate, connects to the mixer if one is given, then
// allocates the delay line and channel buffers as one block. Read returns 0 until that block
// exists and Start has run.
HRESULT C3DVoiceNode::Init(CMixerNode* mainMixer, IAudioNodeOutput* upstream, ULONG rate, ULONG channels,
                           LONG positional, LONG fourOutputs, const float* upRamp, const float* downRamp,
                           ULONG layout, LONG frontBack)
{
    if (!upstream || !upRamp || !downRamp || channels < 1 || channels > kVoice3DMaxChannels || rate < 8000 ||
        rate > 192000 || (layout != 2 && layout != 6 && layout != 8))
        return E_INVALIDARG;
    m_Positional = positional;
    // More than three channels force four outputs even for a voice that is not positional;
    // otherwise both flags are needed.
    m_FourOutputs = (positional && fourOutputs) || channels > 3;
    // Mono and stereo give 2 outputs, three channels 3, and five channels 5; a positional mono
    // voice with four outputs gives 4.
    m_Outputs = m_FourOutputs ? (channels > 4 ? channels : 4) : (channels < 2 ? 2 : channels);
    // Current and target start equal, just under unity, so no change is seen until a setter moves
    // a target.
    for (ULONG i = 0; i < 8; ++i)
        m_CurrentGain[i] = m_TargetGain[i] = 0xFFFF;
    m_Rate = rate;
    m_Channels = channels;
    // Gives 64 frames at 22050 Hz, 128 at 44100, 256 at 48000 and 512 at 96000.
    m_Frames = rate <= 44100 ? rate * 128 / 44100 : rate * 256 / 48000;
    // The fade takes half a frame: 64 samples at 44100 Hz, 128 at 48000 and 256 at 96000.
    m_Crossfade = rate <= 44100 ? m_Frames / 2 : rate / 375;
    if (m_Crossfade > m_Frames)
        m_Crossfade = m_Frames;
    m_Layout = layout;
    m_FrontBack = frontBack;
    // Stored without an AddRef, and the destructor releases only the sink, so the upstream must
    // outlive its use here.
    m_Upstream = upstream;
    if (mainMixer) {
        HRESULT result = mainMixer->ConnectInput(static_cast<IAudioNodeOutput*>(this), rate, 0, 1);
        if (FAILED(result)) {
            m_Upstream = nullptr;
            return result;
        }
    }
    // The ramps are kept by pointer and must stay alive: long fades, shortened frames and the
    // channel-gain path index them directly while rendering.
    m_Up = upRamp;
    m_Down = downRamp;
    if (m_Crossfade > 0 && m_Crossfade <= 128) {
        // Spreads 128 ramp entries over the fade. A 64-sample fade has a step of 0x20000 and takes
        // every second entry, ending at 126.
        const ULONG step = (128u << 16) / m_Crossfade;  // ramp index in 16.16
        for (ULONG i = 0; i < m_Crossfade; ++i) {
            m_FadeUp[i] = upRamp[(i * step) >> 16];
            m_FadeDown[i] = downRamp[(i * step) >> 16];
        }
    }
    // State 1 loads the gains straight into the current set, 2 loads them into the next set for a
    // fade, and 0 means nothing is pending.
    m_State = 1;
    m_Current = &m_Sets[0];
    m_Next = &m_Sets[1];
    // Channel buffers by engine channel: whole pairs.
    m_Buffers = channels <= 2 ? 2 : channels <= 4 ? 4 : channels <= 6 ? 6 : 8;
    // Layout is history, one line frame, then the channel buffers. Six channels at 48000 Hz need
    // 64 + 256 + 6 x 256 = 1856 floats.
    const SIZE_T floats = kVoice3DHistory + m_Frames + static_cast<SIZE_T>(m_Buffers) * m_Frames;
    m_Line = EngineAllocArray<float>(floats);
    if (!m_Line)
        return E_OUTOFMEMORY;
    // The first delayed reads reach back into the history, which must be silent before any sample
    // has arrived.
    std::memset(m_Line, 0, floats * sizeof(float));
    m_ChannelBuffers = m_Line + kVoice3DHistory + m_Frames;
    return S_OK;
}

HRESULT C3DVoiceNode::Start()
{
    // Only a start from the stopped state takes the targets. A repeated Start is just passed on to
    // the sink and leaves a running fade alone.
    if (!m_Started) {
        m_Held = 0;
        // Targets set while stopped take effect at once: with state 1 the first frame loads them
        // without fading from the old values.
        std::memcpy(m_CurrentGain, m_TargetGain, sizeof(m_CurrentGain));
        if (m_Positional)
            std::memcpy(m_CurrentDelay, m_TargetDelay, sizeof(m_CurrentDelay));
        m_State = 1;
        m_Started = 1;
    }
    if (m_Sink)
        m_Sink->Start();
    return S_OK;
}

HRESULT C3DVoiceNode::Stop()
{
    // Clears the history and the line frame so that a restart does not replay the delayed tail.
    // The channel buffers can stay, since Pull refills them.
    if (m_Line)
        std::memset(m_Line, 0, (kVoice3DHistory + m_Frames) * sizeof(float));
    m_Started = 0;
    if (m_Sink)
        m_Sink->Stop();
    return S_OK;
}

// Every setter ends here. It compares targets with current values and arms one fade, so several
// changes before the next read merge into it.
VOID C3DVoiceNode::TakeTargetIfChanged()
{
    // While stopped, targets only accumulate; Start copies them.
    if (!m_Started)
        return;
    bool changed = false;
    for (ULONG i = 0; i < 8 && !changed; ++i) {
        const LONG d = Diff(m_TargetGain[i], m_CurrentGain[i]);
        // A difference of one step is ignored as rounding, except a fall to zero: 0x8000 to 0x8001
        // is dropped, but 1 to 0 is taken so that silence is exact.
        if (d > 1 || d < -1 || (m_TargetGain[i] == 0 && m_CurrentGain[i] != 0))
            changed = true;
    }
    if (m_Positional && (m_TargetDelay[0] != m_CurrentDelay[0] || m_TargetDelay[1] != m_CurrentDelay[1]))
        changed = true;
    if (!changed)
        return;
    std::memcpy(m_CurrentGain, m_TargetGain, sizeof(m_CurrentGain));
    std::memcpy(m_CurrentDelay, m_TargetDelay, sizeof(m_CurrentDelay));
    // A pending direct load stays a direct load, because there is no rendered set to fade from
    // yet.
    if (m_State != 1)
        m_State = 2;
}

VOID C3DVoiceNode::SetGainPair(const ULONG* pair)
{
    if (!pair)
        return;
    m_TargetGain[0] = pair[0];
    m_TargetGain[1] = pair[1];
    TakeTargetIfChanged();
}

VOID C3DVoiceNode::SetChannelGain(LONG index, ULONG value)
{
    // Index -1 sets all eight channels; any other index outside 0 to 7 is ignored.
    if (index == -1) {
        for (ULONG i = 0; i < 8; ++i)
            m_TargetGain[i] = value;
    } else if (index >= 0 && index < 8) {
        m_TargetGain[index] = value;
    } else {
        return;
    }
    TakeTargetIfChanged();
}

// Turns two angles in degrees, two ear delays and 16.16 gains into the eight channel targets. Ear
// gains are multiplied by f for the front pair and r for the rear pair, then part of the level
// moves to the centre or side channels, depending on the layout.
VOID C3DVoiceNode::SetPosition3D(float a, float b, ULONG dL, ULONG dR, ULONG gL, ULONG gR, ULONG f, ULONG r)
{
    // The history holds 64 samples: longer delays would read before it.
    m_TargetDelay[0] = dL > kVoice3DHistory ? kVoice3DHistory : dL;
    m_TargetDelay[1] = dR > kVoice3DHistory ? kVoice3DHistory : dR;
    // Written as a negated range test so that NaN also falls back to 0. The bounds keep the later
    // table indices valid.
    if (!(a >= -180.0f && a <= 180.0f))
        a = 0.0f;
    if (!(b >= -90.0f && b <= 90.0f))
        b = 0.0f;
    // Linear pan between the two ear gains: equal halves at 0 and 180 degrees, fully on one side
    // from about 45 to 135. At 15 degrees x is 60 / 90, so gR keeps two thirds and gL one third.
    if (m_FrontBack) {
        float x;
        if (a < 0.0f) {
            if (a >= -44.0f)
                x = (45.0f - a) / 90.0f;
            else if (a >= -134.0f)
                x = 1.0f;
            else
                x = (a + 225.0f) / 90.0f;
            // Between -135 and -134 the last branch slightly exceeds 1: -134.5 gives 90.5 / 90.
            // Without the clamp, 1 - x would go negative before the unsigned conversion.
            if (x > 1.0f)
                x = 1.0f;
            gR = static_cast<ULONG>((1.0f - x) * static_cast<float>(gR));
            gL = static_cast<ULONG>(x * static_cast<float>(gL));
        } else {
            if (a <= 44.0f)
                x = (a + 45.0f) / 90.0f;
            else if (a < 135.0f)
                x = 1.0f;
            else
                x = (225.0f - a) / 90.0f;
            if (x > 1.0f)
                x = 1.0f;
            gR = static_cast<ULONG>(x * static_cast<float>(gR));
            gL = static_cast<ULONG>((1.0f - x) * static_cast<float>(gL));
        }
    }
    ULONG g[8];
    // The product needs 64 bits, as two gains near 0x10000 overflow 32. For example, 0x8000 x
    // 0x8000 >> 16 is 0x4000.
    g[0] = static_cast<ULONG>((static_cast<ULONG64>(f) * gL) >> 16);
    g[1] = static_cast<ULONG>((static_cast<ULONG64>(f) * gR) >> 16);
    g[2] = static_cast<ULONG>((static_cast<ULONG64>(r) * gL) >> 16);
    g[3] = static_cast<ULONG>((static_cast<ULONG64>(r) * gR) >> 16);
    g[4] = 0;
    // Position gives no value for channel 5, so its target is carried over; the copy below
    // replaces all eight.
    g[5] = m_TargetGain[5];
    g[6] = g[7] = 0;
    // Truncated to whole degrees, so 44.9 still counts as 44 and lies inside the front zone.
    const ULONG A = static_cast<ULONG>(a < 0 ? -a : a);
    const ULONG B = static_cast<ULONG>(b < 0 ? -b : b);
    // Takes the centre from the louder front gain before lowering both fronts, so the order
    // matters. With both angles 0 and both fronts 0x8000, it returns 23170 and leaves each front
    // at 16384.
    auto frontZone = [&]() {
        const ULONG m = g[0] > g[1] ? g[0] : g[1];
        ULONG64 centre = ((static_cast<ULONG64>(m) * kCentreT1[A]) >> 16) * kCentreT1[B] >> 16;
        const ULONG64 scale = 0x10000 - ((static_cast<ULONG64>(kCentreT2[A]) * kCentreT2[B]) >> 16);
        g[0] = static_cast<ULONG>((scale * g[0]) >> 16);
        g[1] = static_cast<ULONG>((scale * g[1]) >> 16);
        return centre;
    };
    // Layout 2 skips both branches and keeps only the front and rear gains.
    if (m_Layout == 6) {
        ULONG64 centre = (A <= 44 && B <= 44) ? frontZone() : 0;
        // Scales by 100 / 128: the 23170 of a source straight ahead becomes 18101. The result is
        // then capped at 0x7FFF, just under half gain.
        centre = centre * 100 >> 7;
        g[4] = static_cast<ULONG>(centre > 0x7FFF ? 0x7FFF : centre);
    } else if (m_Layout == 8) {
        ULONG64 centre = 0, back = 0;
        if (A <= 44 && B <= 44) {
            centre = frontZone();
        } else if (A >= 136 && B <= 44) {
            const ULONG m = g[2] > g[3] ? g[2] : g[3];
            // Mirrors the angle, so 180 reads entry 0 and 136 reads entry 44. The shift by 17
            // halves the result and the later division halves it again: a rear gain of 0x8000
            // straight behind gives 11585, then 5792 for each side channel.
            back = ((static_cast<ULONG64>(m) * kCentreT1[180 - A]) / 65536 * kCentreT1[B]) >> 17;
            const ULONG64 scale = 0x10000 - (static_cast<ULONG64>(kCentreT2[180 - A]) * kCentreT2[B] / 65536);
            g[2] = static_cast<ULONG>((scale * g[2]) >> 16);
            g[3] = static_cast<ULONG>((scale * g[3]) >> 16);
        }
        centre = centre * 100 >> 7;
        back /= 2;
        g[4] = static_cast<ULONG>(centre > 0x7FFF ? 0x7FFF : centre);
        g[6] = g[7] = static_cast<ULONG>(back > 0x7FFF ? 0x7FFF : back);
    }
    // All eight targets change before the single comparison, so one position update causes one
    // fade.
    std::memcpy(m_TargetGain, g, sizeof(g));
    TakeTargetIfChanged();
}

STDMETHODIMP C3DVoiceNode::SetSink(IAudioNode* sink)
{
    if (sink) {
        // The new sink is referenced before the old one is released, so setting the same sink
        // again cannot destroy it.
        sink->AddRef();
        if (m_Sink)
            m_Sink->Release();
        m_Sink = sink;
    } else if (m_Sink) {
        m_Sink->Release();
        m_Sink = nullptr;
    }
    return 0;
}

// Reads one frame from upstream into the channel buffers and puts channel 0 into the delay line.
// Channels are packed F samples apart, not m_Frames, and RenderChannelGains relies on the same
// stride.
VOID C3DVoiceNode::Pull(ULONG frames)
{
    float* ch = m_ChannelBuffers;
    const ULONG F = frames;
    // Upstream may leave a pair unfilled, so buffers start silent; mono is cleared after its read
    // instead.
    if (m_Channels > 1)
        std::memset(ch, 0, static_cast<SIZE_T>(m_Buffers) * F * sizeof(float));
    // One scratch frame past the last channel is not there: a mono source
    // reads its pair into channel 0 and the line (the line's frame is the
    // scratch right channel, overwritten below).
    float* lineFrame = m_Line + kVoice3DHistory;
    LONG v[4] = {};
    if (m_Channels == 1) {
        // Both halves of the pair get the mono signal: the line and channel 0.
        AUDIO_PAIR p = {lineFrame, ch, &v[0]};
        m_Upstream->ReadPair(p, F, 0);
        if (!v[0]) {
            std::memset(lineFrame, 0, F * sizeof(float));
            std::memset(ch, 0, F * sizeof(float));
        }
        return;
    } else {
        AUDIO_PAIR p[4] = {};
        // Each channel buffer holds its engine channel.
        const ULONG pairs = m_Channels <= 2 ? 1 : m_Channels <= 4 ? 2 : m_Channels <= 6 ? 3 : 4;
        for (ULONG i = 0; i < pairs; ++i) {
            // Six channels make three pairs, which land at engine channels 0, 4 and 2.
            const ULONG c = kPairChannel[pairs][i];
            p[i] = {ch + c * F, ch + (c + 1) * F, &v[i]};
        }
        // Odd channel counts keep their last channel in the pair's left.
        if (pairs == 1)
            m_Upstream->ReadPair(p[0], F, 0);
        else if (pairs == 2)
            m_Upstream->ReadTwoPairs(p[0], p[1], F, 0);
        else if (pairs == 3)
            m_Upstream->ReadThreePairs(p[0], p[1], p[2], F, 0);
        else
            m_Upstream->ReadFourPairs(p[0], p[1], p[2], p[3], F, 0);
    }
    if (!v[0])
        std::memset(ch, 0, F * sizeof(float));
    // Positional rendering reads only this line, so for a multichannel source it hears channel 0.
    std::memcpy(lineFrame, ch, F * sizeof(float));
}

// Serves all four pair readers: sorts the outputs by engine channel, pulls upstream once, renders,
// then shifts the newest 64 samples into the history.
LONG C3DVoiceNode::Read(const AUDIO_PAIR* const* pairs, ULONG count, ULONG frames, ULONG pass)
{
    // A mixer may pass a shorter frame (its converter holds enough).
    if (!m_Started || !m_Line || frames == 0 || frames > m_Frames)
        return 0;
    const bool positional = pass != 0;
    // Exactly one pass is accepted: nonzero for a positional voice that is not held, zero
    // otherwise. Accepting both would pull upstream twice in a period.
    if (positional ? !(m_Positional && !m_Held) : !(!m_Positional || m_Held))
        return 0;
    float* out[8] = {};
    LONG* valid[8] = {};
    for (ULONG i = 0; i < count && count <= 4; ++i) {
        const AUDIO_PAIR* p = pairs[i];
        if (!p || !p->Left || !p->Right || !p->Valid)
            continue;
        // Positional: the front pair, the rear pair with four outputs, and
        // the centre and side pairs for their taps.
        const ULONG c = kPairChannel[count][i];
        // The rear pair is dropped in the positional pass without four outputs; the other pass
        // takes pairs that start below the output count.
        const bool wanted = positional ? (c != 2 || m_FourOutputs) : c < m_Outputs;
        if (wanted) {
            out[c] = p->Left;
            out[c + 1] = p->Right;
            valid[c] = valid[c + 1] = p->Valid;
        }
    }
    Pull(frames);
    if (positional)
        RenderPositional(out, valid, frames);
    else
        RenderChannelGains(out, valid, frames);
    // History for the next frame.
    std::memmove(m_Line, m_Line + frames, kVoice3DHistory * sizeof(float));
    // Returned even if every gain was silent and nothing was written; the Valid flags show which
    // pairs hold samples.
    return static_cast<LONG>(frames);
}

// Loads any pending set, adds the delayed line to the ear outputs with a fade or steady gains,
// then feeds the centre and side channels from fixed taps.
VOID C3DVoiceNode::RenderPositional(float* const* out, LONG* const* valid, ULONG F)
{
    if (m_State) {
        POSITIONAL_SET* s = m_State == 1 ? m_Current : m_Next;
        s->DelayLeft = m_CurrentDelay[0];
        s->DelayRight = m_CurrentDelay[1];
        for (ULONG k = 0; k < 4; ++k) {
            s->Gain[k] = G16(m_CurrentGain[k]);
            s->KernelGain[k] = NonZero(s->Gain[k]);
        }
        s->Valid = 1;
        m_State = 0;
    }
    const float* line = m_Line + kVoice3DHistory;
    POSITIONAL_SET* c = m_Current;
    POSITIONAL_SET* n = m_Next;
    auto audible = [](const POSITIONAL_SET* s) {
        return s->Gain[0] != 0 || s->Gain[1] != 0 || s->Gain[2] != 0 || s->Gain[3] != 0;
    };
    const bool any = audible(c);
    const bool anyNext = n->Valid && audible(n);
    // A fade runs if either set is audible, so that a voice can fade out to silence and in from
    // it.
    const bool fade = n->Valid && (any || anyNext);
    if (!fade && !any)
        return;
    // The ears in one pass over the line: the front pair (first gains) and,
    // with four outputs, the rear pair (second gains); left ears read the
    // left delay, right ears the right. A pair not holding samples yet
    // starts from silence.
    // The accumulators' ears are consecutive (0-1, 2-3 or 0-3): the gains
    // are the set's from the first of them.
    float* acc[4] = {};
    ULONG firstEar = 0;
    int count = 0;
    for (ULONG k = 0; k < 4; k += 2) {
        if (!out[k] || !out[k + 1])
            continue;
        // The ear kernels only add, so a pair without samples is cleared first.
        if (!*valid[k]) {
            std::memset(out[k], 0, F * sizeof(float));
            std::memset(out[k + 1], 0, F * sizeof(float));
        }
        if (count == 0)
            firstEar = k;
        acc[count++] = out[k];
        acc[count++] = out[k + 1];
    }
    auto gains = [&](const POSITIONAL_SET* s) { return s->KernelGain + firstEar; };
    // A delay is a pointer offset: with a delay of 10, output i reads line[i - 10]. The largest
    // delay of 64 lands exactly on the start of the block.
    auto taps = [&](const POSITIONAL_SET* s, ULONG at, const float** t) {
        t[0] = line - static_cast<LONG>(s->DelayLeft) + at;
        t[1] = line - static_cast<LONG>(s->DelayRight) + at;
    };
    // out += g x line[i - d] from frame `at` to the end of the frame.
    auto steady = [&](const POSITIONAL_SET* s, ULONG at) {
        if (count == 0 || at >= F)
            return;
        const float* t[2];
        float* o[4] = {};
        taps(s, at, t);
        for (int j = 0; j < count; ++j)
            o[j] = acc[j] + at;
        kx::dsp::AddProductConsts(t, gains(s), o, count, static_cast<int>(F - at));
    };
    if (fade) {
        // The cross-fade of the two sets over the first m_Crossfade frames.
        const ULONG X = m_Crossfade < F ? m_Crossfade : F;
        if (count > 0) {
            const float* gc = gains(c);
            const float* gn = gains(n);
            const float *tc[2], *tn[2];
            taps(c, 0, tc);
            taps(n, 0, tn);
            // The prepared fades fit only a full fade of at most 128 samples. Otherwise the ramps
            // are stepped here: 256 samples at 96000 Hz give a step of 0x8000, using each entry
            // twice.
            if (X == m_Crossfade && X <= 128) {
                kx::dsp::AddCrossFades(tc, m_FadeDown, gc, tn, m_FadeUp, gn, acc, count, static_cast<int>(X));
            } else {
                const ULONG step = (128u << 16) / X;  // ramp index in 16.16
                for (int j = 0; j < count; ++j) {
                    // Even accumulators are left ears and odd ones right ears, in the front and
                    // rear pairs alike.
                    const float* lc = tc[j % 2];
                    const float* ln = tn[j % 2];
                    for (ULONG i = 0; i < X; ++i) {
                        const ULONG r = (i * step) >> 16;
                        acc[j][i] += gc[j] * m_Down[r] * lc[i] + gn[j] * m_Up[r] * ln[i];
                    }
                }
            }
        }
        // The faded-in set becomes current and the old one is marked invalid, so the next frame is
        // steady. The swap must come before the rest of this frame is rendered.
        m_Current = n;
        m_Next = c;
        m_Next->Valid = 0;
        steady(m_Current, X);
    } else {
        steady(c, 0);
    }
    for (ULONG k = 0; k < 4; ++k)
        if (out[k])
            *valid[k] = 1;
    // Centre and side taps.
    const LONG t = m_Rate == 44100 ? 32 : m_Rate == 22050 ? 16 : 8;
    const float g4 = G16(m_CurrentGain[4]);
    const float g6 = G16(m_CurrentGain[6]);
    if (out[4] && g4 != 0.0f) {
        // Existing samples are added to. Otherwise the centre is overwritten and its partner
        // cleared, because one flag vouches for both channels.
        if (*valid[4]) {
            kx::dsp::AddProductConst(line - t, g4, out[4], static_cast<int>(F));
        } else {
            kx::dsp::MultiplyConst(line - t, g4, out[4], static_cast<int>(F));
            std::memset(out[5], 0, F * sizeof(float));
        }
        *valid[4] = 1;
    }
    if (out[6] && g6 != 0.0f) {
        if (*valid[6])
            kx::dsp::AddProductConst(line - t, g6, out[6], static_cast<int>(F));
        else
            kx::dsp::MultiplyConst(line - t, g6, out[6], static_cast<int>(F));
        std::memcpy(out[7], out[6], F * sizeof(float));
        *valid[6] = 1;
    }
}

// Applies one gain per channel without delays, fading from the current gains to the next ones when
// a change is pending.
VOID C3DVoiceNode::RenderChannelGains(float* const* out, LONG* const* valid, ULONG F)
{
    if (m_State) {
        float* s = m_State == 1 ? m_GainsCurrent : m_GainsNext;
        for (ULONG i = 0; i < 8; ++i)
            s[i] = G16(m_CurrentGain[i]);
        m_GainsFading = m_State == 2;
        m_State = 0;
    }
    const float* ch = m_ChannelBuffers;
    // Both channels of a pair share its flag: take the flags before writing.
    LONG held[8] = {};
    for (ULONG k = 0; k < 8; ++k)
        held[k] = out[k] && *valid[k] != 0;
    for (ULONG k = 0; k < m_Outputs && k < 8; ++k) {
        float* o = out[k];
        if (!o)
            continue;
        // Mono sources feed outputs 0 and 1; others channel k to output k.
        const ULONG sourceChannel = m_Channels == 1 ? 0 : k;
        // A stereo voice with four outputs has only two buffers, so outputs 2 and 3 are skipped
        // and their flags left alone.
        if (sourceChannel >= m_Buffers)
            continue;
        const float* s = ch + sourceChannel * F;
        const bool add = held[k] != 0;
        if (m_GainsFading) {
            const ULONG X = m_Crossfade < F ? m_Crossfade : F;
            for (ULONG i = 0; i < X; ++i) {
                // Stays below 128 for any fade length: with X = 64 the last index is 126.
                const ULONG r = i * 128 / X;
                const float y = s[i] * (m_GainsCurrent[k] * m_Down[r] + m_GainsNext[k] * m_Up[r]);
                o[i] = add ? o[i] + y : y;
            }
            for (ULONG i = X; i < F; ++i) {
                const float y = s[i] * m_GainsNext[k];
                o[i] = add ? o[i] + y : y;
            }
        } else {
            const float g = m_GainsCurrent[k];
            for (ULONG i = 0; i < F; ++i) {
                const float y = s[i] * g;
                o[i] = add ? o[i] + y : y;
            }
        }
        *valid[k] = 1;
    }
    // Committed after the loop, since every output needs both the old and new gains for its own
    // fade.
    if (m_GainsFading) {
        std::memcpy(m_GainsCurrent, m_GainsNext, sizeof(m_GainsCurrent));
        m_GainsFading = 0;
    }
}

// The readers differ only in their count, which picks the row of kPairChannel; callers must pass
// pairs in that row's order.
STDMETHODIMP_(LONG) C3DVoiceNode::ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG pass)
{
    const AUDIO_PAIR* pairs[1] = {&pair};
    return Read(pairs, 1, frames, pass);
}

STDMETHODIMP_(LONG) C3DVoiceNode::ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG pass)
{
    const AUDIO_PAIR* pairs[2] = {&p1, &p2};
    return Read(pairs, 2, frames, pass);
}

STDMETHODIMP_(LONG)
C3DVoiceNode::ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, ULONG frames,
                             ULONG pass)
{
    // The second pair here is engine channels 4 and 5, whereas in a two-pair read it is 2 and 3.
    const AUDIO_PAIR* pairs[3] = {&p1, &p2, &p3};
    return Read(pairs, 3, frames, pass);
}

STDMETHODIMP_(LONG)
C3DVoiceNode::ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, const AUDIO_PAIR& p4,
                            ULONG frames, ULONG pass)
{
    const AUDIO_PAIR* pairs[4] = {&p1, &p2, &p3, &p4};
    return Read(pairs, 4, frames, pass);
}
