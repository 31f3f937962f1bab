// CFrameProcessor: the common base of the voice engine's stages. It cuts the
// engine's 16 kHz chunks of any length into fixed hops, pre-filters them,
// optionally halves the rate, calls the stage's frame routine once per hop
// and restores the rate of its result.
//
//   in0..in2 --> hop buffers --+-- [half-rate: low-pass, keep every 2nd] --+
//   (n samples)                |                                           |
//                              +--> pre-filter (switch) --> ProcessFrame --+
//   out <-- output hop buffer <-- [half-rate: zero-stuff, low-pass, x2] <--+
//
// Each Run copies the inputs into the hop buffers and the output hop
// buffer, at the same fill position, to the caller's output; when a hop is
// full the frame routine replaces the output hop buffer. The output thus
// lags the input by exactly one hop, whatever the chunking. Inputs and
// output may be the same arrays.
//
// Lengths: hop at the input rate = round(rate x hop ms / 1000), hop at the
// internal rate = that / factor (factor 2 with half-rate at 16 kHz, else
// 1), window = round(internal rate x window ms / 1000), bins = window/2 + 1,
// overlap = window - hop. A failed allocation clears the validity flag;
// the engine then drops the stage. Derived stages clear it too when their
// own parts fail (Invalidate).
#pragma once

#include "FloatBlock.h"
#include "PoolNew.h"

class CVoiceIirFilter;
class CVoiceWorkspace;

inline constexpr ULONG kFrameMaxChannels = 3;

class CFrameProcessor : public CPoolObject {
public:
    CFrameProcessor(CVoiceWorkspace* workspace, ULONG rate, ULONG channels, float windowMs, float hopMs,
                    LONG halfRate, float scale);
    virtual ~CFrameProcessor();

    // Processes n samples of each channel; a channel whose input is null
    // (or beyond the channel count) is silence. Returns the hops completed.
    ULONG Run(ULONG n, float* output, const float* in0, const float* in1, const float* in2);

    BOOLEAN IsValid() const { return m_Valid; }
    VOID SetPreFilter(LONG on) { m_PreFilterOn = on; }
    LONG PreFilter() const { return m_PreFilterOn; }

    ULONG InputRate() const { return m_InputRate; }
    ULONG InternalRate() const { return m_InternalRate; }
    ULONG RateFactor() const { return m_Factor; }
    ULONG InputHop() const { return m_InputHop; }
    ULONG Hop() const { return m_Hop; }
    ULONG Window() const { return m_Window; }
    ULONG Bins() const { return m_Bins; }
    ULONG Overlap() const { return m_Overlap; }
    ULONG Channels() const { return m_Channels; }
    float Scale() const { return m_Scale; }
    CVoiceWorkspace* Workspace() const { return m_Workspace; }

protected:
    // One hop at the internal rate: the channels' hop buffers (pre-filtered,
    // writable) in, Hop() samples to output.
    virtual VOID ProcessFrame(float* output, float* const* inputs) = 0;
    VOID Invalidate() { m_Valid = FALSE; }

private:
    VOID CompleteHop();

    CVoiceWorkspace* m_Workspace;
    ULONG m_InputRate;
    ULONG m_InternalRate;
    ULONG m_Factor;
    ULONG m_Channels;
    ULONG m_InputHop;
    ULONG m_Hop;
    ULONG m_Window;
    ULONG m_Bins;
    ULONG m_Overlap;
    ULONG m_Position;  // fill position within the input hop
    float m_Scale;
    LONG m_PreFilterOn;
    BOOLEAN m_Valid;

    CFloatBlock m_InputHopBuffer[kFrameMaxChannels];
    CVoiceIirFilter* m_PreFilterOf[kFrameMaxChannels];
    CFloatBlock m_OutputHopBuffer;
    // Half-rate path.
    CVoiceIirFilter* m_Decimator[kFrameMaxChannels];
    CFloatBlock m_HalfHopBuffer[kFrameMaxChannels];
    CVoiceIirFilter* m_Interpolator;
    CFloatBlock m_HalfOutput;
    CFloatBlock m_FullRateWork;
};
