// Parsing of the printer's device-ID string and its typed getters.
#include "Common/Headers/DeviceId.h"

#include <cstring>
#include <string_view>

namespace {

// Finds the first occurrence of `key` anywhere in `text` and stores its tidied
// value. The first occurrence wins wherever it stands, even inside an earlier
// key's value.
bool Extract(std::string_view text, std::string_view key, std::optional<std::string>& value) {
    const size_t at = text.find(key);
    if (at == std::string_view::npos) return false;
    std::string_view raw = text.substr(at + key.size(), DeviceId::kMaxValueLength);
    raw = raw.substr(0, raw.find(';'));

    // Drop leading and trailing blanks and fold inner runs to one blank. Only
    // the space counts as a blank.
    std::string tidy;
    tidy.reserve(raw.size());
    bool blankPending = false;
    for (const char c : raw) {
        if (c == ' ') {
            blankPending = !tidy.empty();
            continue;
        }
        if (blankPending) tidy += ' ';
        blankPending = false;
        tidy += c;
    }
    value = std::move(tidy);
    return true;
}

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Decimal read of the value's start, kept modulo 2^16 throughout so that any
// run of digits a printer might send gives its exact low 16 bits without
// overflowing ("70000" -> 4464, "-1" -> -1).
int16_t ToNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint16_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = static_cast<uint16_t>(magnitude * 10u + static_cast<unsigned>(text[i] - '0'));
    }
    if (negative) magnitude = static_cast<uint16_t>(0u - magnitude);
    return static_cast<int16_t>(magnitude);
}

}  // namespace

bool DeviceId::Parse(const char* deviceId) {
    // Parsing again replaces everything, so an old value never outlives the
    // text it came from and an old `valid` never vouches for a new text.
    Free();
    valid = false;
    if (deviceId == nullptr) return false;
    const std::string_view text(deviceId, std::strlen(deviceId));
    if (!Extract(text, "MFG:", MFG)) return false;
    if (!Extract(text, "MDL:", MDL)) return false;
    Extract(text, "VER:", VER);
    Extract(text, "CMD:", CMD);
    Extract(text, "CLS:", CLS);
    Extract(text, "DES:", DES);
    Extract(text, "PHD:", PHD);
    Extract(text, "CCP:", CCP);
    Extract(text, "PUR:", PUR);
    Extract(text, "TSZ:", TSZ);
    Extract(text, "CSZ:", CSZ);
    Extract(text, "PRB:", PRB);
    Extract(text, "SER:", SER);
    Extract(text, "SLC:", SLC);
    valid = true;
    return true;
}

void DeviceId::Free() {
    for (std::optional<std::string>* value : {&MFG, &MDL, &CMD, &CLS, &DES, &VER, &PHD, &CCP, &PUR, &TSZ, &CSZ,
                                              &PRB, &SLC, &SER}) {
        value->reset();
    }
}

bool DeviceId::GetText(const std::optional<std::string>& value, char* buffer, size_t size) const {
    if (buffer == nullptr || !valid || !value || size < value->size() + 1) return false;
    std::memcpy(buffer, value->c_str(), value->size() + 1);
    return true;
}

bool DeviceId::GetNumber(const std::optional<std::string>& value, int16_t* number) const {
    if (number == nullptr || !valid || !value) return false;
    *number = ToNumber(*value);
    return true;
}

bool DeviceId::GetManufacturer(char* buffer, size_t size) const { return GetText(MFG, buffer, size); }
bool DeviceId::GetModel(char* buffer, size_t size) const { return GetText(MDL, buffer, size); }
bool DeviceId::GetCommandSet(char* buffer, size_t size) const { return GetText(CMD, buffer, size); }
bool DeviceId::GetClass(char* buffer, size_t size) const { return GetText(CLS, buffer, size); }
bool DeviceId::GetDescription(char* buffer, size_t size) const { return GetText(DES, buffer, size); }
bool DeviceId::GetFirmwareVersion(char* buffer, size_t size) const { return GetText(VER, buffer, size); }
bool DeviceId::GetPrintHead(char* buffer, size_t size) const { return GetText(PHD, buffer, size); }
bool DeviceId::GetTSZText(char* buffer, size_t size) const { return GetText(TSZ, buffer, size); }
bool DeviceId::GetSerialNumber(char* buffer, size_t size) const { return GetText(SER, buffer, size); }

bool DeviceId::GetPrintsRemaining(int16_t* value) const { return GetNumber(PUR, value); }
bool DeviceId::GetTSZ(int16_t* value) const { return GetNumber(TSZ, value); }
bool DeviceId::GetCSZ(int16_t* value) const { return GetNumber(CSZ, value); }

// An absent PRB: answers false like every other number: there is no flag to
// report, and the language monitor only acts on a busy flag it could read.
bool DeviceId::GetBusy(int16_t* value) const { return GetNumber(PRB, value); }

bool DeviceId::GetCapacity(int16_t* value) const {
    int16_t code = 0;
    if (value == nullptr || !GetNumber(CCP, &code)) return false;
    switch (code) {
        case 1: *value = 40; break;
        case 2: *value = 10; break;
        case 3: *value = 20; break;
        default: *value = 0; break;
    }
    return true;
}

bool DeviceId::GetSLC(bool* value) const {
    int16_t flag = 0;
    if (value == nullptr || !GetNumber(SLC, &flag)) return false;
    *value = flag != 0;
    return true;
}
