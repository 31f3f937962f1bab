#include "KelvanexDriver.h"

#include "DspMemory.h"
#include "EffectChain.h"
#include "EffectChainInterface.h"
#include "FilterData.h"
#include "KernelLibTopology.h"
#include "KernelLibWaveCyclic.h"
#include "MagicSound.h"
#include "MicEffectNode.h"
#include "NeoDecoder.h"
#include "NodeFactory.h"
#include "Pl2xDecoder.h"
#include "SfxVirtualizer.h"
#include "StreamingFunction.h"
#include "StreamingFunction20.h"
#include "SurroundFft.h"
#include "VirtualSurround.h"

namespace {

constexpr UCHAR kClass20Protocol = 0x20;

const DriverComponents kComponents = {CreateKelvanexAudioFunction, CreateTopologyMiniport, CreateWaveCyclicMiniport};

ULONG LoadFilterDataTable(PVOID table, PCSTR fileName)
{
    return LoadFilterData(static_cast<FILTER_DATA_TABLE*>(table), fileName);
}

VOID FreeFilterDataTable(PVOID table)
{
    FreeFilterData(static_cast<FILTER_DATA_TABLE*>(table));
}

// The engine's neighbours: the post-mix effect chain, the voice clarity and
// brilliance nodes of the output mixers, the room filter data, the
// microphone objects of the voice library, the SFX virtualiser of the
// effect-node library, the output stage's matrix decoders and the virtual
// surround engines of the effect chain's library (the node library's other
// stages are not part of this driver yet).
const ENGINE_NEIGHBOUR_SERVICES kEngineServices = {
    .CreateEffectChain = CEffectChain::Create,
    .CreateVoiceClarityNode = CreateVoiceClarityNode,
    .CreateAudioBrilliantNode = CreateAudioBrilliantNode,
    .LoadFilterData = LoadFilterDataTable,
    .FreeFilterData = FreeFilterDataTable,
    .CreateMagicSound = CMagicSound::Create,
    .CreateMicEffectNode = CMicEffectNode::Create,
    .CreateSfxVirtualizer = CreateSfxVirtualizer,
    .CreatePl2xDecoder = CreatePl2xDecoder,
    .CreateNeoDecoder = CreateNeoDecoder,
    .CreateSurroundEngine = CreateSurroundEngine,
};

PDRIVER_UNLOAD g_AdapterUnload = nullptr;

VOID KelvanexUnload(PDRIVER_OBJECT driverObject)
{
    if (g_AdapterUnload)
        g_AdapterUnload(driverObject);
    g_AdapterUnload = nullptr;
    EngineSetNeighbourServices(nullptr);
    // The headphone surround engines' shared FFT outlives every engine.
    ReleaseSurroundFftSpec();
    RemoveDspMemoryHooks();
}

}  // namespace

const DriverComponents* KelvanexComponents() { return &kComponents; }

NTSTATUS CreateKelvanexAudioFunction(PUNKNOWN outer, const UsbAudioFunctionIdentity& identity, PUNKNOWN* function)
{
    if (!function)
        return STATUS_INVALID_PARAMETER;
    *function = nullptr;
    CUSBAudioFunction* made = nullptr;
    if (identity.interfaceProtocol == kClass20Protocol) {
        made = new (NonPagedPool, KX_POOL_TAG("UA20")) CStreamingFunction20(outer);
        if (!made)
            return STATUS_INSUFFICIENT_RESOURCES;
        made->NonDelegatingAddRef();
    } else {
        made = new (NonPagedPool, KX_POOL_TAG("UA10"))
            CStreamingFunction10(outer, UsbAudioModelOf(identity.vendorId, identity.productId));
        if (!made)
            return STATUS_INSUFFICIENT_RESOURCES;
        made->NonDelegatingAddRef();
    }
    *function = made->GetNonDelegatingUnknown();
    return STATUS_SUCCESS;
}

NTSTATUS DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath)
{
    InstallDspMemoryHooks();
    EngineSetNeighbourServices(&kEngineServices);
    NTSTATUS status = KelvanexDriverEntry(driverObject, registryPath, &kComponents);
    if (!NT_SUCCESS(status)) {
        EngineSetNeighbourServices(nullptr);
        RemoveDspMemoryHooks();
        return status;
    }
    g_AdapterUnload = driverObject->DriverUnload;
    driverObject->DriverUnload = KelvanexUnload;
    return status;
}
