// Fuzz target: the settings seed file KELVANEX.INI on arbitrary text. The
// reader walks the whole text and every record keeps to its bounds (names
// terminated, at most kIniMaxValueBytes of data, a DWORD four bytes); then
// the file goes into the system folder of a simulated PC and the driver
// starts on the stereo headset, importing it into the device's settings
// (support/PluggedPc.h), and unloads without a leak.
#include "support/FuzzHooks.h"
#include "support/PluggedPc.h"
#include "support/ScratchFile.h"

#include "IniReader.h"
#include "headset/Fixtures.h"
#include "headset/Headset.h"
#include "nt/zw.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

bool Terminated(const WCHAR* text, size_t capacity)
{
    for (size_t i = 0; i < capacity; ++i)
        if (text[i] == 0)
            return true;
    return false;
}

void Check(const IniRecord& record)
{
    const char* fault = nullptr;
    if (record.kind != IniRecordVersion && record.kind != IniRecordValue && record.kind != IniRecordMalformed)
        fault = "an unknown record kind";
    else if (record.kind == IniRecordMalformed && !record.reason)
        fault = "a malformed line without a reason";
    else if (record.kind == IniRecordValue &&
             (!Terminated(record.name, kIniMaxNameChars + 1) || !Terminated(record.subKey, kIniMaxNameChars + 1)))
        fault = "a name without its end";
    else if (record.kind == IniRecordValue && record.dataLength > kIniMaxValueBytes)
        fault = "more data than a value holds";
    else if (record.kind == IniRecordValue && record.type == REG_DWORD && record.dataLength != sizeof(ULONG))
        fault = "a DWORD that is not four bytes";
    else if (record.kind == IniRecordValue && record.type != REG_DWORD && record.type != REG_SZ &&
             record.type != REG_BINARY)
        fault = "a value of an unknown type";
    if (fault) {
        std::fprintf(stderr, "ini: line %u: %s\n", record.lineNumber, fault);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const kx::fuzz::ScratchFile folder("ini-root");
    static const headset::Fixture fixture = headset::StereoHeadset();
    CIniReader reader(reinterpret_cast<const CHAR*>(data), size);
    auto record = std::make_unique<IniRecord>();
    while (reader.Next(record.get()))
        Check(*record);

    headset::Headset device(fixture.descriptors, fixture.settings);
    kx::fuzz::PlugSteps steps;
    steps.beforeLoad = [&] {
        std::filesystem::create_directories(folder.Path());
        kx::nt::SetSystemRoot(folder.Path());
        std::FILE* file = std::fopen((folder.Path() + "/KELVANEX.INI").c_str(), "wb");
        if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
            std::abort();
    };
    steps.whileStarted = [](PDEVICE_OBJECT) {};
    kx::fuzz::PlugAndUnplug(&device, kx::fuzz::IdentityOf(fixture.descriptors.device), steps);
    kx::nt::SetSystemRoot("");
    return 0;
}
