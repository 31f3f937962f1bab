#include "AsioClients.h"

#include "AudioHal.h"
#include "UsbStream10Render.h"
#include "nt/sim.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

using kx::test::AdvanceMs;
using kx::test::PcmFormat;
using kx::test::StreamBench;

// A function object with one render stream that can serve ASIO.
class CAsioTestHal : public CAudioHal {
public:
    CAsioTestHal() : CAudioHal(nullptr) { m_Capabilities.features = kCapAsio; }
    NTSTATUS Build(PUNKNOWN adapter)
    {
        m_UnitList = new (NonPagedPool, KX_POOL_TAG("Test")) CObjectList;
        m_StreamList = new (NonPagedPool, KX_POOL_TAG("Test")) CObjectList;
        auto* stream = new (NonPagedPool, KX_POOL_TAG("Test")) CUSBStream10Render(nullptr);
        static_cast<IUSBStream*>(stream)->AddRef();
        NTSTATUS status = stream->InitUsbStream(StreamRender, adapter, 1, 0);
        for (ULONG rate : {48000u, 44100u}) {
            WAVEFORMATEXTENSIBLE f = PcmFormat(rate, 2, 16);
            if (NT_SUCCESS(status))
                status = stream->AddAltFormat(1, &f, 0);
        }
        if (NT_SUCCESS(status))
            status = AddStream(stream);
        static_cast<IUSBStream*>(stream)->Release();
        return status;
    }
};

class AsioTest : public ::testing::Test {
protected:
    void SetUp() override { NtSimReset(); }

    NTSTATUS Control(ULONG code, const void* in, ULONG inLength, void* out, ULONG outLength, ULONG_PTR* returned)
    {
        // The system buffer holds the input and receives the output.
        std::vector<UCHAR> system(inLength > outLength ? inLength : outLength);
        if (inLength)
            std::memcpy(system.data(), in, inLength);
        NTSTATUS status = m_asio->DeviceControl(&m_file, code, system.empty() ? nullptr : system.data(), inLength,
                                                outLength, returned);
        EXPECT_LE(*returned, outLength);
        if (out && *returned)
            std::memcpy(out, system.data(), *returned);
        return status;
    }

    FILE_OBJECT m_file = {};
    CAsioClients* m_asio = nullptr;
};

TEST_F(AsioTest, PlaysWhatTheClientWroteThenSilence)
{
    StreamBench bench(headset::StereoHeadset());
    ASSERT_TRUE(bench.Started());
    std::string path = kx::test::TempPath("asio.wav");
    bench.Headset().SetRecordPath(1, path);
    auto* hal = new (NonPagedPool, KX_POOL_TAG("Test")) CAsioTestHal;
    hal->AddRef();
    ASSERT_EQ(hal->Build(bench.Adapter()), STATUS_SUCCESS);
    m_asio = new (NonPagedPool, KX_POOL_TAG("Test")) CAsioClients(nullptr, hal);
    m_asio->GetNonDelegatingUnknown()->AddRef();
    ASSERT_EQ(m_asio->OpenClient(&m_file), STATUS_SUCCESS);

    ULONG_PTR n = 0;
    ULONG value = 0;
    ASSERT_EQ(Control(IOCTL_KX_ASIO_GET_STREAM_COUNT, nullptr, 0, &value, 4, &n), STATUS_SUCCESS);
    EXPECT_EQ(value, 1u);
    AsioFormatQuery query = {0, 0};
    WAVEFORMATEXTENSIBLE format = {};
    ASSERT_EQ(Control(IOCTL_KX_ASIO_GET_FORMAT, &query, sizeof(query), &format, sizeof(format), &n), STATUS_SUCCESS);
    EXPECT_EQ(format.Format.nSamplesPerSec, 48000u);

    AsioOpenRequest open = {0, 4800, PcmFormat(48000, 2, 16)};
    ASSERT_EQ(Control(IOCTL_KX_ASIO_OPEN, &open, sizeof(open), nullptr, 0, &n), STATUS_SUCCESS);
    // 200 ms of a ramp fill the driver's buffer (2 x 4800 frames).
    std::vector<SHORT> ramp(9600 * 2);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<SHORT>(i % 30011 + 1);
    ULONG accepted = 0;
    ASSERT_EQ(Control(IOCTL_KX_ASIO_WRITE, ramp.data(), ULONG(ramp.size() * 2), &accepted, 4, &n), STATUS_SUCCESS);
    EXPECT_EQ(accepted, ramp.size() * 2);
    ASSERT_EQ(Control(IOCTL_KX_ASIO_START, nullptr, 0, nullptr, 0, &n), STATUS_SUCCESS);
    AdvanceMs(400);
    AsioPosition position = {};
    ASSERT_EQ(Control(IOCTL_KX_ASIO_GET_POSITION, nullptr, 0, &position, sizeof(position), &n), STATUS_SUCCESS);
    EXPECT_GE(position.frames, 9600u);
    EXPECT_EQ(position.buffered, 0u);
    ASSERT_EQ(Control(IOCTL_KX_ASIO_STOP, nullptr, 0, nullptr, 0, &n), STATUS_SUCCESS);
    ASSERT_EQ(m_asio->CloseClient(&m_file), STATUS_SUCCESS);
    m_asio->GetNonDelegatingUnknown()->Release();
    hal->Release();

    bench.Headset().FlushRecordings();
    headset::WavData wav;
    std::string error;
    ASSERT_TRUE(headset::ReadWav(path, &wav, &error)) << error;
    std::remove(path.c_str());
    ASSERT_GE(wav.Frames(), 9600u);
    ULONG mismatches = 0;
    for (ULONGLONG f = 0; f < wav.Frames(); ++f)
        for (USHORT c = 0; c < 2; ++c) {
            LONG expected = f < 9600 ? ramp[f * 2 + c] : 0;
            mismatches += wav.Sample(f, c) != expected;
        }
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(AsioTest, ShortBuffersAndBadRequestsAreRefused)
{
    StreamBench bench(headset::StereoHeadset());
    ASSERT_TRUE(bench.Started());
    auto* hal = new (NonPagedPool, KX_POOL_TAG("Test")) CAsioTestHal;
    hal->AddRef();
    ASSERT_EQ(hal->Build(bench.Adapter()), STATUS_SUCCESS);
    m_asio = new (NonPagedPool, KX_POOL_TAG("Test")) CAsioClients(nullptr, hal);
    m_asio->GetNonDelegatingUnknown()->AddRef();
    ULONG_PTR n = 0;
    UCHAR big[256] = {};
    EXPECT_EQ(Control(IOCTL_KX_ASIO_GET_VERSION, nullptr, 0, big, 4, &n), STATUS_INVALID_HANDLE);  // not open
    ASSERT_EQ(m_asio->OpenClient(&m_file), STATUS_SUCCESS);
    EXPECT_EQ(m_asio->OpenClient(&m_file), STATUS_INVALID_DEVICE_STATE);

    struct Case {
        ULONG code;
        ULONG in, out;
        NTSTATUS expected;
    };
    const Case cases[] = {
        {IOCTL_KX_ASIO_GET_VERSION, 0, 3, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_KX_ASIO_GET_STREAM_COUNT, 0, 0, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_KX_ASIO_GET_STREAM_INFO, 3, 200, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_KX_ASIO_GET_STREAM_INFO, 4, sizeof(AsioStreamInfo) - 1, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_KX_ASIO_GET_FORMAT, 7, 40, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_KX_ASIO_GET_FORMAT, 8, 39, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_KX_ASIO_OPEN, sizeof(AsioOpenRequest) - 1, 0, STATUS_BUFFER_TOO_SMALL},
        {IOCTL_KX_ASIO_OPEN, sizeof(AsioOpenRequest), 0, STATUS_INVALID_PARAMETER},  // zero buffer frames
        {IOCTL_KX_ASIO_START, 0, 0, STATUS_INVALID_DEVICE_STATE},                    // nothing open
        {IOCTL_KX_ASIO_WRITE, 4, 4, STATUS_INVALID_DEVICE_STATE},
        {IOCTL_KX_ASIO_GET_POSITION, 0, 15, STATUS_BUFFER_TOO_SMALL},
        {KX_ASIO_CODE(40), 0, 0, STATUS_NOT_SUPPORTED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Control(c.code, big, c.in, big, c.out, &n), c.expected) << std::hex << c.code;

    AsioOpenRequest open = {7, 1024, PcmFormat(48000, 2, 16)};  // no such ASIO stream
    EXPECT_EQ(Control(IOCTL_KX_ASIO_OPEN, &open, sizeof(open), nullptr, 0, &n), STATUS_INVALID_PARAMETER);
    open.stream = 0;
    open.format.Format.cbSize = 200;  // past the 40-byte record
    EXPECT_FALSE(NT_SUCCESS(Control(IOCTL_KX_ASIO_OPEN, &open, sizeof(open), nullptr, 0, &n)));
    open.format = PcmFormat(96000, 2, 16);  // a rate the stream does not carry
    EXPECT_FALSE(NT_SUCCESS(Control(IOCTL_KX_ASIO_OPEN, &open, sizeof(open), nullptr, 0, &n)));

    EXPECT_EQ(m_asio->CloseClient(&m_file), STATUS_SUCCESS);
    m_asio->GetNonDelegatingUnknown()->Release();
    hal->Release();
}

}  // namespace
