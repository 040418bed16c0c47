/*
 * Exercises the resource-pack loader and the Windows-style resource calls that read through its
 * handles. Each test starts from a fresh machine root in which SetUp writes one language pack
 * built by PackWith, so tests can rewrite, add or lock files without touching each other. Handles
 * come from LoadResourcePack or from data-file module loads and are reference counted. Every test
 * gives back what it takes, often through Loaded, because while any reference is held a load of
 * the same path returns the already-open pack instead of reading the file again.
 */
#include "Platform/res/Resources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileApi.h"
#include "Platform/fs/FileFaults.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/module/Module.h"
#include "Platform/res/ResTestSupport.h"
#include "Platform/res/ResourcePackWriter.h"

namespace {

// The pack's folder; the relative-path test makes it the current directory so that relative
// spellings could find the pack.
constexpr std::u16string_view kFolder = u"C:\\Program Files\\Varnel\\Test";
constexpr const char16_t* kPack = u"C:\\Program Files\\Varnel\\Test\\QRNR_Enu.DLL";

// Builds the fixture's pack bytes: string 19 is "Printing" (8 units), string 503 the given text,
// string 900 a run of longLength 'x' units, plus bitmap 104 and dialog 600. With 16 strings per
// block, 19, 503 and 900 fall in blocks 2, 32 and 57, so neighbours such as 20 and 504 share those
// blocks but are absent.
std::vector<uint8_t> PackWith(std::u16string_view text503, size_t longLength = 1500) {
    ResourcePackWriter w;
    w.AddString(19, u"Printing");
    w.AddString(503, text503);
    w.AddString(900, std::u16string(longLength, u'x'));
    w.AddBitmap(104, SolidDib(6, 4, 8, 0x0073C6));
    DialogResource d;
    d.cx = 10;
    d.cy = 10;
    w.AddDialog(600, d);
    return *w.Build();
}

// The machine root member is constructed before SetUp runs, so the pack is written inside the root
// that this test sets up.
class ResourceApi : public ::testing::Test {
protected:
    void SetUp() override { WriteMachineFile(kPack, PackWith(u"Unit code: %s")); }
    ScopedMachineRoot m_root;
};

// Loads and frees around one check, so no handle outlives a test.
struct Loaded {
    // h is null when the load fails; the destructor then frees nothing, so a Loaded can also wrap
    // a load that is expected to fail.
    explicit Loaded(LPCWSTR path) : h(LoadResourcePack(path)) {}
    ~Loaded() {
        if (h) FreeResourcePack(h);
    }
    HMODULE h;
};

// Only fully qualified paths are accepted. With the current directory set to the pack's folder,
// several of these relative, drive-relative or root-relative spellings would resolve to the real
// pack. Yet each of them, like null, fails with ERROR_INVALID_PARAMETER, while the full path still
// loads.
TEST_F(ResourceApi, OnlyFullPathsOpen) {
    // A pack of the same name in the current folder must never be picked up.
    SetCurrentWindowsDirectory(std::u16string(kFolder));
    for (LPCWSTR name : {static_cast<LPCWSTR>(nullptr), u"QRNR_Enu.DLL", u".\\QRNR_Enu.DLL", u"Test\\QRNR_Enu.DLL",
                         u"C:QRNR_Enu.DLL", u"\\Program Files\\Varnel\\Test\\QRNR_Enu.DLL"}) {
        // Cleared first so the check proves that the load itself set the error.
        SetLastError(0);
        EXPECT_EQ(LoadResourcePack(name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    Loaded pack(kPack);
    EXPECT_NE(pack.h, nullptr);
}

// Each failed open must leave the error of the step that failed. Bad.DLL carries the pack magic
// but only five bytes, less than the 16-byte header. Code.DLL starts with bytes that are not the
// magic. Both give ERROR_BAD_EXE_FORMAT. A folder given as the pack gives ERROR_ACCESS_DENIED.
TEST_F(ResourceApi, OpenFailuresKeepTheFileError) {
    struct Case {
        LPCWSTR path;
        DWORD error;
    };
    WriteMachineFile(u"C:\\Program Files\\Varnel\\Test\\Bad.DLL", {'Q', 'R', 'E', 'S', 1});
    WriteMachineFile(u"C:\\Program Files\\Varnel\\Test\\Code.DLL", {0x7F, 'E', 'L', 'F', 2, 1, 1, 0});
    const Case cases[] = {
        {u"C:\\Program Files\\Varnel\\Test\\QRNR_Deu.DLL", ERROR_FILE_NOT_FOUND},
        {u"C:\\Program Files\\Nowhere\\QRNR_Enu.DLL", ERROR_PATH_NOT_FOUND},
        {u"C:\\Program Files\\Varnel\\Test\\Bad.DLL", ERROR_BAD_EXE_FORMAT},
        {u"C:\\Program Files\\Varnel\\Test\\Code.DLL", ERROR_BAD_EXE_FORMAT},
        {u"C:\\Program Files\\Varnel\\Test", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadResourcePack(c.path), nullptr);
        // The path is streamed so that a failing case names itself.
        EXPECT_EQ(GetLastError(), c.error) << Utf16ToUtf8(WideView(c.path));
    }
    // With the folder closed to reading, the pack that loads elsewhere is refused with the same
    // access error.
    DenyAccess(kFolder);
    EXPECT_EQ(LoadResourcePack(kPack), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Like LoadLibrary, each load of a file already open adds a reference to the one handle and each
// free drops one; the free that drops the last one unloads the pack.
TEST_F(ResourceApi, HandlesAreCountedLikeLibraries) {
    HMODULE a = LoadResourcePack(kPack);
    ASSERT_NE(a, nullptr);
    // The same file by another spelling is the same pack.
    HMODULE b = LoadResourcePack(u"c:/program files/VARNEL/test/qrnr_enu.dll");
    EXPECT_EQ(a, b);
    EXPECT_TRUE(FreeResourcePack(a));
    WCHAR text[32];
    EXPECT_EQ(LoadStringW(a, 19, text, 32), 8);  // one reference left
    EXPECT_TRUE(FreeResourcePack(b));
    SetLastError(0);
    // A third free finds no pack behind the handle: it fails with ERROR_INVALID_HANDLE, and
    // resource lookups refuse the stale handle the same way.
    EXPECT_FALSE(FreeResourcePack(a));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(FindResourceW(a, MAKEINTRESOURCEW(104), RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A new load is a new handle: a stale one never comes back to life.
    Loaded again(kPack);
    EXPECT_NE(again.h, nullptr);
    EXPECT_NE(again.h, a);
}

// While a reference is held, loading the path again returns the open pack with the text it was
// read with, even though the file now holds a different, longer string 503. Only once the last
// reference is freed does a load read the rewritten file.
TEST_F(ResourceApi, AnOpenPackKeepsItsContentAndANewOpenSeesTheNewFile) {
    HMODULE first = LoadResourcePack(kPack);
    WriteMachineFile(kPack, PackWith(u"Ger\u00e4tecode: %s, longer"));
    WCHAR text[64];
    {
        Loaded same(kPack);
        EXPECT_EQ(same.h, first);
        LoadStringW(same.h, 503, text, 64);
        EXPECT_EQ(std::u16string(text), u"Unit code: %s");
    }
    // This is the last reference, since same's destructor already dropped its own.
    FreeResourcePack(first);
    Loaded fresh(kPack);
    LoadStringW(fresh.h, 503, text, 64);
    EXPECT_EQ(std::u16string(text), u"Ger\u00e4tecode: %s, longer");
}

// Each buffer is capacity+1 units of '#'; the last unit is a sentinel that must survive, and the
// result counts units copied without the terminator. "Printing" needs 9 units with its terminator,
// so capacity 9 copies all 8, 8 truncates to 7, 2 gives 1 and 1 leaves only the terminator. String
// 900, 1500 units long, fills a 1024-unit buffer with 1023. String 20 is absent and 0x10013
// exceeds 16 bits.
TEST_F(ResourceApi, LoadStringFollowsTheWindowsRules) {
    Loaded pack(kPack);
    struct Case {
        UINT id;
        int capacity;
        int result;
        std::u16string text;
    };
    const Case cases[] = {
        {19, 32, 8, u"Printing"}, {19, 9, 8, u"Printing"},       {19, 8, 7, u"Printin"}, {19, 2, 1, u"P"},
        {19, 1, 0, u""},          {900, 1024, 1023, std::u16string(1023, u'x')},          {20, 32, 0, u""},
        {0x10013, 32, 0, u""},  // only 16-bit numbers exist
    };
    for (const auto& c : cases) {
        std::vector<WCHAR> buffer(static_cast<size_t>(c.capacity) + 1, u'#');
        EXPECT_EQ(LoadStringW(pack.h, c.id, buffer.data(), c.capacity), c.result) << c.id << "/" << c.capacity;
        EXPECT_EQ(std::u16string(buffer.data()), c.text) << c.id << "/" << c.capacity;
        EXPECT_EQ(buffer[static_cast<size_t>(c.capacity)], u'#') << "wrote past the capacity";
    }
}

// With capacity 0 the buffer argument is a pointer slot. It receives a pointer to the unterminated
// text inside the pack, and the result is its length: 13 for "Unit code: %s". For the absent
// string 504 the slot is set to null and the result is 0. A negative capacity fails with
// ERROR_INVALID_PARAMETER, and a null buffer returns 0.
TEST_F(ResourceApi, LoadStringWithCapacityZeroGivesTheStringInPlace) {
    Loaded pack(kPack);
    LPCWSTR in = nullptr;
    EXPECT_EQ(LoadStringW(pack.h, 503, reinterpret_cast<LPWSTR>(&in), 0), 13);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(std::u16string_view(in, 13), u"Unit code: %s");
    in = u"x";
    // in was made non-null first, so the next check proves the call writes null.
    EXPECT_EQ(LoadStringW(pack.h, 504, reinterpret_cast<LPWSTR>(&in), 0), 0);
    EXPECT_EQ(in, nullptr);
    WCHAR buffer[4];
    EXPECT_EQ(LoadStringW(pack.h, 19, buffer, -1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(LoadStringW(pack.h, 19, nullptr, 4), 0);
}

// A bitmap is found by number or by its "#104" spelling, and its data is the packed DIB. That is a
// 40-byte header, a 256-entry colour table of 4 bytes each for 8 bits per pixel, and 4 rows of 6
// one-byte pixels padded to 8. Together that gives 40 + 1024 + 32 bytes.
TEST_F(ResourceApi, RawResourcesByTypeAndNumber) {
    Loaded pack(kPack);
    HRSRC res = FindResourceW(pack.h, MAKEINTRESOURCEW(104), RT_BITMAP);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(FindResourceW(pack.h, u"#104", RT_BITMAP), res);
    const DWORD size = SizeofResource(pack.h, res);
    EXPECT_EQ(size, 40u + 1024u + 8u * 4u);
    const auto* header = static_cast<const uint8_t*>(LockResource(LoadResource(pack.h, res)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header[0], 40);  // biSize
    EXPECT_EQ(header[14], 8);  // biBitCount
    EXPECT_EQ(header[40 + 4 + 2], 0x00);  // palette entry 1: B, G, R
    EXPECT_EQ(header[40 + 4 + 1], 0x73);

    struct Miss {
        LPCWSTR name;
        LPCWSTR type;
        DWORD error;
    };
    // A missing number and a type the pack does not hold fail with different errors. A name that
    // is not a number, a bare "#" and a number above 16 bits all count as names not found.
    const Miss misses[] = {
        {MAKEINTRESOURCEW(105), RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCEW(104), RT_MENU, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {u"LOGO", RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
        {u"#", RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
        {u"#70000", RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const auto& m : misses) {
        SetLastError(0);
        EXPECT_EQ(FindResourceW(pack.h, m.name, m.type), nullptr);
        EXPECT_EQ(GetLastError(), m.error);
    }
}

// A resource handle works only with the pack that issued it. Another pack's handle, a pointer one
// byte past a real handle and a null handle are all refused, yielding no data and a size of 0.
TEST_F(ResourceApi, ForeignResourceHandlesAreRefused) {
    Loaded pack(kPack);
    WriteMachineFile(u"C:\\Program Files\\Varnel\\Test\\Other.DLL", PackWith(u"other"));
    Loaded other(u"C:\\Program Files\\Varnel\\Test\\Other.DLL");
    HRSRC res = FindResourceW(pack.h, MAKEINTRESOURCEW(104), RT_BITMAP);
    EXPECT_EQ(LoadResource(other.h, res), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SizeofResource(other.h, res), 0u);
    auto forged = reinterpret_cast<HRSRC>(reinterpret_cast<uint8_t*>(res) + 1);
    EXPECT_EQ(LoadResource(pack.h, forged), nullptr);
    EXPECT_EQ(SizeofResource(pack.h, nullptr), 0u);
}

// Data from LockResource stays readable after the last reference to its pack is freed and after
// the rewritten file is loaded again. The bytes still match the copy taken before, and they still
// decode as a dialog.
TEST_F(ResourceApi, ResourceDataOutlivesThePackHandle) {
    HMODULE h = LoadResourcePack(kPack);
    HRSRC res = FindResourceW(h, MAKEINTRESOURCEW(600), RT_DIALOG);
    const DWORD size = SizeofResource(h, res);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(h, res)));
    std::vector<uint8_t> copy(bytes, bytes + size);
    FreeResourcePack(h);
    WriteMachineFile(kPack, PackWith(u"changed"));
    Loaded reloaded(kPack);  // parses the new file; the old bytes stay
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), copy);
    EXPECT_TRUE(DecodeDialogResource(std::span(bytes, size)));
}

// Program resources, once registered, answer lookups on the null module. Registering bytes that
// are no pack fails with ERROR_BAD_EXE_FORMAT and leaves the earlier registration in place. Only
// unregistering the null module removes it.
TEST_F(ResourceApi, ProgramResourcesAnswerTheNullModule) {
    ResourcePackWriter w;
    w.AddBitmap(128, SolidDib(60, 20, 24, 0x003C82));
    w.AddString(1, u"own");
    ASSERT_TRUE(RegisterProgramResources(*w.Build()));
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(128), RT_BITMAP), nullptr);
    WCHAR text[8];
    EXPECT_EQ(LoadStringW(nullptr, 1, text, 8), 3);
    const uint8_t junk[] = {1, 2, 3};
    EXPECT_FALSE(RegisterProgramResources(junk));
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(128), RT_BITMAP), nullptr);  // the old ones stay
    UnregisterModuleResources(nullptr);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(128), RT_BITMAP), nullptr);
    EXPECT_EQ(LoadStringW(nullptr, 1, text, 8), 0);
}

// Four threads each load and free the pack 200 times, reading string 19 in between. Afterwards one
// load and one free must succeed and a second free must fail, which holds only if every thread
// gave its references back.
TEST_F(ResourceApi, ConcurrentLoadsShareOnePack) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                HMODULE h = LoadResourcePack(kPack);
                WCHAR text[16];
                if (!h || LoadStringW(h, 19, text, 16) != 8 || !FreeResourcePack(h)) ++failures;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    // Every reference was given back: the handle is gone.
    HMODULE h = LoadResourcePack(kPack);
    EXPECT_TRUE(FreeResourcePack(h));
    EXPECT_FALSE(FreeResourcePack(h));
}

}  // namespace

namespace {

// A module loaded with LOAD_LIBRARY_AS_DATAFILE reads like a pack through LoadStringW and
// FindResourceW; after FreeLibrary its handle is refused with ERROR_INVALID_HANDLE.
TEST_F(ResourceApi, DataFileModulesReadAsPacks) {
    // The module loader's data-file handles answer the resource calls too.
    HMODULE module = LoadLibraryExW(kPack, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    WCHAR text[16];
    EXPECT_EQ(LoadStringW(module, 19, text, 16), 8);
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(104), RT_BITMAP), nullptr);
    FreeLibrary(module);
    EXPECT_EQ(LoadStringW(module, 19, text, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ResourceApi, AModuleThatIsNoPackIsJudgedOncePerVersionOfItsFile) {
    // Code modules are asked for resources on every dialog they show; the
    // answer for a file that is no pack stands until the file changes.
    constexpr const char16_t* kCode = u"C:\\Program Files\\Varnel\\Test\\Code.dll";
    const std::vector<uint8_t> pack = PackWith(u"Unit code: %s");
    // The same length as the pack but none of its bytes, so the later swap to the pack leaves the
    // file size unchanged.
    std::vector<uint8_t> code(pack.size(), 0x7F);
    WriteMachineFile(kCode, code);
    const auto host = *MapWindowsPath(kCode);
    const auto written = std::filesystem::last_write_time(host);
    HMODULE module = LoadLibraryExW(kCode, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    WCHAR text[16];
    for (int ask = 0; ask < 2; ++ask) {
        SetLastError(0);
        EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(104), RT_BITMAP), nullptr) << ask;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << ask;
    }
    // The same size and time is the same file: it is not read again.
    WriteMachineFile(kCode, pack);
    // Putting back the first write time makes the pack bytes look like the file already judged, so
    // string 19 still loads as 0.
    std::filesystem::last_write_time(host, written);
    EXPECT_EQ(LoadStringW(module, 19, text, 16), 0);
    // A new version of the file is read.
    std::filesystem::last_write_time(host, written + std::chrono::seconds(2));
    EXPECT_EQ(LoadStringW(module, 19, text, 16), 8);
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(104), RT_BITMAP), nullptr);
    FreeLibrary(module);
}

// GetModuleHandleW(nullptr) gives the program's own handle, and it reads the resources registered
// for the null module; they are unregistered so they do not outlast the test.
TEST_F(ResourceApi, TheProgramsModuleHandleNamesItsOwnResources) {
    ResourcePackWriter w;
    w.AddString(2, u"mine");
    ASSERT_TRUE(RegisterProgramResources(*w.Build()));
    WCHAR text[8];
    EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 2, text, 8), 4);
    UnregisterModuleResources(nullptr);
}

}  // namespace
