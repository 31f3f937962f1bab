// An engine for the effect property objects that logs every call of its
// settings interfaces and refuses the ones a test names, so a test sees
// exactly what an object asked of the engine and how it answers a refusal.
#pragma once

#include "MagicSoundInterface.h"
#include "SettingsInterfaces.h"
#include "StreamManagerInterface.h"

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kx::test {

// The call log shared by the fake interfaces: "SetRoom(2)", ...
class CCallLog {
public:
    template <class... A>
    HRESULT Log(const char* name, A... arguments)
    {
        std::ostringstream call;
        call << name << "(";
        [[maybe_unused]] const char* separator = "";
        ((call << separator << arguments, separator = ", "), ...);
        call << ")";
        m_Calls.push_back(call.str());
        const auto refused = m_Refuse.find(name);
        return refused == m_Refuse.end() ? S_OK : refused->second;
    }
    // Calls whose text begins with `prefix`.
    size_t Count(const std::string& prefix) const
    {
        size_t n = 0;
        for (const std::string& c : m_Calls)
            n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    std::vector<std::string> m_Calls;
    std::map<std::string, HRESULT> m_Refuse;
};

template <class I>
class TFakeInterface : public I {
public:
    explicit TFakeInterface(CCallLog* log) : m_Log(log) {}
    STDMETHODIMP QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

protected:
    CCallLog* m_Log;
};

class CFakeGraphicEq : public TFakeInterface<IGraphicEq> {
public:
    using TFakeInterface::TFakeInterface;
    STDMETHODIMP Enable(BOOLEAN enable) override { return m_Log->Log("Enable", int(enable)); }
    STDMETHODIMP SetBandGainAllChannels(ULONG band, LONG gain) override
    {
        return m_Log->Log("SetBandGainAllChannels", band, gain);
    }
    STDMETHODIMP SetBandGain(ULONG channel, ULONG band, LONG gain) override
    {
        return m_Log->Log("SetBandGain", channel, band, gain);
    }
};

class CFakeSmartVolume : public TFakeInterface<ISmartVolume> {
public:
    using TFakeInterface::TFakeInterface;
    STDMETHODIMP SetMode(LONG mode) override { return m_Log->Log("SetMode", mode); }
    STDMETHODIMP GetMode(LONG*) override { return E_NOTIMPL; }
};

class CFakeHeadphoneRoom : public TFakeInterface<IHeadphoneRoom> {
public:
    using TFakeInterface::TFakeInterface;
    STDMETHODIMP Enable(BOOLEAN enable) override { return m_Log->Log("Enable", int(enable)); }
    STDMETHODIMP SetRoom(ULONG room) override { return m_Log->Log("SetRoom", room); }
};

class CFakeGxParams : public TFakeInterface<IGxParams> {
public:
    using TFakeInterface::TFakeInterface;
    STDMETHODIMP SetRolloffScale(float scale) override { return m_Log->Log("SetRolloffScale", scale); }
    STDMETHODIMP EnableFocus(LONG enable) override { return m_Log->Log("EnableFocus", enable); }
    STDMETHODIMP SetFocusMirror(LONG mirror) override { return m_Log->Log("SetFocusMirror", mirror); }
    STDMETHODIMP SetFocusWidth(LONG degrees) override { return m_Log->Log("SetFocusWidth", degrees); }
    STDMETHODIMP SetFocusLevel(LONG millibels) override { return m_Log->Log("SetFocusLevel", millibels); }
    STDMETHODIMP SetFocusRotation(LONG degrees) override { return m_Log->Log("SetFocusRotation", degrees); }
};

class CFakeBassManagement : public TFakeInterface<IBassManagement> {
public:
    using TFakeInterface::TFakeInterface;
    STDMETHODIMP SetBassMode(LONG value, ULONG type) override { return m_Log->Log("SetBassMode", value, type); }
    STDMETHODIMP SetBassCornerFrequency(ULONG frequency) override
    {
        return m_Log->Log("SetBassCornerFrequency", frequency);
    }
    STDMETHODIMP SetBassGain(float gainDb) override { return m_Log->Log("SetBassGain", gainDb); }
    STDMETHODIMP SetSpeakerSize(ULONG speaker, LONG size) override
    {
        return m_Log->Log("SetSpeakerSize", speaker, size);
    }
    STDMETHODIMP SetSpeakerCompensation(LONG enable) override { return m_Log->Log("SetSpeakerCompensation", enable); }
    STDMETHODIMP SetBassOption(LONG option) override { return m_Log->Log("SetBassOption", option); }
    STDMETHODIMP SetSpeakerDelays(LONG centre, LONG side, LONG back) override
    {
        return m_Log->Log("SetSpeakerDelays", centre, side, back);
    }
};

class CFakeKaraoke : public TFakeInterface<IKaraoke> {
public:
    using TFakeInterface::TFakeInterface;
    STDMETHODIMP EnableKaraoke(LONG value) override { return m_Log->Log("EnableKaraoke", value); }
    STDMETHODIMP EnablePitchShift(LONG value) override { return m_Log->Log("EnablePitchShift", value); }
    STDMETHODIMP SetPitchShiftLevel(LONG value) override { return m_Log->Log("SetPitchShiftLevel", value); }
    STDMETHODIMP EnableVocalFading(LONG value) override { return m_Log->Log("EnableVocalFading", value); }
    STDMETHODIMP SetVocalFadingLevel(LONG value) override { return m_Log->Log("SetVocalFadingLevel", value); }
};

// The voice changer CreateMagicSound hands out (refused when the log
// refuses "CreateMagicSound").
class CFakeMagicSound : public TFakeInterface<IMagicSound> {
public:
    using TFakeInterface::TFakeInterface;
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        *object = IsEqualGUID(iid, IID_IMagicSound) || IsEqualGUID(iid, IID_IUnknown) ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP Enable(LONG enable) override { return m_Log->Log("Enable", enable); }
    STDMETHODIMP EnableEcho(LONG enable) override { return m_Log->Log("EnableEcho", enable); }
    STDMETHODIMP SetEchoGain(LONG gainDb) override { return m_Log->Log("SetEchoGain", gainDb); }
    STDMETHODIMP SetEchoParameters(const ECHO_REVERB_PARAMS* record) override
    {
        return m_Log->Log("SetEchoParameters", record ? record->flDecayTime : 0.0f);
    }
    STDMETHODIMP EnablePitchShift(LONG enable) override { return m_Log->Log("EnablePitchShift", enable); }
    STDMETHODIMP SetPitchLevel(LONG semitones) override { return m_Log->Log("SetPitchLevel", semitones); }
    STDMETHODIMP Process(SHORT*, SHORT*, ULONG count) override { return m_Log->Log("Process", count); }
    STDMETHODIMP ProcessInt32(LONG*, ULONG count, LONG mixDry) override
    {
        return m_Log->Log("ProcessInt32", count, mixDry);
    }
    STDMETHODIMP ProcessInt16(SHORT*, ULONG count, LONG mixDry) override
    {
        return m_Log->Log("ProcessInt16", count, mixDry);
    }
    STDMETHODIMP SetMode(ULONG mode) override { return m_Log->Log("SetMode", mode); }
    STDMETHODIMP SetPreset(ULONG preset) override { return m_Log->Log("SetPreset", preset); }
};

// The engine: QueryInterface answers the fakes, CreateMagicSound hands out
// the fake voice changer; everything else of IStreamManager is not
// implemented.
class CFakeEngine : public IStreamManager {
public:
    CFakeEngine()
        : m_GraphicEq(&m_Log), m_SmartVolume(&m_Log), m_HeadphoneRoom(&m_Log), m_GxParams(&m_Log),
          m_BassManagement(&m_Log), m_Karaoke(&m_Log), m_MagicSound(&m_Log)
    {
    }
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        const std::pair<const GUID*, IUnknown*> table[] = {
            {&IID_IGraphicEq, &m_GraphicEq},     {&IID_ISmartVolume, &m_SmartVolume},
            {&IID_IHeadphoneRoom, &m_HeadphoneRoom}, {&IID_IGxParams, &m_GxParams},
            {&IID_IBassManagement, &m_BassManagement}, {&IID_IKaraoke, &m_Karaoke},
        };
        for (const auto& [guid, face] : table)
            if (IsEqualGUID(iid, *guid)) {
                *object = face;
                return S_OK;
            }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_Refs); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_Refs); }

    STDMETHODIMP OpenStreamManager(ULONG, ULONG, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP CloseStreamManager() override { return E_NOTIMPL; }
    STDMETHODIMP SetEngineConfig(ULONG, ULONG, BOOLEAN, BOOLEAN, LONG, BOOLEAN, BOOLEAN, ULONG, ULONG, ULONG) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP CreateVoice(IUnknown**, IUnknown*, const WAVEFORMATEX*, BOOLEAN, ULONG, IUnknown*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Render() override { return E_NOTIMPL; }
    STDMETHODIMP SetSpeakerConfig(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetOutputRate(ULONG, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetVirtualizerConfig(const LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetChannelMap(const ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Reopen(ULONG, ULONG, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetBassCornerFrequency(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP CreateSideStream(IUnknown**, IUnknown*, const WAVEFORMATEX*) override { return E_NOTIMPL; }
    STDMETHODIMP ReadOutputTap(SHORT*, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetChannelCount(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP CreateMagicSound(IUnknown** object) override
    {
        const HRESULT result = m_Log.Log("CreateMagicSound");
        *object = SUCCEEDED(result) ? static_cast<IUnknown*>(&m_MagicSound) : nullptr;
        return result;
    }
    STDMETHODIMP EnableMatrixDecoder(BOOLEAN) override { return E_NOTIMPL; }
    STDMETHODIMP SetDecoderSelection(const LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetOption(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetSampleFormat(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetLevelMeterEnable(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetLevels(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetEngineWordA(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetEngineWordB(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP CreateMultichannelVoice(IUnknown**, IUnknown*, const WAVEFORMATEX*, IUnknown*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP SetEngineWordC(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetVersionRecord(void*) override { return E_NOTIMPL; }
    STDMETHODIMP SetEngineWordD(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetEngineWordE(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetEngineWordF(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetEngineWordG(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetSourceGain(float) override { return E_NOTIMPL; }
    STDMETHODIMP CreateVoiceEx(IUnknown**, IUnknown*, const WAVEFORMATEX*, IUnknown*) override { return E_NOTIMPL; }
    STDMETHODIMP CreateDeviceRateSideStream(IUnknown**, IUnknown*, const WAVEFORMATEX*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP CreateMicEffectNode(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP SetMasterGain(LONG) override { return E_NOTIMPL; }

    CCallLog m_Log;
    LONG m_Refs = 0;

private:
    CFakeGraphicEq m_GraphicEq;
    CFakeSmartVolume m_SmartVolume;
    CFakeHeadphoneRoom m_HeadphoneRoom;
    CFakeGxParams m_GxParams;
    CFakeBassManagement m_BassManagement;
    CFakeKaraoke m_Karaoke;
    CFakeMagicSound m_MagicSound;
};

}  // namespace kx::test
