// The process's colour filter.
#include "Windows/ColorFilter/LutFilter.h"

#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "Common/Headers/FileNames.h"
#include "Platform/base/DefaultLocale.h"
#include "Platform/fs/FileApi.h"
#include "Windows/ColorFilter/ApplyLut.h"
#include "Windows/ColorFilter/ReadArrayFile.h"

namespace {

// True when `path` names a file directly inside the system directory.
bool IsSystemDirectoryFile(std::string_view path) {
    // The buffer holds MAX_PATH characters plus the terminator. GetSystemDirectoryW answers zero
    // on failure, or a length above MAX_PATH when the name did not fit, and both refuse the path.
    WCHAR wide[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(wide, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return false;
    std::string directory;
    if (!WideToDefaultLocale(std::u16string_view(wide, length), directory)) return false;
    // The path must run past the directory and its separator, with a backslash at the directory's
    // length. For example, a 19-character directory needs a path of at least 21 characters with
    // '\\' at index 19; then comes an ASCII-case-blind prefix match, and the rest must pass
    // IsBareFileName.
    if (path.size() <= directory.size() + 1 || path[directory.size()] != '\\') return false;
    if (!EqualsNoCaseAscii(path.substr(0, directory.size()), directory)) return false;
    return IsBareFileName(path.substr(directory.size() + 1));
}

}  // namespace

LutFilter::LutFilter() = default;

LutFilter::~LutFilter() = default;

void LutFilter::LoadData(const char* newPath, unsigned length) {
    // Lengths 1..kPathSize-1 keep the terminator written at path[length] inside the 256-byte
    // buffer. Exactly `length` bytes are copied, whatever the text's own end.
    if (!newPath || length == 0 || length >= kPathSize) return;
    {
        std::lock_guard lock(m_mutex);
        std::memcpy(path, newPath, length);
        path[length] = '\0';
    }
    // Reload takes the same non-recursive mutex itself, so it must be called only after the block
    // above has released it.
    Reload();
}

bool LutFilter::Reload() {
    std::string source;
    {
        std::lock_guard lock(m_mutex);
        if (path[0] == '\0') return false;
        // The path is copied under the lock so that a LoadData on another thread cannot change it
        // while it is read.
        source = path;
    }
    // The old table goes before the path is checked, so a refused, missing or short file leaves no
    // table rather than the previous one.
    FreeTable();
    if (!IsSystemDirectoryFile(source)) return false;
    try {
        std::unique_ptr<uint8_t[]> bytes;
        // At most one table's bytes are read. Any std::exception thrown while reading or building
        // ends in false, with no table.
        const size_t read = ReadArrayFile(source.c_str(), bytes, LutTable::kTableBytes);
        // A short file gives fewer than kTableBytes, and TableOf then answers null.
        auto loaded = TableOf(bytes.get(), read);
        if (!loaded) return false;
        std::lock_guard lock(m_mutex);
        table = std::move(loaded);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::shared_ptr<const LutTable> LutFilter::TableOf(const uint8_t* bytes, size_t size) {
    {
        std::lock_guard lock(m_mutex);
        // Find compares bytes, not paths, so identical content under any name gets the same shared
        // table back.
        if (auto recent = m_recent.Find(bytes, size)) return recent;
    }
    // Built outside the lock: rows go on being corrected meanwhile.
    auto built = LutTable::Create(bytes, size);
    std::lock_guard lock(m_mutex);
    m_recent.Add(built);
    return built;
}

void LutFilter::FreeTable() {
    std::shared_ptr<const LutTable> old;
    std::lock_guard lock(m_mutex);
    old.swap(table);  // released after the lock, by the last holder
}

bool LutFilter::HasTable() const { return Table() != nullptr; }

// The copy of the shared_ptr is made under the lock, so the caller's reference keeps that table
// alive.
std::shared_ptr<const LutTable> LutFilter::Table() const {
    std::lock_guard lock(m_mutex);
    return table;
}

bool LutFilter::Apply(uint8_t* pixels, unsigned byteCount, uint16_t bitsPerPixel) {
    if (bitsPerPixel < 24 || !pixels) return false;
    const auto current = Table();
    if (!current) return false;
    // The step is whole bytes per pixel: 24 bits gives 3, 32 gives 4 and 48 gives 6.
    ApplyLut(*current, pixels, byteCount, bitsPerPixel / 8u);
    return true;
}
