// The COM frame with a plug-in object of the test's own.
#include "Windows/UIPlugin/comframe/PluginClassFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "AllocationFaults.h"
#include "Platform/printdriver/PrintOemUni.h"
#include "Platform/sync/Interlocked.h"
#include "Windows/UIPlugin/comframe/PluginFrame.h"

namespace {

// An interface id that TestPlugin answers and the class factory does not, so one id drives both
// the success path and the E_NOINTERFACE path.
constexpr IID kTestIid = MakeGuid("11111111-2222-3333-4444-555555555555");

// Live TestPlugin instances; TearDown expects 0, so each test must release every plug-in object it
// creates.
std::atomic<int> g_liveObjects{0};

// Answers IUnknown and kTestIid, as a plug-in object answers its interface.
class TestPlugin final : public IUnknown {
public:
    TestPlugin() { ++g_liveObjects; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == kTestIid) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_cRef)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&m_cRef);
        // The unique_ptr deletes the object when the count reaches 0; the befriended
        // default_delete is what may reach the private destructor.
        if (left == 0) std::unique_ptr<TestPlugin> last(this);
        return ULONG(left);
    }

private:
    friend struct std::default_delete<TestPlugin>;
    ~TestPlugin() override { --g_liveObjects; }
    LONG m_cRef = 1;
};

// Each call creates a new factory holding one reference, which adds 1 to PluginObjectCount until
// the caller releases it.
IClassFactory* GetFactory() {
    void* object = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, &object), S_OK);
    return static_cast<IClassFactory*>(object);
}

class PluginFrameTest : public ::testing::Test {
protected:
    // Runs after every test: each factory reference and each plug-in object the test took must be
    // gone by now.
    void TearDown() override {
        EXPECT_EQ(PluginObjectCount(), 0);
        EXPECT_EQ(g_liveObjects.load(), 0);
    }
};

}  // namespace

// The frame's class id for this test binary; CLSID_OEMUI then plays the class that is not served.
const CLSID kPluginClassId = CLSID_OEMRENDER;

// As the DLLs do it: null when memory runs out.
IUnknown* CreatePluginObject() {
    try {
        // release hands the new object to its reference count of 1 without deleting it.
        return std::make_unique<TestPlugin>().release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

TEST_F(PluginFrameTest, OnlyTheDllsClassIsServed) {
    // Preset to non-null so the test can see a failed call clear the out pointer.
    void* object = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(PluginObjectCount(), 0);
    EXPECT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, nullptr), E_POINTER);
}

TEST_F(PluginFrameTest, FactoryReferencesHoldTheModule) {
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    IClassFactory* factory = GetFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(PluginObjectCount(), 1);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // Every reference counts in the module count, not each factory: one factory with two
    // references gives 2.
    EXPECT_EQ(factory->AddRef(), 2u);
    EXPECT_EQ(PluginObjectCount(), 2);
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(PluginFrameTest, AskedAsIUnknownTheFactoryHasOneReference) {
    void* object = nullptr;
    // QueryInterface adds a reference and DllGetClassObject drops the creation one, so one
    // reference is left; the second query below makes it 2, hence Release answers 1, then 0.
    ASSERT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IUnknown, &object), S_OK);
    auto* unknown = static_cast<IUnknown*>(object);
    void* same = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IClassFactory, &same), S_OK);
    // Both interface ids answer the same IClassFactory pointer.
    EXPECT_EQ(same, object);
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(unknown->Release(), 0u);

    void* none = reinterpret_cast<void*>(0x1);
    // The factory made for this failed request was already released inside DllGetClassObject, so
    // the module count stays at 0.
    ASSERT_EQ(DllGetClassObject(CLSID_OEMRENDER, kTestIid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(PluginFrameTest, LocksHoldTheModuleUntilBalanced) {
    IClassFactory* factory = GetFactory();
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    // The factory is gone, yet the lock count of 1 keeps the module loaded; a later factory
    // unlocks it, because the lock count belongs to the module.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(PluginLockCount(), 1);
    factory = GetFactory();
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(PluginLockCount(), 0);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(PluginFrameTest, CreateInstance) {
    IClassFactory* factory = GetFactory();
    void* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, kTestIid, &object), S_OK);
    EXPECT_EQ(g_liveObjects.load(), 1);
    // Plug-in objects do not hold the module.
    factory->Release();
    // Only factory references and locks hold the module, so it may unload while the object from
    // 274 is still alive.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);

    factory = GetFactory();
    // An interface the object lacks: nothing is left behind.
    object = reinterpret_cast<void*>(0x1);
    // TestPlugin lacks IClassFactory: its QueryInterface fails and CreateInstance's Release takes
    // the count from 1 to 0, destroying it.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(g_liveObjects.load(), 0);
    // Aggregation is refused before anything is created.
    EXPECT_EQ(factory->CreateInstance(factory, kTestIid, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(g_liveObjects.load(), 0);
    EXPECT_EQ(factory->CreateInstance(nullptr, kTestIid, nullptr), E_POINTER);
    factory->Release();
}

TEST_F(PluginFrameTest, OutOfMemoryChangesNoCount) {
    IClassFactory* factory = GetFactory();
    void* object = nullptr;
    HRESULT gotFactory = S_OK;
    HRESULT created = S_OK;
    size_t refused = 0;
    {
        // Inside this scope allocations are refused; two refusals are expected, one for the
        // factory and one for the plug-in object.
        ScopedAllocationFaults noMemory(0);
        gotFactory = DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, &object);
        created = factory->CreateInstance(nullptr, kTestIid, &object);
        refused = noMemory.Refused();
    }
    // Both the new factory and the plug-in object were refused their memory.
    EXPECT_EQ(refused, 2u);
    EXPECT_EQ(gotFactory, E_OUTOFMEMORY);
    EXPECT_EQ(created, E_OUTOFMEMORY);
    EXPECT_EQ(object, nullptr);
    // Only the reference from GetFactory remains: the refused factory never reached its
    // constructor, so it added nothing.
    EXPECT_EQ(PluginObjectCount(), 1);
    EXPECT_EQ(g_liveObjects.load(), 0);
    factory->Release();
}

TEST_F(PluginFrameTest, ConcurrentReferencesDestroyTheFactoryOnce) {
    IClassFactory* factory = GetFactory();
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    // Eight extra references, one per thread, keep the count above 0 while any thread runs; each
    // thread drops its own at the end.
    for (int i = 0; i < kThreads; ++i) factory->AddRef();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([factory] {
            for (int r = 0; r < kRounds; ++r) {
                factory->AddRef();
                factory->Release();
            }
            factory->Release();
        });
    }
    for (auto& t : threads) t.join();
    // With all threads done, only GetFactory's reference is left, and the final Release destroys
    // the factory exactly once.
    EXPECT_EQ(PluginObjectCount(), 1);
    EXPECT_EQ(factory->Release(), 0u);
}
