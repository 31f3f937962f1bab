// What a property reaches the service with, for one endpoint: kernel-
// streaming property requests to its wave or topology filter, holds of the
// endpoint, the service's store and the default devices.
#pragma once

#include "simlink/ClientConnection.h"
#include "simlink/Records.h"

#include <cstdint>
#include <string>

namespace kx::orvancfg {

class EndpointLink {
public:
    EndpointLink(simlink::ClientConnection& connection, const simlink::EndpointRecord& endpoint)
        : m_connection(connection), m_endpoint(endpoint)
    {
    }

    const simlink::EndpointRecord& Endpoint() const { return m_endpoint; }
    uint32_t Id() const { return static_cast<uint32_t>(m_endpoint.key.id); }

    // One property request; the service's result (kResultOk when the
    // driver was asked), the driver's NTSTATUS in *status. `value` is sent
    // as it is and receives what the driver left in it.
    uint32_t Ks(simlink::KsTarget target, uint32_t node, const GUID& set, uint32_t id, uint32_t verb,
                const void* instance, uint32_t instanceSize, void* value, uint32_t valueSize, int32_t* status,
                uint32_t pin = simlink::kNoPin, uint32_t* returned = nullptr);

    uint32_t Hold();
    uint32_t Release();

    uint32_t StoreGet(const std::u16string& name, uint32_t* value);
    uint32_t StoreSet(const std::u16string& name, uint32_t value);
    uint32_t DefaultGet(uint32_t flow, uint32_t role, uint32_t* endpoint);
    uint32_t DefaultSet(uint32_t role);

private:
    simlink::ClientConnection& m_connection;
    const simlink::EndpointRecord& m_endpoint;
};

// Holds the endpoint for one read-modify-write or selected read.
class EndpointHold {
public:
    explicit EndpointHold(EndpointLink& link) : m_link(link), m_result(link.Hold()) {}
    ~EndpointHold()
    {
        if (m_result == simlink::kResultOk)
            m_link.Release();
    }
    EndpointHold(const EndpointHold&) = delete;
    EndpointHold& operator=(const EndpointHold&) = delete;
    uint32_t Result() const { return m_result; }

private:
    EndpointLink& m_link;
    uint32_t m_result;
};

}  // namespace kx::orvancfg
