// Object manager: reference counts, object types and handles.
//
// Any stand-in can hand out counted objects: it allocates the object as it
// likes, then ObRegisterObject(object, type) gives it a reference count of
// one; ObReferenceObject/ObDereferenceObject count it, and when the count
// falls to zero the type's DeleteProcedure runs (outside any lock, at the
// IRQL of the last dereference). A handle (ObCreateHandle) holds one
// reference and records the access granted; ObCloseHandle drops it.
// ZwClose closes any handle through ObCloseHandle.
#pragma once

#include "nt/ntdef.h"

struct OBJECT_TYPE {
    PCSTR Name;
    VOID (*DeleteProcedure)(PVOID object);  // may be null
};
typedef OBJECT_TYPE* POBJECT_TYPE;

// Types the core stand-in's objects carry. Use as `*PsThreadType`.
extern POBJECT_TYPE* PsThreadType;
extern POBJECT_TYPE* ExCallbackObjectType;
extern POBJECT_TYPE* ExEventObjectType;

struct OBJECT_HANDLE_INFORMATION {
    ULONG HandleAttributes;
    ACCESS_MASK GrantedAccess;
};
typedef OBJECT_HANDLE_INFORMATION* POBJECT_HANDLE_INFORMATION;

// Both return the new count. Referencing a pointer that is not a counted
// object, or dereferencing one whose count is zero, is a verifier violation.
LONG_PTR ObReferenceObject(PVOID object);
LONG_PTR ObDereferenceObject(PVOID object);
#define ObfReferenceObject ObReferenceObject
#define ObfDereferenceObject ObDereferenceObject
#define ObDereferenceObjectDeferDelete ObDereferenceObject

// objectType may be null (any type). A handle opened with less than the
// desired access fails with STATUS_ACCESS_DENIED for UserMode callers only,
// as Windows does; handleInformation reports the access granted.
NTSTATUS ObReferenceObjectByHandle(HANDLE handle, ACCESS_MASK desiredAccess, POBJECT_TYPE objectType,
                                   KPROCESSOR_MODE accessMode, PVOID* object,
                                   POBJECT_HANDLE_INFORMATION handleInformation);
NTSTATUS ObReferenceObjectByPointer(PVOID object, ACCESS_MASK desiredAccess, POBJECT_TYPE objectType,
                                    KPROCESSOR_MODE accessMode);
NTSTATUS ObCloseHandle(HANDLE handle, KPROCESSOR_MODE previousMode);

// --- hooks for stand-ins ---------------------------------------------------

// Starts counting `object` with a count of one. STATUS_OBJECT_NAME_COLLISION
// when it is already registered.
NTSTATUS ObRegisterObject(PVOID object, POBJECT_TYPE type);
BOOLEAN ObIsObject(PVOID object);
POBJECT_TYPE ObGetObjectType(PVOID object);
LONG_PTR ObGetObjectReferenceCount(PVOID object);
// Creates a handle that holds a reference to `object` (registered).
NTSTATUS ObCreateHandle(PVOID object, ACCESS_MASK grantedAccess, PHANDLE handle);
// Looks a handle up without taking a reference.
NTSTATUS ObQueryHandle(HANDLE handle, PVOID* object, POBJECT_TYPE* type, PACCESS_MASK grantedAccess);
ULONG ObOpenHandleCount();
ULONG ObLiveObjectCount();
