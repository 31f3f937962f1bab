// CVoiceRateConverter: band-limited conversion of a voice's client rate up
// to its internal rate, for the ratios the voice table serves (441 / M,
// M <= 441: a client rate that is a multiple of internal rate / 441, e.g.
// 8, 12, 16, 24 and 32 kHz). The voice uses it while its pitch is unity;
// any other step goes through the linear kernels.
//
//   client stream --MixKernelRead (unity step)--> planar inputs behind
//   kVoicePolyphaseTaps frames of history --dsp polyphase kernel, a channel
//   pair per call--> outputs at the internal rate
//
// Set-up (Init) allocates the input buffers; Read allocates nothing.
#pragma once

#include "MixKernel.h"
#include "dsp/Polyphase.h"

class CVoiceRateConverter {
public:
    CVoiceRateConverter();
    ~CVoiceRateConverter();
    CVoiceRateConverter(const CVoiceRateConverter&) = delete;
    CVoiceRateConverter& operator=(const CVoiceRateConverter&) = delete;

    // The output step of the voice table for clientRate -> internalRate, or
    // 0 when the table does not serve that ratio.
    static ULONG StepFor(ULONG clientRate, ULONG internalRate);

    // Buffers for `channels` channels and reads of up to `maxOutputs`
    // frames at any step the table serves; E_INVALIDARG, E_OUTOFMEMORY.
    HRESULT Init(ULONG channels, ULONG maxOutputs);
    VOID Release();
    BOOLEAN Ready() const { return m_Buffer != nullptr; }
    // Takes the step of clientRate -> internalRate and resets; FALSE (and
    // no step) when the table does not serve the ratio.
    BOOLEAN SetRates(ULONG clientRate, ULONG internalRate);
    ULONG Step() const { return static_cast<ULONG>(m_Table.step); }
    // Silence in the history, the cursor at the start.
    VOID Reset();
    // Output frames the filter's delay holds back (what a voice plays on
    // after its source has ended).
    ULONG DelayOutputs() const;

    // `frames` outputs of every client channel c into outputs[c]; the
    // inputs come from the kernel state, which must be at the unity step.
    // FALSE (nothing written) when the kernel cannot give them or the read
    // exceeds what Init sized.
    BOOLEAN Read(MIX_KERNEL_STATE* kernel, float* const* outputs, ULONG frames);

    // Input frames a read of `frames` outputs takes from the current cursor.
    ULONG InputsFor(ULONG frames) const;

private:
    kx::dsp::PolyphaseTable m_Table;
    kx::dsp::PolyphaseCursor m_Cursor;
    ULONG m_Channels;
    ULONG m_MaxOutputs;
    ULONG m_MaxInputs;
    ULONG m_Stride;  // floats per channel: history + inputs
    float* m_Buffer;
};
