// IEffectProperty and the common frame of the effect property objects.
//
// An effect property object binds one engine settings interface to a group
// of registry values (under the device's Settings key, named by base name
// and value index) and to property identifiers of the private effect
// property set. Creation reads the values (defaults first) and pushes them
// into the engine; a SET passes a value to the engine and stores it when
// the engine accepts it; a GET answers from the object's copy.
#pragma once

#include "StreamEngineInterface.h"
#include "StreamManagerInterface.h"
#include "ks/private_sets.h"
#include "stdunk.h"

// {9471D35C-5CAE-4F67-BC3A-D3333809E0F2}
KX_DEFINE_GUID(IID_IEffectProperty, 0x9471D35C, 0x5CAE, 0x4F67, 0xBC, 0x3A, 0xD3, 0x33, 0x38, 0x09, 0xE0, 0xF2);

struct IEffectProperty : IUnknown {
    STDMETHOD(SetValue)(PVOID value, ULONG size) PURE;
    STDMETHOD(Reserved)() PURE;
    STDMETHOD(GetValue)(PVOID value, ULONG size) PURE;
    // Interleaved 16-bit stereo frames, processed in place.
    STDMETHOD(ProcessCapture)(SHORT* frames, ULONG count) PURE;
    STDMETHOD(Reset)() PURE;
};

// What the miniport hands to the objects that serve several identifiers.
struct EffectPropertyRequest {
    ULONG PropertyId;
    PVOID Value;
};

// Bit 31 of a value's first word: the SET only names what the next GET reads.
inline constexpr ULONG kReadSelectorBit = 0x80000000u;
inline constexpr ULONG kMaximumSelectorBytes = 20;

// The pending read selector of an object: kept by a selecting SET, used
// (and dropped) by the next GET.
class CReadSelector {
public:
    CReadSelector(ULONG keptBytes) : m_KeptBytes(keptBytes), m_Pending(FALSE), m_Kept{} {}
    // TRUE when the value is a selector (then kept; the SET succeeds).
    BOOLEAN Take(const VOID* value, ULONG size);
    // STATUS_UNSUCCESSFUL without a pending selector or for a short buffer;
    // else copies the kept bytes (bit 31 cleared) to the buffer's start.
    NTSTATUS Answer(VOID* buffer, ULONG size);
    // The item words of the selector last answered.
    ULONG Word(ULONG index) const { return index < kMaximumSelectorBytes / 4 ? m_Kept[index] : 0; }

private:
    ULONG m_KeptBytes;
    BOOLEAN m_Pending;
    ULONG m_Kept[kMaximumSelectorBytes / 4];
};

struct CapabilityRecord;
class IEffectPropertyList;

// What a creation routine is given.
struct EFFECT_PROPERTY_CONTEXT {
    PDEVICE_OBJECT Settings;
    IStreamEngine* Stream;
    ULONG StreamIndex;
    IStreamManager* Engine;
    const CapabilityRecord* Capabilities;
    // The list the objects made so far are in (an object may share state
    // with one made before it); may be null.
    IEffectPropertyList* List;
};

// Pool tag of the equaliser, virtual-speaker, bass-management, smart-volume,
// matrix-decoder, headphone-room and 3D-parameter objects.
inline constexpr ULONG kRenderPropertyTag = KX_POOL_TAG("Livi");
// Pool tag of the karaoke and microphone-effect objects.
inline constexpr ULONG kSingPropertyTag = KX_POOL_TAG("SING");

// A registry value of an object: base name, size in bytes and default.
struct EFFECT_VALUE {
    PCWSTR Name;
    ULONG Bytes;
    const VOID* Default;
};

class CEffectProperty : public IEffectProperty, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();

    // IEffectProperty answers of the frame: slot 4 and the capture slots
    // are not implemented unless a class provides them.
    STDMETHODIMP Reserved() override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP ProcessCapture(SHORT*, ULONG) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP Reset() override { return STATUS_NOT_IMPLEMENTED; }

    ULONG ValueIndex() const { return m_ValueIndex; }

protected:
    CEffectProperty();
    ~CEffectProperty() override;

    // Binds the object: settings handle, value index, the engine's
    // IStreamManager (a reference is kept) and the engine interface `iid`
    // (a reference is kept; null iid: none). STATUS_UNSUCCESSFUL without an
    // engine; the engine's status when it refuses the interface.
    NTSTATUS Bind(PDEVICE_OBJECT settings, IStreamEngine* stream, ULONG streamIndex, IStreamManager* engine,
                  const GUID* iid);

    // Persistence: the default first, then the stored bytes when they fit
    // (a longer value keeps the default, a shorter one replaces the leading
    // bytes). Read failures are not reported.
    VOID LoadValue(const EFFECT_VALUE& value, VOID* destination);
    NTSTATUS StoreValue(const EFFECT_VALUE& value, const VOID* source);
    // An accepted record: copied over the object's own and written.
    VOID KeepRecord(const EFFECT_VALUE& value, VOID* kept, const VOID* record);
    // The GET of an object that answers its whole record: STATUS_UNSUCCESSFUL
    // for a missing or short buffer.
    static NTSTATUS AnswerRecord(const VOID* record, ULONG bytes, PVOID value, ULONG size);

    // For a class's creation routine: finish the common part of creation
    // (Bind, then the class's Load), hand out the IEffectProperty reference
    // or destroy the half-built object.
    static NTSTATUS Complete(CEffectProperty* object, PDEVICE_OBJECT settings, IStreamEngine* stream,
                             ULONG streamIndex, IStreamManager* engine, const GUID* iid, IEffectProperty** result);
    static NTSTATUS Complete(CEffectProperty* object, const EFFECT_PROPERTY_CONTEXT& context, const GUID* iid,
                             IEffectProperty** result)
    {
        return Complete(object, context.Settings, context.Stream, context.StreamIndex, context.Engine, iid, result);
    }
    // Reads the values and pushes them into the engine.
    virtual NTSTATUS Load() = 0;

    PDEVICE_OBJECT m_SettingsHandle;
    ULONG m_ValueIndex;
    IStreamManager* m_DriverContext;
    IUnknown* m_EffectInterface;
};

// A float of a property request inside [lo, hi]; NaN and infinities fail.
inline BOOLEAN FloatInRange(float x, float lo, float hi)
{
    return lo <= x && x <= hi;
}
