// The device service's card readers: each is a USB mass-storage device with
// its disk and its removable-media volume, whose drive letter is there with
// or without a card; a card is a folder of the host mounted at that letter.
#include <filesystem>

#include "Machine/devices/service/DeviceService.h"
#include "Machine/devices/service/HostFolder.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/DriveMounts.h"

namespace {

namespace fs = std::filesystem;

// Fixed identities of one reader: its USB device, its disk and its volume devnodes, and the letter
// where its card is mounted.
struct ReaderIds {
    const char16_t* usb;      // the reader's USB device
    const char16_t* usbIds;   // its hardware id
    const char16_t* disk;     // the disk of its slot
    const char16_t* volume;   // the removable-media volume of the disk
    const char16_t* volumePath;
    const char16_t* usbObject;
    const char16_t* volumeObject;
    const char16_t* volumeName;  // the volume's GUID name
    char16_t letter;
};

// The printer's reader sits behind the printer's hub; the other one stands
// on the root hub, as a reader of another maker plugged into the PC would.
constexpr ReaderIds kReaders[] = {
    {u"USB\\VID_7A51&PID_6C03\\VPP770CR0001", u"USB\\VID_7A51&PID_6C03",
     u"USBSTOR\\DISK&VEN_VARNEL&PROD_CARD_READER&REV_1.00\\VPP770CR0001&0", u"STORAGE\\RemovableMedia\\7&1d2e3f4a&0&RM",
     u"\\\\?\\STORAGE#RemovableMedia#7&1d2e3f4a&0&RM#{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}", u"\\Device\\USBPDO-3",
     u"\\Device\\HarddiskVolume3", u"Volume{6f1c8a20-3b7e-11d1-9d4a-806e6f6e6963}", u'E'},
    {u"USB\\VID_1B2C&PID_0151\\CR0000000002", u"USB\\VID_1B2C&PID_0151",
     u"USBSTOR\\DISK&VEN_GENERIC&PROD_CARD_READER&REV_1.00\\CR0000000002&0", u"STORAGE\\RemovableMedia\\7&3a4b5c6d&0&RM",
     u"\\\\?\\STORAGE#RemovableMedia#7&3a4b5c6d&0&RM#{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}", u"\\Device\\USBPDO-4",
     u"\\Device\\HarddiskVolume4", u"Volume{6f1c8a21-3b7e-11d1-9d4a-806e6f6e6963}", u'F'},
};

// Maps a reader to its row in kReaders and m_cards. Any other value gives nullopt, which
// ControlCard turns into ERROR_INVALID_PARAMETER.
std::optional<size_t> ReaderIndex(CardReader reader) {
    if (reader == CardReader::ePrinter) return 0;
    if (reader == CardReader::eOther) return 1;
    return std::nullopt;
}

// Fills only the fields common to all three nodes; callers add ids, interfaces and object names.
DeviceNodeRecord ReaderNode(const char16_t* id, std::u16string parent, const GUID& setupClass, const char16_t* className,
                            const char16_t* description, const char16_t* service) {
    DeviceNodeRecord n;
    n.instanceId = id;
    n.parentId = std::move(parent);
    n.classGuid = setupClass;
    n.className = className;
    n.description = description;
    n.service = service;
    return n;
}

}  // namespace

// The other reader is always present. The printer's reader exists only while a printer is set and
// plugged.
bool DeviceService::CardReaderPresent(CardReader reader) const {
    if (reader == CardReader::eOther) return true;
    auto p = printer();
    return p && p->Plugged();
}

// Pushes a chain of three nodes: USB device under parent, disk under it, volume under the disk.
// ReaderIndex is dereferenced unchecked, so reader must be ePrinter or eOther.
void DeviceService::AddCardReader(std::vector<DeviceNodeRecord>& tree, CardReader reader,
                                  const std::u16string& parent) const {
    const ReaderIds& r = kReaders[*ReaderIndex(reader)];
    auto usb = ReaderNode(r.usb, parent, GUID_DEVCLASS_USB, u"USB", u"USB Mass Storage Device", u"usbstor");
    usb.hardwareIds = {std::u16string(r.usbIds) + u"&REV_0100", r.usbIds};
    usb.compatibleIds = {u"USB\\Class_08&SubClass_06&Prot_50", u"USB\\Class_08&SubClass_06", u"USB\\Class_08"};
    const std::u16string usbPath = [&] {
        std::u16string id = r.usb;
        for (auto& c : id)
            if (c == u'\\') c = u'#';
        return u"\\\\?\\" + id + u"#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    }();
    usb.interfaces.push_back({GUID_DEVINTERFACE_USB_DEVICE, usbPath});
    usb.deviceObject = r.usbObject;
    tree.push_back(usb);
    auto disk = ReaderNode(r.disk, r.usb, GUID_DEVCLASS_DISKDRIVE, u"DiskDrive", u"Card Reader USB Device", u"disk");
    tree.push_back(disk);
    auto volume = ReaderNode(r.volume, r.disk, GUID_DEVCLASS_VOLUME, u"Volume", u"Generic volume", u"");
    volume.interfaces.push_back({GUID_DEVINTERFACE_VOLUME, r.volumePath});
    volume.deviceObject = r.volumeObject;
    // The letter (for example "E:") and the GUID name are listed whether or not a card is
    // inserted.
    volume.dosNames = {std::u16string{r.letter, u':'}, r.volumeName};
    tree.push_back(volume);
}

// The reader is checked before m_plugControl is taken. An insert mounts first and records after,
// so a failed mount leaves the reader empty. An unknown action falls through to
// ERROR_INVALID_PARAMETER.
DWORD DeviceService::ControlCard(const CardControlRequest& request) {
    const auto index = ReaderIndex(request.reader);
    if (!index) return ERROR_INVALID_PARAMETER;
    const char16_t letter = kReaders[*index].letter;
    std::lock_guard control(m_plugControl);
    switch (request.action) {
    case CardAction::eInsert: {
        if (!CardReaderPresent(request.reader)) return ERROR_DEV_NOT_EXIST;
        fs::path folder;
        if (DWORD e = ResolveHostFolder(request.folder, folder)) return e;
        {
            std::lock_guard lock(m_mutex);
            // The lock is released before mounting. m_plugControl keeps a second insert from
            // slipping in between.
            if (m_cards[*index].inserted) return ERROR_ALREADY_EXISTS;
        }
        if (DWORD e = MountDrive(letter, folder)) return e;
        std::lock_guard lock(m_mutex);
        m_cards[*index] = {true, Utf8ToUtf16(folder.string())};
        return ERROR_SUCCESS;
    }
    case CardAction::eRemove: {
        {
            std::lock_guard lock(m_mutex);
            if (!m_cards[*index].inserted) return ERROR_NOT_READY;
            // The state is cleared before unmounting, so the reader shows empty even if the
            // unmount then fails.
            m_cards[*index] = {};
        }
        const DWORD e = UnmountDrive(letter);
        // A link that is already gone counts as removed.
        return e == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : e;
    }
    }
    return ERROR_INVALID_PARAMETER;
}

// Returns one entry per reader, printer's first. The drive letter is always reported, and the card
// state is read under the lock for each reader.
DWORD DeviceService::ShowCards(CardShowReply& reply) const {
    for (const CardReader reader : {CardReader::ePrinter, CardReader::eOther}) {
        const size_t index = *ReaderIndex(reader);
        CardReaderState state;
        state.reader = reader;
        state.present = CardReaderPresent(reader);
        state.driveLetter = std::u16string{kReaders[index].letter, u':'};
        std::lock_guard lock(m_mutex);
        state.inserted = m_cards[index].inserted;
        state.folder = m_cards[index].folder;
        reply.readers.push_back(std::move(state));
    }
    return ERROR_SUCCESS;
}

// Works from the fixed letters, not from m_cards, and ignores each result.
void DeviceService::ReleaseLeftoverCardDrives() {
    // Only links go (UnmountDrive leaves a real folder), and only at the
    // readers' own letters.
    for (const auto& reader : kReaders) UnmountDrive(reader.letter);
}

// Each slot is cleared under the lock. Only letters that had a card are unmounted, and that
// happens outside the lock.
void DeviceService::RemoveCards() {
    for (size_t i = 0; i < std::size(kReaders); ++i) {
        bool inserted = false;
        {
            std::lock_guard lock(m_mutex);
            inserted = m_cards[i].inserted;
            m_cards[i] = {};
        }
        if (inserted) UnmountDrive(kReaders[i].letter);
    }
}
