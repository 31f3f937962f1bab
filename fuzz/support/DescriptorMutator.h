// A mutator for descriptor blobs (support/FuzzHooks.h's custom mutator):
// where byte mutations almost never make a configuration that is wrong in
// one structural way only, this one works on whole descriptors. The blob
// (an optional 18-byte device descriptor, the configuration descriptor and
// what follows it up to wTotalLength, then string descriptors) is split into
// descriptors and one of them is repeated, dropped, moved, given a field of
// another descriptor of its kind (interface numbers, unit ids and terminal
// links come to coincide), or mutated byte-wise inside its length; now and
// then the whole blob is mutated byte-wise. wTotalLength follows the
// descriptors, except after a whole-blob mutation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::fuzz {

size_t MutateDescriptorBlob(uint8_t* data, size_t size, size_t maxSize, unsigned seed);

}  // namespace kx::fuzz
