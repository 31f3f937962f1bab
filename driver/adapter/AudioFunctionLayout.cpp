#include "AudioFunctionLayout.h"

#include <cstring>

namespace {

constexpr UCHAR kInterfaceDescriptor = 0x04;
constexpr UCHAR kAssociationDescriptor = 0x0B;
constexpr UCHAR kCsInterfaceDescriptor = 0x24;
constexpr UCHAR kAudioClass = 1;
constexpr UCHAR kControlSubclass = 1;
constexpr UCHAR kStreamingSubclass = 2;
constexpr UCHAR kHeaderSubtype = 1;
constexpr UCHAR kClass20Protocol = 0x20;
constexpr ULONG kHeader10Collection = 7;  // bInCollection; baInterfaceNr follows
constexpr ULONG kMaxFunctions = 8;

struct FunctionEntry {
    AUDIO_FUNCTION_LAYOUT layout;
    BOOLEAN declared;  // by an interface association or a header collection
};

VOID AddInterface(AUDIO_FUNCTION_LAYOUT* layout, UCHAR number)
{
    if (number == layout->ControlInterface || AudioFunctionClaims(*layout, number) ||
        layout->InterfaceCount == kMaxFunctionInterfaces)
        return;
    layout->Interfaces[layout->InterfaceCount++] = number;
}

}  // namespace

BOOLEAN AudioFunctionClaims(const AUDIO_FUNCTION_LAYOUT& layout, UCHAR interfaceNumber)
{
    if (layout.ControlInterface != 0xFF && interfaceNumber == layout.ControlInterface)
        return TRUE;
    for (ULONG i = 0; i < layout.InterfaceCount; ++i)
        if (layout.Interfaces[i] == interfaceNumber)
            return TRUE;
    return FALSE;
}

VOID FindAudioFunction(const UCHAR* configuration, ULONG length, AUDIO_FUNCTION_LAYOUT* layout)
{
    memset(layout, 0, sizeof(*layout));
    layout->ControlInterface = 0xFF;
    if (!configuration)
        return;
    FunctionEntry functions[kMaxFunctions];
    ULONG count = 0;
    // Interfaces of each function that follow its AudioControl interface
    // (the claim of a function that declares none), and which interface
    // numbers are AudioStreaming ones.
    UCHAR following[kMaxFunctions][kMaxFunctionInterfaces];
    ULONG followingCount[kMaxFunctions] = {};
    BOOLEAN streaming[256] = {};
    UCHAR associationFirst = 0;
    ULONG associationCount = 0;
    LONG current = -1;  // the function whose AudioControl descriptors are being read
    BOOLEAN inControl = FALSE;
    for (ULONG offset = 0; offset + 2 <= length;) {
        const UCHAR* d = configuration + offset;
        const ULONG size = d[0];
        if (size < 2 || size > length - offset)
            break;
        offset += size;
        if (d[1] == kAssociationDescriptor && size >= 8) {
            associationFirst = d[2];
            associationCount = d[3];
        } else if (d[1] == kInterfaceDescriptor && size >= 9) {
            inControl = FALSE;
            if (d[5] != kAudioClass)
                continue;
            if (d[6] != kControlSubclass) {
                streaming[d[2]] = streaming[d[2]] || d[6] == kStreamingSubclass;
                if (current >= 0 && followingCount[current] < kMaxFunctionInterfaces)
                    following[current][followingCount[current]++] = d[2];
                continue;
            }
            LONG found = -1;
            for (ULONG f = 0; f < count; ++f)
                if (functions[f].layout.ControlInterface == d[2])
                    found = LONG(f);
            if (found < 0 && count < kMaxFunctions) {
                FunctionEntry& entry = functions[count];
                memset(&entry, 0, sizeof(entry));
                entry.layout.ControlInterface = d[2];
                entry.layout.Protocol = d[7];
                if (associationCount && associationFirst == d[2]) {
                    for (ULONG i = 1; i < associationCount && d[2] + i < 256; ++i)
                        AddInterface(&entry.layout, UCHAR(d[2] + i));
                    entry.declared = TRUE;
                }
                found = LONG(count++);
            }
            current = found;
            inControl = found >= 0;
        } else if (inControl && d[1] == kCsInterfaceDescriptor && size >= kHeader10Collection + 1 &&
                   d[2] == kHeaderSubtype && functions[current].layout.Protocol != kClass20Protocol &&
                   kHeader10Collection + 1 + d[kHeader10Collection] <= size) {
            for (ULONG i = 0; i < d[kHeader10Collection]; ++i)
                AddInterface(&functions[current].layout, d[kHeader10Collection + 1 + i]);
            functions[current].declared = TRUE;
        }
    }
    for (ULONG f = 0; f < count; ++f)
        if (!functions[f].declared)
            for (ULONG i = 0; i < followingCount[f]; ++i)
                AddInterface(&functions[f].layout, following[f][i]);
    for (ULONG f = 0; f < count; ++f)
        for (ULONG i = 0; i < functions[f].layout.InterfaceCount; ++i)
            if (streaming[functions[f].layout.Interfaces[i]]) {
                *layout = functions[f].layout;
                return;
            }
    if (count)
        *layout = functions[0].layout;
}
