// The simulated camera as a host sees it on the wire: raw containers in,
// packets out, the standard's session and transaction rules, its faults.
#include "Machine/devices/camera/SimCamera.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "Machine/devices/camera/CameraCodes.h"
#include "Machine/devices/camera/PtpPacker.h"
#include "Platform/base/Clock.h"
#include "Windows/ptp/src/ptpPack.h"

namespace {

namespace fs = std::filesystem;
using namespace Camera;

// Read and write access together, as the host opens the camera; the tests use 0x80000000 alone for
// a second, read-only handle.
constexpr DWORD kReadWrite = 0x80000000u | 0x40000000u;
// The storage id the tests expect AddStorage with a default StorageConfig to receive:
// GetStorageIDs then answers exactly {kCard}.
constexpr uint32_t kCard = 0x00010001;

// One transaction as the host received it: the response's code, transaction id and parameters,
// plus the payload of a data container if one came first.
struct Answer {
    uint16_t code = 0;
    uint32_t transactionId = 0;
    bool hasData = false;
    // Only the bytes after the 12-byte container header.
    std::vector<uint8_t> data;
    std::vector<uint32_t> params;
};

// A bare host: whole containers out, whole transfers in.
class Host {
public:
    // The camera is opened read-write at once, so every Host can send without further setup; a
    // failed open is reported, but the Host is still built.
    explicit Host(SimCameraConfig config = {}) : camera(SimCamera::Create(config)) {
        EXPECT_EQ(camera->Open(kReadWrite), ERROR_SUCCESS);
    }

    void Send(uint16_t code, uint32_t tid, std::vector<uint32_t> params = {}) {
        // The whole command container must go out in one BulkOut; the second assertion checks that
        // nothing was left unsent.
        const auto c = MakeContainer(kCommandBlock, code, tid, std::span<const uint32_t>(params));
        DWORD put = 0;
        ASSERT_EQ(camera->BulkOut(c.data(), static_cast<DWORD>(c.size()), 1000, put), ERROR_SUCCESS);
        ASSERT_EQ(put, c.size());
    }

    // One transfer: a read as large as any container, which ends at the
    // short or zero-length packet that closes it.
    std::vector<uint8_t> Read() {
        // A buffer shorter than the transfer would end the read with an overflow instead (see
        // PacketsAndZeroLengthPackets).
        std::vector<uint8_t> buffer(1 << 20);
        DWORD got = 0;
        const DWORD rc = camera->BulkIn(buffer.data(), static_cast<DWORD>(buffer.size()), 1000, got);
        EXPECT_EQ(rc, ERROR_SUCCESS);
        // got counts only the bytes delivered, so the vector ends exactly where the transfer
        // ended.
        buffer.resize(got);
        return buffer;
    }

    // Reads at most two transfers: an optional data container, then the response. A data container
    // must echo the command's code and transaction id, and its length field must equal the bytes
    // actually read.
    Answer Transact(uint16_t code, uint32_t tid, std::vector<uint32_t> params = {}) {
        Send(code, tid, std::move(params));
        Answer a;
        auto container = Read();
        // The container type at offset 4 tells data from response; anything under 12 bytes is
        // taken as the response and fails below.
        if (container.size() >= 12 && Le16(container, 4) == kDataBlock) {
            a.hasData = true;
            EXPECT_EQ(Le32(container, 0), container.size());
            EXPECT_EQ(Le16(container, 6), code);
            EXPECT_EQ(Le32(container, 8), tid);
            a.data.assign(container.begin() + 12, container.end());
            container = Read();
        }
        EXPECT_GE(container.size(), 12u);
        // A short response leaves code 0 and id 0 rather than reading past the buffer.
        if (container.size() < 12) return a;
        EXPECT_EQ(Le16(container, 4), kResponseBlock);
        a.code = Le16(container, 6);
        a.transactionId = Le32(container, 8);
        // Parameters are the 32-bit words after the header; trailing bytes short of a word are
        // dropped. A 20-byte response gives two parameters, read at offsets 12 and 16.
        for (size_t at = 12; at + 4 <= container.size(); at += 4) a.params.push_back(Le32(container, at));
        return a;
    }

    // Uses transaction id 0, the id the camera accepts for OpenSession; id 1 is refused and logged
    // as a violation in SessionAndTransactionRules.
    void OpenSession(uint32_t id = 1) { ASSERT_EQ(Transact(kOpenSession, 0, {id}).code, kOk); }
    // Pre-increment: the first call after OpenSession returns 1, the id a fresh session expects,
    // and each later call returns the next id, so no skip is logged.
    uint32_t Next() { return ++m_tid; }

    // Little-endian, as every container field is: the bytes 0x0C 0x00 read as 12.
    static uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
    static uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    }

    // Public so that tests can add storage, inject faults and call BulkIn and BulkOut directly for
    // checks on the wire.
    std::shared_ptr<SimCamera> camera;

private:
    // Counts only the ids handed out by Next; Transact and Send called with explicit ids leave it
    // unchanged.
    uint32_t m_tid = 0;
};

// The payload of GetObjectHandles or GetStorageIDs is one array of 32-bit values; unpackArray must
// report at least 4 bytes consumed.
std::vector<uint32_t> Handles(const Answer& a) {
    std::vector<uint32_t> items;
    uint32_t count = 0;
    EXPECT_GE(unpackArray<uint32_t>(a.data, &items, &count), 4);
    return items;
}

TEST(SimCamera, SessionAndTransactionRules) {
    Host host;
    host.camera->AddStorage(StorageConfig{});
    struct Step {
        uint16_t code;
        uint32_t tid;
        std::vector<uint32_t> params;
        uint16_t expected;
    };
    // The steps run in order on one camera, so each step sees the session and the last id left by
    // the steps before it. The session opens as 7 at the fifth step and takes id 1 first. After
    // that, a second 1 and a 0 are refused, and 3 after 1 passes.
    const Step kSteps[] = {
        {kGetStorageIDs, 1, {}, kSessionNotOpen},
        {kGetDeviceInfo, 0, {}, kOk},  // answered outside a session
        {kOpenSession, 1, {7}, kInvalidTransactionID},
        {kOpenSession, 0, {0}, kInvalidParameter},
        {kOpenSession, 0, {7}, kOk},
        {kOpenSession, 0, {8}, kSessionAlreadyOpen},
        {kGetStorageIDs, 1, {}, kOk},
        {kGetStorageIDs, 1, {}, kInvalidTransactionID},  // used already
        {kGetStorageIDs, 0, {}, kInvalidTransactionID},
        {kGetStorageIDs, 3, {}, kOk},  // a skipped id is tolerated, and noted
        {kGetDeviceInfo, 4, {}, kOk},
        {0x1014, 5, {}, kOperationNotSupported},
        {kCloseSession, 6, {}, kOk},
        {kGetStorageIDs, 7, {}, kSessionNotOpen},
    };
    for (const auto& s : kSteps) {
        const Answer a = host.Transact(s.code, s.tid, s.params);
        // The message gives the operation code in hex and the id in decimal, to identify the
        // failing step.
        EXPECT_EQ(a.code, s.expected) << std::hex << s.code << " tid " << std::dec << s.tid;
        // Every answer echoes the command's id, whether refused or not.
        EXPECT_EQ(a.transactionId, s.tid);
        if (s.expected == kSessionAlreadyOpen) {
            // The refusal names the session already open, 7, not the 8 asked for.
            EXPECT_EQ(a.params, std::vector<uint32_t>{7});
        }
        // Refusals come without data.
        if (s.expected != kOk) {
            EXPECT_FALSE(a.hasData);
        }
    }
    const auto violations = host.camera->Violations();
    // Four of the steps are logged; only the first and the last message are pinned here.
    ASSERT_EQ(violations.size(), 4u);
    EXPECT_EQ(violations[0], "OpenSession with transaction id 1");
    EXPECT_EQ(violations[3], "transaction id 3 after 1");
}

TEST(SimCamera, StrictCameraRefusesSkippedTransactionIds) {
    SimCameraConfig config;
    config.strictTransactionIds = true;
    Host host(config);
    host.OpenSession();
    // Id 2 right after OpenSession skips 1. The refusal does not advance the expected id, so 1 is
    // still accepted next.
    EXPECT_EQ(host.Transact(kGetStorageIDs, 2).code, kInvalidTransactionID);
    EXPECT_EQ(host.Transact(kGetStorageIDs, 1).code, kOk);
}

TEST(SimCamera, DeviceInfoDataset) {
    SimCameraConfig config;
    config.model = u"Model X";
    config.serialNumber = u"42";
    Host host(config);
    // GetDeviceInfo is answered without a session, so no OpenSession is needed.
    const Answer a = host.Transact(kGetDeviceInfo, 0);
    ASSERT_TRUE(a.hasData);
    std::span<const uint8_t> d(a.data);
    EXPECT_EQ(d[0] | d[1] << 8, 100);
    // Skips the 16-bit standard version, the 32-bit vendor extension id and the 16-bit extension
    // version; the extension description string comes next.
    size_t at = 8;
    PTPString text;
    at += static_cast<size_t>(unpackString(d.subspan(at), &text));
    at += 2;  // FunctionalMode
    std::vector<uint16_t> operations;
    uint32_t count = 0;
    // Five arrays follow in turn. Only the first, the supported operations, is kept, and each
    // array must report bytes consumed so that `at` advances.
    for (int i = 0; i < 5; ++i) {
        std::vector<uint16_t> items;
        const int64_t n = unpackArray<uint16_t>(d.subspan(at), &items, &count);
        ASSERT_GT(n, 0);
        if (i == 0) operations = items;
        at += static_cast<size_t>(n);
    }
    for (const uint16_t op : {kGetDeviceInfo, kOpenSession, kGetObjectHandles, kGetThumb, kDeleteObject})
        EXPECT_NE(std::find(operations.begin(), operations.end(), op), operations.end()) << op;
    std::vector<std::u16string> strings;
    // The four strings after the arrays, in order: manufacturer, model, device version and serial
    // number; an absent string counts as empty.
    for (int i = 0; i < 4; ++i) {
        at += static_cast<size_t>(unpackString(d.subspan(at), &text));
        strings.push_back(text.value_or(u""));
    }
    EXPECT_EQ(strings, (std::vector<std::u16string>{u"Varnel", u"Model X", u"1.0", u"42"}));
    // The serial number must be the last field, with nothing after it in the dataset.
    EXPECT_EQ(at, d.size());
}

TEST(SimCamera, PacketsAndZeroLengthPackets) {
    SimCameraConfig config;
    config.packetSize = 64;
    Host host(config);
    EXPECT_EQ(host.camera->MaxPacketSize(), 64u);
    auto read = [&](DWORD size, DWORD& got) {
        std::vector<uint8_t> buffer(size + 1);
        return host.camera->BulkIn(buffer.data(), size, 1000, got);
    };
    DWORD got = 0;
    // 128 bytes fill two packets: a read of exactly 128 leaves the
    // zero-length packet for the next read ...
    host.camera->QueueRawTransfer(std::vector<uint8_t>(128, 1));
    // 128 bytes are two full 64-byte packets, so the transfer needs a zero-length packet to end; a
    // 128-byte read is full before it reaches that packet.
    EXPECT_EQ(read(128, got), ERROR_SUCCESS);
    EXPECT_EQ(got, 128u);
    EXPECT_EQ(read(512, got), ERROR_SUCCESS);
    EXPECT_EQ(got, 0u);
    // ... a larger read takes it at once.
    host.camera->QueueRawTransfer(std::vector<uint8_t>(128, 1));
    host.camera->QueueRawTransfer(std::vector<uint8_t>(10, 2));
    // With room to spare, the read takes the 128 bytes and the zero-length packet together, so the
    // next read starts on the 10-byte transfer.
    EXPECT_EQ(read(512, got), ERROR_SUCCESS);
    EXPECT_EQ(got, 128u);
    EXPECT_EQ(read(512, got), ERROR_SUCCESS);
    EXPECT_EQ(got, 10u);
    // A short packet ends a read; whole packets fill one.
    host.camera->QueueRawTransfer(std::vector<uint8_t>(200, 3));
    // 200 bytes go out as three 64-byte packets and one 8-byte packet. A 128-byte read takes two
    // packets; the next read takes 64 + 8 = 72 and ends at the short packet.
    EXPECT_EQ(read(128, got), ERROR_SUCCESS);
    EXPECT_EQ(got, 128u);
    EXPECT_EQ(read(512, got), ERROR_SUCCESS);
    EXPECT_EQ(got, 72u);
    // A packet larger than the space left is an overflow.
    host.camera->QueueRawTransfer(std::vector<uint8_t>(200, 4));
    // The first 64-byte packet fits in 100 bytes; the second would need 128.
    EXPECT_EQ(read(100, got), kPipeErrorOverflow);
    host.camera->Close(kReadWrite);
    // Nothing on its way is a time-out.
    EXPECT_EQ(read(512, got), kPipeErrorTimeout);
}

TEST(SimCamera, ObjectsFoldersAndFilters) {
    Host host;
    StorageConfig card;
    // A slot with no card in it answers StoreNotAvailable rather than InvalidStorageID.
    host.camera->AddEmptySlot(0x00010000);
    host.camera->AddStorage(card);
    // The expected lists below assume that handles are listed in the order the objects were added.
    const uint32_t dcim = host.camera->AddFolder(kCard, u"DCIM");
    const uint32_t a = host.camera->AddObject(kCard, u"A.JPG", {1, 2, 3}, dcim);
    const uint32_t b = host.camera->AddObject(kCard, u"B.TIF", {4}, dcim);
    // Parent 0 puts README.TXT at the root, beside DCIM.
    const uint32_t text = host.camera->AddObject(kCard, u"README.TXT", {5}, 0);
    host.OpenSession();
    struct Case {
        std::vector<uint32_t> params;
        uint16_t code;
        std::vector<uint32_t> handles;
    };
    // The parameters are storage, format and parent. The image-format filter leaves out the folder
    // and the text file, and kRootParent lists only top-level objects. A file given as parent is
    // refused, as is an unknown handle.
    const Case kCases[] = {
        {{kCard}, kOk, {dcim, a, b, text}},
        {{kAllStorages}, kOk, {dcim, a, b, text}},
        {{kCard, kAllImageFormats}, kOk, {a, b}},
        {{kCard, kFormatExifJpeg}, kOk, {a}},
        {{kCard, 0, kRootParent}, kOk, {dcim, text}},
        {{kCard, 0, dcim}, kOk, {a, b}},
        {{kCard, 0, a}, kInvalidParentObject, {}},
        {{kCard, 0, 999}, kInvalidObjectHandle, {}},
        {{0x00020001}, kInvalidStorageID, {}},
        {{0x00010000}, kStoreNotAvailable, {}},
    };
    for (const auto& c : kCases) {
        const Answer answer = host.Transact(kGetObjectHandles, host.Next(), c.params);
        EXPECT_EQ(answer.code, c.code);
        if (c.code == kOk) {
            EXPECT_EQ(Handles(answer), c.handles);
        }
    }
    struct Refusal {
        uint16_t op;
        uint32_t handle;
        uint16_t code;
    };
    const Refusal kRefusals[] = {
        {kGetObjectInfo, 999, kInvalidObjectHandle}, {kGetObject, 999, kInvalidObjectHandle},
        {kGetObject, dcim, kInvalidObjectHandle},    {kGetThumb, text, kNoThumbnailPresent},
        {kGetThumb, dcim, kNoThumbnailPresent},      {kDeleteObject, 999, kInvalidObjectHandle},
        {kGetStorageInfo, 0x00020001, kInvalidStorageID},
    };
    // Each refusal still takes a fresh id from Next, so the session's id sequence stays unbroken.
    for (const auto& r : kRefusals) EXPECT_EQ(host.Transact(r.op, host.Next(), {r.handle}).code, r.code) << r.op;

    const Answer data = host.Transact(kGetObject, host.Next(), {a});
    EXPECT_EQ(data.data, (std::vector<uint8_t>{1, 2, 3}));
    const Answer info = host.Transact(kGetObjectInfo, host.Next(), {b});
    PTPObjectInfo record;
    // The whole payload must parse as one ObjectInfo dataset, with nothing left over.
    ASSERT_EQ(unpackObjectInfo(info.data, &record), static_cast<int64_t>(info.data.size()));
    EXPECT_EQ(record.StorageID, kCard);
    EXPECT_EQ(record.ObjectFormat, kFormatTiff);
    // B.TIF holds one byte.
    EXPECT_EQ(record.ObjectCompressedSize, 1u);
    EXPECT_EQ(record.ParentObject, dcim);
    EXPECT_EQ(record.Filename, u"B.TIF");
    const Answer folder = host.Transact(kGetObjectInfo, host.Next(), {dcim});
    ASSERT_EQ(unpackObjectInfo(folder.data, &record), static_cast<int64_t>(folder.data.size()));
    EXPECT_EQ(record.ObjectFormat, kFormatAssociation);
    EXPECT_EQ(record.AssociationType, kAssociationGenericFolder);

    const Answer storage = host.Transact(kGetStorageInfo, host.Next(), {kCard});
    ASSERT_TRUE(storage.hasData);
    PTPString description;
    // 26 bytes of fixed fields come before the description: storage type, filesystem type and
    // access capability (2 bytes each), maximum capacity and free bytes (8 bytes each), and free
    // images (4 bytes).
    ASSERT_GT(unpackString(std::span<const uint8_t>(storage.data).subspan(26), &description), 0);
    EXPECT_EQ(description, u"Memory card");

    // A folder goes with what is in it.
    EXPECT_EQ(host.Transact(kDeleteObject, host.Next(), {dcim}).code, kOk);
    // Deleting DCIM took a with it; text lay outside the folder.
    EXPECT_FALSE(host.camera->HasObject(a));
    EXPECT_TRUE(host.camera->HasObject(text));
    EXPECT_EQ(host.Transact(kDeleteObject, host.Next(), {kAllObjects}).code, kOk);
    EXPECT_EQ(host.camera->ObjectCount(), 0u);
    // Every transaction here used consecutive ids from Next, so none was logged.
    EXPECT_TRUE(host.camera->Violations().empty());
}

TEST(SimCamera, DeletingFromAFolderStorage) {
    // The process id keeps concurrent runs from sharing one folder.
    const fs::path folder = fs::temp_directory_path() / ("h-ptp-cam-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "A.JPG") << "a";
    std::ofstream(folder / "B.JPG") << "b";
    // B.JPG keeps only owner read permission, which the camera answers with ObjectWriteProtected
    // below.
    fs::permissions(folder / "B.JPG", fs::perms::owner_read);
    Host host;
    StorageConfig card;
    card.folder = folder;
    host.camera->AddStorage(card);
    StorageConfig locked;
    // A second, read-only storage, whose objects are refused with StoreReadOnly.
    locked.id = 0x00020001;
    locked.readOnly = true;
    host.camera->AddStorage(locked);
    const uint32_t onLocked = host.camera->AddObject(locked.id, u"C.JPG", {1});
    host.OpenSession();
    // The test takes handles 1 and 2 to be A.JPG and B.JPG.
    EXPECT_EQ(host.Transact(kDeleteObject, host.Next(), {1}).code, kOk);
    // The deletion removed the host file, not only the camera's entry.
    EXPECT_FALSE(fs::exists(folder / "A.JPG"));
    EXPECT_EQ(host.Transact(kDeleteObject, host.Next(), {2}).code, kObjectWriteProtected);
    EXPECT_TRUE(fs::exists(folder / "B.JPG"));
    EXPECT_EQ(host.Transact(kDeleteObject, host.Next(), {onLocked}).code, kStoreReadOnly);
    // Owner access is restored before the temporary folder is removed.
    fs::permissions(folder / "B.JPG", fs::perms::owner_all);
    fs::remove_all(folder);
}

TEST(SimCamera, ANewCommandAbandonsAnUnreadTransaction) {
    Host host;
    host.camera->AddStorage(StorageConfig{});
    host.camera->AddObject(kCard, u"A.JPG", std::vector<uint8_t>(5000, 1));
    host.OpenSession();
    // Send without Read: this transaction's data and response stay unread.
    host.Send(kGetObject, host.Next(), {1});
    // The new command's answer must come back on its own, not as the stale GetObject data;
    // Transact checks both code and id.
    const Answer a = host.Transact(kGetStorageIDs, host.Next());
    EXPECT_EQ(a.code, kOk);
    EXPECT_EQ(Handles(a), std::vector<uint32_t>{kCard});
    // Abandoning the transaction is accepted but logged once.
    ASSERT_EQ(host.camera->Violations().size(), 1u);
    EXPECT_EQ(host.camera->Violations()[0], "command 0x1004 before the previous transaction was read to its end");
}

TEST(SimCamera, HandlesPlugAndUnplug) {
    // A camera keeps its session until CloseSession or power-off; one with
    // the quirk ends it with the host's handle.
    for (const bool endsWithHandle : {false, true}) {
        SimCameraConfig config;
        config.sessionEndsWithHandle = endsWithHandle;
        auto camera = SimCamera::Create(config);
        camera->AddStorage(StorageConfig{});
        EXPECT_EQ(camera->Open(kReadWrite), ERROR_SUCCESS);
        // A second read-write handle is refused while one is open.
        EXPECT_EQ(camera->Open(kReadWrite), ERROR_SHARING_VIOLATION);
        EXPECT_EQ(camera->Open(0x80000000u), ERROR_SUCCESS);  // a reader alongside
        const auto open = MakeContainer(kCommandBlock, kOpenSession, 0, std::vector<uint32_t>{1});
        DWORD put = 0;
        // A time-out of zero; the command is only sent here, and its response is never read.
        camera->BulkOut(open.data(), static_cast<DWORD>(open.size()), 0, put);
        EXPECT_EQ(camera->SessionId(), 1u);
        camera->Close(0x80000000u);  // the reader's handle: the session stays
        EXPECT_EQ(camera->SessionId(), 1u);
        camera->Close(kReadWrite);
        // Only the quirk ties the session to the read-write handle.
        EXPECT_EQ(camera->SessionId(), endsWithHandle ? 0u : 1u);
        EXPECT_EQ(camera->Open(kReadWrite), ERROR_SUCCESS);
        // Unplugging ends the session in both cases and makes every pipe call and every open fail.
        camera->Unplug();
        EXPECT_EQ(camera->SessionId(), 0u);
        uint8_t buffer[512];
        DWORD got = 0;
        EXPECT_EQ(camera->BulkIn(buffer, sizeof buffer, 0, got), kPipeErrorGone);
        EXPECT_EQ(camera->BulkOut(open.data(), static_cast<DWORD>(open.size()), 0, put), kPipeErrorGone);
        EXPECT_EQ(camera->Open(kReadWrite), ERROR_FILE_NOT_FOUND);
    }
}

TEST(SimCamera, FaultsShapeTheWire) {
    SimCameraConfig config;
    config.packetSize = 64;
    Host host(config);
    host.camera->AddStorage(StorageConfig{});
    // 1000 bytes of data make a 1012-byte container once the header is added.
    host.camera->AddObject(kCard, u"A.JPG", std::vector<uint8_t>(1000, 7));
    host.OpenSession();

    // Short data: the header still announces 1000 bytes.
    host.camera->InjectFault({FaultKind::eShortData, kGetObject, 100});
    host.Send(kGetObject, host.Next(), {1});
    auto container = host.Read();
    // The 12-byte header plus the 100 bytes the fault lets through, while the header still
    // announces 12 + 1000.
    EXPECT_EQ(container.size(), 112u);
    EXPECT_EQ(Host::Le32(container, 0), 1012u);
    // The response still follows the cut-short data.
    EXPECT_EQ(Host::Le16(host.Read(), 6), kOk);

    // A zero-length packet inside the data cuts the transfer there.
    host.camera->InjectFault({FaultKind::eZeroLengthPacketInData, kGetObject, 256});
    host.Send(kGetObject, host.Next(), {1});
    // 256 bytes are four whole packets. The injected zero-length packet ends the transfer there,
    // and the remaining 756 bytes arrive as a second transfer.
    EXPECT_EQ(host.Read().size(), 256u);
    EXPECT_EQ(host.Read().size(), 1012u - 256u);
    EXPECT_EQ(Host::Le16(host.Read(), 6), kOk);

    // The data, then an error.
    host.camera->InjectFault({FaultKind::eErrorAfterData, kGetObject});
    // All 1000 bytes arrive as data, followed by an error response for the same transaction.
    const Answer afterData = host.Transact(kGetObject, host.Next(), {1});
    EXPECT_EQ(afterData.data.size(), 1000u);
    EXPECT_EQ(afterData.code, kGeneralError);

    // A stall part way: the read fails and the transaction is gone.
    host.camera->InjectFault({FaultKind::eStall, kGetObject, 128});
    host.Send(kGetObject, host.Next(), {1});
    std::vector<uint8_t> buffer(4096);
    DWORD got = 0;
    EXPECT_EQ(host.camera->BulkIn(buffer.data(), 4096, 1000, got), kPipeErrorStalled);
    // Two 64-byte packets arrive before the stall.
    EXPECT_EQ(got, 128u);
    // Nothing of the stalled transaction is left to read.
    EXPECT_EQ(host.camera->BulkIn(buffer.data(), 4096, 1000, got), kPipeErrorTimeout);

    // A fault for another operation waits for it; `times` counts uses.
    host.camera->InjectFault({FaultKind::eResponseCode, kDeleteObject, 0, kDeviceBusy, {}, 2});
    // The DeleteObject fault leaves GetObject alone.
    EXPECT_EQ(host.Transact(kGetObject, host.Next(), {1}).code, kOk);
    EXPECT_EQ(host.Transact(kDeleteObject, host.Next(), {1}).code, kDeviceBusy);
    EXPECT_EQ(host.Transact(kDeleteObject, host.Next(), {1}).code, kDeviceBusy);
    // The fault has been used twice, so the third delete runs and removes object 1.
    EXPECT_EQ(host.Transact(kDeleteObject, host.Next(), {1}).code, kOk);
}

}  // namespace

namespace {

TEST(SimCamera, SwitchableQuirks) {
    // Every image format at once refused: the format must be asked for by
    // name, or 0 for all objects.
    SimCameraConfig refusing;
    refusing.refuseAllImagesFormat = true;
    Host host(refusing);
    host.camera->AddStorage(StorageConfig{});
    const uint32_t photo = host.camera->AddObject(kCard, u"A.JPG", std::vector<uint8_t>(10, 1));
    host.OpenSession();
    // kAllImageFormats asks for every image format at once, which this quirk refuses without
    // sending data.
    Answer a = host.Transact(kGetObjectHandles, host.Next(), {kCard, kAllImageFormats});
    EXPECT_EQ(a.code, kSpecificationByFormatUnsupported);
    EXPECT_FALSE(a.hasData);
    // With no format given, every object is listed, the photo among them.
    a = host.Transact(kGetObjectHandles, host.Next(), {kCard});
    EXPECT_EQ(a.code, kOk);
    EXPECT_EQ(Handles(a), std::vector<uint32_t>{photo});

    // Responses with transaction id 0, data containers with their own.
    SimCameraConfig zero;
    zero.responseTransactionIdZero = true;
    Host quirky(zero);
    quirky.camera->AddStorage(StorageConfig{});
    quirky.OpenSession();
    // Transact still checks the data container's own id against the id sent; only the response
    // carries 0.
    a = quirky.Transact(kGetStorageIDs, quirky.Next());
    EXPECT_EQ(a.code, kOk);
    EXPECT_EQ(a.transactionId, 0u);
    EXPECT_TRUE(a.hasData);
    // The quirk is the camera's own behaviour and is not logged against the host.
    EXPECT_TRUE(quirky.camera->Violations().empty());
}

TEST(SimCamera, ACameraHeldByAnotherProgramRefusesTheHostUntilItIsLetGo) {
    // A clock advanced by hand; SetClock(nullptr) at the end removes it again.
    ManualClock clock;
    SetClock(&clock);
    SimCameraConfig config;
    // After each plug-in, the camera refuses read-write opens for 3000 ms.
    config.busyForMs = 3000;
    auto camera = SimCamera::Create(config);
    camera->Plug(u"\\\\?\\usb#vid_7a51&pid_7c01#BUSY#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
    EXPECT_EQ(camera->Open(kReadWrite), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(camera->Open(0x80000000u), ERROR_SUCCESS);  // a reader is let in
    camera->Close(0x80000000u);
    clock.Advance(2999);
    // At 2999 ms the camera is still held; the refusal ends at exactly 3000 ms.
    EXPECT_EQ(camera->Open(kReadWrite), ERROR_SHARING_VIOLATION);
    clock.Advance(1);
    EXPECT_EQ(camera->Open(kReadWrite), ERROR_SUCCESS);
    camera->Close(kReadWrite);
    // Plugged in again, it is held again for as long.
    camera->Unplug();
    // The same device path as before; the new plug-in restarts the 3000 ms.
    camera->Plug(u"\\\\?\\usb#vid_7a51&pid_7c01#BUSY#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
    EXPECT_EQ(camera->Open(kReadWrite), ERROR_SHARING_VIOLATION);
    clock.Advance(3000);
    EXPECT_EQ(camera->Open(kReadWrite), ERROR_SUCCESS);
    camera->Close(kReadWrite);
    camera->Unplug();
    SetClock(nullptr);
}

TEST(SimCamera, ASessionLeftOpenCanBeClosedByANewHost) {
    Host host;
    host.camera->AddStorage(StorageConfig{});
    // Session 5 uses ids 1 to 3 in the loop below.
    host.OpenSession(5);
    for (int i = 0; i < 3; ++i) host.Transact(kGetStorageIDs, host.Next());
    // The session outlives the handle, as a camera without the quirk keeps it.
    host.camera->Close(kReadWrite);  // the host died
    ASSERT_EQ(host.camera->Open(kReadWrite), ERROR_SUCCESS);
    // A new host knows nothing of the count: its CloseSession still ends
    // the session, and its own session starts from 1.
    EXPECT_EQ(host.Transact(kOpenSession, 0, {9}).code, kSessionAlreadyOpen);
    // Id 1 follows 3 in the old session, yet CloseSession with it is accepted and not logged.
    EXPECT_EQ(host.Transact(kCloseSession, 1).code, kOk);
    EXPECT_EQ(host.Transact(kOpenSession, 0, {9}).code, kOk);
    // The new session's ids start again at 1.
    EXPECT_EQ(host.Transact(kGetStorageIDs, 1).code, kOk);
    EXPECT_EQ(host.camera->SessionId(), 9u);
    EXPECT_TRUE(host.camera->Violations().empty());
}

}  // namespace
