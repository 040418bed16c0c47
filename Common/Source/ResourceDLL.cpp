// The language resource pack holder and the choice of language.
#include "Common/Headers/ResourceDLL.h"

#include "Common/Headers/InstallPaths.h"
#include "Platform/base/WinError.h"
#include "Platform/registry/Registry.h"
#include "Platform/shell/UserLocale.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/WinUser.h"

namespace {

// The fallback when no table entry matches, so it also serves a number of 9.
constexpr LanguageFiles kEnglish{9, u"QRNR_Enu.DLL", u"QRNH_Enu.chm"};
// Each entry is matched against the low 16 bits of the chosen number exactly, not against a
// primary language id taken from them. So 12 and 0x0001000C pick the Fra files, but 0x040C picks
// English.
constexpr LanguageFiles kLanguages[] = {
    {7, u"QRNR_Deu.DLL", u"QRNH_Deu.chm"},
    {10, u"QRNR_Esp.DLL", u"QRNH_Esp.chm"},
    {12, u"QRNR_Fra.DLL", u"QRNH_Fra.chm"},
    {16, u"QRNR_Ita.DLL", u"QRNH_Ita.chm"},
};

}  // namespace

// A 32-bit install-language value under the product key wins. Otherwise the primary language of
// the user's default language id is used; for example, 0x100C gives 12.
DWORD ChooseLanguageNumber() {
    HKEY key = nullptr;
    const std::u16string path(kProductKey);
    const std::u16string name(kInstallLanguageValue);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // Zeroed and typed: only a 32-bit number counts. A text "7" or a
        // shorter value must not leave stray bytes to pick the language.
        DWORD value = 0;
        DWORD type = REG_NONE;
        DWORD size = sizeof value;
        const LSTATUS rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        // The key is closed before the result is checked, so every path that opened it also closes
        // it.
        RegCloseKey(key);
        // A REG_QWORD or any longer value fails with a size error rather than being cut to 4
        // bytes.
        if (rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value) return value;
    }
    return PRIMARYLANGID(GetUserDefaultLangID());
}

LanguageFiles LanguageFilesFor(DWORD languageNumber) {
    const WORD low = LOWORD(languageNumber);
    for (const auto& l : kLanguages)
        if (l.language == low) return l;
    return kEnglish;
}

ResourceDLL::~ResourceDLL() { Free(); }

// Nulling the handle makes a second call, such as Load followed by the destructor, do nothing.
void ResourceDLL::Free() {
    if (m_module) FreeResourcePack(m_module);
    m_module = nullptr;
}

// The earlier pack is freed first, so a failed load leaves no pack at all rather than the old one,
// and English is not tried. The path comes only from InstalledFilePath.
bool ResourceDLL::Load() {
    Free();
    const auto files = LanguageFilesFor(ChooseLanguageNumber());
    const std::u16string path = InstalledFilePath(files.resourceDll);
    m_module = LoadResourcePack(path.c_str());
    return m_module != nullptr;
}

// Without a pack, the buffer gets an empty string when it has room, and 0 is returned.
int ResourceDLL::LoadString(UINT id, LPWSTR buffer, int capacity) const {
    if (!m_module) {
        if (buffer && capacity > 0) buffer[0] = 0;
        return 0;
    }
    return LoadStringW(m_module, id, buffer, capacity);
}

HGLOBAL ResourceDLL::LoadDialogTemplate(UINT id) const {
    if (!m_module) return nullptr;
    HRSRC resource = FindResourceW(m_module, MAKEINTRESOURCEW(id), RT_DIALOG);
    return resource ? LoadResource(m_module, resource) : nullptr;
}

HBITMAP ResourceDLL::LoadBitmap(UINT id) const {
    return m_module ? LoadBitmapW(m_module, MAKEINTRESOURCEW(id)) : nullptr;
}

HMENU ResourceDLL::LoadMenu(UINT id) const { return m_module ? LoadMenuW(m_module, MAKEINTRESOURCEW(id)) : nullptr; }

// The span points into the pack's loaded resource data. An empty span means no pack, no such
// resource, or no data.
std::span<const uint8_t> ResourceDLL::LoadRawResource(LPCWSTR type, UINT id) const {
    if (!m_module) return {};
    HRSRC resource = FindResourceW(m_module, MAKEINTRESOURCEW(id), type);
    if (!resource) return {};
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(m_module, resource)));
    return data ? std::span(data, SizeofResource(m_module, resource)) : std::span<const uint8_t>();
}
