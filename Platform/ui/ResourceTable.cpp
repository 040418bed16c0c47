// In-memory resources.
#include "Platform/ui/ResourceTable.h"

#include "Platform/gdi/Gdi.h"
#include "Platform/ui/IconApi.h"

// Adding again under the same module and number replaces the earlier entry. The template is frozen
// into a shared const object, so a caller still holding the old pointer keeps it alive after the
// replacement.
void ResourceTable::AddDialog(HINSTANCE module, WORD id, DialogTemplate dialog) {
    std::lock_guard lock(m_mutex);
    m_dialogs[Key{module, id}] = std::make_shared<const DialogTemplate>(std::move(dialog));
}

// The bytes are stored as given and are not decoded until LoadBitmap is called, so a malformed
// file is only noticed on load.
void ResourceTable::AddBitmap(HINSTANCE module, WORD id, std::vector<uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    m_bitmaps[Key{module, id}] = std::move(bytes);
}

void ResourceTable::AddMenu(HINSTANCE module, WORD id, MenuTemplate menu) {
    std::lock_guard lock(m_mutex);
    m_menus[Key{module, id}] = std::make_shared<const MenuTemplate>(std::move(menu));
}

// The lookup returns the stored shared pointer itself, so no template is copied and a later
// AddMenu cannot free one a caller still holds.
std::shared_ptr<const MenuTemplate> ResourceTable::FindMenuTemplate(HINSTANCE module, LPCWSTR name) {
    if (!IS_INTRESOURCE(name)) return nullptr;
    std::lock_guard lock(m_mutex);
    auto it = m_menus.find(Key{module, RESOURCE_ID(name)});
    return it == m_menus.end() ? nullptr : it->second;
}

std::shared_ptr<const DialogTemplate> ResourceTable::FindDialogTemplate(HINSTANCE module, LPCWSTR name) {
    if (!IS_INTRESOURCE(name)) return nullptr;  // this table holds numbered resources only
    std::lock_guard lock(m_mutex);
    auto it = m_dialogs.find(Key{module, RESOURCE_ID(name)});
    return it == m_dialogs.end() ? nullptr : it->second;
}

// BytesOf takes m_mutex itself. std::mutex is not recursive, so callers must not hold the lock
// when calling it. The copy it returns lets the decoding in LoadBitmap and LoadIcon run outside
// the lock.
std::optional<std::vector<uint8_t>> ResourceTable::BytesOf(const std::map<Key, std::vector<uint8_t>>& table,
                                                            HINSTANCE module, LPCWSTR name) {
    if (!IS_INTRESOURCE(name)) return std::nullopt;
    std::lock_guard lock(m_mutex);
    auto it = table.find(Key{module, RESOURCE_ID(name)});
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// Each call decodes a new HBITMAP from the stored bytes, so two loads give two separate handles. A
// string name or an unknown number gives nullptr.
HBITMAP ResourceTable::LoadBitmap(HINSTANCE module, LPCWSTR name) {
    const auto bytes = BytesOf(m_bitmaps, module, name);
    return bytes ? CreateBitmapFromBmp(*bytes) : nullptr;
}

void ResourceTable::AddIcon(HINSTANCE module, WORD id, std::vector<uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    m_icons[Key{module, id}] = std::move(bytes);
}

HICON ResourceTable::LoadIcon(HINSTANCE module, LPCWSTR name) {
    const auto bytes = BytesOf(m_icons, module, name);
    return bytes ? CreateIconFromDib(*bytes) : nullptr;
}
