// The non-delegating IUnknown base of the driver's COM-style objects.
//
// A CUnknown counts references on its non-delegating side and forwards the
// delegating IUnknown of every interface it implements to its outer
// unknown: the object itself when it was created alone, or the aggregating
// object. Release to zero deletes the object (its memory goes back to the
// pool it came from).
//
//   class CThing : public IThing, public CUnknown {
//   public:
//       DECLARE_STD_UNKNOWN();
//       explicit CThing(PUNKNOWN outer) : CUnknown(outer) {}
//   };
//   NTSTATUS CThing::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
//   { ... *object = static_cast<IThing*>(this); AddRef(); ... }
#pragma once

#include "PoolNew.h"
#include "base/unknwn.h"

typedef IUnknown* PUNKNOWN;

class CUnknown : public CPoolObject {
public:
    explicit CUnknown(PUNKNOWN outerUnknown);
    virtual ~CUnknown();
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    // Answers IID_IUnknown with the non-delegating unknown; derived classes
    // answer their interfaces and fall back here.
    virtual NTSTATUS NonDelegatingQueryInterface(REFIID iid, PVOID* object);
    ULONG NonDelegatingAddRef();
    ULONG NonDelegatingRelease();

    PUNKNOWN GetOuterUnknown() const { return m_pUnknownOuter; }
    // The IUnknown that counts this object's own references (hand it to an
    // aggregating outer object).
    PUNKNOWN GetNonDelegatingUnknown() { return &m_NonDelegating; }

protected:
    LONG volatile m_lRefCount;
    PUNKNOWN m_pUnknownOuter;

private:
    // Routes IUnknown calls to the non-delegating members.
    class NonDelegatingUnknown : public IUnknown {
    public:
        explicit NonDelegatingUnknown(CUnknown* owner) : m_Owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** object) override
        {
            return m_Owner->NonDelegatingQueryInterface(iid, object);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return m_Owner->NonDelegatingAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_Owner->NonDelegatingRelease(); }

    private:
        CUnknown* m_Owner;
    };
    NonDelegatingUnknown m_NonDelegating;
};

// The delegating IUnknown of a class built on CUnknown, and the declaration
// of its NonDelegatingQueryInterface.
#define DECLARE_STD_UNKNOWN()                                                                  \
    NTSTATUS NonDelegatingQueryInterface(REFIID iid, PVOID* object) override;                  \
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override                            \
    {                                                                                          \
        return GetOuterUnknown()->QueryInterface(iid, object);                                 \
    }                                                                                          \
    STDMETHODIMP_(ULONG) AddRef() override { return GetOuterUnknown()->AddRef(); }             \
    STDMETHODIMP_(ULONG) Release() override { return GetOuterUnknown()->Release(); }
