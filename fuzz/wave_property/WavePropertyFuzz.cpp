// Fuzz target: arbitrary requests against a wave miniport (render,
// render with a pass-through pin, or capture) over a stream in miniature:
// property requests of any set, id, verb, node, instance and value size
// through every handler of the filter's automation tables, on the filter,
// on a render stream (with a stand-in voice that answers the DirectSound
// sets, or with none) or on a stream the input opened; data-range
// intersections with client ranges of any size and content on every pin;
// and stream creation with data formats from a grammar (support/
// FormatGrammar.h), so that most creations succeed, followed by the port's
// calls on the new stream. The value and instance buffers are exactly the
// size the request claims, so a handler that reads or writes past them is
// caught by AddressSanitizer. At exit it prints how many creations
// succeeded.
#include "EffectChain.h"
#include "EffectChainInterface.h"
#include "KernelLibWaveCyclic.h"
#include "MiniportWaveStreamRender.h"
#include "WaveProperty.h"

#include "nt/sim.h"
#include "support/FuzzHooks.h"
#include "support/FormatGrammar.h"
#include "support/FuzzInput.h"
#include "support/WaveFakes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using kx::wave::test::FakeUsbStream;
using kx::wave::test::FakeVoice;
using kx::wave::test::Pcm;
using kx::wave::test::WaveWorld;

using kx::fuzz::BuildDataFormat;
using kx::fuzz::FuzzInput;

namespace {

struct Worlds {
    WaveWorld render;
    WaveWorld passThrough;
    WaveWorld capture;
    // The USB streams behind them, for the streams' client registrations.
    FakeUsbStream renderUsb;
    FakeUsbStream passThroughUsb;
    FakeUsbStream captureUsb;
    FakeVoice voice;
    // Render streams of the render miniport: one playing the stand-in
    // voice, one with no voice yet.
    CMiniportWaveStreamRender* voiced = nullptr;
    CMiniportWaveStreamRender* silent = nullptr;
    bool started = false;
    ~Worlds()
    {
        if (voiced)
            voiced->Release();
        if (silent)
            silent->Release();
    }
};

CMiniportWaveStreamRender* NewRenderStream(WaveWorld& world)
{
    auto* stream = new (NonPagedPool, KX_POOL_TAG("Fuzz")) CMiniportWaveStreamRender(nullptr, world.Object(), 0);
    if (!stream)
        std::abort();
    stream->AddRef();
    KSDATAFORMAT_WAVEFORMATEX format = {};
    format.DataFormat.FormatSize = sizeof(format);
    format.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    format.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    format.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    format.WaveFormatExt = Pcm(2, 48000, 16);
    if (!NT_SUCCESS(stream->SetFormat(&format.DataFormat)) || !NT_SUCCESS(stream->AllocateBuffer(4800, nullptr)))
        std::abort();
    return stream;
}

// The render engine's post-mix chain, as the driver installs it at entry;
// the chain's optional stages stay out.
const ENGINE_NEIGHBOUR_SERVICES kEngineServices = {.CreateEffectChain = CEffectChain::Create};

Worlds* g_worlds = nullptr;

Worlds* Get()
{
    if (!g_worlds) {
        NtSimReset();
        EngineSetNeighbourServices(&kEngineServices);
        g_worlds = new Worlds;
        g_worlds->render.stream.usbStream = &g_worlds->renderUsb;
        g_worlds->passThrough.stream.usbStream = &g_worlds->passThroughUsb;
        g_worlds->capture.stream.usbStream = &g_worlds->captureUsb;
        g_worlds->render.stream.formats = {Pcm(2, 48000, 16), Pcm(2, 44100, 16), Pcm(8, 96000, 24)};
        WAVEFORMATEXTENSIBLE ac3 = Pcm(2, 48000, 16);
        ac3.SubFormat = KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL;
        g_worlds->passThrough.stream.endpointType = kWavePassThroughEndpointType;
        g_worlds->passThrough.stream.formats = {Pcm(2, 48000, 16), ac3};
        g_worlds->capture.stream.direction = StreamCapture;
        g_worlds->capture.stream.formats = {Pcm(1, 48000, 16)};
        g_worlds->started = NT_SUCCESS(g_worlds->render.Start()) && NT_SUCCESS(g_worlds->passThrough.Start()) &&
                            NT_SUCCESS(g_worlds->capture.Start());
        if (g_worlds->started) {
            g_worlds->voiced = NewRenderStream(g_worlds->render);
            g_worlds->voiced->AdoptVoice(&g_worlds->voice);
            g_worlds->silent = NewRenderStream(g_worlds->render);
        }
        if (!g_worlds->started) {
            std::fprintf(stderr, "wave fuzz: the miniports did not start\n");
            std::abort();
        }
    }
    return g_worlds;
}

// Every property item of the filter's automation tables, nodes included.
void CollectItems(const PCFILTER_DESCRIPTOR* d, std::vector<const PCPROPERTY_ITEM*>* items)
{
    auto add = [items](const PCAUTOMATION_TABLE* table) {
        if (!table)
            return;
        for (ULONG i = 0; i < table->PropertyCount; ++i)
            items->push_back(&table->Properties[i]);
    };
    add(d->AutomationTable);
    for (ULONG n = 0; n < d->NodeCount; ++n)
        add(d->Nodes[n].AutomationTable);
}

void FuzzProperty(Worlds* worlds, WaveWorld& world, FuzzInput& in, PMINIPORTWAVECYCLICSTREAM stream = nullptr)
{
    PCFILTER_DESCRIPTOR* d = nullptr;
    if (!NT_SUCCESS(world.miniport->GetDescription(&d)))
        std::abort();
    std::vector<const PCPROPERTY_ITEM*> items;
    CollectItems(d, &items);
    if (items.empty())
        return;
    PCPROPERTY_ITEM item = *items[in.Byte() % items.size()];
    if (in.Byte() & 1)
        item.Id = in.Ulong();  // the handler sees an id its table does not list
    const ULONG valueSize = in.Byte() % 200;
    auto value = std::make_unique<uint8_t[]>(valueSize ? valueSize : 1);
    in.Bytes(value.get(), valueSize);
    const ULONG instanceSize = in.Byte() % 12;
    auto instance = std::make_unique<uint8_t[]>(instanceSize ? instanceSize : 1);
    in.Bytes(instance.get(), instanceSize);
    PCPROPERTY_REQUEST request = {};
    request.MajorTarget = world.miniport;
    // Pin requests of the render filter name one of its streams.
    const uint8_t target = in.Byte() % 3;
    if (stream)
        request.MinorTarget = stream;
    else if (&world == &worlds->render && target == 1)
        request.MinorTarget = static_cast<IMiniportWaveCyclicStream*>(worlds->voiced);
    else if (&world == &worlds->render && target == 2)
        request.MinorTarget = static_cast<IMiniportWaveCyclicStream*>(worlds->silent);
    const uint8_t node = in.Byte();
    request.Node = node == 0xFF ? 0xFFFFFFFF : node % 10;
    request.PropertyItem = &item;
    const ULONG verbs[] = {KSPROPERTY_TYPE_GET, KSPROPERTY_TYPE_SET, KSPROPERTY_TYPE_BASICSUPPORT, 0, in.Ulong()};
    request.Verb = verbs[in.Byte() % 5];
    request.InstanceSize = instanceSize;
    request.Instance = (in.Byte() & 7) ? instance.get() : nullptr;
    request.ValueSize = valueSize;
    request.Value = (in.Byte() & 7) ? value.get() : nullptr;
    // What the stand-in voice answers: a result and up to 80 bytes.
    FakeVoice& voice = worlds->voice;
    voice.calls.clear();
    const HRESULT results[] = {S_OK, E_INVALIDARG, E_NOTIMPL, static_cast<HRESULT>(STATUS_BUFFER_TOO_SMALL)};
    voice.result = results[in.Byte() % 4];
    voice.support = in.Byte() & 3;
    voice.answer.assign(in.Byte() % 80, in.Byte());
    ULONG flags = in.Byte() & 1;
    worlds->voiced->CreationFlags(kLevelVerbSet, &flags);
    const NTSTATUS status = item.Handler(&request);
    if (NT_SUCCESS(status) && request.Value && request.ValueSize > valueSize) {
        std::fprintf(stderr, "wave fuzz: a handler answered %u bytes in a %u-byte value\n", request.ValueSize,
                     valueSize);
        std::abort();
    }
}

void FuzzIntersection(WaveWorld& world, FuzzInput& in)
{
    PCFILTER_DESCRIPTOR* d = nullptr;
    if (!NT_SUCCESS(world.miniport->GetDescription(&d)))
        std::abort();
    const ULONG clientSize = in.Byte() % (sizeof(KSDATARANGE_AUDIO) + 8);
    auto client = std::make_unique<uint8_t[]>(clientSize ? clientSize : 1);
    in.Bytes(client.get(), clientSize);
    // The port hands over a whole header whose FormatSize is the bytes it
    // received; the audio fields past it are the miniport's to check.
    if (clientSize < sizeof(KSDATARANGE))
        return;
    auto* range = reinterpret_cast<KSDATARANGE*>(client.get());
    range->FormatSize = clientSize;
    // Mostly a plausible header so the deeper checks are reached.
    if (in.Byte() & 1) {
        range->MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
        range->SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
        if (in.Byte() & 1)
            range->Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    }
    if (in.Byte() & 1)
        range->SubFormat = KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL;
    if (in.Byte() & 1)
        range->Specifier = KSDATAFORMAT_SPECIFIER_DSOUND;
    const ULONG output = in.Byte() % 120;
    auto result = std::make_unique<uint8_t[]>(output ? output : 1);
    ULONG length = 0;
    // The own range is the pin's when it streams, else the streaming pin's.
    const ULONG pin = in.Byte() % 3;
    const PCPIN_DESCRIPTOR& own = pin < d->PinCount && pin != kWaveBridgePin ? d->Pins[pin] : d->Pins[0];
    world.miniport->DataRangeIntersection(pin, reinterpret_cast<PKSDATARANGE>(client.get()),
                                          own.KsPinDescriptor.DataRanges[0], output,
                                          (in.Byte() & 7) ? result.get() : nullptr, &length);
}

// What the stream creations came to, per miniport (printed at exit).
struct Creations {
    unsigned long tried = 0;
    unsigned long made = 0;
};
Creations g_creations[3];  // capture, pass-through, render

void PrintCreations()
{
    const char* names[] = {"capture", "pass-through", "render"};
    unsigned long tried = 0, made = 0;
    for (const Creations& c : g_creations) {
        tried += c.tried;
        made += c.made;
    }
    std::fprintf(stderr, "fuzz figures: %lu of %lu stream creations succeeded (%.0f %%):", made, tried,
                 tried ? 100.0 * double(made) / double(tried) : 0.0);
    for (int i = 0; i < 3; ++i)
        std::fprintf(stderr, " %s %lu/%lu", names[i], g_creations[i].made, g_creations[i].tried);
    std::fprintf(stderr, "\n");
}

// The port's calls on an open stream, in any order: state changes (the
// port walks STOP, ACQUIRE, PAUSE, RUN one step at a time), new formats,
// positions, notification intervals, silence and buffer sizes inside the
// DMA buffer, and property requests aimed at the stream.
void DriveStream(Worlds* worlds, WaveWorld& world, PMINIPORTWAVECYCLICSTREAM stream, PDMACHANNEL dma,
                 FuzzInput& in)
{
    KSSTATE state = KSSTATE_STOP;
    std::vector<uint8_t> format;
    for (size_t step = 0, steps = in.Pick(16); step < steps; ++step) {
        switch (in.Pick(9)) {
        case 0:
        case 1: {
            const bool up = in.Pick(4) != 0;
            if (up && state < KSSTATE_RUN)
                state = KSSTATE(state + 1);
            else if (!up && state > KSSTATE_STOP)
                state = KSSTATE(state - 1);
            stream->SetState(state);
            break;
        }
        case 2: {
            const auto& offered = world.stream.formats;
            BuildDataFormat(in, offered.data(), offered.size(), &format);
            stream->SetFormat(reinterpret_cast<PKSDATAFORMAT>(format.data()));
            break;
        }
        case 3: {
            ULONG position = 0;
            stream->GetPosition(&position);
            LONGLONG physical = LONGLONG(in.Ulong()) << (in.Pick(2) * 16);
            stream->NormalizePhysicalPosition(&physical);
            break;
        }
        case 4: {
            ULONG framing = 0;
            stream->SetNotificationFreq(in.Byte(), &framing);
            break;
        }
        case 5:
            if (PVOID buffer = dma->SystemAddress())
                stream->Silence(buffer, in.Ulong() % (dma->BufferSize() + 1));
            break;
        case 6:
            dma->SetBufferSize(in.Ulong() % (dma->AllocatedBufferSize() + 1));
            dma->TransferCount();
            dma->MaximumBufferSize();
            break;
        case 7:
            FuzzProperty(worlds, world, in, stream);
            break;
        default:
            NtSimAdvance(ULONGLONG(1 + in.Pick(20)) * 10000);  // a few milliseconds pass
            break;
        }
    }
    // The port stops a stream before it lets it go.
    while (state > KSSTATE_STOP) {
        state = KSSTATE(state - 1);
        stream->SetState(state);
    }
}

void FuzzNewStream(Worlds* worlds, WaveWorld& world, FuzzInput& in)
{
    const auto& offered = world.stream.formats;
    std::vector<uint8_t> format;
    BuildDataFormat(in, offered.data(), offered.size(), &format);
    // The port opens streaming pins in their own direction.
    PCFILTER_DESCRIPTOR* d = nullptr;
    if (!NT_SUCCESS(world.miniport->GetDescription(&d)))
        std::abort();
    ULONG pin = ULONG(in.Pick(d->PinCount));
    if (pin == kWaveBridgePin && in.Pick(8) != 0)
        pin = kWaveStreamingPin;
    const BOOLEAN capture = (&world == &worlds->capture) != (in.Pick(16) == 15);
    Creations& count = g_creations[&world == &worlds->capture ? 0 : &world == &worlds->passThrough ? 1 : 2];
    PMINIPORTWAVECYCLICSTREAM stream = nullptr;
    PDMACHANNEL dma = nullptr;
    PSERVICEGROUP group = nullptr;
    count.tried++;
    NTSTATUS status = world.miniport->NewStream(&stream, nullptr, NonPagedPool, pin, capture,
                                                reinterpret_cast<PKSDATAFORMAT>(format.data()), &dma, &group);
    if (!NT_SUCCESS(status) || !stream)
        return;
    count.made++;
    DriveStream(worlds, world, stream, dma, in);
    stream->Release();
    dma->Release();
    group->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool printing = std::atexit(PrintCreations) == 0;
    (void)printing;
    Worlds* worlds = Get();
    FuzzInput in(data, size);
    const uint8_t which = in.Byte() % 4;
    WaveWorld& world = which == 0 ? worlds->capture : which == 1 ? worlds->passThrough : worlds->render;
    switch (in.Byte() % 3) {
    case 0:
        FuzzProperty(worlds, world, in);
        break;
    case 1:
        FuzzIntersection(world, in);
        break;
    default:
        FuzzNewStream(worlds, world, in);
        break;
    }
    return 0;
}

extern "C" int KxFuzzFinish()
{
    delete g_worlds;
    g_worlds = nullptr;
    EngineSetNeighbourServices(nullptr);
    return 0;
}
