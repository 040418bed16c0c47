// A photo's name from outside can never name a file outside the folder it is copied to.
#include "Apps/Picferry/SafeFileName.h"

#include <gtest/gtest.h>

namespace {

// A name as it arrives from outside, and the exact name SafeFileName must make of it.
struct Case {
    std::u16string name;
    std::u16string safe;
};

// Folder escapes with either slash, a drive prefix, forbidden and control characters, names left
// empty, trailing dots and blanks, device names in any case, near misses of device names, and
// non-ASCII letters that pass unchanged.
const Case kCases[] = {
    {u"IMG_0001.JPG", u"IMG_0001.JPG"},
    {u"..\\..\\Start Menu\\Programs\\Startup\\x.exe", u"x.exe"},
    {u"../../etc/passwd", u"passwd"},
    {u"C:evil.jpg", u"evil.jpg"},
    {u"a<b>c|d?e*f\"g.jpg", u"a_b_c_d_e_f_g.jpg"},
    {u"tab\there.jpg", u"tab_here.jpg"},
    {u"..", u"Photo0000002A"},
    {u".", u"Photo0000002A"},
    {u"", u"Photo0000002A"},
    {u"DCIM\\", u"Photo0000002A"},
    {u"photo.jpg. . ", u"photo.jpg"},
    {u"NUL", u"_NUL"},
    {u"con.jpg", u"_con.jpg"},
    {u"COM1.JPG", u"_COM1.JPG"},
    {u"LPT9", u"_LPT9"},
    {u"COM0.JPG", u"COM0.JPG"},
    {u"CONSOLE.JPG", u"CONSOLE.JPG"},
    {u"写真 01.jpg", u"写真 01.jpg"},
};

TEST(SafeFileName, KeepsOnlyAPlainNameOfTheLastComponent) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        // Every case uses the number 0x2A, so each name left empty expects "Photo0000002A".
        EXPECT_EQ(SafeFileName(c.name, 0x2A), c.safe);
    }
}

}  // namespace
