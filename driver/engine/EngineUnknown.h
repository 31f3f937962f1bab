// Base of the engine's reference-counted classes (engine, effects, voices).
//
// A CEngineUnknown is a CUnknown whose memory comes from EngineAlloc: the
// last release runs the virtual destructor and EngineFree. Engine objects
// are created with plain `new CClass(...)`, which yields null when the pool
// is exhausted. Its non-delegating QueryInterface answers IUnknown and
// gives E_NOINTERFACE for anything else.
//
//   class CNode : public IAudioNode, public CEngineUnknown {
//   public:
//       DECLARE_STD_UNKNOWN();
//       ...
//   };
#pragma once

#include "EngineAlloc.h"
#include "stdunk.h"

#include <cstddef>

class CEngineUnknown : public CUnknown {
public:
    CEngineUnknown() : CUnknown(nullptr) {}
    // outer may be null (the object is its own outer unknown).
    explicit CEngineUnknown(PUNKNOWN outer) : CUnknown(outer) {}
    ~CEngineUnknown() override = default;

    static void* operator new(std::size_t bytes) noexcept { return EngineAlloc(bytes); }
    static void operator delete(void* p) noexcept { EngineFree(p); }

    NTSTATUS NonDelegatingQueryInterface(REFIID iid, PVOID* object) override;
};
