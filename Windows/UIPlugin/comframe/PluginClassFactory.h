// The in-process COM frame that both printer-driver plug-ins share: the
// class factory, the module's counts and the two exports the driver loads a
// plug-in through. The frame is the same in both DLLs; each DLL supplies its
// class id and the object its factory creates (PluginFrame.h).
#pragma once

#include <memory>

#include "Platform/base/WinError.h"
#include "Platform/base/WinTypes.h"
#include "Platform/com/Unknown.h"
#include "Platform/module/Module.h"

// The frame's exports, with C linkage.
#define PLUGIN_EXPORT extern "C" QRN_EXPORT

class PluginClassFactory final : public IClassFactory {
public:
    // A new factory holding one reference, or null when memory runs out.
    static PluginClassFactory* Create();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

    PluginClassFactory(const PluginClassFactory&) = delete;
    PluginClassFactory& operator=(const PluginClassFactory&) = delete;

private:
    // Only Release ends a factory.
    friend struct std::default_delete<PluginClassFactory>;
    PluginClassFactory();
    ~PluginClassFactory() override;

    LONG m_cRef = 1;
};

// The module's counts: references held on factories, and the balance of
// LockServer calls.
LONG PluginObjectCount();
LONG PluginLockCount();

// S_OK with the factory for the DLL's class id; CLASS_E_CLASSNOTAVAILABLE
// for any other class; E_OUTOFMEMORY; E_POINTER for a null out pointer.
PLUGIN_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);
// S_OK when no factory reference is held and no lock either; S_FALSE otherwise.
PLUGIN_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow();
