// COM start-up and object creation: the per-thread CoInitialize count and
// CoCreateInstance through a process-wide table of class factories.
#pragma once

#include "Platform/base/WinError.h"
#include "Platform/base/WinTypes.h"
#include "Platform/com/Guid.h"
#include "Platform/com/Unknown.h"

// Class contexts.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// Apartment models of CoInitializeEx.
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Enters COM on the calling thread. The first call of a thread answers S_OK,
// every further one S_FALSE (each needs its CoUninitialize); a call asking
// for the other apartment model than the thread already has answers
// RPC_E_CHANGED_MODE and counts nothing. A non-null `reserved` is
// E_INVALIDARG. CoInitialize is the apartment-threaded form.
HRESULT WINAPI CoInitialize(LPVOID reserved);
HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit);
// Undoes one successful CoInitialize(Ex) of the calling thread; a call
// without one does nothing.
void WINAPI CoUninitialize();

// Creates an object of `clsid` through its registered class factory.
// E_POINTER for a null `object`; otherwise *object is cleared first, then
// CO_E_NOTINITIALIZED when the thread has not entered COM,
// REGDB_E_CLASSNOTREG when no in-process factory is registered for the
// class (or `context` excludes in-process servers), an injected failure
// (FailCreateInstance), or the factory's CreateInstance result.
HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);

// The table of class factories. Registering takes a reference on the
// factory (replacing and releasing an earlier one of the class); revoking
// releases it. RevokeClassFactory answers false for a class not registered.
void RegisterClassFactory(REFCLSID clsid, IClassFactory* factory);
bool RevokeClassFactory(REFCLSID clsid);

// Faults for tests: every CoCreateInstance of `clsid` fails with `result`
// (which must be a failure) until the faults are cleared.
void FailCreateInstance(REFCLSID clsid, HRESULT result);
void ClearComFaults();
