// A card photo: its name, copies (with a Dr. Halo picture's palette), size
// and deletion, and each failure's error.
#include "Apps/Picferry/MassStorageImage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

#include "Apps/Picferry/PicferryTestSupport.h"
#include "Platform/fs/WinPath.h"

namespace {

using PicferryTest::Machine;

template <class F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(MassStorageImage, TheExtensionIsFromTheLastDotOfTheName) {
    const struct {
        std::u16string path, extension;
    } cases[] = {
        {u"E:\\DCIM\\IMG_0001.JPG", u".JPG"},
        {u"E:\\DCIM\\README", u""},
        {u"E:\\v1.2\\README", u""},
        {u"E:\\holiday.2024 beach.png", u".png"},
        {u"E:\\a.b.c.jpeg", u".jpeg"},
    };
    for (const auto& c : cases) {
        MassStorageImage image(c.path, u"title");
        EXPECT_EQ(image.m_extension, c.extension);
        EXPECT_EQ(image.m_state, Image::eNew);
        EXPECT_FALSE(image.m_selected);
    }
}

TEST(MassStorageImage, CopiesNeverOverwriteAndComeOutWritable) {
    Machine machine;
    const std::u16string source = machine.Put(u"E:\\IMG.JPG", "photo bytes");
    ASSERT_TRUE(SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_READONLY));
    MassStorageImage image(source, u"IMG");
    image.CopyTo(u"C:\\IMG.JPG");
    EXPECT_EQ(Machine::Read(u"C:\\IMG.JPG"), Machine::Read(source));
    EXPECT_EQ(GetFileAttributesW(u"C:\\IMG.JPG") & FILE_ATTRIBUTE_READONLY, 0u);
    // The digest kept is the copy's own, read back from it.
    ASSERT_TRUE(image.DigestOfCopy());
    EXPECT_EQ(image.DigestOfCopy(), DigestOfFile(u"C:\\IMG.JPG"));

    machine.Put(u"C:\\TAKEN.JPG", "keep me");
    EXPECT_EQ(ErrorOf([&] { image.CopyTo(u"C:\\TAKEN.JPG"); }), "Failed to copy image in MassStorageImage::CopyTo");
    EXPECT_EQ(Machine::Read(u"C:\\TAKEN.JPG"), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    // A copy that failed proves nothing, whatever an earlier one did.
    EXPECT_FALSE(image.DigestOfCopy());
    EXPECT_FALSE(image.SourceMatchesCopy());

    FailNextWrites(1);
    EXPECT_EQ(ErrorOf([&] { image.CopyTo(u"C:\\FULL.JPG"); }), "Failed to copy image in MassStorageImage::CopyTo");
}

TEST(MassStorageImage, ADrHaloPictureTakesItsPaletteAlong) {
    Machine machine;
    const std::u16string source = machine.Put(u"E:\\SCAN.CUT", "picture");
    machine.Put(u"E:\\SCAN.PAL", "palette");
    MassStorageImage image(source, u"SCAN");
    image.CopyTo(u"C:\\SCAN 1.CUT");
    EXPECT_EQ(Machine::Read(u"C:\\SCAN 1.PAL"), std::vector<uint8_t>({'p', 'a', 'l', 'e', 't', 't', 'e'}));

    // Without its palette the picture is no copy: a failed copy leaves nothing.
    MassStorageImage lonely(machine.Put(u"E:\\LONELY.CUT", "picture"), u"LONELY");
    EXPECT_EQ(ErrorOf([&] { lonely.CopyTo(u"C:\\LONELY.CUT"); }), "Failed to copy PAL file in MassStorageImage::CopyTo");
    EXPECT_FALSE(Machine::Exists(u"C:\\LONELY.CUT"));
}

// The card file matches its copy only while it holds the very bytes the
// copy was written with; its size alone proves nothing.
TEST(MassStorageImage, TheSourceMatchesItsCopyOnlyWhileItHoldsTheCopiedBytes) {
    struct Case {
        const char* what;
        std::function<void(Machine&, const std::u16string&)> change;
        bool matches;
    };
    const Case kCases[] = {
        {"unchanged", [](Machine&, const std::u16string&) {}, true},
        {"rewritten, same size", [](Machine& m, const std::u16string& p) { m.Put(p, "PHOTO-2"); }, false},
        {"grown", [](Machine& m, const std::u16string& p) { m.Put(p, "PHOTO-1 and more"); }, false},
        {"gone", [](Machine&, const std::u16string& p) { DeleteFileW(p.c_str()); }, false},
        {"unreadable", [](Machine&, const std::u16string& p) { DenyAccess(p); }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Machine machine;
        MassStorageImage image(machine.Put(u"E:\\IMG.JPG", "PHOTO-1"), u"IMG");
        EXPECT_FALSE(image.SourceMatchesCopy());  // nothing copied yet
        // A temporary copy holding other bytes is never what the transfer reads.
        image.m_tempPath = machine.Put(Machine::TempFolder() + u"KFY1.JPG", "STALE-1");
        image.CopyTo(u"C:\\IMG.JPG");
        EXPECT_EQ(Machine::Read(u"C:\\IMG.JPG"), std::vector<uint8_t>({'P', 'H', 'O', 'T', 'O', '-', '1'}));
        c.change(machine, u"E:\\IMG.JPG");
        EXPECT_EQ(image.SourceMatchesCopy(), c.matches);
        ClearFileFaults();
    }
}

// What is proven is the copy's own bytes, as read back from it: a copy that
// came to differ from its unchanged card file does not let the card file go.
TEST(MassStorageImage, ACopyThatDiffersFromItsCardFileIsNotProven) {
    Machine machine;
    // The reader of copies is held on a pipe that gives nothing until the
    // test closes its end, so the copy below is read back when the test lets it.
    const auto pipe = MapWindowsPath(u"C:\\HOLD");
    ASSERT_TRUE(pipe);
    ASSERT_EQ(mkfifo(pipe->c_str(), 0600), 0);
    const int writer = ::open(pipe->c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    const CopyDigest held = CopyDigest::Of(u"C:\\HOLD");

    MassStorageImage image(machine.Put(u"E:\\IMG.JPG", "PHOTO-1"), u"IMG");
    image.CopyTo(u"C:\\IMG.JPG");
    machine.Put(u"C:\\IMG.JPG", "PHOTO-X");  // the copy changes before it is read back
    ::close(writer);
    EXPECT_TRUE(held.Get());
    EXPECT_EQ(image.DigestOfCopy(), DigestOfFile(u"C:\\IMG.JPG"));
    EXPECT_FALSE(image.SourceMatchesCopy());
}

TEST(MassStorageImage, SizeAndDeletionOfTheCardFile) {
    Machine machine;
    MassStorageImage image(machine.Put(u"E:\\IMG.JPG", std::string(12345, 'x')), u"IMG");
    EXPECT_EQ(image.GetSize(), 12345u);
    machine.Put(u"E:\\IMG.PAL", "palette");

    DenyAccess(u"E:\\IMG.JPG");
    EXPECT_EQ(ErrorOf([&] { image.DeleteSource(); }), "Failed to delete a file in MassStorageImage::DeleteSource");
    ClearFileFaults();
    image.DeleteSource();
    EXPECT_FALSE(Machine::Exists(u"E:\\IMG.JPG"));
    EXPECT_TRUE(Machine::Exists(u"E:\\IMG.PAL"));  // a palette file stays
    EXPECT_EQ(ErrorOf([&] { image.GetSize(); }), "GetFileAttributesEx failed in MassStorageImage::GetSize");
    fipWinImage picture;
    EXPECT_EQ(ErrorOf([&] { image.LoadFromSource(picture); }), "Failed to load image from file system!");
}

}  // namespace
