#include "MixerBus.h"

#include "EngineParameters.h"
#include "NodeConnection.h"

#include <cmath>
#include <cstring>

namespace {

BOOLEAN HasConverter(ULONG rate)
{
    return (rate == 44100 || rate == 48000) ? TRUE : FALSE;
}

// dst = src (or dst += src) over n samples, scaled.
void Deliver(float* dst, const float* src, ULONG n, BOOLEAN add, float scale)
{
    if (add) {
        for (ULONG i = 0; i < n; ++i)
            dst[i] += scale * src[i];
    } else if (scale == 1.0f) {
        memcpy(dst, src, n * sizeof(float));
    } else {
        for (ULONG i = 0; i < n; ++i)
            dst[i] = scale * src[i];
    }
}

}  // namespace

CMixerBus::CMixerBus(CEngineParameters* params, ULONG role, ULONG rate)
    : m_Valid(0),
      m_ConvPosition{0, 0},
      m_ConvHeld(0),
      m_ConvOut{nullptr, nullptr},
      m_ConvQuiet(FALSE),
      m_HistoryLive(FALSE),
      m_Params(params),
      m_Role(role),
      m_Rate(rate),
      m_Capacity(CapacityForRate(rate)),
      m_Frames(0),
      m_Sub{nullptr, nullptr, nullptr},
      m_Buffer(nullptr),
      m_BufferFloats(0),
      m_Left(nullptr),
      m_Right(nullptr),
      m_ReadActive(0),
      m_ResetDone(FALSE),
      m_CrossfeedEnable(FALSE),
      m_Status(0),
      m_Delay(10),
      m_FeedA(0.0f),
      m_DampB(0.0f),
      m_Index(0),
      m_DelayLeft{},
      m_DelayRight{},
      m_StateLeft(0.0f),
      m_StateRight(0.0f),
      m_Gain(1.0f),
      m_SavedLeft(nullptr),
      m_SavedRight(nullptr),
      m_UpRamp{},
      m_DownRamp{},
      m_Newest(nullptr),
      m_Cursor(nullptr),
      m_InputCount(0)
{
}

CMixerBus::~CMixerBus()
{
    // Connections still listed belong to their sources; forget them.
    for (CNodeConnection* c = m_Newest; c; c = c->m_Older)
        c->m_Linked = FALSE;
    EngineFree(m_Buffer);
}

ULONG CMixerBus::CapacityForRate(ULONG rate)
{
    // 64-bit products: rate x 256 passes 32 bits above 16.7 MHz, and keeps
    // every rate exact.
    if (rate <= 44100)
        return static_cast<ULONG>(static_cast<ULONG64>(rate) * 128 / 44100);
    return static_cast<ULONG>(static_cast<ULONG64>(rate) * 256 / 48000);
}

HRESULT CMixerBus::Init(CMixerBus* const* subBuses)
{
    if (subBuses) {
        for (ULONG i = 0; i < kBusColumns - 1; ++i)
            m_Sub[i] = subBuses[i];
    }
    const SIZE_T channelFloats = kBusHistory + m_Capacity;
    m_BufferFloats = 2 * channelFloats + (HasConverter(m_Rate) ? 2 * kConverterCapacity : 0);
    m_Buffer = EngineAllocArray<float>(m_BufferFloats);
    if (!m_Buffer)
        return E_OUTOFMEMORY;
    memset(m_Buffer, 0, m_BufferFloats * sizeof(float));
    m_Left = m_Buffer + kBusHistory;
    m_Right = m_Buffer + channelFloats + kBusHistory;
    if (HasConverter(m_Rate)) {
        m_ConvOut[0] = m_Buffer + 2 * channelFloats;
        m_ConvOut[1] = m_ConvOut[0] + kConverterCapacity;
        m_ConvQuiet = TRUE;
    }
    Reset();
    return S_OK;
}

VOID CMixerBus::Pass(ULONG mode, ULONG frames)
{
    SetFrames(frames);
    for (CMixerBus* sub : m_Sub)
        if (sub)
            sub->SetFrames(frames);
    if (mode & kPassReset) {
        m_Valid = 0;
        for (CMixerBus* sub : m_Sub)
            if (sub)
                sub->m_Valid = 0;
        if (!m_ResetDone) {
            Reset();
            for (CMixerBus* sub : m_Sub)
                if (sub)
                    sub->Reset();
            m_ResetDone = TRUE;
        }
    }
    if (mode & kPassSubmix) {
        const LONG wasValid = m_Valid;
        PullInputs(1, -1, -1);
        if (m_CrossfeedEnable && (wasValid || m_Valid)) {
            CMixerBus* column1 = m_Sub[0];
            if (!m_Valid) {
                // Nothing was written: let the feedback ring out over silence.
                memset(m_Left, 0, m_Frames * sizeof(float));
                memset(m_Right, 0, m_Frames * sizeof(float));
                if (column1 && !column1->m_Valid) {
                    memset(column1->m_Left, 0, column1->m_Frames * sizeof(float));
                    memset(column1->m_Right, 0, column1->m_Frames * sizeof(float));
                }
            }
            ProcessCrossfeed();
            if (column1)
                column1->ProcessCrossfeed();
            m_Valid = 1;
        }
    }
    if (mode & kPassFirst) {
        PullInputs(0, 0, 0);
        PullInputs(0, 0, 1);
    }
    if (mode & kPassLate) {
        if (m_Role == 0) {
            PullInputs(0, 1, -1);
        } else {
            PullInputs(0, -1, 0);
            PullInputs(0, -1, 1);
        }
    }
    // Centre scaling of the focus switch on the main mixer's first pull and
    // on the first eight-channel mixer.
    if (m_Params && m_Params->m_FocusSwitch && m_Sub[1] &&
        (((mode & kPassFirst) && m_Role == 0) || ((mode & kPassLate) && m_Role == 3)) && m_Sub[1]->m_Valid) {
        const float scale = std::pow(10.0f, static_cast<float>(m_Params->m_FocusLevel) / 100.0f / 20.0f);
        float* centre = m_Sub[1]->m_Left;
        for (ULONG i = 0; i < m_Frames; ++i)
            centre[i] *= scale;
    }
}

VOID CMixerBus::PullInputs(ULONG passArgument, LONG lateFilter, LONG wideFilter)
{
    const AUDIO_PAIR pair0{m_Left, m_Right, &m_Valid};
    auto pairOf = [](CMixerBus* bus) { return AUDIO_PAIR{bus->m_Left, bus->m_Right, &bus->m_Valid}; };
    m_Cursor = m_Newest;
    while (m_Cursor) {
        CNodeConnection* c = m_Cursor;
        // The cursor moves first: reading may unlink the connection.
        m_Cursor = c->m_Older;
        if (!c->m_Running || !c->m_Source)
            continue;
        if (lateFilter >= 0 && (c->m_Late != 0) != (lateFilter != 0))
            continue;
        if (wideFilter >= 0 && (c->m_Wide != 0) != (wideFilter != 0))
            continue;
        if (m_Sub[2])
            c->m_Source->ReadFourPairs(pair0, pairOf(m_Sub[1]), pairOf(m_Sub[0]), pairOf(m_Sub[2]), m_Frames,
                                       passArgument);
        else if (m_Sub[1])
            c->m_Source->ReadThreePairs(pair0, pairOf(m_Sub[1]), pairOf(m_Sub[0]), m_Frames, passArgument);
        else if (m_Sub[0])
            c->m_Source->ReadTwoPairs(pair0, pairOf(m_Sub[0]), m_Frames, passArgument);
        else
            c->m_Source->ReadPair(pair0, m_Frames, passArgument);
    }
}

VOID CMixerBus::SetCrossfeedEnable(ULONG speakerConfig)
{
    const ULONG code = speakerConfig & 0xFF;
    if (code == 1)
        m_CrossfeedEnable = FALSE;
    else if ((code >= 2 && code <= 7) || code == 19 || code == 20)
        m_CrossfeedEnable = TRUE;
    if (m_Params && m_Params->m_FourOutputWord)
        m_CrossfeedEnable = FALSE;
}

VOID CMixerBus::Prepare()
{
    m_SavedLeft = m_Left;
    m_SavedRight = m_Right;
}

VOID CMixerBus::Reset()
{
    memset(m_DelayLeft, 0, sizeof(m_DelayLeft));
    memset(m_DelayRight, 0, sizeof(m_DelayRight));
    m_StateLeft = 0.0f;
    m_StateRight = 0.0f;
    m_Index = 0;
    m_Gain = 1.0f;
    if (m_Rate == 11025) {
        m_Delay = 2;
        m_FeedA = -0.233154296875f;
        m_DampB = 0.302978515625f;
    } else if (m_Rate == 22050) {
        m_Delay = 5;
        m_FeedA = -0.127685546875f;
        m_DampB = 0.166015625f;
    } else {
        m_Delay = 10;
        m_FeedA = -0.066162109375f;
        m_DampB = 0.0859375f;
    }
    for (ULONG i = 0; i < kRampLength; ++i) {
        m_UpRamp[i] = static_cast<float>(i) / kRampLength;
        m_DownRamp[i] = static_cast<float>(kRampLength - i) / kRampLength;
    }
}

VOID CMixerBus::ProcessCrossfeed()
{
    float* left = m_Left;
    float* right = m_Right;
    for (ULONG i = 0; i < m_Frames; ++i) {
        const float x = m_DelayLeft[m_Index];
        m_StateLeft = m_StateLeft + m_FeedA * m_DelayRight[m_Index] - m_DampB * m_StateLeft;
        left[i] += m_StateLeft;
        m_DelayLeft[m_Index] = left[i];
        m_StateRight = m_StateRight + m_FeedA * x - m_DampB * m_StateRight;
        right[i] += m_StateRight;
        m_DelayRight[m_Index] = right[i];
        if (++m_Index == m_Delay)
            m_Index = 0;
    }
}

VOID CMixerBus::ReadBookkeeping()
{
    if (m_ReadActive && !m_Valid) {
        memset(m_Buffer, 0, m_BufferFloats * sizeof(float));
        m_ConvHeld = 0;
        m_ConvQuiet = m_ConvOut[0] ? TRUE : FALSE;
    } else if (!m_ReadActive && m_Valid) {
        memset(m_Left - kBusHistory, 0, kBusHistory * sizeof(float));
        memset(m_Right - kBusHistory, 0, kBusHistory * sizeof(float));
    }
    m_ReadActive = m_Valid;
}

LONG CMixerBus::ReadInto(const AUDIO_PAIR& pair, ULONG limit)
{
    ReadBookkeeping();
    if (!m_Valid)
        return 0;
    const ULONG frames = (limit && limit < m_Frames) ? limit : m_Frames;
    const BOOLEAN add = *pair.Valid ? TRUE : FALSE;
    const float scale = (m_Role == 1 && m_Params && m_Params->m_FocusSwitch) ? 10.0f : 1.0f;
    Deliver(pair.Left, m_Left, frames, add, scale);
    Deliver(pair.Right, m_Right, frames, add, scale);
    *pair.Valid = 1;
    return static_cast<LONG>(frames);
}

VOID CMixerBus::Fetch(float* left, float* right, ULONG count)
{
    ReadBookkeeping();
    if (count > m_Capacity)
        count = m_Capacity;
    if (m_Valid) {
        memcpy(left, m_Left, count * sizeof(float));
        memcpy(right, m_Right, count * sizeof(float));
    } else {
        memset(left, 0, count * sizeof(float));
        memset(right, 0, count * sizeof(float));
    }
}

VOID CMixerBus::ResetSubReadState()
{
    for (CMixerBus* sub : m_Sub)
        if (sub)
            sub->m_ReadActive = 0;
}

VOID CMixerBus::QuietConverter()
{
    if (!m_ConvOut[0])
        return;
    memset(m_ConvOut[0], 0, 2 * kConverterCapacity * sizeof(float));
    m_ConvQuiet = TRUE;
}

VOID CMixerBus::AdvanceHistory()
{
    if (!m_Valid) {
        ClearHistory();
        return;
    }
    // [history | pass] is contiguous: its last kBusHistory samples move front.
    memmove(m_Left - kBusHistory, m_Left - kBusHistory + m_Frames, kBusHistory * sizeof(float));
    memmove(m_Right - kBusHistory, m_Right - kBusHistory + m_Frames, kBusHistory * sizeof(float));
    m_HistoryLive = TRUE;
}

VOID CMixerBus::ClearHistory()
{
    if (!m_HistoryLive)
        return;
    memset(m_Left - kBusHistory, 0, kBusHistory * sizeof(float));
    memset(m_Right - kBusHistory, 0, kBusHistory * sizeof(float));
    m_HistoryLive = FALSE;
}

VOID CMixerBus::LinkInput(CNodeConnection* connection)
{
    connection->m_Newer = nullptr;
    connection->m_Older = m_Newest;
    if (m_Newest)
        m_Newest->m_Newer = connection;
    m_Newest = connection;
    ++m_InputCount;
}

VOID CMixerBus::UnlinkInput(CNodeConnection* connection)
{
    if (m_Cursor == connection)
        m_Cursor = connection->m_Older;
    if (connection->m_Newer)
        connection->m_Newer->m_Older = connection->m_Older;
    else
        m_Newest = connection->m_Older;
    if (connection->m_Older)
        connection->m_Older->m_Newer = connection->m_Newer;
    connection->m_Newer = nullptr;
    connection->m_Older = nullptr;
    if (m_InputCount)
        --m_InputCount;
}
