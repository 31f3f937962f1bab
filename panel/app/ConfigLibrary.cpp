#include "app/ConfigLibrary.h"

namespace {

template <typename Fn>
void Resolve(HMODULE module, const char* name, Fn* out)
{
    *out = reinterpret_cast<Fn>(GetProcAddress(module, name));
}

}  // namespace

bool ConfigLibrary::Load(const std::u16string& path)
{
    *this = ConfigLibrary{};
    module = LoadLibraryW(path.c_str());
    if (module == nullptr)
        return false;
    Resolve(module, "ConfLibInit", &ConfLibInit);
    Resolve(module, "ConfLibInitWithGUID", &ConfLibInitWithGUID);
    Resolve(module, "GetDeviceById", &GetDeviceById);
    Resolve(module, "PropertyControl", &PropertyControl);
    Resolve(module, "RegisterCallbackFunction", &RegisterCallbackFunction);
    Resolve(module, "GetDeviceCount", &GetDeviceCount);
    Resolve(module, "CreateDeviceList", &CreateDeviceList);
    Resolve(module, "PlayTestSound", &PlayTestSound);
    Resolve(module, "StopTestSound", &StopTestSound);
    Resolve(module, "CloseTestSound", &CloseTestSound);
    Resolve(module, "ShowAsioPanel", &ShowAsioPanel);
    Resolve(module, "StopListen2Device", &StopListen2Device);
    Resolve(module, "RunListen2Device", &RunListen2Device);
    Resolve(module, "ConfLibUnInit", &ConfLibUnInit);
    return true;
}

void ConfigLibrary::Unload()
{
    if (module != nullptr)
        FreeLibrary(module);
    *this = ConfigLibrary{};
}

bool HidLibrary::Load(const std::u16string& path)
{
    *this = HidLibrary{};
    module = LoadLibraryW(path.c_str());
    if (module == nullptr)
        return false;
    Resolve(module, "StartDevice", &StartDevice);
    Resolve(module, "CloseDevice", &CloseDevice);
    Resolve(module, "GetButtonDescription", &GetButtonDescription);
    Resolve(module, "GetCallBack", &GetCallBack);
    return true;
}

void HidLibrary::Unload()
{
    if (module != nullptr)
        FreeLibrary(module);
    *this = HidLibrary{};
}
