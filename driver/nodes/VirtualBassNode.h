// CVirtualBassNode: the holder the effect chain drives (IVirtualBass). It
// owns both virtual bass nodes and runs one by mode: 0 the filter bank, 1
// the spectral block node; any other mode processes nothing. Its mode,
// level and cut-off are the values last set; the factory hands its own
// (mode 0, level 5, 150 Hz) to both nodes, so a setting equal to them,
// which the chain does not send again, is in force from the start.
#pragma once

#include "ChainNodeInterfaces.h"
#include "VirtualBassNodes.h"

class CVirtualBassNode final : public IVirtualBass, public CEngineObject {
public:
    CVirtualBassNode(ULONG rate, ULONG channels);
    ~CVirtualBassNode();
    CVirtualBassNode(const CVirtualBassNode&) = delete;
    CVirtualBassNode& operator=(const CVirtualBassNode&) = delete;

    // IVirtualBass
    LONG Configure(ULONG rate, ULONG inputs, ULONG outputs, ULONG block) override;
    VOID SetMode(LONG mode) override { m_Mode = mode; }
    VOID SetLevel(LONG level) override;
    VOID SetCutOffFrequency(LONG hz) override;
    VOID SetLevelFine(float level) override;
    VOID SetGain(float gain) override;
    LONG GetMode() override { return m_Mode; }
    LONG GetLevel() override { return m_Level; }
    LONG GetCutOffFrequency() override { return m_CutOff; }
    float GetLevelFine() override { return m_LevelFine; }
    LONG Process(float* const* inputs, ULONG inputCount, float* const* outputs, ULONG outputCount,
                 ULONG frames) override;
    VOID Destroy() override { delete this; }

    // The nodes (null where one could not be built).
    CVirtualBassFilterBank* FilterBank() const { return m_FilterBank; }
    CVirtualBassBlock* Block() const { return m_Block; }

private:
    // f on each node that exists.
    template <class F>
    VOID Each(F f)
    {
        if (m_FilterBank)
            f(m_FilterBank);
        if (m_Block)
            f(m_Block);
    }

    LONG m_Mode;
    LONG m_Level;
    LONG m_CutOff;
    float m_LevelFine;
    CVirtualBassFilterBank* m_FilterBank;
    CVirtualBassBlock* m_Block;
};
