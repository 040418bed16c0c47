// Every text of the driver pages fits its control, in every language.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Platform/fs/ScopedMachineRoot.h"
#include "Platform/fs/WinPath.h"
#include "Platform/res/PackResourceProvider.h"
#include "Platform/res/ResourcePackFormat.h"
#include "Platform/res/Resources.h"
#include "Platform/ui/TextFitTesting.h"
#include "Platform/ui/WinUser.h"

namespace {

// The resource-pack files copied from the build's data directory into the scoped machine and
// checked one after another.
constexpr const char* kPacks[] = {"QRNR_Enu.DLL", "QRNR_Deu.DLL", "QRNR_Esp.DLL", "QRNR_Fra.DLL", "QRNR_Ita.DLL"};
// Dialog template ids looked up in each pack; every pack must contain both.
constexpr WORD kPages[] = {600, 602};

// Handles no message, so the dialog runs on default processing and shows just the controls its
// template creates.
INT_PTR CALLBACK QuietPage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

TEST(DialogTexts, EveryTextOfEveryPageFitsItsControlInEveryLanguage) {
    ScopedMachineRoot machine;
    UsePackResources();
    for (const char* file : kPacks) {
        // Widens the ASCII file name character by character and places the pack under C:\Packs
        // inside the scoped machine root.
        const std::u16string path = u"C:\\Packs\\" + std::u16string(file, file + std::strlen(file));
        const auto host = *MapWindowsPath(path);
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::copy_file(std::filesystem::path(QRN_BUILT_DATA) / file, host);
        HMODULE pack = LoadResourcePack(path.c_str());
        ASSERT_NE(pack, nullptr) << file;
        for (WORD id : kPages) {
            SCOPED_TRACE(testing::Message() << file << " dialog " << id);
            HRSRC found = FindResourceW(pack, MAKEINTRESOURCEW(id), RT_DIALOG);
            ASSERT_NE(found, nullptr);
            auto page = DialogTemplateFromResource(LoadResource(pack, found));
            ASSERT_NE(page, nullptr);
            // Shown on its own rather than inside a sheet; the layout is the same.
            DialogTemplate popup = *page;
            // A child style needs a parent window; as a popup the dialog can be created with a
            // null parent.
            popup.style = (popup.style & ~WS_CHILD) | WS_POPUP;
            HWND dialog = CreateDialogIndirectParamW(pack, &popup, nullptr, &QuietPage, 0);
            ASSERT_NE(dialog, nullptr);
            // ExpectTextsFit reports each misfit itself and returns how many texts it measured.
            const int measured = ExpectTextsFit(dialog);
            EXPECT_GT(measured, 5);  // the page's texts were there to measure
            DestroyWindow(dialog);
        }
        // Freed only after both pages, since each template came from this pack.
        FreeResourcePack(pack);
    }
}
