// CUACFeatureUnit: a class 1.0 FEATURE_UNIT descriptor as a chain of
// control nodes (switches and levels) that talk to the device with
// GET_CUR/MIN/MAX/RES and SET_CUR. The class 2.0 unit (CUAC2FeatureUnit)
// shares the node building and the channel rules and replaces the
// requests and the control bitmaps.
#pragma once

#include "UacUnit.h"

// One kind of control a feature unit may carry.
struct FeatureControl {
    UCHAR selector;
    ULONG kind;
    BOOLEAN level;
};

class CUACFeatureUnit : public CUACUnit, public IUACFeatureUnit, public IUACFeatureLevel {
public:
    DECLARE_STD_UNKNOWN();
    CUACFeatureUnit(PUNKNOWN outerUnknown, ULONG index);

    // IUACFeatureUnit (channels are the caller's channel indexes)
    STDMETHODIMP GetSwitch(ULONG controlSelector, ULONG channel, UCHAR* value) override;
    STDMETHODIMP SetSwitch(ULONG controlSelector, ULONG channel, UCHAR value) override;
    STDMETHODIMP GetControlChannelCount(ULONG controlSelector, ULONG* count) override;
    STDMETHODIMP BuildNodes(IUSBAudioFunction* function) override;
    // IUACFeatureLevel
    STDMETHODIMP GetLevel(ULONG controlSelector, ULONG channel, LONG* level) override;
    STDMETHODIMP SetLevel(ULONG controlSelector, ULONG channel, LONG level) override;
    STDMETHODIMP GetRange(ULONG controlSelector, LONG* maximum, LONG* minimum, LONG* step) override;
    STDMETHODIMP GetLevelChannelCount(ULONG controlSelector, ULONG* count) override;

    // The wire channel number of a channel index: the n-th logical channel
    // carrying the control (the master when only it does), with 5<->7 and
    // 6<->8 exchanged between the host's order and the device's.
    NTSTATUS MapChannel(ULONG controlSelector, ULONG channel, ULONG* number);

protected:
    CUACFeatureUnit(PUNKNOWN outerUnknown, ULONG index, ULONG nodeTag);
    NTSTATUS BuildUnitNodes() override { return BuildNodes(m_Function); }

    // Channel entries of the descriptor (master included) and whether the
    // entry of a channel number carries a control.
    virtual ULONG ChannelEntries() const;
    virtual BOOLEAN HasControl(ULONG number, ULONG controlSelector) const;
    virtual const FeatureControl* Controls(ULONG* count) const;
    // Whether persisted values are named after the unit and selector
    // (class 2.0) rather than the node and its stream.
    virtual BOOLEAN NamesValuesByUnit() const { return FALSE; }
    // Requests in level units (switches: 0 or 1).
    virtual NTSTATUS ReadCurrent(ULONG controlSelector, ULONG number, LONG* value);
    virtual NTSTATUS WriteCurrent(ULONG controlSelector, ULONG number, LONG value);
    virtual NTSTATUS ReadRange(ULONG controlSelector, ULONG number, LONG* maximum, LONG* minimum, LONG* step);

    NTSTATUS CreateControlNode(const FeatureControl& control, ULONG nodeId);

    ULONG m_NodeTag;
};

// Wire forms shared by both class versions: volume-like levels are signed
// 16-bit 1/256 dB, tone levels signed 8-bit 1/4 dB, switches one byte.
ULONG FeatureWireBytes(ULONG controlSelector);
LONG FeatureWireToLevel(ULONG controlSelector, const UCHAR* wire);
VOID FeatureLevelToWire(ULONG controlSelector, LONG level, UCHAR* wire);
// 5<->7 and 6<->8.
ULONG RemapSurroundChannel(ULONG number);
