/*
 * Checks the path helpers against tables of inputs and expected texts. Each case fills a MAX_PATH
 * buffer, calls the helper, and reads the text back up to its terminator. The tables cover
 * trailing backslashes, ".." at and above a root, drive and rooted second parts, results that do
 * not fit, and leaving the buffer untouched on failure. One test creates a file under a temporary
 * machine root and looks it up in another case.
 */
#include "Platform/fs/PathApi.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/fs/ScopedMachineRoot.h"

namespace {

std::u16string Buffer(std::u16string_view text) {
    // Zero-filled, of the MAX_PATH size the helpers write into.
    std::u16string b(MAX_PATH, u'\0');
    CopyWide(b.data(), MAX_PATH, text);
    return b;
}

// Reads up to the first terminator, not the whole buffer.
std::u16string Text(const std::u16string& buffer) { return std::u16string(WideView(buffer.c_str())); }

TEST(PathApi, Append) {
    // A 250-character path plus a backslash and 10 characters makes 261, which is at least
    // MAX_PATH, so the append fails.
    const std::u16string longPath(250, u'a');
    struct Case {
        std::u16string_view path, more;
        std::optional<std::u16string_view> out;  // nullopt: FALSE
    };
    const Case cases[] = {
        {u"C:\\My Pictures", u"12-14-2026", u"C:\\My Pictures\\12-14-2026"},
        {u"C:\\My Pictures\\", u"12-14-2026", u"C:\\My Pictures\\12-14-2026"},
        {u"C:\\dir", u"\\file.exe", u"C:\\dir\\file.exe"},
        {u"C:\\Program Files\\Jasc\\", u"Paint Shop Pro.exe", u"C:\\Program Files\\Jasc\\Paint Shop Pro.exe"},
        {u"C:\\a\\b", u"..\\c", u"C:\\a\\c"},
        {u"%ProgramFiles%\\Adobe\\Photoshop 6.0\\", u"Photoshp.exe", u"%ProgramFiles%\\Adobe\\Photoshop 6.0\\Photoshp.exe"},
        {u"", u"x.exe", u"x.exe"},
        {u"C:\\", u"D:\\y", u"D:\\y"},
        {longPath, u"0123456789", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.path) + " + " + Utf16ToUtf8(c.more));
        auto buf = Buffer(c.path);
        const std::u16string more(c.more);
        const BOOL ok = PathAppendW(buf.data(), more.c_str());
        EXPECT_EQ(ok != FALSE, c.out.has_value());
        // On failure the buffer must still hold the original path.
        EXPECT_EQ(Text(buf), c.out ? *c.out : c.path);
    }
}

TEST(PathApi, Canonicalize) {
    struct Case {
        std::u16string_view in, out;
    };
    const Case cases[] = {
        {u"C:\\Documents and Settings\\User\\My Documents\\My Pictures",
         u"C:\\Documents and Settings\\User\\My Documents\\My Pictures"},
        {u"C:\\a\\.\\b\\..\\c", u"C:\\a\\c"},
        {u"C:\\a\\b\\", u"C:\\a\\b\\"},           // a trailing backslash stays
        {u"c:\\MiXeD\\Case", u"c:\\MiXeD\\Case"},  // case stays
        {u"C:\\..\\x", u"C:\\x"},                  // never above the root
        {u"C:\\a\\..", u"C:\\"},
        {u"\\a\\..\\b", u"\\b"},
        {u"a\\..\\..\\b", u"..\\b"},
        {u"", u"\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.in));
        // Filled with '#' so that a missing terminator would show up in the text read back.
        std::u16string out(MAX_PATH, u'#');
        const std::u16string in(c.in);
        ASSERT_TRUE(PathCanonicalizeW(out.data(), in.c_str()));
        EXPECT_EQ(Text(out), c.out);
    }
    std::u16string out(MAX_PATH, u'#');
    const std::u16string tooLong(MAX_PATH, u'a');
    // A source of exactly MAX_PATH characters is refused before it is canonicalized.
    EXPECT_FALSE(PathCanonicalizeW(out.data(), tooLong.c_str()));
}

TEST(PathApi, FindExtensionAndFileName) {
    struct Case {
        std::u16string_view path, extension, name;
    };
    const Case cases[] = {
        {u"E:\\DCIM\\IMG_0001.JPG", u".JPG", u"IMG_0001.JPG"},
        {u"E:\\DCIM\\archive.tar.gz", u".gz", u"archive.tar.gz"},
        {u"E:\\DCIM.X\\README", u"", u"README"},
        {u"photo.", u".", u"photo."},
        {u"C:\\dir\\", u"", u"dir\\"},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.path));
        const std::u16string path(c.path);
        const LPWSTR ext = PathFindExtensionW(path.c_str());
        EXPECT_EQ(std::u16string_view(ext), c.extension);
        EXPECT_EQ(std::u16string_view(PathFindFileNameW(path.c_str())), c.name);
        // Both point into the caller's text.
        EXPECT_GE(ext, path.c_str());
        EXPECT_LE(ext, path.c_str() + path.size());
    }
    EXPECT_EQ(PathFindExtensionW(nullptr), nullptr);
}

TEST(PathApi, QuoteSpaces) {
    auto buf = Buffer(u"C:\\Program Files\\x");
    EXPECT_TRUE(PathQuoteSpacesW(buf.data()));
    EXPECT_EQ(Text(buf), u"\"C:\\Program Files\\x\"");
    PathUnquoteSpacesW(buf.data());
    EXPECT_EQ(Text(buf), u"C:\\Program Files\\x");
    auto plain = Buffer(u"C:\\WINDOWS");
    EXPECT_FALSE(PathQuoteSpacesW(plain.data()));
    EXPECT_EQ(Text(plain), u"C:\\WINDOWS");
    // MAX_PATH-2 blanks plus two quotes make MAX_PATH characters, with no room left for the
    // terminator.
    auto full = Buffer(std::u16string(MAX_PATH - 2, u' '));
    EXPECT_FALSE(PathQuoteSpacesW(full.data()));
}

TEST(PathApi, RemoveFileSpecAndAddBackslash) {
    struct Case {
        std::u16string_view in, out;
        bool removed;
    };
    const Case cases[] = {
        {u"C:\\a\\b.txt", u"C:\\a", true}, {u"C:\\a", u"C:\\", true}, {u"C:\\", u"C:\\", false},
        {u"name", u"", true},              {u"\\a", u"\\", true},
    };
    for (const auto& c : cases) {
        auto buf = Buffer(c.in);
        EXPECT_EQ(PathRemoveFileSpecW(buf.data()) != FALSE, c.removed) << Utf16ToUtf8(c.in);
        EXPECT_EQ(Text(buf), c.out);
    }
    auto buf = Buffer(u"C:\\a");
    ASSERT_NE(PathAddBackslashW(buf.data()), nullptr);
    EXPECT_EQ(Text(buf), u"C:\\a\\");
    // A second call finds the backslash and adds no other.
    ASSERT_NE(PathAddBackslashW(buf.data()), nullptr);
    EXPECT_EQ(Text(buf), u"C:\\a\\");
    EXPECT_TRUE(PathIsRelativeW(u"a\\b"));
    EXPECT_FALSE(PathIsRelativeW(u"C:\\a"));
    EXPECT_FALSE(PathIsRelativeW(u"\\a"));
}

TEST(PathApi, FileExists) {
    ScopedMachineRoot root;
    std::filesystem::create_directories(root.path() / "C/Apps");
    std::ofstream(root.path() / "C/Apps/mspaint.exe") << "x";
    // The file was created as "C/Apps/mspaint.exe" and is found through a name in other cases.
    EXPECT_TRUE(PathFileExistsW(u"C:\\apps\\MSPAINT.EXE"));
    EXPECT_TRUE(PathFileExistsW(u"C:\\Apps"));
    EXPECT_FALSE(PathFileExistsW(u"C:\\Apps\\pspa.exe"));
    // A null path is false without any lookup.
    EXPECT_FALSE(PathFileExistsW(nullptr));
}

}  // namespace
