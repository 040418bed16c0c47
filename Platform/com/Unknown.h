// The base COM interfaces: IUnknown (reference counting and interface
// queries) and IClassFactory (creating a class's objects).
#pragma once

#include "Platform/base/WinError.h"
#include "Platform/base/WinTypes.h"
#include "Platform/com/Guid.h"

inline constexpr IID IID_IUnknown = MakeGuid("00000000-0000-0000-C000-000000000046");
inline constexpr IID IID_IClassFactory = MakeGuid("00000001-0000-0000-C000-000000000046");

class IUnknown {
public:
    // S_OK and an added reference in *object when the object implements
    // `iid`; E_NOINTERFACE and a null *object otherwise.
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    // Objects end through Release, never through delete on an interface.
    virtual ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

class IClassFactory : public IUnknown {
public:
    // A new object of the class, asked for as `iid`. A non-null `outer`
    // asks for aggregation, which this platform's classes refuse with
    // CLASS_E_NOAGGREGATION.
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};

// The exports of an in-process COM server, as a host looks them up.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID clsid, REFIID iid, LPVOID* object);
using LPFNCANUNLOADNOW = HRESULT (*)();
