/*
 * Exercises the loader through its Windows-style entry points, using real test modules copied from
 * QRN_TEST_MODULE_DIR. Each test gets a fresh machine root from ScopedMachineRoot, with system32
 * created in SetUp, and installs modules by copying them into it or elsewhere. The test modules'
 * DllMain reports back through ModuleTestRecord, so EntryCalls records the attaches and detaches
 * in order and can be compared with what reference counting should produce. Error paths are
 * checked by clearing the last error, making the failing call and then reading the error.
 */
#include "Platform/module/Module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"

namespace {

// One DllMain call as a test module reports it; the defaulted == lets whole call lists be
// compared.
struct EntryCall {
    std::string module;
    DWORD reason;
    HMODULE instance;
    bool operator==(const EntryCall&) const = default;
};

std::vector<EntryCall>& EntryCalls() {
    // A static, so it outlives each test; SetUp clears it.
    static std::vector<EntryCall> calls;
    return calls;
}

}  // namespace

// Called by the test modules' DllMain; exported by this program.
extern "C" void ModuleTestRecord(const char* module, DWORD reason, HMODULE instance) {
    // Runs inside a module's DllMain, under the loader lock, while that module attaches or
    // detaches.
    EntryCalls().push_back({module, reason, instance});
}

namespace {

namespace fs = std::filesystem;

struct ModuleTest : ::testing::Test {
    ScopedMachineRoot root;
    // Initialised after root, since members are initialised in declaration order, so root.drive()
    // is already usable.
    fs::path system32 = root.drive() / "WINDOWS" / "system32";

    void SetUp() override {
        fs::create_directories(system32);
        // Cleared for each test because the call list is static and shared by every test.
        EntryCalls().clear();
    }
    // Copies a built test module into `folder`, under its own name or `as`.
    fs::path Install(const std::string& module, const fs::path& folder, const std::string& as = {}) {
        fs::create_directories(folder);
        // Without `as` the copy keeps its built name, e.g. TestMod becomes TestMod.dll.
        const fs::path target = folder / (as.empty() ? module + ".dll" : as);
        // overwrite_existing lets a test install over a file left by an earlier install.
        fs::copy_file(fs::path(QRN_TEST_MODULE_DIR) / (module + ".dll"), target, fs::copy_options::overwrite_existing);
        return target;
    }
    static void WriteFile(const fs::path& path, const std::string& bytes) {
        // The temporary stream is flushed and closed at the end of the statement, before anything
        // loads the file.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::u16string FileNameOf(HMODULE module) {
        WCHAR buffer[MAX_PATH];
        const DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
        // On success n is the length without the terminator, so the string is exactly the path.
        return std::u16string(buffer, n);
    }
    template <class F>
    static F Export(HMODULE module, const char* name) {
        // Casts the untyped FARPROC to the export's real function type; a missing export gives
        // null.
        return reinterpret_cast<F>(GetProcAddress(module, name));
    }
};

TEST_F(ModuleTest, LoadsAreCountedAndDllMainHearsAttachAndDetachOnce) {
    Install("TestMod", system32);
    // The four loads below reach one file under four names, so the count reaches 4 with a single
    // attach; three frees leave it loaded, and the fourth detaches it.
    HMODULE first = LoadLibraryW(u"TestMod.dll");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadLibraryW(u"testmod"), first);  // ".dll" added, case ignored
    EXPECT_EQ(LoadLibraryW(u"C:\\windows\\SYSTEM32\\TestMod.DLL"), first);
    // A hard link has its own canonical path, so only dlopen's matching of the same file folds it
    // into the first module.
    fs::create_hard_link(system32 / "TestMod.dll", system32 / "Alias.dll");
    EXPECT_EQ(LoadLibraryW(u"Alias.dll"), first);  // one file, one module
    // GetModuleHandleW does not count, so it needs no matching FreeLibrary.
    EXPECT_EQ(GetModuleHandleW(u"TESTMOD.dll"), first);  // not counted
    EXPECT_EQ(EntryCalls(), (std::vector<EntryCall>{{"TestMod", DLL_PROCESS_ATTACH, first}}));
    // The module's own view of its handle agrees with the handle the loader handed out.
    EXPECT_EQ(Export<HMODULE (*)()>(first, "TestModInstance")(), first);
    EXPECT_EQ(FileNameOf(first), u"C:\\WINDOWS\\system32\\TestMod.dll");

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(EntryCalls().size(), 1u);
    // After three frees the count is 1, so the module's code still runs.
    EXPECT_EQ(Export<int (*)()>(first, "TestModAnswer")(), 42);  // still loaded
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(EntryCalls(), (std::vector<EntryCall>{{"TestMod", DLL_PROCESS_ATTACH, first},
                                                   {"TestMod", DLL_PROCESS_DETACH, first}}));
    // Gone: the handle names nothing any more.
    SetLastError(0);
    // The record is gone, so lookups by name and by the old handle both fail.
    EXPECT_EQ(GetModuleHandleW(u"TestMod.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(first, "TestModAnswer"), nullptr);
    // This fails with 0, even with a zero size and a null buffer, because the handle is unknown.
    EXPECT_EQ(GetModuleFileNameW(first, nullptr, 0), 0u);

    // Loaded again, it is attached again.
    HMODULE again = LoadLibraryW(u"TestMod.dll");
    ASSERT_NE(again, nullptr);
    // A fresh load attaches again, making attach, detach, attach: three calls.
    EXPECT_EQ(EntryCalls().size(), 3u);
    FreeLibrary(again);
}

TEST_F(ModuleTest, ADllMainThatRefusesTheAttachFailsTheLoad) {
    Install("FailMod", system32);
    // The second round shows that a refused attach leaves no record behind, so the next load tries
    // afresh instead of counting up.
    for (int round = 1; round <= 2; ++round) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(u"FailMod.dll"), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
        EXPECT_EQ(GetModuleHandleW(u"FailMod.dll"), nullptr);
        // Each round adds exactly one attach and its detach: two calls after round 1, four after
        // round 2.
        ASSERT_EQ(EntryCalls().size(), 2u * round);
        const auto& attach = EntryCalls()[2 * round - 2];
        const auto& detach = EntryCalls()[2 * round - 1];
        EXPECT_EQ(attach.reason, DLL_PROCESS_ATTACH);
        // The detach reaches the same instance handle that the refused attach was given.
        EXPECT_EQ(detach, (EntryCall{"FailMod", DLL_PROCESS_DETACH, attach.instance}));
    }
}

TEST_F(ModuleTest, GetProcAddressFindsOnlyWhatTheModuleItselfExports) {
    Install("TestMod", system32);
    Install("PlainMod", system32);
    HMODULE test = LoadLibraryW(u"TestMod.dll");
    // PlainMod exports no DllMain, so the call list holds only TestMod's one attach.
    HMODULE plain = LoadLibraryW(u"PlainMod.dll");  // no DllMain: loads all the same
    ASSERT_NE(test, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Export<int (*)()>(plain, "PlainModAnswer")(), 7);
    EXPECT_EQ(EntryCalls().size(), 1u);
    // None of these is TestMod's own export: an unknown name, another module's export, a libc
    // function and a function the program defines.
    for (const char* absent : {"NoSuchExport", "PlainModAnswer", "malloc", "ModuleTestRecord"}) {
        SCOPED_TRACE(absent);
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(test, absent), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    }
    SetLastError(0);
    // 1 is below 0x10000, so it is taken as an ordinal and refused without being read.
    EXPECT_EQ(GetProcAddress(test, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(1))), nullptr);  // an ordinal
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // The program's own exports, and nothing of its libraries.
    EXPECT_EQ(Export<void (*)(const char*, DWORD, HMODULE)>(nullptr, "ModuleTestRecord"), &ModuleTestRecord);
    // Null names the program, whose own export is found at this file's address, while malloc lies
    // in a library the program uses and is not found.
    EXPECT_EQ(GetProcAddress(GetModuleHandleW(nullptr), "malloc"), nullptr);
    FreeLibrary(test);
    FreeLibrary(plain);
}

TEST_F(ModuleTest, LoadFailuresAnswerTheWindowsErrors) {
    Install("ImportMod", system32);
    // This starts with MZ, not the ELF magic, so IsElf rejects it.
    WriteFile(system32 / "Text.dll", "MZ, but not a module at all");
    std::ifstream module(fs::path(QRN_TEST_MODULE_DIR) / "TestMod.dll", std::ios::binary);
    std::string head(64, '\0');
    module.read(head.data(), head.size());
    // The first 64 bytes of a real module pass the magic check, but dlopen fails and its message
    // matches neither known text, giving a bad image.
    WriteFile(system32 / "Short.dll", head);
    // A folder named like a DLL is not a regular file.
    fs::create_directories(system32 / "Folder.dll");
    struct Case {
        std::u16string name;
        DWORD error;
    };
    // Every lookup failure answers ERROR_MOD_NOT_FOUND: a missing file, one absent from the named
    // folder, another drive, a path climbing with .., a device path, an empty name and a folder.
    // ImportMod's expected error is the one an undefined symbol maps to.
    const Case cases[] = {
        {u"Missing.dll", ERROR_MOD_NOT_FOUND},
        {u"C:\\Elsewhere\\TestMod.dll", ERROR_MOD_NOT_FOUND},
        {u"D:\\TestMod.dll", ERROR_MOD_NOT_FOUND},
        {u"C:\\..\\..\\TestMod.dll", ERROR_MOD_NOT_FOUND},
        {u"\\\\.\\pipe\\TestMod.dll", ERROR_MOD_NOT_FOUND},
        {u"", ERROR_MOD_NOT_FOUND},
        {u"Folder.dll", ERROR_MOD_NOT_FOUND},
        {u"Text.dll", ERROR_BAD_EXE_FORMAT},
        {u"Short.dll", ERROR_BAD_EXE_FORMAT},
        {u"ImportMod.dll", ERROR_PROC_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.name));
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.name.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // With TestMod present, the failures below come from the arguments alone.
    Install("TestMod", system32);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Any non-null file handle is refused.
    EXPECT_EQ(LoadLibraryExW(u"TestMod.dll", INVALID_HANDLE_VALUE, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // 0x1 lies outside the accepted flags.
    EXPECT_EQ(LoadLibraryExW(u"TestMod.dll", nullptr, 0x1), nullptr);  // no references resolved: not offered
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // None of the failed loads ran a DllMain.
    EXPECT_TRUE(EntryCalls().empty());
}

TEST_F(ModuleTest, ABareNameIsLookedForInTheSystemFolderOnly) {
    // Copies where a search would look: the host's current folder and the
    // process's current Windows folder.
    const fs::path hostFolder = root.path() / "host-cwd";
    Install("TestMod", hostFolder, "Planted.dll");
    Install("TestMod", root.drive() / "Work", "Planted.dll");
    // Relative paths with a folder part resolve against this Windows folder, not the host's
    // working folder.
    SetCurrentWindowsDirectory(u"C:\\Work");
    const fs::path saved = fs::current_path();
    // The host working folder now holds a planted copy as well, so a search of either folder would
    // find one.
    fs::current_path(hostFolder);
    // Exact, extension-less and differently cased spellings all miss, since only system32 is
    // searched.
    for (const char16_t* name : {u"Planted.dll", u"Planted", u"planted.DLL"}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    }
    EXPECT_TRUE(EntryCalls().empty());  // no code of the copies ran
    // A path the caller spells out, even a relative one, is taken as it stands.
    HMODULE explicitCopy = LoadLibraryW(u".\\Planted.dll");
    ASSERT_NE(explicitCopy, nullptr);
    // The relative path was taken against C:\Work, the Windows current folder.
    EXPECT_EQ(FileNameOf(explicitCopy), u"C:\\Work\\Planted.dll");
    FreeLibrary(explicitCopy);
    fs::current_path(saved);

    // Only a copy placed in system32 is found by its bare name.
    Install("TestMod", system32, "Planted.dll");
    HMODULE installed = LoadLibraryW(u"Planted.dll");
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(FileNameOf(installed), u"C:\\WINDOWS\\system32\\Planted.dll");
    FreeLibrary(installed);
}

TEST_F(ModuleTest, DataFilesAreOpenedWithoutRunningCode) {
    Install("TestMod", system32);
    // Plain text could never load as code, yet it loads as a data file.
    WriteFile(system32 / "Lang.dll", "strings and dialogs");
    HMODULE data = LoadLibraryExW(u"Lang.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    // A second data flag names the same record, so data is counted twice and needs two frees.
    EXPECT_EQ(LoadLibraryExW(u"Lang.dll", nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE), data);
    // TestMod loaded as data gets its own record, with no image and no attach.
    HMODULE codeAsData = LoadLibraryExW(u"TestMod.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(codeAsData, nullptr);
    EXPECT_TRUE(EntryCalls().empty());
    SetLastError(0);
    // GetProcAddress treats a data record as no module at all.
    EXPECT_EQ(GetProcAddress(codeAsData, "TestModAnswer"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // The bare-name lookup skips data records.
    EXPECT_EQ(GetModuleHandleW(u"TestMod.dll"), nullptr);  // not loaded as a module
    EXPECT_EQ(ModuleHostPath(data), system32 / "Lang.dll");
    EXPECT_EQ(FileNameOf(data), u"C:\\WINDOWS\\system32\\Lang.dll");

    // Once loaded as code, the data-file load hands out that module.
    HMODULE code = LoadLibraryW(u"TestMod.dll");
    ASSERT_NE(code, nullptr);
    // The code load makes a separate record, since the data record has no image.
    EXPECT_NE(code, codeAsData);
    // The data load now finds the code record first and counts it up, so code has a count of 2.
    EXPECT_EQ(LoadLibraryExW(u"TestMod.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), code);
    EXPECT_TRUE(FreeLibrary(code));
    EXPECT_TRUE(FreeLibrary(code));
    // Two frees take code to zero, so one attach and one detach are recorded.
    EXPECT_EQ(EntryCalls().size(), 2u);

    EXPECT_TRUE(FreeLibrary(codeAsData));
    EXPECT_TRUE(FreeLibrary(data));
    EXPECT_TRUE(FreeLibrary(data));
    // data had two loads, so the third free finds no record.
    EXPECT_FALSE(FreeLibrary(data));
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(u"Missing.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(ModuleTest, ModuleFileNamesAreTruncatedAsWindowsTruncatesThem) {
    Install("TestMod", system32);
    HMODULE module = LoadLibraryW(u"TestMod.dll");
    ASSERT_NE(module, nullptr);
    const std::u16string full = u"C:\\WINDOWS\\system32\\TestMod.dll";
    const DWORD length = static_cast<DWORD>(full.size());
    struct Case {
        DWORD size;
        DWORD result;
        std::u16string text;
        DWORD error;
    };
    // Truncation keeps size - 1 characters plus a terminator and answers size: size 10 gives nine
    // characters and answers 10, and size 1 leaves only the terminator.
    const Case cases[] = {
        {length + 1, length, full, 0},
        {length, length, full.substr(0, length - 1), ERROR_INSUFFICIENT_BUFFER},
        {10, 10, full.substr(0, 9), ERROR_INSUFFICIENT_BUFFER},
        {1, 1, u"", ERROR_INSUFFICIENT_BUFFER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // One slot past size is preset to '#', so a write beyond size would show.
        std::vector<WCHAR> buffer(c.size + 1, u'#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(module, buffer.data(), c.size), c.result);
        EXPECT_EQ(std::u16string(buffer.data()), c.text);  // always terminated
        EXPECT_EQ(buffer[c.size], u'#');                   // and never past the size
        EXPECT_EQ(GetLastError(), c.error);
    }
    SetLastError(0);
    // Size zero answers 0 with ERROR_INSUFFICIENT_BUFFER, which is checked before the null buffer.
    EXPECT_EQ(GetModuleFileNameW(module, nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    FreeLibrary(module);
}

TEST_F(ModuleTest, TheProgramIsTheModuleWithoutAName) {
    HMODULE program = GetModuleHandleW(nullptr);
    ASSERT_NE(program, nullptr);
    // Freeing the program's handle succeeds without any record behind it.
    EXPECT_TRUE(FreeLibrary(program));  // never unloaded
    SetMainModuleFileName(u"C:\\Program Files\\Varnel\\Vigilo.exe");
    EXPECT_EQ(FileNameOf(nullptr), u"C:\\Program Files\\Varnel\\Vigilo.exe");
    // Null and the program's handle both answer the same override.
    EXPECT_EQ(FileNameOf(program), u"C:\\Program Files\\Varnel\\Vigilo.exe");
    // An empty name restores the default.
    SetMainModuleFileName(u"");
    // Run from outside the machine, the program answers where it lies.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(FileNameOf(nullptr), Utf8ToUtf16(self.string()));
    EXPECT_EQ(ModuleHostPath(nullptr), self);
}

}  // namespace
