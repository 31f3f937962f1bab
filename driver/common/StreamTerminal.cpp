#include "StreamTerminal.h"

#include "UacInterfaces.h"

BOOLEAN FindStreamTerminal(IStreamEngine* stream, BOOLEAN capture, ULONG* id)
{
    const ULONG wanted = capture ? UacNodeOutputTerminal : UacNodeInputTerminal;
    const ULONG count = stream->GetUnitCount();
    BOOLEAN found = FALSE;
    for (ULONG i = 0; i < count; ++i) {
        IUACNode* node = nullptr;
        if (!NT_SUCCESS(stream->GetUnit(i, &node)) || !node || node->GetType() != wanted)
            continue;
        IUACTerminal* terminal = nullptr;
        if (NT_SUCCESS(node->QueryInterface(IID_IUACTerminal, reinterpret_cast<PVOID*>(&terminal)))) {
            ULONG type = 0xFFFFFFFF;
            if (NT_SUCCESS(terminal->GetEndpointType(&type)) && type == 0) {
                *id = node->GetId();
                found = TRUE;
            }
            terminal->Release();
        }
    }
    return found;
}
