// Fuzz target: arbitrary property requests (set, id, verb, node, instance
// and value sizes and bytes) sent through the audio stack client to the
// topology filter of a started driver built over the fake headset graph,
// with device notifications in between. The driver is started once; a
// crash, a sanitizer report or a verifier violation ends the run.
#include "support/TopologyHeadset.h"
#include "support/FuzzHooks.h"
#include "support/FuzzInput.h"
#include "support/TopologyTestDriver.h"

#include "ks/ksmedia.h"
#include "ksclient/audio_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace kx::topo::test;

using kx::fuzz::FuzzInput;

namespace {

const GUID* const kSets[] = {
    &KSPROPSETID_Audio,          &KSPROPSETID_TopologyPrivate, &KSPROPSETID_TopologyPinInfo,
    &KSPROPSETID_NodeKind,       &KSPROPSETID_EndpointTypeSelect, &KSPROPSETID_Pin,
    &KSPROPSETID_Topology,
};

// Ids the topology tables carry, so most requests reach a handler.
const ULONG kIds[] = {1, 2, 3, 4, 12, 13, 14, 15, 16, 21, 23, 28};

const ULONG kVerbs[] = {
    KSPROPERTY_TYPE_GET, KSPROPERTY_TYPE_SET, KSPROPERTY_TYPE_BASICSUPPORT,
    KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET, KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_BASICSUPPORT, 0,
};

struct Harness {
    TopologyWorld world;
    TopologyPc pc;
    kx::ksclient::KsFilter filter;
    ULONG nodeCount = 0;
    unsigned long requests = 0;
    unsigned long answered = 0;  // requests that succeeded

    Harness()
    {
        pc.Reset(&world);
        world.graph = HeadsetGraph();
        if (!NT_SUCCESS(pc.Plug()) || world.initStatus != STATUS_SUCCESS ||
            !NT_SUCCESS(filter.Open(world.subdeviceName))) {
            std::fprintf(stderr, "topology fuzz: the driver did not start\n");
            std::abort();
        }
        nodeCount = world.topology->GetNodeCount();
    }

    void CheckViolations()
    {
        if (!pc.violations.empty()) {
            std::fprintf(stderr, "verifier: %s\n", pc.violations.front().c_str());
            std::abort();
        }
    }

    // Picks an item of the filter's table (odd mode) or of a node's table.
    bool PickCarriedProperty(uint8_t mode, FuzzInput& in, GUID* set, ULONG* id, ULONG* node)
    {
        PPCFILTER_DESCRIPTOR d = nullptr;
        if (!NT_SUCCESS(world.topology->GetDescription(&d)) || d == nullptr)
            return false;
        const PCAUTOMATION_TABLE* table = nullptr;
        if ((mode & 1) || d->NodeCount == 0) {
            *node = kx::ksclient::kNoNode;
            table = d->AutomationTable;
        } else {
            *node = in.Byte() % d->NodeCount;
            table = d->Nodes[*node].AutomationTable;
        }
        if (table == nullptr || table->PropertyCount == 0)
            return false;
        const PCPROPERTY_ITEM& item = table->Properties[in.Byte() % table->PropertyCount];
        *set = *item.Set;
        *id = item.Id;
        return true;
    }

    void One(FuzzInput& in)
    {
        GUID set;
        ULONG id;
        ULONG node;
        const uint8_t mode = in.Byte();
        if (mode < 0x80 && PickCarriedProperty(mode, in, &set, &id, &node)) {
            // A property the filter's own tables carry, on its node.
        } else {
            const uint8_t setChoice = in.Byte();
            if (setChoice < 0xF0)
                set = *kSets[setChoice % (sizeof(kSets) / sizeof(kSets[0]))];
            else
                in.Bytes(&set, sizeof(set));
            const uint8_t idChoice = in.Byte();
            id = idChoice < 0x80   ? kIds[idChoice % (sizeof(kIds) / sizeof(kIds[0]))]
                 : idChoice < 0xF0 ? idChoice % 40
                                   : in.Ulong();
            const uint8_t nodeChoice = in.Byte();
            node = nodeChoice == 0xFF   ? kx::ksclient::kNoNode
                   : nodeChoice == 0xFE ? in.Ulong()
                                        : nodeChoice % (nodeCount + 3);
        }
        const uint8_t verbChoice = in.Byte();
        const ULONG verb = verbChoice < 0xF0 ? kVerbs[verbChoice % (sizeof(kVerbs) / sizeof(kVerbs[0]))] : in.Ulong();
        const ULONG instanceSize = in.Byte() % 40;
        std::vector<BYTE> instance(instanceSize);
        in.Bytes(instance.data(), instanceSize);
        const ULONG sizeWord = ULONG(in.Byte()) | (ULONG(in.Byte()) << 8);
        const bool nullValue = (sizeWord & 0x8000) != 0;
        const ULONG valueSize = sizeWord & 0x3FF;
        std::vector<BYTE> value(valueSize);
        in.Bytes(value.data(), valueSize);
        ULONG_PTR returned = 0;
        NTSTATUS status = filter.Property(set, id, verb, instanceSize ? instance.data() : nullptr, instanceSize,
                                          nullValue || valueSize == 0 ? nullptr : value.data(), valueSize,
                                          &returned, node);
        requests++;
        if (NT_SUCCESS(status))
            answered++;
        // An answer never claims more bytes than the buffer holds.
        if (NT_SUCCESS(status) && returned > valueSize) {
            std::fprintf(stderr, "answer of %lu bytes in a %u-byte buffer (id %u, verb %#x, node %#x)\n",
                         static_cast<unsigned long>(returned), valueSize, id, verb, node);
            std::abort();
        }
        const uint8_t notify = in.Byte();
        if (notify >= 0xE0)
            world.hal->NotifyNodeChanged(in.Byte(), 1 + (notify & 1), 1 + ((notify >> 1) & 1));
        CheckViolations();
    }
};

Harness* g_harness = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // libFuzzer ends with exit(), after the stand-ins' own statics may be
    // gone, so the driver stays up to the end there; the bounded run takes
    // it down with KxFuzzFinish and checks what it left.
    if (g_harness == nullptr)
        g_harness = new Harness();
    FuzzInput in(data, size);
    do {
        g_harness->One(in);
    } while (!in.Done());
    return 0;
}

// Takes the driver down and reports what it left; the bounded run calls it.
extern "C" int KxFuzzFinish()
{
    if (g_harness == nullptr)
        return 0;
    std::fprintf(stderr, "topology fuzz: %lu requests, %lu answered\n", g_harness->requests, g_harness->answered);
    g_harness->filter.Close();
    std::string leaks;
    bool clean = g_harness->pc.Unplug(&leaks);
    g_harness->pc.Shutdown();
    bool quiet = g_harness->pc.violations.empty();
    delete g_harness;
    g_harness = nullptr;
    if (!clean)
        std::fprintf(stderr, "topology fuzz: driver left pool blocks:\n%s\n", leaks.c_str());
    if (!quiet)
        std::fprintf(stderr, "topology fuzz: verifier violations at shutdown\n");
    return clean && quiet ? 0 : 1;
}
