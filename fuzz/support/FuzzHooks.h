// What a fuzz target offers its driver (libFuzzer, or support/FuzzDriver.cpp
// where the build has no libFuzzer): the entry point, and the optional
// hooks a target defines when it needs them.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Once, before the first input.
__attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// A target's own mutation of one input in place (at most maxSize bytes);
// returns the new size. It may call LLVMFuzzerMutate for byte mutations.
__attribute__((weak)) size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed);
size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);
// The plain driver's last call: a target that keeps a driver up across
// inputs takes it down here and returns non-zero for what it left behind.
// libFuzzer has no such call; there such a target checks what it can per
// input.
__attribute__((weak)) int KxFuzzFinish();
}
