// The class factory and the exports of a printer-driver plug-in.
#include "Windows/UIPlugin/comframe/PluginClassFactory.h"

#include <memory>
#include <new>

#include "Platform/sync/Interlocked.h"
#include "Windows/UIPlugin/comframe/PluginFrame.h"

namespace {

// Changed only by interlocked operations: factories are created and
// released on any thread of the host.
LONG g_objectCount = 0;
LONG g_lockCount = 0;

}  // namespace

LONG PluginObjectCount() { return InterlockedCompareExchange(&g_objectCount, 0, 0); }
LONG PluginLockCount() { return InterlockedCompareExchange(&g_lockCount, 0, 0); }

PluginClassFactory::PluginClassFactory() { InterlockedIncrement(&g_objectCount); }

PluginClassFactory::~PluginClassFactory() = default;

PluginClassFactory* PluginClassFactory::Create() {
    try {
        // The reference count owns the factory from here on.
        return std::unique_ptr<PluginClassFactory>(new PluginClassFactory).release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HRESULT STDMETHODCALLTYPE PluginClassFactory::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE PluginClassFactory::AddRef() {
    InterlockedIncrement(&g_objectCount);
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG STDMETHODCALLTYPE PluginClassFactory::Release() {
    InterlockedDecrement(&g_objectCount);
    // Only the release whose own decrement reached 0 destroys the factory.
    const LONG left = InterlockedDecrement(&m_cRef);
    if (left == 0) {
        std::unique_ptr<PluginClassFactory> last(this);
        return 0;
    }
    return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE PluginClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* plugin = CreatePluginObject();
    if (!plugin) return E_OUTOFMEMORY;
    // An interface the object lacks: the creation reference goes, and the
    // object with it.
    const HRESULT result = plugin->QueryInterface(iid, object);
    plugin->Release();
    return result;
}

HRESULT STDMETHODCALLTYPE PluginClassFactory::LockServer(BOOL lock) {
    if (lock == TRUE) InterlockedIncrement(&g_lockCount);
    else InterlockedDecrement(&g_lockCount);
    return S_OK;
}

PLUGIN_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != kPluginClassId) return CLASS_E_CLASSNOTAVAILABLE;
    PluginClassFactory* factory = PluginClassFactory::Create();
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}

PLUGIN_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
    return PluginObjectCount() == 0 && PluginLockCount() == 0 ? S_OK : S_FALSE;
}
