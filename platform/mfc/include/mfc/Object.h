// Root of the class library: run-time class records and CObject.
//
// Every class that declares DECLARE_DYNAMIC (or DECLARE_DYNCREATE) carries a
// static CRuntimeClass naming its base, so IsKindOf can walk the chain
// without compiler RTTI. DYNCREATE classes can also be made from their
// record (CRuntimeClass::CreateObject).
#pragma once

#include "base/wintypes.h"

class CObject;
class CArchive;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    const CRuntimeClass* m_pBaseClass;
    CObject* (*m_pfnCreateObject)();

    // A new object of this class, or null when the class is not DYNCREATE.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    // The registered class of the given name (DYNCREATE or DYNAMIC classes
    // whose record has been registered by IMPLEMENT_*), or null.
    static const CRuntimeClass* FromName(const char* lpszClassName);
};

// Adds a record to the by-name registry; used by the IMPLEMENT_* macros.
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(const CRuntimeClass* pNewClass);
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                     \
public:                                                 \
    static const CRuntimeClass class##class_name;       \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define KX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                           \
    const CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name),        \
                                                         RUNTIME_CLASS(base_class_name), pfnNew}; \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));                    \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    KX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)               \
    CObject* class_name::CreateObject() { return new class_name; }     \
    KX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, class_name::CreateObject)

class CObject {
public:
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    // Objects here are never archived; the base does nothing.
    virtual void Serialize(CArchive& ar);

    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// The object as class_name when it is one (by run-time class), else null.
#define DYNAMIC_DOWNCAST(class_name, object) \
    (KxDynamicDowncast<class_name>(RUNTIME_CLASS(class_name), (object)))

template <typename T, typename U>
T* KxDynamicDowncast(const CRuntimeClass* pClass, U* pObject)
{
    return pObject != nullptr && pObject->IsKindOf(pClass) ? static_cast<T*>(pObject) : nullptr;
}
