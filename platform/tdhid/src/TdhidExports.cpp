// libTDHID.so: the headset buttons through the simulated PC's service.
#include "tdhid/TdhidApi.h"

#include "simlink/ClientConnection.h"
#include "simlink/Payload.h"
#include "simlink/Records.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#define KX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using kx::simlink::HidButton;
using kx::simlink::MessageKind;
using kx::simlink::PayloadReader;
using kx::simlink::PayloadWriter;

constexpr uint32_t kMaxIdUnits = 16;

// One started device: its connection, the headset's port, its buttons and
// the thread that runs the button function.
struct Started {
    TdhidButtonFunction function = nullptr;
    std::atomic<uint32_t> port{0};
    std::mutex lock;  // the buttons
    std::vector<HidButton> buttons;
    std::u16string vendor, product;
    std::unique_ptr<kx::simlink::NoticeDispatcher> dispatcher;
    std::unique_ptr<kx::simlink::ClientConnection> connection;
};

std::mutex g_lock;
std::shared_ptr<Started> g_started;

std::shared_ptr<Started> Current()
{
    std::lock_guard guard(g_lock);
    return g_started;
}

bool ValidId(const WCHAR* text, std::u16string* out)
{
    if (!text)
        return false;
    size_t n = 0;
    while (n <= kMaxIdUnits && text[n])
        ++n;
    if (n == 0 || n > kMaxIdUnits)
        return false;
    out->assign(text, n);
    return true;
}

// HidStart: the headset's port and its buttons.
uint32_t StartOn(Started& s)
{
    PayloadWriter payload;
    payload.Text(s.vendor).Text(s.product);
    std::vector<uint8_t> reply;
    const uint32_t result = s.connection->Request(MessageKind::HidStart, payload.Data(), &reply);
    if (result != kx::simlink::kResultOk)
        return result;
    PayloadReader in(reply);
    uint32_t port = 0, count = 0;
    if (!in.U32(&port) || !in.U32(&count) || count > kx::simlink::kMaxHidButtons)
        return kx::simlink::kResultNoServer;
    std::vector<HidButton> buttons(count);
    for (HidButton& b : buttons)
        if (!kx::simlink::DecodeHidButton(in, &b))
            return kx::simlink::kResultNoServer;
    if (!in.Done())
        return kx::simlink::kResultNoServer;
    s.port = port;
    std::lock_guard guard(s.lock);
    s.buttons = std::move(buttons);
    return kx::simlink::kResultOk;
}

void OnReport(Started* s, const kx::simlink::Frame& frame)
{
    if (frame.kind != static_cast<uint32_t>(MessageKind::HidReport))
        return;
    PayloadReader in(frame.payload);
    uint32_t port = 0;
    HidButton button{};
    if (!in.U32(&port) || !kx::simlink::DecodeHidButton(in, &button) || !in.Done() || port != s->port)
        return;
    s->function(&button);
}

void Notify(TdhidButtonRecord* record, int)
{
    std::shared_ptr<Started> s = Current();
    if (!s || !record)
        return;
    PayloadWriter payload;
    payload.U32(s->port).U32(static_cast<uint32_t>(record->code)).U32(record->state ? 1 : 0);
    s->connection->Request(MessageKind::HidState, payload.Data());
}

}  // namespace

KX_EXPORT int CloseDevice()
{
    std::shared_ptr<Started> s;
    {
        std::lock_guard guard(g_lock);
        s = std::move(g_started);
    }
    if (!s)
        return 0;
    s->dispatcher->Stop();  // joins its thread
    s->connection->Close();
    return 0;
}

KX_EXPORT int StartDevice(TdhidButtonFunction function, const WCHAR* vendor, const WCHAR* product)
{
    auto s = std::make_shared<Started>();
    if (!function || !ValidId(vendor, &s->vendor) || !ValidId(product, &s->product))
        return static_cast<int>(kx::simlink::kResultInvalidArgument);
    CloseDevice();
    s->function = function;
    Started* raw = s.get();
    s->dispatcher =
        std::make_unique<kx::simlink::NoticeDispatcher>([raw](const kx::simlink::Frame& f) { OnReport(raw, f); });
    s->connection = std::make_unique<kx::simlink::ClientConnection>(
        kx::simlink::ClientRole::Hid, false, [raw](const kx::simlink::Frame& f) { raw->dispatcher->Post(f); });
    const uint32_t result = StartOn(*s);
    if (result != kx::simlink::kResultOk) {
        s->dispatcher->Stop();
        s->connection->Close();
        return static_cast<int>(result);
    }
    std::lock_guard guard(g_lock);
    g_started = std::move(s);
    return 0;
}

KX_EXPORT int GetButtonDescription(TdhidButtonRecord* records, ULONG* bytes)
{
    if (!bytes)
        return static_cast<int>(kx::simlink::kResultInvalidArgument);
    std::shared_ptr<Started> s = Current();
    if (!s) {
        *bytes = 0;
        return static_cast<int>(kx::simlink::kResultNotFound);
    }
    StartOn(*s);  // the states as last notified
    std::lock_guard guard(s->lock);
    const ULONG needed = static_cast<ULONG>(s->buttons.size() * sizeof(HidButton));
    if (!records || *bytes < needed) {
        *bytes = needed;
        return static_cast<int>(kx::simlink::kResultInvalidArgument);
    }
    for (size_t i = 0; i < s->buttons.size(); ++i)
        records[i] = s->buttons[i];
    *bytes = needed;
    return 0;
}

KX_EXPORT int GetCallBack(TdhidNotifyFunction* notify)
{
    if (!notify)
        return static_cast<int>(kx::simlink::kResultInvalidArgument);
    *notify = Notify;
    return 0;
}
