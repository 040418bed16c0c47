// COM start-up counts per thread and the class-factory table behind
// CoCreateInstance.
#include "Platform/com/ComApi.h"

#include <map>
#include <mutex>

namespace {

struct ThreadCom {
    unsigned count = 0;  // successful CoInitialize(Ex) calls not yet undone
    DWORD model = 0;     // meaningful while count > 0
};
thread_local ThreadCom t_com;

class ClassTable {
public:
    // Factories are held by one reference each. The table is never torn down
    // at exit: factories are often static objects whose own destruction
    // order is unknown, so no Release runs then.
    void Register(REFCLSID clsid, IClassFactory* factory) {
        if (factory) factory->AddRef();
        IClassFactory* old = nullptr;
        {
            std::lock_guard lock(m_mutex);
            auto& slot = m_factories[clsid];
            old = slot;
            slot = factory;
            if (!factory) m_factories.erase(clsid);
        }
        if (old) old->Release();
    }

    bool Revoke(REFCLSID clsid) {
        IClassFactory* old = nullptr;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_factories.find(clsid);
            if (it == m_factories.end()) return false;
            old = it->second;
            m_factories.erase(it);
        }
        old->Release();
        return true;
    }

    // The factory with a reference for the caller, or the injected failure.
    HRESULT Get(REFCLSID clsid, IClassFactory*& factory) {
        std::lock_guard lock(m_mutex);
        factory = nullptr;
        if (auto fault = m_faults.find(clsid); fault != m_faults.end()) return fault->second;
        auto it = m_factories.find(clsid);
        if (it == m_factories.end()) return REGDB_E_CLASSNOTREG;
        factory = it->second;
        factory->AddRef();
        return S_OK;
    }

    void Fail(REFCLSID clsid, HRESULT result) {
        std::lock_guard lock(m_mutex);
        m_faults[clsid] = result;
    }

    void ClearFaults() {
        std::lock_guard lock(m_mutex);
        m_faults.clear();
    }

private:
    std::mutex m_mutex;
    std::map<CLSID, IClassFactory*> m_factories;
    std::map<CLSID, HRESULT> m_faults;
};

ClassTable& Table() {
    static ClassTable table;
    return table;
}

}  // namespace

HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit) {
    if (reserved != nullptr) return E_INVALIDARG;
    const DWORD model = coInit & COINIT_APARTMENTTHREADED;
    if (t_com.count > 0) {
        if (t_com.model != model) return RPC_E_CHANGED_MODE;
        ++t_com.count;
        return S_FALSE;
    }
    t_com.count = 1;
    t_com.model = model;
    return S_OK;
}

HRESULT WINAPI CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void WINAPI CoUninitialize() {
    if (t_com.count > 0) --t_com.count;
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (t_com.count == 0) return CO_E_NOTINITIALIZED;
    // Only in-process servers exist on this platform.
    if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
    IClassFactory* factory = nullptr;
    if (HRESULT hr = Table().Get(clsid, factory); FAILED(hr)) return hr;
    const HRESULT hr = factory->CreateInstance(outer, iid, object);
    factory->Release();
    if (FAILED(hr)) *object = nullptr;
    return hr;
}

void RegisterClassFactory(REFCLSID clsid, IClassFactory* factory) { Table().Register(clsid, factory); }

bool RevokeClassFactory(REFCLSID clsid) { return Table().Revoke(clsid); }

void FailCreateInstance(REFCLSID clsid, HRESULT result) { Table().Fail(clsid, result); }

void ClearComFaults() { Table().ClearFaults(); }
