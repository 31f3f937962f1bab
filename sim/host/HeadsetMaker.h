// The headset a command names: a shipped fixture by name, or a descriptor
// blob file with the settings file beside it (FILE's stem + ".model"),
// with the bus speed and clock offset a command line may override.
#pragma once

#include "headset/Headset.h"

#include <memory>
#include <optional>
#include <string>

namespace kx::sim {

struct HeadsetOverrides {
    std::optional<double> ppm;      // the device clock's offset from nominal
    std::optional<bool> highSpeed;  // the bus speed: high (true) or full
};

// "full" or "high"; false for anything else.
bool ParseSpeed(const std::string& text, bool* highSpeed);

// The settings file that goes with a blob file: its stem + ".model".
std::string ModelFileBeside(const std::string& blobPath);

std::unique_ptr<headset::Headset> MakeHeadset(const std::string& name, std::string* error,
                                              const HeadsetOverrides& overrides = {});

// The first AudioStreaming interface of the headset's audio function whose
// data endpoint runs in the direction; 0xFF when none.
UCHAR StreamingInterfaceOf(const headset::Headset& headset, bool capture);

}  // namespace kx::sim
