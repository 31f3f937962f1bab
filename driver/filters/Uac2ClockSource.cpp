#include "Uac2ClockSource.h"

#include "AudioControlDescriptors.h"
#include "usb/usbaudio.h"

namespace {

constexpr ULONG kRateTag = KX_POOL_TAG("cloc");
constexpr ULONG kNodeTag = KX_POOL_TAG("UA20");
constexpr USHORT kSamplingFrequency = uac::CS_SAM_FREQ << 8;
constexpr USHORT kClockValid = uac::CS_CLOCK_VALID << 8;
constexpr ULONG kSubRangeBytes = 12;

ULONG Word(const UCHAR* p) { return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24; }

}  // namespace

CUAC2ClockSource::CUAC2ClockSource(PUNKNOWN outerUnknown, ULONG index)
    : CUACUnit(outerUnknown, uac::AC2_CLOCK_SOURCE, index)
{
}

NTSTATUS CUAC2ClockSource::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUACClock)) {
        *object = static_cast<IUACClock*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUACUnit::NonDelegatingQueryInterface(iid, object);
}

NTSTATUS CUAC2ClockSource::GetRateCount(ULONG* count)
{
    if (!count)
        return STATUS_INVALID_PARAMETER;
    UCHAR answer[2 + kSubRangeBytes] = {};
    ULONG moved = 0;
    NTSTATUS status =
        SendRequest(URB_FUNCTION_CLASS_INTERFACE, TRUE, uac::RANGE, kSamplingFrequency, answer, sizeof(answer), &moved);
    if (NT_SUCCESS(status) && moved < 2)
        status = STATUS_DEVICE_DATA_ERROR;
    *count = NT_SUCCESS(status) ? ULONG(answer[0] | answer[1] << 8) : 0;
    return status;
}

NTSTATUS CUAC2ClockSource::GetSupportedRates(ULONG capacity, ULONG* rates, ULONG* count)
{
    if (!rates || !count)
        return STATUS_INVALID_PARAMETER;
    *count = 0;
    ULONG available = 0;
    NTSTATUS status = GetRateCount(&available);
    if (!NT_SUCCESS(status))
        return status;
    ULONG n = available < capacity ? available : capacity;
    n = n < kMaxRates ? n : kMaxRates;
    if (!n)
        return STATUS_SUCCESS;
    ULONG bytes = 2 + kSubRangeBytes * n;
    auto* answer = static_cast<UCHAR*>(AllocateZeroedPool(NonPagedPool, bytes, kRateTag));
    if (!answer)
        return STATUS_INSUFFICIENT_RESOURCES;
    status = GetExact(URB_FUNCTION_CLASS_INTERFACE, uac::RANGE, kSamplingFrequency, answer, bytes);
    for (ULONG i = 0; NT_SUCCESS(status) && i < n; ++i) {
        const UCHAR* range = answer + 2 + i * kSubRangeBytes;
        ULONG minimum = Word(range), maximum = Word(range + 4), resolution = Word(range + 8);
        if (minimum != maximum || resolution != 0) {
            DbgPrint("CUAC2ClockSource::GetSupportedRates: clock %u range %u-%u step %u is not discrete\n", m_Id,
                     minimum, maximum, resolution);
            status = STATUS_INVALID_PARAMETER;
            break;
        }
        rates[i] = minimum;
    }
    ExFreePoolWithTag(answer, kRateTag);
    if (NT_SUCCESS(status))
        *count = n;
    return status;
}

NTSTATUS CUAC2ClockSource::GetCurrentRate(ULONG* rate)
{
    if (!rate)
        return STATUS_INVALID_PARAMETER;
    UCHAR wire[4] = {};
    NTSTATUS status = GetExact(URB_FUNCTION_CLASS_INTERFACE, uac::CUR, kSamplingFrequency, wire, sizeof(wire));
    if (NT_SUCCESS(status))
        *rate = Word(wire);
    return status;
}

NTSTATUS CUAC2ClockSource::SetCurrentRate(ULONG rate)
{
    UCHAR wire[4] = {static_cast<UCHAR>(rate), static_cast<UCHAR>(rate >> 8), static_cast<UCHAR>(rate >> 16),
                     static_cast<UCHAR>(rate >> 24)};
    return SendRequest(URB_FUNCTION_CLASS_INTERFACE, FALSE, uac::CUR, kSamplingFrequency, wire, sizeof(wire));
}

NTSTATUS CUAC2ClockSource::IsClockValid(BOOLEAN* valid)
{
    if (!valid)
        return STATUS_INVALID_PARAMETER;
    UCHAR wire = 0;
    NTSTATUS status = GetExact(URB_FUNCTION_CLASS_INTERFACE, uac::CUR, kClockValid, &wire, 1);
    *valid = NT_SUCCESS(status) && wire ? TRUE : FALSE;
    return status;
}

NTSTATUS CUAC2ClockSource::BuildUnitNodes()
{
    m_Type = uac::AC2_CLOCK_SOURCE;
    m_Id = m_Descriptor[kAcEntityId];
    ULONG count = 0;
    NTSTATUS status = GetRateCount(&count);
    if (NT_SUCCESS(status) && count < 1)
        status = STATUS_UNSUCCESSFUL;
    if (!NT_SUCCESS(status)) {
        DbgPrint("CUAC2ClockSource::BuildUnitNodes: clock %u offers no rate, ntStatus = %x\n", m_Id, status);
        return status;
    }
    count = count < kMaxRates ? count : kMaxRates;
    auto* rates = static_cast<ULONG*>(AllocateZeroedPool(NonPagedPool, count * sizeof(ULONG), kRateTag));
    if (!rates)
        return STATUS_INSUFFICIENT_RESOURCES;
    ULONG got = 0;
    status = GetSupportedRates(count, rates, &got);
    if (NT_SUCCESS(status) && !got)
        status = STATUS_UNSUCCESSFUL;
    if (!NT_SUCCESS(status)) {
        ExFreePoolWithTag(rates, kRateTag);
        return status;
    }
    auto* node = new (NonPagedPool, kNodeTag) CUACClockNode(nullptr, NextNodeId(), this);
    if (!node) {
        ExFreePoolWithTag(rates, kRateTag);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    node->AddRef();
    node->SetRates(rates, got);
    status = PublishNode(node);
    node->Release();
    return status;
}

CUACClockNode::CUACClockNode(PUNKNOWN outerUnknown, ULONG id, CUAC2ClockSource* clock)
    : CUACNode(outerUnknown, id, UacNodeClock), m_Clock(clock)
{
}

CUACClockNode::~CUACClockNode()
{
    if (m_Rates)
        ExFreePoolWithTag(m_Rates, kRateTag);
}

NTSTATUS CUACClockNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUACClock)) {
        *object = static_cast<IUACClock*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUACNode::NonDelegatingQueryInterface(iid, object);
}

VOID CUACClockNode::SetRates(ULONG* rates, ULONG count)
{
    if (m_Rates)
        ExFreePoolWithTag(m_Rates, kRateTag);
    m_Rates = rates;
    m_RateCount = count;
}

NTSTATUS CUACClockNode::GetSupportedRates(ULONG capacity, ULONG* rates, ULONG* count)
{
    if (!rates || !count)
        return STATUS_INVALID_PARAMETER;
    ULONG n = m_RateCount < capacity ? m_RateCount : capacity;
    for (ULONG i = 0; i < n; ++i)
        rates[i] = m_Rates[i];
    *count = n;
    return STATUS_SUCCESS;
}

NTSTATUS CUACClockNode::GetRateCount(ULONG* count)
{
    if (!count)
        return STATUS_INVALID_PARAMETER;
    *count = m_RateCount;
    return STATUS_SUCCESS;
}

NTSTATUS CUACClockNode::SetCurrentRate(ULONG rate)
{
    for (ULONG i = 0; i < m_RateCount; ++i)
        if (m_Rates[i] == rate)
            return m_Clock ? m_Clock->SetCurrentRate(rate) : STATUS_DEVICE_NOT_CONNECTED;
    return STATUS_INVALID_PARAMETER;
}
