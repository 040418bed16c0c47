// Dialog templates, bitmaps, icons and menus held in memory by module and number: the
// resources a program carries itself, and test fixtures.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ui/UiResources.h"

class ResourceTable final : public UiResourceProvider {
public:
    void AddDialog(HINSTANCE module, WORD id, DialogTemplate dialog);
    // The bytes of a BMP file or a packed DIB.
    void AddBitmap(HINSTANCE module, WORD id, std::vector<uint8_t> bytes);
    // The bytes of a packed DIB; 32 bits with alpha in the fourth byte.
    void AddIcon(HINSTANCE module, WORD id, std::vector<uint8_t> bytes);
    void AddMenu(HINSTANCE module, WORD id, MenuTemplate menu);

    std::shared_ptr<const DialogTemplate> FindDialogTemplate(HINSTANCE module, LPCWSTR name) override;
    HBITMAP LoadBitmap(HINSTANCE module, LPCWSTR name) override;
    HICON LoadIcon(HINSTANCE module, LPCWSTR name) override;
    std::shared_ptr<const MenuTemplate> FindMenuTemplate(HINSTANCE module, LPCWSTR name) override;

private:
    using Key = std::pair<HINSTANCE, WORD>;
    // A copy of the bytes of a numbered resource, taken under the lock.
    std::optional<std::vector<uint8_t>> BytesOf(const std::map<Key, std::vector<uint8_t>>& table, HINSTANCE module,
                                                LPCWSTR name);
    std::mutex m_mutex;
    std::map<Key, std::shared_ptr<const DialogTemplate>> m_dialogs;
    std::map<Key, std::vector<uint8_t>> m_bitmaps;
    std::map<Key, std::vector<uint8_t>> m_icons;
    std::map<Key, std::shared_ptr<const MenuTemplate>> m_menus;
};
