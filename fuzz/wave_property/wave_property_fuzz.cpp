// Fuzz target: arbitrary requests against a wave miniport (render or
// capture) over a stream in miniature: property requests of any set, id,
// verb, node and value size through every handler of the filter's
// automation tables, data-range intersections with client ranges of any
// size and content, and stream creation with arbitrary data formats. The
// value buffer is exactly the size the request claims, so a handler that
// reads or writes past it is caught by AddressSanitizer.
#include "KernelLibWaveCyclic.h"
#include "WaveProperty.h"

#include "nt/sim.h"
#include "support/WaveFakes.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using kx::wave::test::Pcm;
using kx::wave::test::WaveWorld;

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    ULONG Ulong()
    {
        ULONG v = 0;
        for (int i = 0; i < 4; ++i)
            v |= ULONG(Byte()) << (8 * i);
        return v;
    }
    void Bytes(void* out, size_t n)
    {
        auto* p = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < n; ++i)
            p[i] = Byte();
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

struct Worlds {
    WaveWorld render;
    WaveWorld capture;
    bool started = false;
};

Worlds* g_worlds = nullptr;

Worlds* Get()
{
    if (!g_worlds) {
        NtSimReset();
        g_worlds = new Worlds;
        g_worlds->render.stream.formats = {Pcm(2, 48000, 16), Pcm(2, 44100, 16), Pcm(8, 96000, 24)};
        g_worlds->capture.stream.direction = StreamCapture;
        g_worlds->capture.stream.formats = {Pcm(1, 48000, 16)};
        g_worlds->started = NT_SUCCESS(g_worlds->render.Start()) && NT_SUCCESS(g_worlds->capture.Start());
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

void FuzzProperty(WaveWorld& world, Input& in)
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
    const ULONG valueSize = in.Byte() % 96;
    auto value = std::make_unique<uint8_t[]>(valueSize ? valueSize : 1);
    in.Bytes(value.get(), valueSize);
    PCPROPERTY_REQUEST request = {};
    request.MajorTarget = world.miniport;
    const uint8_t node = in.Byte();
    request.Node = node == 0xFF ? 0xFFFFFFFF : node % 10;
    request.PropertyItem = &item;
    const ULONG verbs[] = {KSPROPERTY_TYPE_GET, KSPROPERTY_TYPE_SET, KSPROPERTY_TYPE_BASICSUPPORT, 0, in.Ulong()};
    request.Verb = verbs[in.Byte() % 5];
    request.ValueSize = valueSize;
    request.Value = (in.Byte() & 7) ? value.get() : nullptr;
    const NTSTATUS status = item.Handler(&request);
    if (NT_SUCCESS(status) && request.Value && request.ValueSize > valueSize) {
        std::fprintf(stderr, "wave fuzz: a handler answered %u bytes in a %u-byte value\n", request.ValueSize,
                     valueSize);
        std::abort();
    }
}

void FuzzIntersection(WaveWorld& world, Input& in)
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
    const ULONG output = in.Byte() % 120;
    auto result = std::make_unique<uint8_t[]>(output ? output : 1);
    ULONG length = 0;
    world.miniport->DataRangeIntersection(in.Byte() % 3, reinterpret_cast<PKSDATARANGE>(client.get()),
                                          d->Pins[0].KsPinDescriptor.DataRanges[0], output,
                                          (in.Byte() & 7) ? result.get() : nullptr, &length);
}

void FuzzNewStream(WaveWorld& world, Input& in)
{
    const ULONG size = in.Byte() % (sizeof(KSDATAFORMAT_WAVEFORMATEX) + 8);
    auto bytes = std::make_unique<uint8_t[]>(size ? size : 1);
    in.Bytes(bytes.get(), size);
    if (size < sizeof(KSDATAFORMAT))
        return;  // the port hands over at least the header, FormatSize its size
    auto* format = reinterpret_cast<KSDATAFORMAT*>(bytes.get());
    format->FormatSize = size;
    if (in.Byte() & 1)
        format->MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    PMINIPORTWAVECYCLICSTREAM stream = nullptr;
    PDMACHANNEL dma = nullptr;
    PSERVICEGROUP group = nullptr;
    NTSTATUS status = world.miniport->NewStream(&stream, nullptr, NonPagedPool, in.Byte() % 3, in.Byte() & 1,
                                                reinterpret_cast<PKSDATAFORMAT>(bytes.get()), &dma, &group);
    if (NT_SUCCESS(status) && stream) {
        stream->Release();
        dma->Release();
        group->Release();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Worlds* worlds = Get();
    Input in(data, size);
    WaveWorld& world = (in.Byte() & 1) ? worlds->capture : worlds->render;
    switch (in.Byte() % 3) {
    case 0:
        FuzzProperty(world, in);
        break;
    case 1:
        FuzzIntersection(world, in);
        break;
    default:
        FuzzNewStream(world, in);
        break;
    }
    return 0;
}

extern "C" int WaveFuzzFinish()
{
    delete g_worlds;
    g_worlds = nullptr;
    return 0;
}
