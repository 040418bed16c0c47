// The simulated printer's memory in its file.
#include "Machine/devices/printer/PrinterMemory.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>

#include "Machine/devices/printer/VendorRequest.h"
#include "Platform/fs/FileReplacement.h"

namespace Printer {

namespace {

// Every memory text starts with this word and one space, with the count directly after it.
constexpr std::string_view kStoredWord = "stored ";
// Far more than any phone list the host can store in one request.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

}  // namespace

// The count must be digits only, up to the first newline. from_chars skips no spaces and takes no
// sign, and a value beyond uint32_t fails; an empty count ("stored \n") gives end 0. Everything
// after that newline goes to SplitPhoneEntries, whose refusal makes the whole text no memory.
std::optional<PrinterMemory> ParsePrinterMemory(std::string_view text) {
    if (text.substr(0, kStoredWord.size()) != kStoredWord) return std::nullopt;
    text.remove_prefix(kStoredWord.size());
    const size_t end = text.find('\n');
    if (end == std::string_view::npos || end == 0) return std::nullopt;
    PrinterMemory memory;
    const auto [last, error] = std::from_chars(text.data(), text.data() + end, memory.phoneListsStored);
    if (error != std::errc() || last != text.data() + end) return std::nullopt;
    const std::string_view entries = text.substr(end + 1);
    auto list = SplitPhoneEntries(std::span(reinterpret_cast<const uint8_t*>(entries.data()), entries.size()));
    if (!list) return std::nullopt;
    memory.phoneList = std::move(*list);
    return memory;
}

// Each entry, an empty one too, is followed by ';': the list {"A", ""} with count 2 formats as
// "stored 2\nA;;".
std::string FormatPrinterMemory(const PrinterMemory& memory) {
    std::string text = std::string(kStoredWord) + std::to_string(memory.phoneListsStored) + "\n";
    for (const auto& entry : memory.phoneList) text += entry + ";";
    return text;
}

// A missing or unreadable file sets ec, and file_size then answers the largest uintmax_t, so
// either test refuses it. A file over 1 MiB is never read.
std::optional<PrinterMemory> LoadPrinterMemory(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) > kMaxFileBytes || ec) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return ParsePrinterMemory(text);
}

std::error_code SavePrinterMemory(const std::filesystem::path& file, const PrinterMemory& memory) {
    // Only the immediate folder is made. EEXIST is accepted even when a file stands in the
    // folder's place; the write below then fails with its own error.
    if (::mkdir(file.parent_path().c_str(), 0700) != 0 && errno != EEXIST)
        return std::error_code(errno, std::generic_category());
    const std::string text = FormatPrinterMemory(memory);
    return ReplaceFileContents(file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0600);
}

}  // namespace Printer
