#include "FftObject.h"

#include "dsp/Fft.h"
#include "dsp/Vector.h"

CFftObject::~CFftObject()
{
    ReleaseSetup();
}

VOID CFftObject::SetSize(LONG n)
{
    LONG m = 0;
    while (m < 30 && (LONG(1) << (m + 1)) <= n)
        ++m;
    if (m < 1 || m == m_Order)
        return;
    m_Order = m;
    m_Length = LONG(1) << m;
    m_Dirty |= kTransformSizeChanged;
}

VOID CFftObject::ReleaseSetup()
{
    kx::dsp::DestroyFft(m_Setup);
    m_Setup = nullptr;
    m_Work.Free();
}

LONG CFftObject::Prepare()
{
    if ((m_Dirty & kTransformSizeChanged) == 0) {
        m_Dirty = 0;
        return kPrepareUnchanged;
    }
    m_Dirty = 0;
    ReleaseSetup();
    kx::dsp::FftSetup* setup = nullptr;
    if (!kx::dsp::Succeeded(kx::dsp::CreateFft(m_Order, kx::dsp::FftScale::None, &setup)))
        return kPrepareFailed;
    const SIZE_T workFloats = (kx::dsp::FftWorkBytes(setup) + sizeof(float) - 1) / sizeof(float);
    if (!m_Work.AllocateAligned(2 * SIZE_T(m_Length) + workFloats)) {
        kx::dsp::DestroyFft(setup);
        return kPrepareFailed;
    }
    m_Setup = setup;
    return kPrepareRebuilt;
}

LONG CFftObject::Process(float* re, float* im, LONG n)
{
    return Transform(re, im, re, im, n);
}

LONG CFftObject::Transform(const float* reIn, const float* imIn, float* reOut, float* imOut, LONG n)
{
    Prepare();
    if (m_Setup == nullptr || n != m_Length)
        return 0;
    float* workRe = m_Work.Get();
    float* workIm = workRe + m_Length;
    if (!kx::dsp::Succeeded(kx::dsp::FftForwardSplit(m_Setup, reIn, imIn, workRe, workIm, workIm + m_Length)))
        return 0;
    kx::dsp::Copy(workRe, reOut, n);
    kx::dsp::Copy(workIm, imOut, n);
    return n;
}
