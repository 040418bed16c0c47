// One printer's driver data: the spooler's named values of the printer,
// which the spooler mirrors in the registry key PrinterDriverData. Values are
// read and written with fixed types; when the spooler refuses a read with
// ERROR_INSUFFICIENT_BUFFER (122) the value is read from the registry mirror.
//
// Every operation returns an int: 0 for success, the spooler's or the
// registry's Win32 error code for a failure, and -1 when the accessor has no
// printer handle or an output (or input) pointer is null. No operation
// throws.
#pragma once

#include <string>
#include <vector>

#include "Common/Headers/PrinterConfiguration.h"
#include "Platform/base/WinTypes.h"

class PrinterData {
public:
    // Opens the printer with PRINTER_ALL_ACCESS, else (a user without the
    // right to change it) with PRINTER_READ; the accessor owns that handle.
    // When both opens fail the accessor has no handle and every operation
    // returns -1.
    explicit PrinterData(const WCHAR* printerName);
    // Uses the caller's handle, and never closes it.
    explicit PrinterData(HANDLE printer);
    virtual ~PrinterData();
    PrinterData(const PrinterData&) = delete;
    PrinterData& operator=(const PrinterData&) = delete;

    int GetValue(const WCHAR* valueName, BYTE* buffer, DWORD size);
    int SetValue(const WCHAR* valueName, DWORD type, const BYTE* data, DWORD size);
    int DeleteValue(const WCHAR* valueName);

    // Texts: stored as wide text without a terminator, read back into the
    // caller's narrow buffer cut to size - 1 characters and terminated.
    int GetDeviceId(char* buffer, int size);
    // The whole DEVICE_ID, however long: read again with the size the first
    // answer gives, so that no value standing late in it is ever cut off.
    int GetDeviceId(std::string& text);
    int SetDeviceId(const char* text);
    int GetCcFilter(char* buffer, int size);
    int SetCcFilter(const char* text);
    int GetCcFilterData(char* buffer, int size);
    int SetCcFilterData(const char* text);

    // Numbers are REG_DWORD values of 4 bytes: a value of another type or
    // size is ERROR_INVALID_DATA, and the output keeps what it held.
    // CC_INDEX; without a stored value, the position of the model's default
    // colour table among its tables (in table-id order).
    int GetCcIndex(int* value);
    int SetCcIndex(int value);
    // 0 (stored in `value`) when absent; the read's result is returned.
    int GetCcDevTesting(int* value);
    int SetCcDevTesting(int value);
    // -1 for any failure, with `value` left as it was.
    int GetShowStatus(int* value);
    int SetShowStatus(int value);
    int GetRibbonState(int* value);
    int SetRibbonState(int value);
    int GetImageSize(int* value);
    int SetImageSize(int value);
    // The language monitor's live count as a number (0 when absent or not a number).
    int GetCurJobPagesPrinted(int* value);

    // The system directory, a backslash and "QRN.xml" / "QRNIDs.xml"; false
    // when the directory cannot be read or the path and its terminator do not
    // fit `capacity` characters.
    bool GetConfigFilePath(WCHAR* buffer, int capacity);
    bool GetIdsFilePath(WCHAR* buffer, int capacity);

    // The configuration of the printer's model, found through its DEVICE_ID.
    // False leaves `config` as it was.
    bool LoadConfiguration(PrinterConfiguration& config);

    HANDLE GetHandle() const { return m_handle; }

private:
    int GetText(const WCHAR* valueName, char* buffer, int size);
    int SetText(const WCHAR* valueName, const char* text);
    int GetNumber(const WCHAR* valueName, int* value);
    int SetNumber(const WCHAR* valueName, int value);
    int ReadValue(const WCHAR* valueName, BYTE* buffer, DWORD size, DWORD& type, DWORD& got);
    int ReadWholeValue(const WCHAR* valueName, std::vector<BYTE>& data, DWORD& type);
    int ReadFromRegistry(const WCHAR* valueName, BYTE* buffer, DWORD size, DWORD& type, DWORD& needed);
    bool BuildFilePath(const char16_t* fileName, WCHAR* buffer, int capacity);

    HANDLE m_handle = nullptr;
    bool m_owned = false;
};
