// A kernel mutex with lock, unlock and a non-blocking try. Waits are
// non-alertable kernel-mode waits of the Executive kind.
#pragma once

#include "nt/ntddk.h"

class CKernelMutex {
public:
    CKernelMutex() { KeInitializeMutex(&m_Mutex, 0); }
    CKernelMutex(const CKernelMutex&) = delete;
    CKernelMutex& operator=(const CKernelMutex&) = delete;

    BOOLEAN Lock()
    {
        KeWaitForSingleObject(&m_Mutex, Executive, KernelMode, FALSE, nullptr);
        return TRUE;
    }
    BOOLEAN Unlock()
    {
        KeReleaseMutex(&m_Mutex, FALSE);
        return TRUE;
    }
    BOOLEAN TryLock()
    {
        LARGE_INTEGER noWait;
        noWait.QuadPart = 0;
        return KeWaitForSingleObject(&m_Mutex, Executive, KernelMode, FALSE, &noWait) == STATUS_SUCCESS ? TRUE
                                                                                                        : FALSE;
    }

private:
    KMUTEX m_Mutex;
};

// Holds a CKernelMutex for the lifetime of a scope.
class CKernelMutexLock {
public:
    explicit CKernelMutexLock(CKernelMutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~CKernelMutexLock() { m_Mutex.Unlock(); }
    CKernelMutexLock(const CKernelMutexLock&) = delete;
    CKernelMutexLock& operator=(const CKernelMutexLock&) = delete;

private:
    CKernelMutex& m_Mutex;
};
