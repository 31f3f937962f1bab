// CVoiceWorkspace: what a voice engine's stages share within that engine,
// the scratch vectors and the FFT cache. The engine owns one; every stage
// and DSP object it builds is handed a pointer to it and reserves what it
// needs (scratch size, FFT sizes) at construction, so processing never
// allocates.
#pragma once

#include "FftCache.h"
#include "VoiceScratch.h"

class CVoiceWorkspace {
public:
    CVoiceScratch& Scratch() { return m_Scratch; }
    CFftCache& Fft() { return m_Fft; }

private:
    CVoiceScratch m_Scratch;
    CFftCache m_Fft;
};
