// The controls of the machine's simulated devices over the device service's
// protocol (Platform/devices/DeviceProtocol.h): the printer's and the
// camera's, for the machine tool and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/devices/DeviceProtocol.h"

enum class PrinterAction : uint32_t {
    ePlug = 1,
    eUnplug = 2,
    eBusy = 3,
    eIdle = 4,
    eError = 5,        // arg: error flags
    eClearError = 6,
    eAux = 7,          // arg: 0 or 1
    ePrintsRemaining = 8,
    eReminderOff = 9,  // arg: 0 or 1
};
struct PrinterControlRequest {
    PrinterAction action = PrinterAction::eIdle;
    uint32_t arg = 0;
};
struct PrinterShowReply {
    DWORD error = 0;
    bool plugged = false;
    std::u16string path;
    std::u16string deviceId;
    uint32_t errorFlags = 0;
    uint32_t pagesComplete = 0;
    uint32_t pagesDropped = 0;
    uint32_t documents = 0;
    uint64_t bytesTaken = 0;
    std::vector<std::u16string> rejections;
    // The ordering phone list the host stored in the printer, and how many
    // times it stored one.
    std::vector<std::u16string> phoneList;
    uint32_t phoneListsStored = 0;
};
// The simulated camera. ePlug: a camera whose card serves the photos of
// `folder` (a Windows path of the machine, C:\..., or an absolute path of the
// host) with bulk packets of `packetSize` bytes (0: 512) and the behaviours
// of `quirks` (kCameraQuirk... flags), held by another program for
// `busySeconds` after plug-in (at most kMaxCameraBusySeconds); eFault: `fault` is committed by the
// camera; eUnplug, eClearFaults: no arguments.
enum class CameraAction : uint32_t {
    ePlug = 1,
    eUnplug = 2,
    eFault = 3,
    eClearFaults = 4,
};
// A Camera::CameraFault as it travels: kind is a Camera::FaultKind.
struct CameraFaultSpec {
    uint32_t kind = 0;
    uint16_t operation = 0;
    uint32_t at = 0;
    uint16_t code = 0;
    std::vector<uint8_t> dataset;
    uint32_t times = 1;
};
// Behaviours the standard allows a camera, switched on at plug-in.
constexpr uint32_t kCameraQuirkRefuseAllImagesFormat = 1u << 0;  // format 0xFFFFFFFF: Specification_By_Format_Unsupported
constexpr uint32_t kCameraQuirkResponseIdZero = 1u << 1;         // responses carry transaction id 0
constexpr uint32_t kCameraQuirkSessionEndsWithHandle = 1u << 2;  // the session ends when the host's handle closes
constexpr uint32_t kCameraQuirksAll =
    kCameraQuirkRefuseAllImagesFormat | kCameraQuirkResponseIdZero | kCameraQuirkSessionEndsWithHandle;

constexpr uint32_t kMaxCameraBusySeconds = 3600;

struct CameraControlRequest {
    CameraAction action = CameraAction::eUnplug;
    std::u16string folder;
    bool readOnly = false;
    uint32_t packetSize = 0;
    CameraFaultSpec fault;
    uint32_t quirks = 0;
    uint32_t busySeconds = 0;
};
struct CameraCommandRecord {
    uint16_t code = 0;
    uint32_t transactionId = 0;
    uint16_t response = 0;
};
// `plugged` false with an empty path: no camera was ever plugged in.
struct CameraShowReply {
    DWORD error = 0;
    bool plugged = false;
    std::u16string path;
    std::u16string folder;
    bool readOnly = false;
    uint32_t packetSize = 0;
    uint32_t quirks = 0;
    uint32_t busySeconds = 0;
    uint32_t objects = 0;
    uint32_t sessionId = 0;
    uint32_t commandCount = 0;
    uint32_t faultsPending = 0;
    std::vector<CameraCommandRecord> lastCommands;  // the latest, oldest first
    std::vector<std::u16string> violations;         // the latest
};
// How much of the camera's log a show reply carries.
constexpr size_t kCameraShowCommands = 32;
constexpr size_t kCameraShowViolations = 32;


// The card readers: one inside the printer, behind its hub, and one
// elsewhere on the machine's USB bus. eInsert: a card whose files are those
// of `folder` (a Windows path of the machine, C:\..., or an absolute path of
// the host) goes into `reader` and is mounted at the reader's drive letter;
// eRemove: the reader's card comes out.
enum class CardReader : uint32_t {
    ePrinter = 1,
    eOther = 2,
};
enum class CardAction : uint32_t {
    eInsert = 1,
    eRemove = 2,
};
struct CardControlRequest {
    CardAction action = CardAction::eRemove;
    CardReader reader = CardReader::ePrinter;
    std::u16string folder;
};
struct CardReaderState {
    CardReader reader = CardReader::ePrinter;
    bool present = false;  // the printer's reader is there while the printer is plugged in
    std::u16string driveLetter;
    bool inserted = false;
    std::u16string folder;  // the card's host folder while inserted
};
struct CardShowReply {
    DWORD error = 0;
    std::vector<CardReaderState> readers;
};

void Encode(IpcWriter& w, const PrinterControlRequest& m);
void Encode(IpcWriter& w, const PrinterShowReply& m);
void Encode(IpcWriter& w, const CameraControlRequest& m);
void Encode(IpcWriter& w, const CameraShowReply& m);
bool Decode(IpcReader& r, PrinterControlRequest& m);
bool Decode(IpcReader& r, PrinterShowReply& m);
bool Decode(IpcReader& r, CameraControlRequest& m);
bool Decode(IpcReader& r, CameraShowReply& m);
void Encode(IpcWriter& w, const CardControlRequest& m);
void Encode(IpcWriter& w, const CardReaderState& m);
void Encode(IpcWriter& w, const CardShowReply& m);
bool Decode(IpcReader& r, CardControlRequest& m);
bool Decode(IpcReader& r, CardReaderState& m);
bool Decode(IpcReader& r, CardShowReply& m);
