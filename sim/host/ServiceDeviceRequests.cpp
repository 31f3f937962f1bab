// The service's requests on sounds, listening, buttons and the simulated
// PC itself (plug, unplug, jacks, the wire).
#include "SimService.h"

#include "PlayWav.h"
#include "SimulatedPc.h"
#include "base/wstring.h"
#include "simlink/Records.h"

namespace kx::sim {

using simlink::PayloadReader;
using simlink::PayloadWriter;

namespace {

// The button numbers as they travel in the request, not the codes that the HID reports and notices
// use.
constexpr uint32_t kButtonVendor1 = 1;
constexpr uint32_t kButtonVendor2 = 2;
// 600000 ms, the same limit as the 600 s that the play command accepts for --seconds.
constexpr uint32_t kMaxPlayMs = 10 * 60 * 1000;

}  // namespace

// As in the other handlers here, false means that the payload could not be read. A request that is
// understood but refused returns true, with the reason in *result.
bool SimService::OnTestSoundPlay(ServiceSession&, PayloadReader& in, uint32_t* result, PayloadWriter&)
{
    uint32_t id = 0, mask = 0;
    std::string path;
    if (!in.U32(&id) || !in.U32(&mask) || !in.Path(&path, simlink::kMaxPathBytes))
        return false;
    ServedEndpoint endpoint;
    if (ActiveEndpoint(id, &endpoint, result))
        *result = m_testSound.Play(endpoint, mask, path);
    return true;
}

bool SimService::OnTestSoundStop(ServiceSession&, PayloadReader& in, uint32_t*, PayloadWriter&)
{
    uint32_t close = 0;
    if (!in.U32(&close))
        return false;
    m_testSound.Stop();
    return true;
}

bool SimService::OnListenStart(ServiceSession&, PayloadReader& in, uint32_t* result, PayloadWriter&)
{
    uint32_t id = 0;
    if (!in.U32(&id))
        return false;
    ServedEndpoint capture, render;
    if (!ActiveEndpoint(id, &capture, result))
        return true;
    // The captured sound goes to the render endpoint that is the default at this moment. An id of
    // 0 means there is none, and the request then ends as not found.
    const uint32_t renderId = DefaultOf(0, 0);
    if (renderId == 0 || !m_directory.Find(renderId, &render)) {
        *result = simlink::kResultNotFound;
        return true;
    }
    *result = m_listen.Start(capture, render);
    return true;
}

bool SimService::OnListenStop(ServiceSession&, PayloadReader& in, uint32_t*, PayloadWriter&)
{
    uint32_t id = 0;
    if (!in.U32(&id))
        return false;
    m_listen.Stop(id);  // stopping what does not run succeeds
    return true;
}

bool SimService::OnAsioPanel(ServiceSession&, PayloadReader& in, uint32_t*, PayloadWriter&)
{
    GUID guid = {};
    if (!in.Guid(&guid))
        return false;
    // The counter and the GUID change under one lock, so OnServerStatus cannot pair a new count
    // with the GUID of an earlier request.
    std::lock_guard guard(m_asioLock);
    ++m_asioRequests;
    m_lastAsio = guid;
    return true;
}

// Ties the session to the first headset that has these ids and a HID endpoint, and replies with
// its port and buttons. Of two equal headsets the lower port wins. Whether the headset is plugged
// does not matter here.
bool SimService::OnHidStart(ServiceSession& session, PayloadReader& in, uint32_t* result, PayloadWriter& out)
{
    std::u16string vendorText, productText;
    if (!in.Text(&vendorText, simlink::kMaxTextUnits) || !in.Text(&productText, simlink::kMaxTextUnits))
        return false;
    USHORT vendor = 0, product = 0;
    if (!ParseHidId(vendorText, &vendor) || !ParseHidId(productText, &product)) {
        *result = simlink::kResultInvalidArgument;
        return true;
    }
    for (size_t port = 0; port < m_pc.Count(); ++port) {
        const ServedHeadset& slot = m_pc.At(port);
        if (slot.vendorId != vendor || slot.productId != product || slot.headset->Model().hidEndpoint == 0)
            continue;
        // Stored as port + 1, so port 0 becomes 1 and the value 0 is not taken by any headset.
        // OnButton compares with the same offset.
        session.hidPort = static_cast<uint32_t>(port + 1);
        const std::vector<simlink::HidButton> buttons = m_hid.Buttons(port, m_directory.All());
        out.U32(static_cast<uint32_t>(port)).U32(static_cast<uint32_t>(buttons.size()));
        for (const simlink::HidButton& b : buttons)
            simlink::EncodeHidButton(out, b);
        return true;
    }
    *result = simlink::kResultNotFound;
    return true;
}

bool SimService::OnHidState(ServiceSession&, PayloadReader& in, uint32_t* result, PayloadWriter&)
{
    uint32_t port = 0, code = 0, state = 0;
    if (!in.U32(&port) || !in.U32(&code) || !in.U32(&state))
        return false;
    // Codes travel as unsigned words but are signed numbers in the relay, so they are cast before
    // each comparison.
    if (port >= m_pc.Count() ||
        (static_cast<int32_t>(code) != kVendorButton1Code && static_cast<int32_t>(code) != kVendorButton2Code)) {
        *result = simlink::kResultInvalidArgument;
        return true;
    }
    m_hid.SetState(port, static_cast<int32_t>(code), state);
    return true;
}

// Shared by OnPlug and OnUnplug. A refusal by the simulated PC, such as plugging a port that is
// already plugged, comes back as the general failure code; its error text is not sent on.
uint32_t SimService::ChangePlug(uint32_t port, bool plug)
{
    if (port >= m_pc.Count())
        return simlink::kResultInvalidArgument;
    std::string error;
    bool done;
    {
        // The lock covers only the change of the bus. Stopping routes and refreshing the directory
        // happen after it is released.
        std::lock_guard guard(m_deviceLock);
        done = plug ? m_pc.Plug(port, &error) : m_pc.Unplug(port, &error);
    }
    if (!done)
        return simlink::kResultFailed;
    if (!plug) {
        // The headset's streams have failed; their routes end here.
        std::vector<ServedEndpoint> endpoints;
        // Collected before RefreshPort brings the directory up to date with the unplug.
        m_directory.FindByPort(port, &endpoints);
        // Render endpoints are included too, which does no harm because stopping a route that does
        // not run succeeds.
        for (const ServedEndpoint& e : endpoints)
            m_listen.Stop(static_cast<uint32_t>(e.record.key.id));
    }
    RefreshPort(port);
    return simlink::kResultOk;
}

bool SimService::OnPlug(ServiceSession&, PayloadReader& in, uint32_t* result, PayloadWriter&)
{
    uint32_t port = 0;
    if (!in.U32(&port))
        return false;
    *result = ChangePlug(port, true);
    return true;
}

bool SimService::OnUnplug(ServiceSession&, PayloadReader& in, uint32_t* result, PayloadWriter&)
{
    uint32_t port = 0;
    if (!in.U32(&port))
        return false;
    *result = ChangePlug(port, false);
    return true;
}

bool SimService::OnJack(ServiceSession&, PayloadReader& in, uint32_t* result, PayloadWriter&)
{
    uint32_t port = 0, jack = 0, plugged = 0;
    if (!in.U32(&port) || !in.U32(&jack) || !in.U32(&plugged))
        return false;
    std::string error;
    std::vector<EndpointChange> changes;
    {
        // The jack change and the refresh share one lock, so no other device request that takes it
        // can fall between them. Publishing waits until the lock is free.
        std::lock_guard guard(m_deviceLock);
        if (!m_pc.SetJack(port, jack, plugged != 0, &error)) {
            *result = simlink::kResultInvalidArgument;
            return true;
        }
        changes = m_directory.RefreshJacks(port);
    }
    Publish(changes);
    return true;
}

// Presses the button on the simulated headset, decodes the report it sends, and passes the
// matching button on to the sessions that OnHidStart tied to this port.
bool SimService::OnButton(ServiceSession&, PayloadReader& in, uint32_t* result, PayloadWriter&)
{
    uint32_t port = 0, button = 0;
    if (!in.U32(&port) || !in.U32(&button))
        return false;
    if (button != kButtonVendor1 && button != kButtonVendor2) {
        *result = simlink::kResultInvalidArgument;
        return true;
    }
    std::string error;
    UCHAR report = 0;
    {
        std::lock_guard guard(m_deviceLock);
        if (!m_pc.PressButton(port, button == kButtonVendor1 ? headset::HidButton::Vendor1 : headset::HidButton::Vendor2,
                              &report, &error)) {
            *result = simlink::kResultFailed;
            return true;
        }
    }
    int32_t code = 0;
    // The code comes from the report and not from the request, so clients are told what the
    // headset really sent.
    if (!HidRelay::ButtonOfReport(report, &code)) {
        *result = simlink::kResultFailed;
        return true;
    }
    // A code that is not among the port's buttons sends no notice, and the request still succeeds.
    for (const simlink::HidButton& b : m_hid.Buttons(port, m_directory.All())) {
        if (b.code != code)
            continue;
        PayloadWriter notice;
        notice.U32(port);
        simlink::EncodeHidButton(notice, b);
        // The sessions are gathered under the lock but notified after it, so a slow client does
        // not hold up the session list. The shared pointers keep them alive meanwhile.
        std::vector<std::shared_ptr<ServiceSession>> targets;
        {
            std::lock_guard guard(m_sessionsLock);
            for (const SessionEntry& e : m_sessions)
                if (e.session->hidPort == port + 1 && !*e.done)
                    targets.push_back(e.session);
        }
        for (const auto& s : targets)
            s->Notify(simlink::MessageKind::HidReport, notice.Data());
    }
    return true;
}

bool SimService::OnWireRecord(ServiceSession&, PayloadReader& in, uint32_t* result, PayloadWriter&)
{
    uint32_t id = 0;
    std::string path;
    if (!in.U32(&id) || !in.Path(&path, simlink::kMaxPathBytes))
        return false;
    ServedEndpoint endpoint;
    // Find is used and not ActiveEndpoint, so a recording can also be ended on an endpoint that is
    // no longer active.
    if (!m_directory.Find(id, &endpoint)) {
        *result = simlink::kResultNotFound;
        return true;
    }
    std::string error;
    std::lock_guard guard(m_deviceLock);
    if (!m_pc.RecordWire(endpoint.port, path, &error))
        *result = simlink::kResultInvalidArgument;
    return true;
}

bool SimService::OnPlayWav(ServiceSession&, PayloadReader& in, uint32_t* result, PayloadWriter& out)
{
    uint32_t id = 0, milliseconds = 0;
    std::string path;
    if (!in.U32(&id) || !in.Path(&path, simlink::kMaxPathBytes) || !in.U32(&milliseconds))
        return false;
    ServedEndpoint endpoint;
    if (!ActiveEndpoint(id, &endpoint, result))
        return true;
    // Only render endpoints, flow 0, can play a file; a capture endpoint or a longer duration is
    // an invalid argument.
    if (endpoint.record.key.flow != 0 || milliseconds > kMaxPlayMs) {
        *result = simlink::kResultInvalidArgument;
        return true;
    }
    std::string error;
    ULONGLONG frames = 0;
    RenderOptions options;
    options.seconds = milliseconds / 1000.0;
    // The reply waits until the rendering has returned. The device lock is not held, so another
    // session can change jacks or unplug the headset during the play.
    if (!RenderWavFile(kx::WideToUtf8(endpoint.waveLink), path, options, &frames, &error)) {
        *result = simlink::kResultFailed;
        return true;
    }
    out.U32(static_cast<uint32_t>(frames));
    return true;
}

bool SimService::OnServerStatus(ServiceSession&, PayloadReader& in, uint32_t* result, PayloadWriter& out)
{
    uint32_t port = 0;
    if (!in.U32(&port))
        return false;
    // The port is checked even when the caller wants only the ASIO numbers, which do not depend on
    // it.
    if (port >= m_pc.Count()) {
        *result = simlink::kResultInvalidArgument;
        return true;
    }
    {
        std::lock_guard guard(m_asioLock);
        out.U32(m_asioRequests).Guid(m_lastAsio);
    }
    const int32_t codes[] = {kVendorButton1Code, kVendorButton2Code};
    // The number of pairs that follow. It must equal the length of codes, or the client would
    // misread the reply.
    out.U32(2);
    for (int32_t code : codes)
        out.U32(static_cast<uint32_t>(code)).U32(m_hid.State(port, code));
    return true;
}

}  // namespace kx::sim
