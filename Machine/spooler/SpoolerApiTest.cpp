// The Win32 spooler API against a SpoolerService in this process, through
// the in-process transport (so through the wire encoding as well).
#include <gtest/gtest.h>

#include <cstring>

#include "Machine/spooler/SpoolerServer.h"
#include "Machine/spooler/SpoolerService.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/MachineRoot.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/ipc/IpcInProcessTransport.h"
#include "Platform/registry/Registry.h"
#include "Platform/spooler/SpoolerClient.h"
#include "Platform/spooler/Winspool.h"

namespace {

constexpr char16_t kPrinter[] = u"Varnel Photo Printer 770";
constexpr char16_t kDriverDataKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Varnel Photo Printer 770\\PrinterDriverData";

class SpoolerApiTest : public ::testing::Test {
protected:
    // Resets the standard-user flag before anything else, so each test starts with the rights the
    // later tests treat as an administrator's. The server is built on *m_service, so the service
    // is created first; because m_server is declared after m_service, it is also destroyed first.
    void SetUp() override {
        SetStandardUser(false);
        m_service = std::make_unique<SpoolerService>();
        m_server = std::make_unique<SpoolerServer>(*m_service);
        // Every spooler API call in a test goes through this process-wide transport, which hands
        // requests to m_server inside this process.
        SetSpoolerTransport(std::make_shared<IpcInProcessTransport>(*m_server));
    }
    // Restores the non-standard-user flag and the default transport before the fixture's members
    // are destroyed, so the transport built on *m_server is let go while that server still exists.
    void TearDown() override {
        SetStandardUser(false);
        SetSpoolerTransport(nullptr);
    }

    // Installs a printer as the machine tool does and closes the handle.
    DWORD Add(std::u16string name, DWORD attributes = 0, const std::vector<uint8_t>* devMode = nullptr) {
        // Port, driver and location are locals whose data() pointers go into info, so they must
        // outlive the AddPrinterW call. The level-1 description checked later is the name, driver
        // and location joined by commas.
        std::u16string port = u"USB001", driver = u"Varnel 770", location = u"desk";
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pPortName = port.data();
        info.pDriverName = driver.data();
        info.pLocation = location.data();
        info.Attributes = attributes;
        // The DEVMODE is copied into a local vector so that AddPrinterW gets a non-const pointer
        // while the caller's vector stays unchanged.
        std::vector<uint8_t> dm;
        if (devMode) {
            dm = *devMode;
            info.pDevMode = reinterpret_cast<LPDEVMODEW>(dm.data());
        }
        // Failure returns the thread's last error, so tests can compare Add's result with an
        // expected error code. Success closes the handle at once, so a test starts with no handles
        // left open by setup.
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        if (!h) return GetLastError();
        EXPECT_TRUE(ClosePrinter(h));
        return ERROR_SUCCESS;
    }

    // std::nullopt passes no PRINTER_DEFAULTS at all, while an access of 0 passes defaults whose
    // DesiredAccess is 0. The standard-user test covers both. On failure the last error is left
    // for the caller to check.
    HANDLE Open(const char16_t* name, std::optional<DWORD> access) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access.value_or(0)};
        HANDLE h = nullptr;
        if (!OpenPrinterW(name, &h, access ? &defaults : nullptr)) return nullptr;
        return h;
    }

    // Writes the 4 bytes of v. For 3 the stored bytes are {3, 0, 0, 0}, which the registry mirror
    // test checks. The status code is returned as is, because the data calls report errors through
    // their return value, not through GetLastError.
    static DWORD SetDword(HANDLE h, const char16_t* name, DWORD v) {
        return SetPrinterDataW(h, name, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }

    // Destruction runs in reverse order: server, then service, then m_root, so the machine root is
    // still in place while the service is torn down.
    ScopedMachineRoot m_root;
    std::unique_ptr<SpoolerService> m_service;
    std::unique_ptr<SpoolerServer> m_server;
};

TEST_F(SpoolerApiTest, EnumPrintersFollowsTheSizeQueryProtocol) {
    DWORD needed = 99, returned = 99;
    // No printers: the size query itself succeeds.
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    // With nothing to list, the required size is 0, so a zero-length buffer already fits and the
    // call succeeds.
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(returned, 0u);

    ASSERT_EQ(Add(u"beta"), ERROR_SUCCESS);
    ASSERT_EQ(Add(u"Alpha"), ERROR_SUCCESS);
    for (DWORD level : {1u, 2u}) {
        // Set to 99 before each call so the test can see that a failed call resets the count to 0.
        returned = 99;
        EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, nullptr, 0, &needed, &returned));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(returned, 0u);
        // Strings are packed into the same buffer after the fixed records, so two printers need
        // more than two level-1 records. Level-1 records are the smaller kind, which makes this a
        // lower bound for both levels.
        ASSERT_GT(needed, 2 * sizeof(PRINTER_INFO_1W));
        std::vector<BYTE> buffer(needed);
        const DWORD full = needed;
        // One byte short still fails, and needed stays at full: the required size does not depend
        // on the capacity offered.
        EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, buffer.data(), full - 1, &needed, &returned));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(needed, full);
        ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, buffer.data(), full, &needed, &returned));
        ASSERT_EQ(returned, 2u);
        // Name order, without regard to case.
        if (level == 2) {
            // The buffer starts with an array of records. Their string pointers point further into
            // the same buffer.
            auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
            EXPECT_EQ(WideView(info[0].pPrinterName), u"Alpha");
            EXPECT_EQ(WideView(info[1].pPrinterName), u"beta");
            EXPECT_EQ(WideView(info[1].pPortName), u"USB001");
            // Add set neither the print processor nor the datatype, and passed no attributes, so
            // these values and the LOCAL bit are filled in by the service.
            EXPECT_EQ(WideView(info[1].pPrintProcessor), u"WinPrint");
            EXPECT_EQ(WideView(info[1].pDatatype), u"RAW");
            EXPECT_TRUE(info[1].Attributes & PRINTER_ATTRIBUTE_LOCAL);
        } else {
            auto* info = reinterpret_cast<PRINTER_INFO_1W*>(buffer.data());
            EXPECT_EQ(WideView(info[0].pName), u"Alpha");
            EXPECT_EQ(WideView(info[1].pDescription), u"beta,Varnel 770,desk");
        }
    }
}

TEST_F(SpoolerApiTest, EnumPrintersFlagsAndErrors) {
    ASSERT_EQ(Add(kPrinter), ERROR_SUCCESS);
    DWORD needed = 0, returned = 0;
    std::vector<BYTE> buffer(8192);
    // There are no connections to other machines' printers.
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(), 8192, &needed, &returned));
    EXPECT_EQ(returned, 0u);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(), 8192, &needed,
                              &returned));
    EXPECT_EQ(returned, 1u);
    // An empty name with PRINTER_ENUM_NAME is taken as this machine, so it lists the same printer
    // as a local enumeration.
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_NAME, u"", 2, buffer.data(), 8192, &needed, &returned));
    EXPECT_EQ(returned, 1u);

    struct Case {
        DWORD flags;
        const char16_t* name;
        DWORD level;
        DWORD error;
    };
    // No flags, a remote server name, level 8 and level 0 are each refused with their own error.
    // Level 8 is valid for GetPrinterW but not for enumeration.
    const Case cases[] = {
        {0, nullptr, 2, ERROR_INVALID_FLAGS},
        {PRINTER_ENUM_LOCAL, u"\\\\elsewhere", 2, ERROR_INVALID_NAME},
        {PRINTER_ENUM_LOCAL, nullptr, 8, ERROR_INVALID_LEVEL},
        {PRINTER_ENUM_LOCAL, nullptr, 0, ERROR_INVALID_LEVEL},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(EnumPrintersW(c.flags, c.name, c.level, buffer.data(), 8192, &needed, &returned));
        EXPECT_EQ(GetLastError(), c.error) << c.flags << " " << c.level;
    }
    // A null returned-count pointer is refused even though the buffer is large enough.
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), 8192, &needed, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SpoolerApiTest, GetPrinterLevelsAndSizeQuery) {
    ASSERT_EQ(Add(kPrinter, PRINTER_ATTRIBUTE_WORK_OFFLINE), ERROR_SUCCESS);
    HANDLE h = Open(kPrinter, PRINTER_READ);
    ASSERT_NE(h, nullptr);
    DWORD needed = 0;
    // A size query: no buffer and capacity 0 make the call fail, and it reports the size it needs.
    EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(needed);
    // needed is read as the capacity before the call overwrites it, so this offers exactly one
    // byte less than required.
    EXPECT_FALSE(GetPrinterW(h, 2, buffer.data(), needed - 1, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(GetPrinterW(h, 2, buffer.data(), needed, &needed));
    auto* info2 = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    EXPECT_EQ(WideView(info2->pPrinterName), kPrinter);
    EXPECT_TRUE(info2->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE);
    // Add gave no priority, so the record carries the default priority.
    EXPECT_EQ(info2->Priority, DEF_PRIORITY);
    // A printer installed without a DEVMODE gets a default one.
    ASSERT_NE(info2->pDevMode, nullptr);
    // The default DEVMODE is full size, asks for one copy in portrait, and is named after the
    // printer.
    EXPECT_EQ(info2->pDevMode->dmSize, sizeof(DEVMODEW));
    EXPECT_EQ(info2->pDevMode->dmCopies, 1);
    EXPECT_EQ(info2->pDevMode->dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(WideView(info2->pDevMode->dmDeviceName), u"Varnel Photo Printer 770");

    // Level 1 into a fixed 1,000-byte buffer, as the status dialog reads the name.
    std::vector<BYTE> small(1000);
    // 1,000 bytes is enough here because level 1 holds only a few strings for this name.
    ASSERT_TRUE(GetPrinterW(h, 1, small.data(), 1000, &needed));
    EXPECT_EQ(WideView(reinterpret_cast<PRINTER_INFO_1W*>(small.data())->pName), kPrinter);

    // Level 8 into a zeroed 2,048-byte buffer, as the test page reads the DEVMODE.
    std::vector<BYTE> devModeBuffer(2048, 0);
    // The buffer is zeroed, so a pDevMode that was never written would read as null and fail the
    // next check.
    ASSERT_TRUE(GetPrinterW(h, 8, devModeBuffer.data(), 2048, &needed));
    auto* info8 = reinterpret_cast<PRINTER_INFO_8W*>(devModeBuffer.data());
    ASSERT_NE(info8->pDevMode, nullptr);
    EXPECT_EQ(info8->pDevMode->dmCopies, 1);

    // needed now holds the level-8 size from the last call. Level 3 is refused before any size
    // check.
    EXPECT_FALSE(GetPrinterW(h, 3, buffer.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    EXPECT_FALSE(GetPrinterW(h, 2, buffer.data(), needed, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(ClosePrinter(h));

    // A null name with no defaults opens a handle to the server itself. Printer-level queries on
    // it are refused as an invalid handle.
    HANDLE server = Open(nullptr, std::nullopt);
    ASSERT_NE(server, nullptr);
    EXPECT_FALSE(GetPrinterW(server, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(ClosePrinter(server));
}

TEST_F(SpoolerApiTest, OpenAndCloseHandles) {
    ASSERT_EQ(Add(kPrinter), ERROR_SUCCESS);
    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinterW(u"No Such Printer", &h, nullptr));
    // The handle is left null when the open fails.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(h, nullptr);
    EXPECT_FALSE(OpenPrinterW(kPrinter, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Names match without regard to case.
    ASSERT_TRUE(OpenPrinterW(u"VARNEL photo PRINTER 770", &h, nullptr));
    EXPECT_TRUE(ClosePrinter(h));
    // h still holds the closed handle's value, so a second close is refused as invalid.
    EXPECT_FALSE(ClosePrinter(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ClosePrinter(nullptr));
    // Counted on the service side, so this shows the close reached the service and not only the
    // client.
    EXPECT_EQ(m_service->OpenHandles(), 0u);
    DWORD v = 0, needed = 0;
    // Data calls return their error directly, and a closed handle gives ERROR_INVALID_HANDLE.
    EXPECT_EQ(GetPrinterDataW(h, u"X", nullptr, reinterpret_cast<BYTE*>(&v), 4, &needed), ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerApiTest, StandardUserGetsReadOnlyHandles) {
    ASSERT_EQ(Add(kPrinter), ERROR_SUCCESS);
    {
        // Written with full rights before the switch, so the read handles opened later have a
        // value of 1 to read.
        HANDLE admin = Open(kPrinter, PRINTER_ALL_ACCESS);
        ASSERT_NE(admin, nullptr);
        ASSERT_EQ(SetDword(admin, u"SHOW_STATUS", 1), ERROR_SUCCESS);
        ClosePrinter(admin);
    }
    SetStandardUser(true);
    struct Case {
        std::optional<DWORD> access;   // none: no defaults
        bool opens;
    };
    // Any request that includes ADMINISTER, DELETE or GENERIC_ALL is refused. READ, USE,
    // GENERIC_READ, an access of 0 and no defaults at all each open.
    const Case cases[] = {
        {PRINTER_ALL_ACCESS, false},        {PRINTER_ACCESS_ADMINISTER, false}, {GENERIC_ALL, false},
        {DELETE | PRINTER_ACCESS_USE, false}, {PRINTER_READ, true},            {PRINTER_ACCESS_USE, true},
        {GENERIC_READ, true},               {0u, true},                         {std::nullopt, true},
    };
    for (const auto& c : cases) {
        HANDLE h = Open(kPrinter, c.access);
        // 0xFFFF stands in the failure message for the case with no defaults.
        EXPECT_EQ(h != nullptr, c.opens) << c.access.value_or(0xFFFF);
        if (!h) {
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
            continue;
        }
        // Every read works, no write does.
        DWORD value = 0, needed = 0, type = 0;
        EXPECT_EQ(GetPrinterDataW(h, u"SHOW_STATUS", &type, reinterpret_cast<BYTE*>(&value), 4, &needed),
                  ERROR_SUCCESS);
        EXPECT_EQ(value, 1u);
        EXPECT_EQ(SetDword(h, u"SHOW_STATUS", 0), ERROR_ACCESS_DENIED);
        EXPECT_EQ(DeletePrinterDataW(h, u"SHOW_STATUS"), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(DeletePrinter(h));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(ClosePrinter(h));
    }
    // A standard user can neither add a printer nor open the server with full access.
    EXPECT_EQ(Add(u"Another"), ERROR_ACCESS_DENIED);
    HANDLE server = Open(nullptr, SERVER_ALL_ACCESS);
    EXPECT_EQ(server, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(SpoolerApiTest, RightsBelongToTheHandle) {
    ASSERT_EQ(Add(kPrinter), ERROR_SUCCESS);
    // An administrator's read handle cannot write either.
    HANDLE read = Open(kPrinter, PRINTER_READ);
    ASSERT_NE(read, nullptr);
    // Write rights come from the access the handle was opened with, not from the caller being an
    // administrator.
    EXPECT_EQ(SetDword(read, u"RIBBON_STATE", 2), ERROR_ACCESS_DENIED);
    // A handle opened with full rights keeps them after the process is
    // marked a standard user.
    HANDLE all = Open(kPrinter, PRINTER_ALL_ACCESS);
    ASSERT_NE(all, nullptr);
    SetStandardUser(true);
    // The switch to standard user happens after the open, so it does not take away the rights this
    // handle already holds.
    EXPECT_EQ(SetDword(all, u"RIBBON_STATE", 2), ERROR_SUCCESS);
    ClosePrinter(read);
    ClosePrinter(all);
}

TEST_F(SpoolerApiTest, GetPrinterDataSizeQueryAndAbsentValues) {
    ASSERT_EQ(Add(kPrinter), ERROR_SUCCESS);
    HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    // Text as the driver-data writers store it: no terminator, 2 bytes a character.
    const std::u16string id = u"MFG:Varnel;MDL:Photo Printer 770;";
    ASSERT_EQ(SetPrinterDataW(h, u"DEVICE_ID", REG_SZ, reinterpret_cast<const BYTE*>(id.data()),
                              static_cast<DWORD>(id.size() * 2)),
              ERROR_SUCCESS);
    const DWORD size = static_cast<DWORD>(id.size() * 2);

    struct Case {
        DWORD capacity;
        bool withBuffer;
        DWORD result;
    };
    const Case cases[] = {
        {0, false, ERROR_INSUFFICIENT_BUFFER},
        {size - 1, true, ERROR_INSUFFICIENT_BUFFER},
        {size, true, ERROR_SUCCESS},
        {900, true, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        // Filled with 0xEE so the test can tell which bytes a call actually wrote.
        std::vector<BYTE> buffer(900, 0xEE);
        DWORD type = 0, needed = 0;
        EXPECT_EQ(GetPrinterDataW(h, u"DEVICE_ID", &type, c.withBuffer ? buffer.data() : nullptr, c.capacity, &needed),
                  c.result)
            << c.capacity;
        // The full 66-byte size is reported in every case, whether the call fails or succeeds with
        // spare room.
        EXPECT_EQ(needed, size) << c.capacity;
        EXPECT_EQ(type, REG_SZ) << c.capacity;
        if (c.result == ERROR_SUCCESS) {
            EXPECT_EQ(std::memcmp(buffer.data(), id.data(), size), 0);
            // Nothing is written beyond the value: no terminator is added.
            EXPECT_EQ(buffer[size], 0xEE);
        } else if (c.withBuffer) {
            // A buffer that is too small is left untouched; a partial copy is not made.
            EXPECT_EQ(buffer[0], 0xEE);
        }
    }
    // The type is optional.
    std::vector<BYTE> buffer(900);
    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataW(h, u"DEVICE_ID", nullptr, buffer.data(), 900, &needed), ERROR_SUCCESS);

    // 77 and 5 are sentinels. Only value is checked afterwards, to show that an absent name writes
    // nothing into the buffer.
    DWORD type = 77;
    needed = 77;
    DWORD value = 5;
    EXPECT_EQ(GetPrinterDataW(h, u"CC_DEV_TESTING", &type, reinterpret_cast<BYTE*>(&value), 4, &needed),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(value, 5u);
    // Unlike the size query above (null buffer, capacity 0), a null name, a null needed pointer,
    // or a null buffer with a nonzero capacity is refused as a bad parameter.
    EXPECT_EQ(GetPrinterDataW(h, nullptr, &type, buffer.data(), 4, &needed), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetPrinterDataW(h, u"DEVICE_ID", &type, buffer.data(), 4, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetPrinterDataW(h, u"DEVICE_ID", &type, nullptr, 4, &needed), ERROR_INVALID_PARAMETER);

    // Value names match without regard to case; a write replaces type and bytes.
    ASSERT_EQ(SetDword(h, u"device_id", 7), ERROR_SUCCESS);
    EXPECT_EQ(GetPrinterDataW(h, u"DEVICE_ID", &type, reinterpret_cast<BYTE*>(&value), 4, &needed), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(DeletePrinterDataW(h, u"Device_Id"), ERROR_SUCCESS);
    // Once deleted, the name is gone: deleting it again or reading it both report not found.
    EXPECT_EQ(DeletePrinterDataW(h, u"DEVICE_ID"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetPrinterDataW(h, u"DEVICE_ID", &type, reinterpret_cast<BYTE*>(&value), 4, &needed),
              ERROR_FILE_NOT_FOUND);
    ClosePrinter(h);
}

// Reads HKLM directly, not through the spooler, to see what the service wrote. The 1,024-byte
// buffer is enough for the values used here; a query that fails for any reason gives nullopt. The
// vector is then shrunk to the size actually read, so callers can compare exact byte counts.
std::optional<std::vector<uint8_t>> RegistryValue(const std::u16string& key, const char16_t* name, DWORD& type) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
    std::vector<uint8_t> data(1024);
    DWORD size = 1024;
    const LSTATUS e = RegQueryValueExW(k, name, nullptr, &type, data.data(), &size);
    RegCloseKey(k);
    if (e != ERROR_SUCCESS) return std::nullopt;
    data.resize(size);
    return data;
}

TEST_F(SpoolerApiTest, DriverDataIsMirroredToTheRegistry) {
    ASSERT_EQ(Add(kPrinter), ERROR_SUCCESS);
    HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    // The client process is a standard user now, which may not write HKLM
    // itself; the service writes the mirror as the system all the same.
    SetStandardUser(true);
    ASSERT_EQ(SetDword(h, u"RIBBON_STATE", 3), ERROR_SUCCESS);
    DWORD type = 0;
    auto mirrored = RegistryValue(kDriverDataKey, u"RIBBON_STATE", type);
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(type, REG_DWORD);
    // The DWORD 3 mirrored as its four little-endian bytes.
    EXPECT_EQ(*mirrored, (std::vector<uint8_t>{3, 0, 0, 0}));

    // Text is mirrored byte for byte, without a terminator added.
    const std::u16string id = u"MFG:Varnel;";
    ASSERT_EQ(SetPrinterDataW(h, u"DEVICE_ID", REG_SZ, reinterpret_cast<const BYTE*>(id.data()),
                              static_cast<DWORD>(id.size() * 2)),
              ERROR_SUCCESS);
    mirrored = RegistryValue(kDriverDataKey, u"DEVICE_ID", type);
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(type, REG_SZ);
    // 11 characters mirrored as 22 bytes; a terminator would have made it 24.
    EXPECT_EQ(mirrored->size(), id.size() * 2);

    ASSERT_EQ(DeletePrinterDataW(h, u"RIBBON_STATE"), ERROR_SUCCESS);
    // Deleting through the spooler also removes the mirrored registry value.
    EXPECT_FALSE(RegistryValue(kDriverDataKey, u"RIBBON_STATE", type));
    ClosePrinter(h);
}

TEST_F(SpoolerApiTest, OtherDataKeysAndTheirMirror) {
    ASSERT_EQ(Add(kPrinter), ERROR_SUCCESS);
    // An ADMINISTER handle is enough to write data under any key here, including the driver data
    // written below.
    HANDLE h = Open(kPrinter, PRINTER_ACCESS_ADMINISTER);
    ASSERT_NE(h, nullptr);
    const std::u16string instance = u"USB\\VID_7A51&PID_6C02\\5&1A2B3C&0&1";
    const auto bytes = reinterpret_cast<const BYTE*>(instance.c_str());
    // Unlike the driver-data text above, this size counts the terminator, (length + 1) × 2, and
    // needed reports the same number.
    const DWORD size = static_cast<DWORD>((instance.size() + 1) * 2);
    ASSERT_EQ(SetPrinterDataExW(h, u"PnPData", u"DeviceInstanceId", REG_SZ, bytes, size), ERROR_SUCCESS);

    std::vector<BYTE> buffer(2048);
    DWORD type = 0, needed = 0;
    // The key name matches without regard to letter case, just as value names do.
    ASSERT_EQ(GetPrinterDataExW(h, u"pnpdata", u"DeviceInstanceId", &type, buffer.data(), 2048, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(needed, size);
    EXPECT_EQ(WideView(reinterpret_cast<WCHAR*>(buffer.data())), instance);
    // Another key's values are not driver data.
    EXPECT_EQ(GetPrinterDataW(h, u"DeviceInstanceId", &type, buffer.data(), 2048, &needed), ERROR_FILE_NOT_FOUND);
    // The mirror of a non-default key is a subkey of the printer's key with that key's name.
    auto mirrored = RegistryValue(
        u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Varnel Photo Printer 770\\PnPData", u"DeviceInstanceId",
        type);
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(mirrored->size(), size);

    // The driver data under its own key name is the same data.
    ASSERT_EQ(SetDword(h, u"IMAGE_SIZE", 1), ERROR_SUCCESS);
    // SetDword wrote through the plain call, and the Ex call with key PrinterDriverData reads the
    // same value.
    ASSERT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"IMAGE_SIZE", &type, buffer.data(), 4, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(buffer[0], 1);
    // Nested keys work; malformed key paths are refused.
    EXPECT_EQ(SetPrinterDataExW(h, u"PnPData\\Sub", u"v", REG_BINARY, bytes, 2), ERROR_SUCCESS);
    // An empty key, a leading separator, a trailing separator and a doubled separator are each
    // refused, for writes and reads alike.
    for (const char16_t* bad : {u"", u"\\PnPData", u"PnPData\\", u"PnP\\\\Data"}) {
        EXPECT_EQ(SetPrinterDataExW(h, bad, u"v", REG_BINARY, bytes, 2), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(GetPrinterDataExW(h, bad, u"v", &type, buffer.data(), 2048, &needed), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(GetPrinterDataExW(h, nullptr, u"v", &type, buffer.data(), 2048, &needed), ERROR_INVALID_PARAMETER);
    // A key that was never written reports not found, not a bad parameter.
    EXPECT_EQ(GetPrinterDataExW(h, u"NoSuchKey", u"v", &type, buffer.data(), 2048, &needed), ERROR_FILE_NOT_FOUND);
    ClosePrinter(h);
}

TEST_F(SpoolerApiTest, TheLanguageMonitorAnswersLive) {
    ASSERT_EQ(Add(kPrinter), ERROR_SUCCESS);
    HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
    ASSERT_NE(h, nullptr);
    const std::u16string stored = u"MFG:Stored;";
    ASSERT_EQ(SetPrinterDataW(h, u"DEVICE_ID", REG_SZ, reinterpret_cast<const BYTE*>(stored.data()),
                              static_cast<DWORD>(stored.size() * 2)),
              ERROR_SUCCESS);

    bool monitorUp = true;
    int pages = 2;
    std::vector<std::u16string> asked;
    // The hook gets the value name, an output span, and a byte count to set. Returning false means
    // it has no live answer, and the service then falls back as the second half of the test shows.
    ASSERT_TRUE(m_service->SetPrinterDataHook(kPrinter, [&](std::u16string_view name, std::span<BYTE> out,
                                                             DWORD& returned) {
        asked.emplace_back(name);
        returned = 0;
        std::u16string answer;
        if (name == u"DEVICE_ID" && monitorUp) answer = u"MFG:Live;";
        else if (name == u"CUR_JOB_PAGES_PRINTED" && pages >= 0) answer = std::u16string(1, char16_t(u'0' + pages));
        else return false;
        // "MFG:Live;" is 9 characters plus the terminator, so 20 bytes, which is the needed value
        // checked below.
        const size_t bytes = (answer.size() + 1) * 2;   // with its terminator
        if (bytes > out.size()) return false;
        std::memcpy(out.data(), answer.c_str(), bytes);
        returned = static_cast<DWORD>(bytes);
        return true;
    }));

    std::vector<BYTE> buffer(900);
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(h, u"DEVICE_ID", &type, buffer.data(), 900, &needed), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(needed, 20u);
    EXPECT_EQ(WideView(reinterpret_cast<WCHAR*>(buffer.data())), u"MFG:Live;");
    // The size query works for live answers too.
    EXPECT_EQ(GetPrinterDataW(h, u"DEVICE_ID", &type, buffer.data(), 19, &needed), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, 20u);
    ASSERT_EQ(GetPrinterDataW(h, u"CUR_JOB_PAGES_PRINTED", &type, buffer.data(), 800, &needed), ERROR_SUCCESS);
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(WideView(reinterpret_cast<WCHAR*>(buffer.data())), u"2");

    // No live answer: what is stored, else absent.
    monitorUp = false;
    pages = -1;
    // With the hook declining, the stored 11-character value, 22 bytes, is returned. The pages
    // value was never stored, so it reads as not found.
    ASSERT_EQ(GetPrinterDataW(h, u"DEVICE_ID", &type, buffer.data(), 900, &needed), ERROR_SUCCESS);
    EXPECT_EQ(needed, stored.size() * 2);
    EXPECT_EQ(GetPrinterDataW(h, u"CUR_JOB_PAGES_PRINTED", &type, buffer.data(), 800, &needed), ERROR_FILE_NOT_FOUND);

    // Only driver data is asked live.
    asked.clear();
    // The hook is not consulted for the PnPData key, and that key has no DEVICE_ID, so the call
    // reports not found.
    EXPECT_EQ(GetPrinterDataExW(h, u"PnPData", u"DEVICE_ID", &type, buffer.data(), 900, &needed),
              ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(asked.empty());

    ASSERT_TRUE(m_service->SetPrinterDataHook(kPrinter, nullptr));
    // Setting or clearing a hook reports false when no printer has that name.
    EXPECT_FALSE(m_service->SetPrinterDataHook(u"No Such Printer", nullptr));
    ClosePrinter(h);
}

TEST_F(SpoolerApiTest, AHookMayCallBackIntoTheSpooler) {
    ASSERT_EQ(Add(kPrinter), ERROR_SUCCESS);
    // As the language monitor does when a DEVICE_ID query refreshes the
    // device ID: it stores the new ID through its own handle, from inside
    // the query.
    HANDLE monitor = Open(kPrinter, PRINTER_ALL_ACCESS);
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(m_service->SetPrinterDataHook(kPrinter, [&](std::u16string_view name, std::span<BYTE> out,
                                                             DWORD& returned) {
        if (name != u"DEVICE_ID") return false;
        const std::u16string id = u"MFG:Fresh;";
        // This write uses the monitor handle from inside the reader's query. The first read below
        // returns only if the service accepts a call made while it is still answering another one.
        SetPrinterDataW(monitor, u"DEVICE_ID", REG_SZ, reinterpret_cast<const BYTE*>(id.data()),
                        static_cast<DWORD>(id.size() * 2));
        // 10 characters, 20 bytes, with no terminator, the same layout as the stored value.
        std::memcpy(out.data(), id.data(), id.size() * 2);
        returned = static_cast<DWORD>(id.size() * 2);
        return true;
    }));
    HANDLE reader = Open(kPrinter, PRINTER_READ);
    std::vector<BYTE> buffer(900);
    DWORD needed = 0;
    ASSERT_EQ(GetPrinterDataW(reader, u"DEVICE_ID", nullptr, buffer.data(), 900, &needed), ERROR_SUCCESS);
    m_service->SetPrinterDataHook(kPrinter, nullptr);
    // With the hook gone, this read is answered from storage, so getting the fresh ID shows that
    // the nested write inside the hook took effect.
    ASSERT_EQ(GetPrinterDataW(reader, u"DEVICE_ID", nullptr, buffer.data(), 900, &needed), ERROR_SUCCESS);
    // The value has no terminator, so its length comes from needed: 20 bytes, 10 characters.
    EXPECT_EQ(std::u16string(reinterpret_cast<WCHAR*>(buffer.data()), needed / 2), u"MFG:Fresh;");
    ClosePrinter(reader);
    ClosePrinter(monitor);
}

TEST_F(SpoolerApiTest, AddPrinterRefusals) {
    ASSERT_EQ(Add(kPrinter), ERROR_SUCCESS);
    // A duplicate is detected even when the name differs only in letter case.
    EXPECT_EQ(Add(u"varnel PHOTO printer 770"), ERROR_PRINTER_ALREADY_EXISTS);
    for (std::u16string bad : {std::u16string(), std::u16string(u"a\\b"), std::u16string(u"a,b"),
                               std::u16string(u"tab\there"), std::u16string(221, u'x')})
        EXPECT_EQ(Add(bad), ERROR_INVALID_PRINTER_NAME);
    // Together with the 221-character case refused above, this shows that 220 characters is the
    // longest accepted name.
    EXPECT_EQ(Add(std::u16string(220, u'x')), ERROR_SUCCESS);

    std::u16string name = u"P", port = u"USB002", driver = u"D", empty;
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    // No port given. Errors are read through GetLastError because AddPrinterW returns a handle.
    EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PORT);
    info.pPortName = port.data();
    // An empty driver name is refused like an unknown driver, not as a bad parameter.
    info.pDriverName = empty.data();
    EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
    info.pDriverName = driver.data();
    EXPECT_EQ(AddPrinterW(nullptr, 1, reinterpret_cast<LPBYTE>(&info)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    // Adding on another server is refused by name, even with valid printer data.
    EXPECT_EQ(AddPrinterW(u"\\\\elsewhere", 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_EQ(AddPrinterW(nullptr, 2, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A DEVMODE too short to hold its own size fields' neighbours.
    std::vector<uint8_t> dm(sizeof(DEVMODEW), 0);
    DEVMODEW head{};
    // 40 is smaller than the 64 bytes taken by the DEVMODEW device name alone.
    head.dmSize = 40;
    std::memcpy(dm.data(), &head, sizeof head);
    EXPECT_EQ(Add(u"Q", 0, &dm), ERROR_INVALID_PARAMETER);
}

TEST_F(SpoolerApiTest, AShortDevModeIsWidenedKeepingItsPrivateBytes) {
    // An older DEVMODE: 100 public bytes (up to dmCollate's neighbour) and 8 private ones.
    std::vector<uint8_t> dm(108, 0);
    DEVMODEW head{};
    head.dmSize = 100;
    head.dmDriverExtra = 8;
    head.dmCopies = 3;
    // Only the first 100 bytes of head are copied, so fields past that point, such as dmCollate,
    // are zero in the submitted buffer.
    std::memcpy(dm.data(), &head, 100);
    std::memcpy(dm.data() + 100, "PRIVATE!", 8);
    ASSERT_EQ(Add(kPrinter, 0, &dm), ERROR_SUCCESS);
    HANDLE h = Open(kPrinter, PRINTER_READ);
    std::vector<BYTE> buffer(2048);
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterW(h, 8, buffer.data(), 2048, &needed));
    const DEVMODEW* got = reinterpret_cast<PRINTER_INFO_8W*>(buffer.data())->pDevMode;
    // The stored DEVMODE is widened to the full structure. The 8 private bytes move to just after
    // it, and the public fields that were missing read as zero.
    EXPECT_EQ(got->dmSize, sizeof(DEVMODEW));
    EXPECT_EQ(got->dmDriverExtra, 8);
    EXPECT_EQ(got->dmCopies, 3);
    EXPECT_EQ(got->dmCollate, 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const BYTE*>(got) + sizeof(DEVMODEW), "PRIVATE!", 8), 0);
    ClosePrinter(h);
}

TEST_F(SpoolerApiTest, DeletePrinterNeedsDeleteAndInvalidatesOtherHandles) {
    ASSERT_EQ(Add(kPrinter), ERROR_SUCCESS);
    HANDLE admin = Open(kPrinter, PRINTER_ACCESS_ADMINISTER);
    HANDLE other = Open(kPrinter, PRINTER_READ);
    HANDLE all = Open(kPrinter, PRINTER_ALL_ACCESS);
    ASSERT_TRUE(admin && other && all);
    ASSERT_EQ(SetDword(all, u"SHOW_STATUS", 1), ERROR_SUCCESS);
    // ADMINISTER alone does not carry the right to delete; the full-access handle does.
    EXPECT_FALSE(DeletePrinter(admin));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(DeletePrinter(all));

    DWORD needed = 0, returned = 0;
    std::vector<BYTE> buffer(4096);
    // Other handles stay open but refuse printer and data calls with ERROR_PRINTER_DELETED.
    EXPECT_FALSE(GetPrinterW(other, 2, buffer.data(), 4096, &needed));
    EXPECT_EQ(GetLastError(), ERROR_PRINTER_DELETED);
    EXPECT_EQ(GetPrinterDataW(other, u"SHOW_STATUS", nullptr, buffer.data(), 4, &needed), ERROR_PRINTER_DELETED);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), 4096, &needed, &returned));
    EXPECT_EQ(returned, 0u);
    HKEY k = nullptr;
    // Deleting the printer also removes its registry key, mirrored data included.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Varnel Photo Printer 770", 0,
                            KEY_READ, &k),
              ERROR_FILE_NOT_FOUND);

    // The name is free again, and the new printer starts without the old data.
    ASSERT_EQ(Add(kPrinter), ERROR_SUCCESS);
    HANDLE fresh = Open(kPrinter, PRINTER_READ);
    EXPECT_EQ(GetPrinterDataW(fresh, u"SHOW_STATUS", nullptr, buffer.data(), 4, &needed), ERROR_FILE_NOT_FOUND);
    // The old handle does not attach to the new printer that has the same name.
    EXPECT_FALSE(GetPrinterW(other, 2, buffer.data(), 4096, &needed));
    // Each handle still closes successfully, including the one that did the delete.
    for (HANDLE h : {admin, other, all, fresh}) EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(SpoolerApiTest, StatusShowsInThePrinterRecord) {
    ASSERT_EQ(Add(kPrinter), ERROR_SUCCESS);
    // Status is set on the service directly. An unknown printer name reports false.
    ASSERT_TRUE(m_service->SetPrinterStatus(kPrinter, PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_ERROR));
    EXPECT_FALSE(m_service->SetPrinterStatus(u"Nope", 0));
    HANDLE h = Open(kPrinter, std::nullopt);
    std::vector<BYTE> buffer(4096);
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterW(h, 2, buffer.data(), 4096, &needed));
    // The status bits set on the service appear unchanged in the level-2 record.
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->Status,
              PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_ERROR);
    ClosePrinter(h);
}

TEST_F(SpoolerApiTest, NoServiceMeansServerUnavailable) {
    // The process's default transport: the machine's socket, where nothing listens.
    SetSpoolerTransport(nullptr);
    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinterW(kPrinter, &h, nullptr));
    // Each call fails with RPC_S_SERVER_UNAVAILABLE when no service answers: an open, an
    // enumeration size query, and an add.
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(Add(kPrinter), RPC_S_SERVER_UNAVAILABLE);
}

TEST_F(SpoolerApiTest, HandlesDieWithTheirConnection) {
    ASSERT_EQ(Add(kPrinter), ERROR_SUCCESS);
    // Replaces the fixture's transport with one the test can reconnect. The printer added above
    // stays in the same service.
    auto transport = std::make_shared<IpcInProcessTransport>(*m_server);
    SetSpoolerTransport(transport);
    HANDLE h = Open(kPrinter, PRINTER_READ);
    ASSERT_NE(h, nullptr);
    // One handle, because Add already closed its own.
    EXPECT_EQ(m_service->OpenHandles(), 1u);
    // After the reconnect the service no longer counts the handle, and the client refuses it with
    // ERROR_INVALID_HANDLE.
    transport->Reconnect();
    // The service dropped the handle with the connection; the client refuses
    // to send it on the new one.
    EXPECT_EQ(m_service->OpenHandles(), 0u);
    std::vector<BYTE> buffer(4096);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(h, 2, buffer.data(), 4096, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Closing the dead handle still succeeds, unlike the second close of an already closed handle
    // in the open/close test.
    EXPECT_TRUE(ClosePrinter(h));
    // A new open over the new connection works as usual.
    HANDLE again = Open(kPrinter, PRINTER_READ);
    EXPECT_NE(again, nullptr);
    ClosePrinter(again);
}

}  // namespace
