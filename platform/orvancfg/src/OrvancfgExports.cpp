// The exported functions of libOrvancfg.so over one ConfigClient, made by
// the first ConfLibInit and ended by ConfLibUnInit.
#include "orvancfg/ConfigClient.h"

#include "ks/private_sets.h"

#include <memory>
#include <mutex>

// Gives C callers a flat set of functions that forward to one shared client object. ConfLibInit
// must come first: until then, and again after ConfLibUnInit, the forwarding calls answer
// kResultNoServer. Each export fetches the client pointer under the lock and makes its call with
// the lock released. The macro gives the functions unmangled names and keeps them visible in the
// shared library.
#define KX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Guards the pointer g_client, not the work done on the client; std::mutex is not recursive, so no
// export may be called while it is held.
std::mutex g_lock;
std::unique_ptr<kx::orvancfg::ConfigClient> g_client;

// The client, or null before ConfLibInit (the call then answers "no server").
kx::orvancfg::ConfigClient* Client()
{
    std::lock_guard guard(g_lock);
    return g_client.get();
}

// Keeps the bits: a code with the top bit set reaches the caller as a negative int.
int Result(uint32_t hr) { return static_cast<int>(hr); }

}  // namespace

KX_EXPORT int ConfLibInit()
{
    kx::orvancfg::ConfigClient* client;
    {
        std::lock_guard guard(g_lock);
        if (!g_client)
            g_client = std::make_unique<kx::orvancfg::ConfigClient>(true);
        client = g_client.get();
    }
    // Runs on every call, also when the client already exists. If it fails the client stays, so a
    // later ConfLibInit tries again on the same object.
    return Result(client->Connect());
}

KX_EXPORT int ConfLibInitWithGUID(const GUID* interfaceClass)
{
    // The null test must precede the comparison, which reads through the pointer. A refused class
    // creates no client.
    if (!interfaceClass || !(*interfaceClass == GUID_TDEnumPrivateInterface))
        return Result(kx::simlink::kResultInvalidArgument);
    return ConfLibInit();
}

KX_EXPORT int ConfLibUnInit()
{
    std::unique_ptr<kx::orvancfg::ConfigClient> client;
    {
        std::lock_guard guard(g_lock);
        // Emptying g_client under the lock makes later calls see no client. Stopping the callbacks
        // and destroying the object then happen with the lock free.
        client = std::move(g_client);
    }
    if (client)
        client->StopCallbacks();
    // Also 0 when there was no client, so a repeated call does no harm.
    return 0;
}

KX_EXPORT int RegisterCallbackFunction(OrvancfgEventCallback callback, void* context)
{
    kx::orvancfg::ConfigClient* client = Client();
    if (!client)
        return Result(kx::simlink::kResultNoServer);
    // Set on the current client only; nothing here carries it over to one made by a later
    // ConfLibInit.
    client->SetCallback(callback, context);
    return 0;
}

KX_EXPORT int CreateDeviceList()
{
    kx::orvancfg::ConfigClient* client = Client();
    return Result(client ? client->CreateDeviceList() : kx::simlink::kResultNoServer);
}

KX_EXPORT int GetDeviceCount(int flow, ULONG* count)
{
    kx::orvancfg::ConfigClient* client = Client();
    return Result(client ? client->GetDeviceCount(flow, count) : kx::simlink::kResultNoServer);
}

KX_EXPORT int GetDeviceById(int flow, ULONG index, OrvancfgDeviceKey* key)
{
    kx::orvancfg::ConfigClient* client = Client();
    return Result(client ? client->GetDeviceById(flow, index, key) : kx::simlink::kResultNoServer);
}

KX_EXPORT int PropertyControl(OrvancfgDeviceKey key, const WCHAR* name, void** value, void** extra, int set)
{
    kx::orvancfg::ConfigClient* client = Client();
    return Result(client ? client->PropertyControl(key, name, value, extra, set != 0) : kx::simlink::kResultNoServer);
}

KX_EXPORT int PlayTestSound(const WCHAR* path, ULONG mask, OrvancfgDeviceKey key, int)
{
    kx::orvancfg::ConfigClient* client = Client();
    return Result(client ? client->PlayTestSound(path, mask, key) : kx::simlink::kResultNoServer);
}

// Both arguments are ignored. This differs from CloseTestSound only in the flag passed on.
KX_EXPORT int StopTestSound(void*, int)
{
    kx::orvancfg::ConfigClient* client = Client();
    return Result(client ? client->StopTestSound(false) : kx::simlink::kResultNoServer);
}

KX_EXPORT int CloseTestSound(void*, int)
{
    kx::orvancfg::ConfigClient* client = Client();
    return Result(client ? client->StopTestSound(true) : kx::simlink::kResultNoServer);
}

KX_EXPORT int RunListen2Device(OrvancfgDeviceKey key)
{
    kx::orvancfg::ConfigClient* client = Client();
    return Result(client ? client->Listen(key, true) : kx::simlink::kResultNoServer);
}

KX_EXPORT int StopListen2Device(OrvancfgDeviceKey key)
{
    kx::orvancfg::ConfigClient* client = Client();
    return Result(client ? client->Listen(key, false) : kx::simlink::kResultNoServer);
}

KX_EXPORT int ShowAsioPanel(const GUID* driver)
{
    // Tested before the client is fetched, so a null driver is a bad argument even before
    // ConfLibInit.
    if (!driver)
        return Result(kx::simlink::kResultInvalidArgument);
    kx::orvancfg::ConfigClient* client = Client();
    return Result(client ? client->ShowAsioPanel(*driver) : kx::simlink::kResultNoServer);
}
