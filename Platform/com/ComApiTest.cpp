/*
 * Tests CoInitialize counting and CoCreateInstance with a small in-process class. ThingFactory
 * creates Thing objects that delete themselves on their last Release, and g_liveThings counts them
 * so leaks show. The fixture registers the factory for kClass before each test and revokes it and
 * clears injected faults after, so each test starts with one table reference on its factory. Tests
 * that create objects enter COM first and leave it at the end.
 */
#include "Platform/com/ComApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr CLSID kClass = MakeGuid("B04372EE-DF97-4C86-A8E7-D2F58B6A5FBA");
constexpr CLSID kOtherClass = MakeGuid("1A9FA9F1-CE13-417A-8161-5B76DA81B32E");
constexpr IID kIThing = MakeGuid("9EECDF8A-576A-4B74-9AAE-AA23E23D39FD");

class IThing : public IUnknown {
public:
    virtual int Value() = 0;
};

// Rises in Thing's constructor and falls in its destructor, so a count above the expected one
// means an object was never released.
std::atomic<int> g_liveThings{0};

class Thing final : public IThing {
public:
    Thing() { ++g_liveThings; }
    ~Thing() override { --g_liveThings; }
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == kIThing) {
            *object = static_cast<IThing*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    int Value() override { return 42; }

private:
    // Starts at 1, the creator's reference.
    std::atomic<ULONG> m_refs{1};
};

class ThingFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Never deletes: the factory is a fixture member, and refs only counts the references others
    // hold.
    ULONG Release() override { return --refs; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* thing = new Thing;  // owns itself: its last Release deletes it
        const HRESULT hr = thing->QueryInterface(iid, object);
        // QueryInterface added the caller's reference; dropping the creation reference leaves the
        // object to the caller, or deletes it when the query failed.
        thing->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
    std::atomic<ULONG> refs{0};
};

class ComApiTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterClassFactory(kClass, &m_factory); }
    void TearDown() override {
        RevokeClassFactory(kClass);
        ClearComFaults();
    }
    ThingFactory m_factory;
};

TEST_F(ComApiTest, InitialisationCountsPerThread) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    // COINIT_MULTITHREADED differs from the thread's apartment model, so nothing is counted and
    // the count stays 2.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    int dummy = 0;
    EXPECT_EQ(CoInitialize(&dummy), E_INVALIDARG);

    // Another thread has entered nothing.
    HRESULT other = S_OK;
    std::thread([&] {
        // Preset non-null to show that the failure clears it.
        void* object = &dummy;
        other = CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kIThing, &object);
        EXPECT_EQ(object, nullptr);
    }).join();
    EXPECT_EQ(other, CO_E_NOTINITIALIZED);

    // Two successful calls need two CoUninitialize; then the thread is out.
    CoUninitialize();
    void* object = nullptr;
    // One CoUninitialize left the count at 1, so the thread is still in COM.
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kIThing, &object), S_OK);
    static_cast<IThing*>(object)->Release();
    CoUninitialize();
    // The second CoUninitialize brought the count to 0.
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kIThing, &object), CO_E_NOTINITIALIZED);
    // Leaving apartment-threaded lets the thread choose again.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
}

TEST_F(ComApiTest, CreatesThroughTheRegisteredFactory) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    void* object = nullptr;
    ASSERT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kIThing, &object), S_OK);
    auto* thing = static_cast<IThing*>(object);
    EXPECT_EQ(thing->Value(), 42);
    // Only the returned object is alive; the factory's creation reference was already dropped.
    EXPECT_EQ(g_liveThings.load(), 1);
    EXPECT_EQ(thing->Release(), 0u);
    EXPECT_EQ(g_liveThings.load(), 0);
    // The table holds exactly one reference; the call's own is returned.
    EXPECT_EQ(m_factory.refs.load(), 1u);
    CoUninitialize();
}

TEST_F(ComApiTest, FailuresClearTheOutPointer) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    int dummy = 0;
    struct Case {
        const char* what;
        CLSID clsid;
        DWORD context;
        IID iid;
        IUnknown* outer;
        HRESULT expected;
    };
    Thing outerObject;  // only its address is used
    outerObject.AddRef();
    // The IID_IClassFactory case makes a Thing whose query fails, so its count falls to 0 and it
    // deletes itself; the aggregation case is refused before any Thing is made.
    const Case cases[] = {
        {"unregistered class", kOtherClass, CLSCTX_ALL, kIThing, nullptr, REGDB_E_CLASSNOTREG},
        {"out-of-process only", kClass, CLSCTX_LOCAL_SERVER, kIThing, nullptr, REGDB_E_CLASSNOTREG},
        {"interface the object lacks", kClass, CLSCTX_ALL, IID_IClassFactory, nullptr, E_NOINTERFACE},
        {"aggregation", kClass, CLSCTX_INPROC_SERVER, kIThing, &outerObject, CLASS_E_NOAGGREGATION},
    };
    for (const auto& c : cases) {
        void* object = &dummy;
        EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, c.context, c.iid, &object), c.expected) << c.what;
        EXPECT_EQ(object, nullptr) << c.what;
    }
    EXPECT_EQ(g_liveThings.load(), 1);  // only outerObject: the refused object was released again
    // A null out pointer is refused first, before the initialisation check.
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kIThing, nullptr), E_POINTER);
    CoUninitialize();
}

TEST_F(ComApiTest, InjectedFailureUntilCleared) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    FailCreateInstance(kClass, E_OUTOFMEMORY);
    void* object = nullptr;
    // The injected failure is returned before the table looks up the factory, so no Thing is
    // created.
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kIThing, &object), E_OUTOFMEMORY);
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kIThing, &object), E_OUTOFMEMORY);
    EXPECT_EQ(g_liveThings.load(), 0);
    ClearComFaults();
    ASSERT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kIThing, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
    CoUninitialize();
}

TEST_F(ComApiTest, RevokedClassIsNoLongerCreatedAndItsFactoryReleased) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_TRUE(RevokeClassFactory(kClass));
    // Revoking released the table's only reference.
    EXPECT_EQ(m_factory.refs.load(), 0u);
    // Nothing is left to revoke.
    EXPECT_FALSE(RevokeClassFactory(kClass));
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, kIThing, &object), REGDB_E_CLASSNOTREG);
    // Registering again replaces; a second registration releases the first.
    ThingFactory second;
    RegisterClassFactory(kClass, &m_factory);
    RegisterClassFactory(kClass, &second);
    // Replacing m_factory's registration released it back to 0; the table holds one reference on
    // second.
    EXPECT_EQ(m_factory.refs.load(), 0u);
    EXPECT_EQ(second.refs.load(), 1u);
    // second is a local, so its registration is removed before it is destroyed.
    EXPECT_TRUE(RevokeClassFactory(kClass));
    CoUninitialize();
}

}  // namespace
