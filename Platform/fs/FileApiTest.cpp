/*
 * Exercises the Win32-style file calls against a scratch machine root owned by each fixture, in
 * which the Windows path "C:\x" lands on the host path "C/x" under that root. The helpers Read,
 * Write and HostExists reach the host files directly, without the calls under test, so each test
 * can seed files and then check what a call really did on disk. Handle closes whatever a test
 * opened when it leaves scope. Several tests also arm the injected faults of FileFaults.h (failing
 * writes, denied paths, free-space overrides and budgets) to drive the failure paths.
 */
#include "Platform/fs/FileApi.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "Platform/base/LastError.h"
#include "Platform/base/WinError.h"
#include "Platform/fs/FileFaults.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"

namespace {

// A handle closed at the end of its scope.
struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    // Failed opens hold INVALID_HANDLE_VALUE, so the destructor can run on every Handle, whether
    // or not CreateFileW succeeded.
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    bool valid() const { return h != INVALID_HANDLE_VALUE; }
};

class FileApiTest : public ::testing::Test {
protected:
    // Reads the host file's bytes in binary mode, so sizes and contents compare exactly, with no
    // newline translation.
    std::string Read(const std::string& relative) {
        std::ifstream in(m_root.path() / relative, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& relative, const std::string& text) {
        // Makes the parent folders first, so a test can seed nested paths such as "C/Docs/big.bin"
        // in one call.
        std::filesystem::create_directories((m_root.path() / relative).parent_path());
        std::ofstream(m_root.path() / relative, std::ios::binary) << text;
    }
    bool HostExists(const std::string& relative) { return std::filesystem::exists(m_root.path() / relative); }

    // Supplies the host folder behind the simulated drives; every host-relative path in these
    // tests is taken from it.
    ScopedMachineRoot m_root;
};

TEST_F(FileApiTest, WriteSeekReadRoundTrip) {
    Handle f(CreateFileW(u"C:\\round.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(f.valid());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    const char data[] = "0123456789";
    DWORD put = 0;
    // Ten bytes, written without the string's terminator.
    ASSERT_TRUE(WriteFile(f.h, data, 10, &put, nullptr));
    EXPECT_EQ(put, 10u);
    // Preset to 7 so that the check below proves GetFileSize overwrites the high part, not merely
    // leaves it at zero.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(f.h, &high), 10u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(SetFilePointer(f.h, 4, nullptr, FILE_BEGIN), 4u);
    char buf[16] = {};
    DWORD got = 0;
    // The buffer holds 16 bytes, but only 6 remain after offset 4, so the read returns "456789"
    // and succeeds with a short count.
    ASSERT_TRUE(ReadFile(f.h, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(std::string(buf, got), "456789");
    // At the end a plain read succeeds with nothing.
    ASSERT_TRUE(ReadFile(f.h, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 0u);
    // A read at an offset past the end reports the end.
    OVERLAPPED at{};
    // Offset 20 is past the 10-byte file. A read at a given offset that finds nothing fails with
    // ERROR_HANDLE_EOF, unlike the plain read above.
    at.Offset = 20;
    EXPECT_FALSE(ReadFile(f.h, buf, 4, &got, &at));
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
    at.Offset = 2;
    // Reads 3 bytes at offset 2 without using the file pointer. The FILE_END seek below works from
    // the size anyway: 10 - 3 = 7.
    ASSERT_TRUE(ReadFile(f.h, buf, 3, &got, &at));
    EXPECT_EQ(std::string(buf, got), "234");
    EXPECT_EQ(SetFilePointer(f.h, -3, nullptr, FILE_END), 7u);
    // From position 7, moving back 8 would reach -1, so the seek is refused with
    // ERROR_NEGATIVE_SEEK.
    EXPECT_EQ(SetFilePointer(f.h, -8, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(f.h, 5, nullptr, FILE_BEGIN), 5u);
    // Cuts the file at position 5, so the host file keeps "01234".
    ASSERT_TRUE(SetEndOfFile(f.h));
    EXPECT_EQ(GetFileSize(f.h, nullptr), 5u);
    EXPECT_TRUE(FlushFileBuffers(f.h));
    EXPECT_EQ(Read("C/round.bin"), "01234");
}

TEST_F(FileApiTest, CreationDispositions) {
    Write("C/old.txt", "old");
    struct Case {
        const char16_t* name;
        DWORD disposition;
        bool opens;
        DWORD error;          // last error after the call
        const char* content;  // of the file afterwards, null when absent
    };
    // Each case opens for GENERIC_WRITE, which TRUNCATE_EXISTING needs. Disposition 0 lies below
    // CREATE_NEW and is refused as ERROR_INVALID_PARAMETER. CREATE_ALWAYS over an existing file
    // empties it and still succeeds, noting ERROR_ALREADY_EXISTS.
    const Case cases[] = {
        {u"C:\\old.txt", CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
        {u"C:\\OLD.TXT", CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
        {u"C:\\old.txt", OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
        {u"C:\\old.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
        {u"C:\\old.txt", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {u"C:\\new.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {u"C:\\new.txt", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {u"C:\\nodir\\new.txt", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, nullptr},
        {u"C:\\nodir\\new.txt", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, nullptr},
        {u"Q:\\new.txt", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, nullptr},
        {u"C:\\new.txt", OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        {u"C:\\bad|name", CREATE_ALWAYS, false, ERROR_INVALID_NAME, nullptr},
        {u"C:\\x", 0, false, ERROR_INVALID_PARAMETER, nullptr},
        {u"", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, nullptr},
    };
    for (const auto& c : cases) {
        // Both files are reset before every case, so no case depends on what an earlier one
        // created or emptied.
        Write("C/old.txt", "old");
        std::filesystem::remove(m_root.path() / "C/new.txt");
        SCOPED_TRACE(c.disposition);
        Handle f(CreateFileW(c.name, GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr));
        EXPECT_EQ(f.valid(), c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        // Picks the host file to inspect by whether the name holds "new". For "C:\nodir\new.txt"
        // and "Q:\new.txt" this checks that nothing appeared at "C/new.txt". Cases naming neither
        // file and having null content are not inspected.
        const std::string relative = std::u16string_view(c.name).find(u"new") != std::u16string_view::npos
                                         ? "C/new.txt" : "C/old.txt";
        if (c.content) {
            EXPECT_EQ(Read(relative), c.content);
        } else if (relative == "C/new.txt") {
            EXPECT_FALSE(HostExists(relative));
        }
    }
}

TEST_F(FileApiTest, AccessRightsOfAHandle) {
    Write("C/a.txt", "abc");
    char buf[4];
    DWORD n = 0;
    {
        // FILE_READ_DATA alone grants reading, so the writes below are refused on this handle.
        Handle r(CreateFileW(u"C:\\a.txt", FILE_READ_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(r.valid());
        EXPECT_FALSE(WriteFile(r.h, "x", 1, &n, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(SetEndOfFile(r.h));
        ASSERT_TRUE(ReadFile(r.h, buf, 3, &n, nullptr));
        EXPECT_EQ(n, 3u);
    }
    {
        Handle w(CreateFileW(u"C:\\a.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(w.valid());
        EXPECT_FALSE(ReadFile(w.h, buf, 3, &n, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    // A value never handed out as a handle. Both calls must reject it with ERROR_INVALID_HANDLE,
    // and GetFileSize answers INVALID_FILE_SIZE.
    HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7777770));
    EXPECT_FALSE(ReadFile(bogus, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetFileSize(bogus, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileApiTest, FoldersAreNotFiles) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Dir", nullptr));
    // The folder was made as "Dir" and is found as "dir", since names match without regard to
    // case. Opening it for data is refused.
    Handle f(CreateFileW(u"C:\\dir", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(f.valid());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // No access rights plus FILE_FLAG_BACKUP_SEMANTICS is the one way a folder opens.
    Handle meta(CreateFileW(u"C:\\dir", 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    EXPECT_TRUE(meta.valid());
    EXPECT_FALSE(DeleteFileW(u"C:\\dir"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FileApiTest, ReadOnlyFilesRefuseWritersAndDeletion) {
    Write("C/photo.jpg", "jpeg");
    // Names the file in a different case. Once set, the attribute is all GetFileAttributesW
    // reports, with no NORMAL bit beside it.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\PHOTO.JPG", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(u"C:\\photo.jpg"), FILE_ATTRIBUTE_READONLY);
    Handle w(CreateFileW(u"C:\\photo.jpg", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(w.valid());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(u"C:\\photo.jpg"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A copy carries the attribute, as on Windows; setting it normal frees it.
    ASSERT_TRUE(CopyFileW(u"C:\\photo.jpg", u"C:\\copy.jpg", TRUE));
    EXPECT_EQ(GetFileAttributesW(u"C:\\copy.jpg"), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(SetFileAttributesW(u"C:\\copy.jpg", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(u"C:\\copy.jpg"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileW(u"C:\\copy.jpg"));
    ASSERT_TRUE(SetFileAttributesW(u"C:\\photo.jpg", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(u"C:\\photo.jpg"));
    EXPECT_FALSE(HostExists("C/photo.jpg"));
}

TEST_F(FileApiTest, AttributesAndSizes) {
    Write("C/Docs/big.bin", std::string(5000, 'x'));
    // The folder was seeded as "Docs" and is asked for as "docs". Sizes and attributes come from
    // the host file.
    EXPECT_EQ(GetFileAttributesW(u"C:\\docs"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(u"C:\\docs\\BIG.bin"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(u"C:\\docs\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(u"C:\\nodir\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(u"Q:\\"), INVALID_FILE_ATTRIBUTES);  // no such drive
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A bare drive name with no backslash answers as a folder.
    EXPECT_EQ(GetFileAttributesW(u"c:"), FILE_ATTRIBUTE_DIRECTORY);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(u"C:\\Docs\\big.bin", GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 5000u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    // A FILETIME counts 100-nanosecond ticks since 1601, so any present-day write time has a
    // non-zero high word.
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_FALSE(GetFileAttributesExW(u"C:\\Docs\\none", GetFileExInfoStandard, &data));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileApiTest, CopyAndMove) {
    Write("C/src.txt", "source");
    Write("C/Dest.TXT", "dest");
    // "dest.txt" matches the existing "Dest.TXT", so failIfExists refuses the copy. The overwrite
    // below keeps the host name's original case.
    EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\dest.txt", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Read("C/Dest.TXT"), "dest");
    ASSERT_TRUE(CopyFileW(u"C:\\src.txt", u"C:\\dest.txt", FALSE));
    EXPECT_EQ(Read("C/Dest.TXT"), "source");
    EXPECT_FALSE(CopyFileW(u"C:\\none.txt", u"C:\\x.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\nodir\\x.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // MoveFileW never replaces a target, and it reports ERROR_ALREADY_EXISTS, not
    // ERROR_FILE_EXISTS as CopyFileW does.
    EXPECT_FALSE(MoveFileW(u"C:\\src.txt", u"C:\\DEST.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(MoveFileExW(u"C:\\src.txt", u"C:\\DEST.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(HostExists("C/src.txt"));
    EXPECT_EQ(Read("C/Dest.TXT"), "source");
    // A change of case alone renames.
    ASSERT_TRUE(MoveFileW(u"C:\\Dest.TXT", u"C:\\dest.txt"));
    EXPECT_TRUE(HostExists("C/dest.txt"));
    EXPECT_FALSE(HostExists("C/Dest.TXT"));
    EXPECT_FALSE(MoveFileW(u"C:\\none", u"C:\\other"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileApiTest, Directories) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\New", nullptr));
    // The name "NEW" matches the folder "New", so creating it again fails.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\NEW", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the last component is created, so a missing parent fails with ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\a\\b", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    Write("C/New/f.txt", "x");
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\new"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // A file given to RemoveDirectoryW fails with ERROR_DIRECTORY, not with a not-found error.
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\new\\f.txt"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    ASSERT_TRUE(DeleteFileW(u"C:\\new\\F.TXT"));
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\new"));
    // A second removal finds nothing and reports ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\new"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileApiTest, InjectedDiskFullFailsTheNextWritesOnly) {
    Handle f(CreateFileW(u"C:\\out.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(f.valid());
    FailNextWrites(2);
    // Preset to 99 to show that a faulted write reports zero bytes written.
    DWORD put = 99;
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(WriteFile(f.h, "abc", 3, &put, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
        EXPECT_EQ(put, 0u);
    }
    // Two faults were armed and both were used up, so the third write goes through.
    EXPECT_TRUE(WriteFile(f.h, "abc", 3, &put, nullptr));
    EXPECT_EQ(put, 3u);
    // A failed copy leaves no partial target.
    Write("C/src.bin", "data");
    // One fault fails a whole CopyFileW, and no target is left behind. The retry below succeeds
    // because the count is spent.
    FailNextWrites(1);
    EXPECT_FALSE(CopyFileW(u"C:\\src.bin", u"C:\\dst.bin", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_FALSE(HostExists("C/dst.bin"));
    EXPECT_TRUE(CopyFileW(u"C:\\src.bin", u"C:\\dst.bin", TRUE));
}

TEST_F(FileApiTest, ARealShortWriteIsADiskFull) {
    // /dev/full fails every write with ENOSPC. The link lets a real short write reach WriteFile,
    // which must report it as ERROR_DISK_FULL. Hosts without /dev/full skip this test.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::filesystem::create_symlink("/dev/full", m_root.path() / "C/full");
    Handle f(CreateFileW(u"C:\\full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(f.valid());
    DWORD put = 99;
    EXPECT_FALSE(WriteFile(f.h, "abc", 3, &put, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(put, 0u);
}

TEST_F(FileApiTest, DeniedPathsRefuseEveryAccessBelowThem) {
    Write("C/Locked/in.txt", "x");
    Write("C/LockedOut.txt", "y");
    // Denied in lower case, yet refused in every case. A copy is refused when its target lies
    // under the path, and SetCurrentDirectoryW is refused too.
    DenyAccess(u"c:\\locked");
    Handle f(CreateFileW(u"C:\\Locked\\in.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(f.valid());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(u"C:\\LOCKED\\in.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CopyFileW(u"C:\\LockedOut.txt", u"C:\\Locked\\x.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Locked"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A sibling whose name merely starts the same is not refused; the folder
    // itself still shows its attributes.
    Handle other(CreateFileW(u"C:\\LockedOut.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(other.valid());
    EXPECT_EQ(GetFileAttributesW(u"C:\\Locked"), FILE_ATTRIBUTE_DIRECTORY);
    // Lifts the denial, so the same open now succeeds.
    ClearFileFaults();
    Handle again(CreateFileW(u"C:\\Locked\\in.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(again.valid());
}

TEST_F(FileApiTest, DeleteOnCloseRemovesTheFile) {
    {
        // CREATE_NEW with FILE_FLAG_DELETE_ON_CLOSE: the file exists while the handle is open and
        // is gone once the scope closes it.
        Handle f(CreateFileW(u"C:\\tmp.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        ASSERT_TRUE(f.valid());
        EXPECT_TRUE(HostExists("C/tmp.bin"));
    }
    EXPECT_FALSE(HostExists("C/tmp.bin"));
}

TEST_F(FileApiTest, FreeSpaceOverride) {
    ULARGE_INTEGER available{}, total{}, free{};
    // With no override in place, the answer comes from the host volume.
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\", &available, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    SetFreeSpaceOverride(1234);
    // Null pointers for the totals are accepted; only the available count is asked for.
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\", &available, nullptr, nullptr));
    EXPECT_EQ(available.QuadPart, 1234u);
    // The override does not hide a missing folder, which still fails with ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(GetDiskFreeSpaceExW(u"C:\\nodir\\", &available, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileApiTest, AFullVolumeTakesWhatFitsAndRefusesTheRest) {
    Write("C/Pictures/keep.txt", "");
    Write("C/big.bin", std::string(300, 'b'));
    Write("C/small.bin", std::string(40, 's'));
    // Sets a budget of 100 bytes for writes under "C/Pictures". The 300-byte copy cannot fit and
    // the 40-byte one can, which leaves 60.
    SetDiskSpaceLeft(u"C:\\Pictures", 100);
    ULARGE_INTEGER available{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"C:\\Pictures\\", &available, nullptr, nullptr));
    EXPECT_EQ(available.QuadPart, 100u);
    // A copy that does not fit leaves nothing; one that fits takes its size.
    EXPECT_FALSE(CopyFileW(u"C:\\big.bin", u"C:\\Pictures\\big.bin", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_FALSE(HostExists("C/Pictures/big.bin"));
    EXPECT_TRUE(CopyFileW(u"C:\\small.bin", u"C:\\Pictures\\small.bin", TRUE));
    {
        // 60 bytes are left: a write of 100 puts 60 and reports the disk full.
        Handle f(CreateFileW(u"C:\\Pictures\\w.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(f.valid());
        const std::string bytes(100, 'w');
        DWORD written = 0;
        EXPECT_FALSE(WriteFile(f.h, bytes.data(), DWORD(bytes.size()), &written, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
        EXPECT_EQ(written, 60u);
    }
    EXPECT_EQ(Read("C/Pictures/w.bin").size(), 60u);
    // Elsewhere the disk is not full.
    EXPECT_TRUE(CopyFileW(u"C:\\big.bin", u"C:\\big2.bin", TRUE));
    // nullopt lifts the budget, and the copy that failed before now fits.
    SetDiskSpaceLeft(u"C:\\Pictures", std::nullopt);
    EXPECT_TRUE(CopyFileW(u"C:\\big.bin", u"C:\\Pictures\\big.bin", TRUE));
}

}  // namespace
