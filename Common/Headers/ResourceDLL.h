// The language resource pack of the user's language, from which every
// user-visible text, the plug-ins' dialog templates and most pictures are
// loaded by number. The language is chosen afresh at each Load: the
// language setup recorded (INSTALL_LANGUAGE in the product key), else the
// user's language, else English.
//
// The pack is opened as data by its full path in the program folder: a pack
// is never run, and never looked for along a search path where any folder
// the process works in could supply one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "Platform/base/WinTypes.h"
#include "Platform/gdi/GdiTypes.h"
#include "Platform/res/Resources.h"

// A language of the packs: its primary language number and its two files.
struct LanguageFiles {
    WORD language;                       // 7, 10, 12, 16, or 9 for English
    std::u16string_view resourceDll;     // "QRNR_Deu.DLL"
    std::u16string_view helpFile;        // "QRNH_Deu.chm"
};

// The primary language number to use: INSTALL_LANGUAGE when the product key
// holds it as a 32-bit number, else the user's language masked with 0x3FF.
DWORD ChooseLanguageNumber();
// The files of a language number; only the low 16 bits count, and every
// number but 7, 10, 12 and 16 is English.
LanguageFiles LanguageFilesFor(DWORD languageNumber);

class ResourceDLL {
public:
    ResourceDLL() = default;
    virtual ~ResourceDLL();
    ResourceDLL(const ResourceDLL&) = delete;
    ResourceDLL& operator=(const ResourceDLL&) = delete;

    // Chooses the language and opens its pack; true when the pack opened.
    // A pack opened before is freed first.
    bool Load();

    // The text of a string number (LoadStringW rules: at most capacity - 1
    // characters, terminated); 0 for a missing string or no pack.
    int LoadString(UINT id, LPWSTR buffer, int capacity) const;
    // The dialog template resource, or null when the pack has none. The
    // template's bytes stay readable after the pack is freed.
    HGLOBAL LoadDialogTemplate(UINT id) const;
    // A new bitmap the caller deletes; it outlives the pack.
    HBITMAP LoadBitmap(UINT id) const;
    // A new menu the caller destroys (LoadMenuW); null when the pack has none.
    HMENU LoadMenu(UINT id) const;
    // The bytes of a resource by type and number, as the pack holds them (a
    // bitmap is a packed DIB); empty when missing.
    std::span<const uint8_t> LoadRawResource(LPCWSTR type, UINT id) const;

    HMODULE GetModule() const { return m_module; }

private:
    void Free();
    HMODULE m_module = nullptr;
};
