// The printer's IEEE 1284 device-ID string ("MFG:Varnel;MDL:...;"), parsed
// into the fourteen keys the system knows and read back through typed
// getters. The text comes from the printer, so parsing takes any bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class DeviceId {
public:
    // The empty record: not valid, every value absent.
    DeviceId() = default;

    // Extracts the keys from the null-terminated `deviceId`. True, and the
    // record valid, when both MFG: and MDL: were found; the other keys are
    // optional. Any earlier values are dropped first, so a record can be
    // parsed again.
    bool Parse(const char* deviceId);

    // Drops every value; `valid` keeps its value.
    void Free();

    // Copy the value with its terminator into `buffer`. False, with the
    // buffer untouched, when the buffer is null, the record is not valid, the
    // value is absent or `size` is less than the value's length plus one.
    bool GetManufacturer(char* buffer, size_t size) const;     // MFG
    bool GetModel(char* buffer, size_t size) const;            // MDL
    bool GetCommandSet(char* buffer, size_t size) const;       // CMD
    bool GetClass(char* buffer, size_t size) const;            // CLS
    bool GetDescription(char* buffer, size_t size) const;      // DES
    bool GetFirmwareVersion(char* buffer, size_t size) const;  // VER
    bool GetPrintHead(char* buffer, size_t size) const;        // PHD
    bool GetTSZText(char* buffer, size_t size) const;          // TSZ
    bool GetSerialNumber(char* buffer, size_t size) const;     // SER

    // The value as a decimal number (leading white space, optional sign,
    // digits up to the first other character, 0 without digits) cut to its
    // low 16 bits. False, with the output untouched, when the output is null,
    // the record is not valid or the value is absent.
    bool GetPrintsRemaining(int16_t* value) const;  // PUR
    bool GetTSZ(int16_t* value) const;              // TSZ
    bool GetCSZ(int16_t* value) const;              // CSZ
    bool GetBusy(int16_t* value) const;             // PRB, 1 = busy
    // Prints per ribbon from the CCP: code: 1 -> 40, 2 -> 10, 3 -> 20, any
    // other code -> 0 (still true).
    bool GetCapacity(int16_t* value) const;
    // The low-cartridge reminder flag: true when the SLC: number is not 0.
    bool GetSLC(bool* value) const;

    // Longest value kept; the rest of a longer value is dropped.
    static constexpr size_t kMaxValueLength = 255;

private:
    bool GetText(const std::optional<std::string>& value, char* buffer, size_t size) const;
    bool GetNumber(const std::optional<std::string>& value, int16_t* number) const;

    bool valid = false;
    std::optional<std::string> MFG;
    std::optional<std::string> MDL;
    std::optional<std::string> CMD;
    std::optional<std::string> CLS;
    std::optional<std::string> DES;
    std::optional<std::string> VER;
    std::optional<std::string> PHD;
    std::optional<std::string> CCP;
    std::optional<std::string> PUR;
    std::optional<std::string> TSZ;
    std::optional<std::string> CSZ;
    std::optional<std::string> PRB;
    std::optional<std::string> SLC;
    std::optional<std::string> SER;
};
