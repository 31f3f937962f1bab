// Test fixture for the I/O manager, registry, PnP and device-interface
// tests: a clean kernel, registry and PnP state per test, and a capture of
// verifier violations for the tests that provoke them.
#pragma once

#include "nt/devif.h"
#include "nt/ntddk.h"
#include "nt/pnp.h"
#include "nt/zw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx::nt::test {

struct CapturedViolation {
    NT_VIOLATION kind;
    std::string call;
    std::string message;
};

class IoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        PnpReset();
        DeviceInterfaceReset();
        RegistryReset();
    }

    void TearDown() override
    {
        if (m_capturing)
            NtVerifierSetViolationHandler(nullptr, nullptr);
        PnpReset();
        DeviceInterfaceReset();
        RegistryReset();
        SetSystemRoot("");
    }

    // Violations are recorded instead of aborting from here on.
    void CaptureViolations()
    {
        m_capturing = true;
        NtVerifierSetViolationHandler(
            [](NT_VIOLATION kind, PCSTR call, PCSTR message, PVOID context) {
                static_cast<IoTest*>(context)->m_violations.push_back({kind, call ? call : "", message ? message : ""});
            },
            this);
    }

    const std::vector<CapturedViolation>& Violations() const { return m_violations; }

private:
    bool m_capturing = false;
    std::vector<CapturedViolation> m_violations;
};

// A counted string over a literal or a std::u16string that outlives it.
inline UNICODE_STRING Us(const char16_t* text)
{
    UNICODE_STRING s;
    RtlInitUnicodeString(&s, text);
    return s;
}

}  // namespace kx::nt::test
