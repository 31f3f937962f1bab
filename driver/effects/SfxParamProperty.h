// CSfxParamProperty: the parameters of the four sound-enhancement nodes
// (voice clarity, virtual bass, adaptive volume, audio brilliance), one
// record each, reached through property ids 3001 to 3004 with an
// EffectPropertyRequest and fed to the engine's ISoundEnhancement.
//
//   id    record (registry value)     fields (32-bit)                 accepted        capability
//   3001  VoiceClarityParam, 12       enable, level, suppression dB   0..1, 0..10, 0..20  bit 18
//   3002  VirtualBassParam, 16        enable, mode, level, cut-off Hz 0..1, 0..1, 0..10, cut-off  bit 19
//   3003  AdaptiveVolumeParam, 12     enable, mode, level             0..1, 0..1, 0..100  bit 20
//   3004  AudioBrilliantParam, 8      enable, level                   0..1, 0..10 (clamped)  bit 21
//
// The object exists when the stream offers any of the four nodes; a record
// whose node the stream does not offer is refused both ways
// (STATUS_INVALID_PARAMETER, as for an object that is not there).
//
// The engine's setters store any value, so the ranges (the panel's own, and
// what the nodes can do) are checked here: a field outside its range is
// refused with STATUS_INVALID_PARAMETER before the engine hears of it. The
// cut-off takes the panel's five only (100, 150, 200, 300, 400 Hz): the
// block node's harmonic arrays are sized for them. The virtual bass modes
// are the holder's two nodes (0 filter bank, 1 spectral block; a mode the
// holder has no node for would process nothing). The
// brilliance level is clamped to 0..10 instead, here and at load: the
// node's formulas are written for that range (from level 30 on its shelf
// would not be stable). A
// SET then tells the engine every field (adaptive volume: enable, level,
// mode) and only when all are accepted stores and writes the record; a
// refusal tells the engine the stored fields again and is returned (the
// enable of a node that does not run yet is refused that way). At load, a
// stored field that is out of range or refused takes its default.
#pragma once

#include "EffectProperty.h"
#include "EffectPropertyTable.h"
#include "SettingsInterfaces.h"

inline constexpr ULONG kSfxParamFirstId = 3001;
inline constexpr ULONG kSfxParamRecords = 4;
inline constexpr ULONG kSfxParamMaxFields = 4;

class CSfxParamProperty : public CEffectProperty {
public:
    static NTSTATUS Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

    // value: an EffectPropertyRequest; size: the size of its value.
    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;

private:
    NTSTATUS Load() override;
    ISoundEnhancement* Engine() const { return static_cast<ISoundEnhancement*>(m_EffectInterface); }
    // The record of a request, or null for another id or a short value.
    ULONG* Record(const EffectPropertyRequest* request, ULONG size, ULONG* row);
    // The request's record belongs to a node the stream offers.
    BOOLEAN Offered(const EffectPropertyRequest* request) const;

    ULONG m_Records[kSfxParamRecords][kSfxParamMaxFields];
    ULONG m_Offered;  // bit r: record r's node is offered
};
