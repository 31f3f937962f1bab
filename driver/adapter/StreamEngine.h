// CStreamEngine: the endpoint half of every USB stream. It knows the
// stream's direction, name, formats and the units attached to it, runs the
// stream-processing nodes the units registered, and publishes the stream
// as one WaveCyclic subdevice connected to the topology filter while one
// of its device-side terminals has a jack plugged.
#pragma once

#include "AudioHalInterface.h"
#include "ObjectList.h"
#include "StreamEngineInterface.h"
#include "StreamProcessingNode.h"
#include "SubdeviceConnection.h"
#include "UacInterfaces.h"

inline constexpr ULONG kStreamTag = KX_POOL_TAG("Stre");
// Formats longer than the extensible record are refused.
inline constexpr USHORT kMaxFormatExtraBytes = kWaveFormatExtensibleExtra;
inline constexpr ULONG kProcessingWorkBytes = 16384;
inline constexpr ULONG kProcessingBlockBytes = kStreamProcessingBlockFrames * sizeof(FLOAT);
static_assert(kProcessingBlockBytes == 2048);
// How long the destructor waits for a user list to empty.
inline constexpr ULONG kUserListWaitSteps = 40;
inline constexpr ULONG kUserListWaitStepMs = 50;

// Bytes of a format record that may be compared or copied: 18 + cbSize,
// or 0 when cbSize runs past the 40-byte record.
ULONG FormatRecordBytes(const WAVEFORMATEXTENSIBLE* format);
// TRUE for integer PCM (tag 1, or extensible with the PCM sub-format).
BOOLEAN IsPcmFormat(const WAVEFORMATEXTENSIBLE* format);
BOOLEAN IsFloatFormat(const WAVEFORMATEXTENSIBLE* format);

class CStreamEngine : public IStreamEngine, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CStreamEngine(PUNKNOWN outerUnknown);
    ~CStreamEngine() override;

    // IStreamEngine
    STDMETHODIMP_(ULONG) GetDirection() override { return m_Direction; }
    STDMETHODIMP_(ULONG) GetEndpointType() override;
    STDMETHODIMP SetName(PCWSTR name) override;
    STDMETHODIMP GetName(PWSTR name) override;
    STDMETHODIMP_(ULONG) GetFormatCount() override;
    STDMETHODIMP GetFormat(ULONG index, WAVEFORMATEXTENSIBLE* format) override;
    STDMETHODIMP_(ULONG) GetUnitCount() override;
    STDMETHODIMP GetUnit(ULONG index, IUACNode** unit) override;
    STDMETHODIMP SetMiniportCreator(PSTREAM_MINIPORT_CREATOR creator, REFCLSID portClassId) override;
    STDMETHODIMP SetTopology(PPORT topologyPort, PUNKNOWN topologyMiniport) override;
    STDMETHODIMP InstallSubdevice(PDEVICE_OBJECT deviceObject, PIRP irp, PUNKNOWN adapter) override;
    STDMETHODIMP RemoveSubdevice(PDEVICE_OBJECT deviceObject) override;
    STDMETHODIMP FindFormat(WAVEFORMATEXTENSIBLE* format) override;
    STDMETHODIMP RegisterCallback(PCALLBACK_FUNCTION callback, PVOID context, PVOID* registration) override;
    STDMETHODIMP UnregisterCallback(PVOID registration) override;
    STDMETHODIMP_(ULONG) Reserved() override { return 0; }
    STDMETHODIMP Init(ULONG direction) override;

    // Attachments. A node or unit gains a reference the stream keeps.
    NTSTATUS AddProcessingNode(IStreamProcessingNode* node);
    // A unit whose id is attached already is not added again; a unit that
    // is also a processing node is registered as one.
    NTSTATUS AttachUnit(IUACNode* unit);
    // The work buffer and the channel blocks of the processing pass, made
    // only when a node is registered; what was made is kept on failure.
    NTSTATUS AllocateProcessingBuffers();
    // Enters a format in the list of all formats (and the 2-channel list).
    NTSTATUS AddFormat(const WAVEFORMATEXTENSIBLE* format);

    // The processing pass over device PCM in place (DISPATCH_LEVEL, no
    // allocation): PCM to planar float, every node in order, back to PCM
    // with saturation. Nothing happens without nodes or buffers.
    VOID ProcessBuffer(const WAVEFORMATEXTENSIBLE* format, PUCHAR data, ULONG bytes);
    VOID ResetProcessingNodes();
    BOOLEAN HasProcessingNodes() const { return m_ProcessingNodes && !m_ProcessingNodes->IsEmpty(); }
    // One of the nodes changes the blocks now (the per-packet pass skips
    // the conversion while none does).
    BOOLEAN AnyProcessingNodeActive() const;
    PCALLBACK_OBJECT GetCallbackObject() const { return m_CallbackObject; }

protected:
    // The three lists whose entries belong to the stream's users (the
    // USB stream keeps its registered, acquired and running clients there).
    enum UserList { UserRegistered = 0, UserAcquired = 1, UserRunning = 2, UserListCount = 3 };
    CObjectList* UserListAt(ULONG which) const { return m_UserLists[which]; }
    // FALSE when a terminal of the device side reports every jack unplugged.
    BOOLEAN IsAnyTerminalConnected();

    ULONG m_Direction = StreamRender;
    PWSTR m_Name = nullptr;
    PPORT m_WavePort = nullptr;
    GUID m_PortClassId = {};
    PSTREAM_MINIPORT_CREATOR m_MiniportCreator = nullptr;
    PPORT m_TopologyPort = nullptr;
    ISubdeviceConnection* m_TopologyConnection = nullptr;
    ULONG m_TopologyPin = 0;
    CObjectList* m_ProcessingNodes = nullptr;
    CObjectList* m_Units = nullptr;
    CObjectList* m_Formats = nullptr;
    CObjectList* m_StereoFormats = nullptr;
    CObjectList* m_UserLists[UserListCount] = {};
    PUCHAR m_ProcessingWork = nullptr;
    FLOAT** m_ChannelBlocks = nullptr;
    PCALLBACK_OBJECT m_CallbackObject = nullptr;

private:
    CObjectList* ChosenFormatList();
    NTSTATUS CreateCallbackObject();
    VOID FreeFormatList(CObjectList*& list);
    VOID ProcessChunk(const WAVEFORMATEXTENSIBLE* format, PUCHAR data, ULONG frames, ULONG channels, ULONG width);
};
