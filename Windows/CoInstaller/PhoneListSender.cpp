// Reading the phone file and sending it to the printer being installed.
#include "Windows/CoInstaller/PhoneListSender.h"

#include "Common/Headers/PhoneLineText.h"
#include "Platform/base/LastError.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/devices/ConfigManager.h"
#include "Platform/devices/DeviceInterfacePath.h"
#include "Platform/devices/UsbPrint.h"
#include "Platform/fs/FileApi.h"

namespace CoInstaller {

namespace {

// The USB ids of the printer model.
constexpr uint16_t kPrinterVendorId = 0x7A51;
constexpr uint16_t kPrinterProductId = 0x6C02;
constexpr DWORD kReadChunk = 256;

// Closes a file handle when it goes.
class FileHandle {
public:
    explicit FileHandle(HANDLE h) : m_h(h) {}
    ~FileHandle() {
        if (m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return m_h; }

private:
    HANDLE m_h;
};

std::string StripBlanks(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

std::u16string DeviceIdOf(DEVINST node) {
    ULONG length = 0;
    if (CONFIGRET r = CM_Get_Device_ID_Size(&length, node, 0)) throw CR_Exception(r, "Unable to get device id size.");
    std::u16string id(length + 1, u'\0');
    if (CONFIGRET r = CM_Get_Device_IDW(node, id.data(), length + 1, 0)) throw CR_Exception(r, "Unable to get device id.");
    id.resize(length);
    return id;
}

// The installed device's own instance id and its parent's: the printing
// interface belongs to the printer's USB device, which is the installed
// printer device's parent.
std::vector<std::u16string> OwnDeviceIds(const InstalledDevice& device) {
    std::vector<std::u16string> ids{DeviceIdOf(device.data().DevInst)};
    DEVINST parent = 0;
    if (CM_Get_Parent(&parent, device.data().DevInst, 0) == CR_SUCCESS) ids.push_back(DeviceIdOf(parent));
    return ids;
}

bool IsModelsInterface(const DeviceInterface& i, const std::vector<std::u16string>& ownIds) {
    const auto path = ParseDeviceInterfacePath(i.GetDevicePath());
    if (!path || path->vendorId != kPrinterVendorId || path->productId != kPrinterProductId) return false;
    const std::u16string device = i.GetDeviceInstanceId();
    for (const auto& id : ownIds)
        if (EqualsNoCase(id, device)) return true;
    return false;
}

}  // namespace

bool ReadLine(HANDLE file, std::string& line) {
    line.clear();
    LARGE_INTEGER zero{}, start{};
    if (!SetFilePointerEx(file, zero, &start, FILE_CURRENT)) return false;
    std::string read;
    for (;;) {
        char chunk[kReadChunk];
        DWORD got = 0;
        if (!ReadFile(file, chunk, kReadChunk, &got, nullptr)) return false;
        if (got == 0) break;
        const size_t searchFrom = read.empty() ? 0 : read.size() - 1;  // a CR may end the last chunk
        read.append(chunk, got);
        const size_t end = read.find("\r\n", searchFrom);
        if (end != std::string::npos) {
            line = read.substr(0, end);
            LARGE_INTEGER behind{};
            behind.QuadPart = start.QuadPart + static_cast<LONGLONG>(end + 2);
            return SetFilePointerEx(file, behind, nullptr, FILE_BEGIN) != FALSE;
        }
    }
    if (read.empty()) return false;
    line = std::move(read);
    return true;
}

std::vector<std::string> ReadPhoneNumbers(const std::u16string& path) {
    FileHandle file(CreateFileW(path.c_str(), FILE_READ_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) throw WindowsException(GetLastError(), "Unable to open phone numbers file.");
    std::vector<std::string> kept;
    std::string line;
    while (ReadLine(file.get(), line)) {
        // The empty test comes first: a line of blanks is kept, as an empty entry.
        if (line.empty() || line.find(';') != std::string::npos || line.find('[') != std::string::npos) continue;
        // Nor does the printer get what the order dialogs would not show.
        if (!IsPhoneLineText(line)) continue;
        kept.push_back(StripBlanks(line));
    }
    return kept;
}

VendorCommand BuildPhoneListCommand(const std::vector<std::string>& lines) {
    std::vector<uint8_t> payload;
    for (const auto& line : lines) {
        if (VendorCommand::kHeaderBytes + payload.size() + line.size() + 1 > VendorCommand::kMaxBytes) break;
        payload.insert(payload.end(), line.begin(), line.end());
        payload.push_back(';');
    }
    return *VendorCommand::Make(kPhoneListCommand, payload);
}

DWORD SendPhoneListToPrinter(const InstalledDevice& device, const std::u16string& phoneFile,
                             const std::function<bool()>& claimTheSend) {
    try {
        const auto ownIds = OwnDeviceIds(device);
        auto interfaces = device.GetInterfaces(GUID_DEVINTERFACE_USBPRINT);
        for (auto& printer : interfaces) {
            if (!IsModelsInterface(printer, ownIds)) continue;
            const VendorCommand command = BuildPhoneListCommand(ReadPhoneNumbers(phoneFile));
            printer.Open(GENERIC_READ | GENERIC_WRITE);
            // From here on the send is tried: a refusal is not tried again.
            if (!claimTheSend()) return ERROR_SUCCESS;
            printer.IoControl(IOCTL_USBPRINT_VENDOR_SET_COMMAND, command.bytes());
            printer.Close();
            return ERROR_SUCCESS;
        }
        return ERROR_DEV_NOT_EXIST;
    } catch (const WindowsException& e) {
        return e.Code();
    }
}

}  // namespace CoInstaller
