/*
 * Checks the device-ID parser and its getters, mostly through tables of input text and expected
 * results. The Read helpers call any text or number getter through a member pointer and turn a
 * false return into nullopt, so each expectation compares an optional against a wanted value or
 * against absence. The cases cover required keys, blank tidying, the 255-character cut,
 * first-occurrence lookup, buffer-size rules, 16-bit number wrapping, capacity codes, the reminder
 * flag, parsing again, Free and copying.
 */
#include "Common/Headers/DeviceId.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using TextGetter = bool (DeviceId::*)(char*, size_t) const;
using NumberGetter = bool (DeviceId::*)(int16_t*) const;

// 512 bytes hold any value the cases produce, the 255-character ones included, so a false return
// here means an absent value or an invalid record, never a buffer that is too small.
std::optional<std::string> Read(const DeviceId& id, TextGetter getter) {
    char buffer[512];
    if (!(id.*getter)(buffer, sizeof buffer)) return std::nullopt;
    return std::string(buffer);
}

std::optional<int16_t> Read(const DeviceId& id, NumberGetter getter) {
    int16_t value = 0;
    if (!(id.*getter)(&value)) return std::nullopt;
    return value;
}

// GetSLC writes a bool rather than an int16_t, so it cannot go through the NumberGetter overload
// and needs its own helper.
std::optional<bool> ReadSlc(const DeviceId& id) {
    bool value = false;
    if (!id.GetSLC(&value)) return std::nullopt;
    return value;
}

// A device ID as this printer sends it, every known key present.
constexpr const char* kFullId =
    "MFG:Varnel;MDL:Photo Printer 770;CMD:VPL;CLS:PRINTER;DES:Varnel Photo Printer 770;VER:1.02;"
    "PHD:H2;CCP:1;PUR:37;TSZ:4;CSZ:2;PRB:0;SER:A1B2C3D4;SLC:1;";

// Expected result wherever a getter must answer false.
const std::optional<std::string> kAbsent;

}  // namespace

// kFullId carries CCP:1, which GetCapacity maps to 40, and PRB:0, which GetBusy reads as a busy
// flag of zero.
TEST(DeviceId, ParsesEveryKeyOfAFullId) {
    DeviceId id;
    ASSERT_TRUE(id.Parse(kFullId));
    EXPECT_EQ(Read(id, &DeviceId::GetManufacturer), "Varnel");
    EXPECT_EQ(Read(id, &DeviceId::GetModel), "Photo Printer 770");
    EXPECT_EQ(Read(id, &DeviceId::GetCommandSet), "VPL");
    EXPECT_EQ(Read(id, &DeviceId::GetClass), "PRINTER");
    EXPECT_EQ(Read(id, &DeviceId::GetDescription), "Varnel Photo Printer 770");
    EXPECT_EQ(Read(id, &DeviceId::GetFirmwareVersion), "1.02");
    EXPECT_EQ(Read(id, &DeviceId::GetPrintHead), "H2");
    EXPECT_EQ(Read(id, &DeviceId::GetTSZText), "4");
    EXPECT_EQ(Read(id, &DeviceId::GetSerialNumber), "A1B2C3D4");
    EXPECT_EQ(Read(id, &DeviceId::GetCapacity), 40);
    EXPECT_EQ(Read(id, &DeviceId::GetPrintsRemaining), 37);
    EXPECT_EQ(Read(id, &DeviceId::GetTSZ), 4);
    EXPECT_EQ(Read(id, &DeviceId::GetCSZ), 2);
    EXPECT_EQ(Read(id, &DeviceId::GetBusy), 0);
    EXPECT_EQ(ReadSlc(id), true);
}

TEST(DeviceId, ParseTable) {
    // long300 checks that a longer value is cut to 255 characters. exact255 checks that a value of
    // exactly that length is kept whole and that the key after it still parses.
    const std::string long300(300, 'v');
    const std::string exact255(255, 'w');
    struct Case {
        std::string in;
        bool parses;
        std::optional<std::string> mfg, mdl, ver, des;
    };
    // Each case gives Parse's expected result and the four expected texts. When MFG or MDL is
    // missing, valid stays false, so every text is expected absent, even one whose key was found,
    // such as MFG in "MFG:a;".
    const Case kCases[] = {
        {"MFG:Varnel;MDL:Photo Printer 770;VER:1.02;", true, "Varnel", "Photo Printer 770", "1.02", kAbsent},
        {"MDL:770;", false, kAbsent, kAbsent, kAbsent, kAbsent},
        {"MFG:a;", false, kAbsent, kAbsent, kAbsent, kAbsent},
        {"", false, kAbsent, kAbsent, kAbsent, kAbsent},
        {"mfg:a;MDL:x;", false, kAbsent, kAbsent, kAbsent, kAbsent},  // keys are case-sensitive
        {"MFG:  A   B  ;MDL:x", true, "A B", "x", kAbsent, kAbsent},   // last value needs no ';'
        {"MFG:;MDL:x;", true, "", "x", kAbsent, kAbsent},              // empty is present
        {"MFG:   ;MDL:x;", true, "", "x", kAbsent, kAbsent},
        {"MFG:a\t\tb  c\t;MDL:x", true, "a\t\tb c\t", "x", kAbsent, kAbsent},  // only spaces fold
        {"DES:see MDL:y;MFG:a;MDL:x;", true, "a", "y", kAbsent, "see MDL:y"},  // first occurrence wins
        {"MFG:a;MDL:x;VER:", true, "a", "x", "", kAbsent},
        {"junkMFG:a;;MDL:x;;", true, "a", "x", kAbsent, kAbsent},
        {"MFG:a;MDL:" + long300 + ";", true, "a", std::string(255, 'v'), kAbsent, kAbsent},
        {"MFG:a;MDL:" + exact255 + ";VER:1;", true, "a", exact255, "1", kAbsent},
        {"MFG:a;MDL:" + exact255 + "z;", true, "a", exact255, kAbsent, kAbsent},
        // Blanks tidied after the cut: the kept part ends in blanks.
        {"MFG:a;MDL:" + std::string(250, 'x') + std::string(10, ' ') + "y;", true, "a", std::string(250, 'x'),
         kAbsent, kAbsent},
    };
    // A fresh record per case keeps one case's values from reaching the next. In the last case the
    // cut keeps 250 'x' and 5 spaces and never reaches 'y'. The tidy step then drops those
    // trailing spaces, leaving 250 'x'.
    for (const Case& c : kCases) {
        DeviceId id;
        EXPECT_EQ(id.Parse(c.in.c_str()), c.parses) << c.in;
        EXPECT_EQ(Read(id, &DeviceId::GetManufacturer), c.mfg) << c.in;
        EXPECT_EQ(Read(id, &DeviceId::GetModel), c.mdl) << c.in;
        EXPECT_EQ(Read(id, &DeviceId::GetFirmwareVersion), c.ver) << c.in;
        EXPECT_EQ(Read(id, &DeviceId::GetDescription), c.des) << c.in;
        // No case has SER, so the serial getter must answer nothing throughout.
        EXPECT_EQ(Read(id, &DeviceId::GetSerialNumber), kAbsent) << c.in;
    }
}

// A null text returns before any reading and leaves the record invalid.
TEST(DeviceId, NullTextDoesNotParse) {
    DeviceId id;
    EXPECT_FALSE(id.Parse(nullptr));
    EXPECT_EQ(Read(id, &DeviceId::GetManufacturer), kAbsent);
}

TEST(DeviceId, TextGetterBufferRules) {
    DeviceId id;
    ASSERT_TRUE(id.Parse("MFG:Varnel;MDL:770;"));
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_FALSE(id.GetManufacturer(buffer, 6));  // exactly the length: no room for the terminator
    EXPECT_EQ(std::string(buffer, sizeof buffer), "########");
    // Size zero fails the size test before anything is written.
    EXPECT_FALSE(id.GetManufacturer(buffer, 0));
    EXPECT_FALSE(id.GetManufacturer(nullptr, 100));
    // Seven bytes are enough. memcpy writes the six letters and the terminator, so the eighth byte
    // keeps its '#'.
    EXPECT_TRUE(id.GetManufacturer(buffer, 7));
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("Varnel\0#", 8));

    // An absent value leaves the buffer untouched too.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_FALSE(id.GetSerialNumber(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer, sizeof buffer), "########");
}

// Each value goes under PUR, TSZ, CSZ and PRB at once, so all four number getters are checked
// against the same conversion.
TEST(DeviceId, NumberConversionTable) {
    struct Case { const char* value; int16_t number; };
    const Case kCases[] = {
        {"37", 37},
        {"  42x", 42},
        {"\t\n12", 12},
        {"-1", -1},
        {"+7", 7},
        {"- 7", 0},
        {"abc", 0},
        {"", 0},
        {"70000", 4464},     // low 16 bits
        {"-70000", -4464},
        {"32767", 32767},
        {"32768", -32768},   // the output is signed
        {"65535", -1},
        {"65536", 0},
        // Digit runs far beyond any integer type keep their exact low 16 bits.
        {"12345678901234567890", 2770},
        {"0000000000000000000000000000000000000000000000000000000000000009", 9},
    };
    // For "32768", the unsigned magnitude 32768 read as int16_t gives -32768, and "65535" gives
    // -1. "- 7" gives 0 because the blank after the sign stops the digit loop at once.
    for (const Case& c : kCases) {
        DeviceId id;
        const std::string text = std::string("MFG:a;MDL:b;PUR:") + c.value + ";TSZ:" + c.value + ";CSZ:" + c.value +
                                 ";PRB:" + c.value + ";";
        ASSERT_TRUE(id.Parse(text.c_str()));
        EXPECT_EQ(Read(id, &DeviceId::GetPrintsRemaining), c.number) << c.value;
        EXPECT_EQ(Read(id, &DeviceId::GetTSZ), c.number) << c.value;
        EXPECT_EQ(Read(id, &DeviceId::GetCSZ), c.number) << c.value;
        EXPECT_EQ(Read(id, &DeviceId::GetBusy), c.number) << c.value;
        // These texts carry no SLC key, so GetSLC answers nothing in every case.
        EXPECT_EQ(ReadSlc(id), std::nullopt);
    }
}

TEST(DeviceId, CapacityFromCode) {
    struct Case { const char* code; int16_t capacity; };
    // Codes 1, 2 and 3 map to 40, 10 and 20. Any other number, including text that reads as 0,
    // maps to 0 and still answers true. " 3 " gives 20 because its blanks are tidied away.
    const Case kCases[] = {{"1", 40}, {"2", 10}, {"3", 20}, {"7", 0}, {"0", 0}, {"x", 0}, {"", 0}, {" 3 ", 20}};
    for (const Case& c : kCases) {
        DeviceId id;
        ASSERT_TRUE(id.Parse((std::string("MFG:a;MDL:b;CCP:") + c.code + ";").c_str()));
        EXPECT_EQ(Read(id, &DeviceId::GetCapacity), c.capacity) << c.code;
    }
}

TEST(DeviceId, ReminderFlag) {
    struct Case { const char* slc; bool set; };
    // Any nonzero number sets the flag, so "2" and "-1" are true. Empty text and "x" read as 0 and
    // are false.
    const Case kCases[] = {{"0", false}, {"1", true}, {"2", true}, {"", false}, {"-1", true}, {"x", false}};
    for (const Case& c : kCases) {
        DeviceId id;
        ASSERT_TRUE(id.Parse((std::string("MFG:a;MDL:b;SLC:") + c.slc + ";").c_str()));
        EXPECT_EQ(ReadSlc(id), c.set) << c.slc;
    }
}

// Each getter must refuse a null pointer, an absent key and an invalid record, and a refusal must
// leave the output as it was. The 1234 and true sentinels check that.
TEST(DeviceId, NumberGettersRefuseNullAbsentAndInvalid) {
    const NumberGetter kNumberGetters[] = {&DeviceId::GetPrintsRemaining, &DeviceId::GetTSZ, &DeviceId::GetCSZ,
                                           &DeviceId::GetBusy, &DeviceId::GetCapacity};
    DeviceId full;
    ASSERT_TRUE(full.Parse(kFullId));
    DeviceId bare;  // valid, but none of the number keys present
    ASSERT_TRUE(bare.Parse("MFG:a;MDL:b;"));
    DeviceId invalid;  // number keys present, MDL missing
    ASSERT_FALSE(invalid.Parse("MFG:a;CCP:1;PUR:5;TSZ:1;CSZ:1;PRB:1;SLC:1;"));

    for (const NumberGetter getter : kNumberGetters) {
        EXPECT_FALSE((full.*getter)(nullptr));
        int16_t untouched = 1234;
        EXPECT_FALSE((bare.*getter)(&untouched));
        EXPECT_FALSE((invalid.*getter)(&untouched));
        EXPECT_EQ(untouched, 1234);
    }
    EXPECT_FALSE(full.GetSLC(nullptr));
    bool flag = true;
    EXPECT_FALSE(bare.GetSLC(&flag));
    EXPECT_FALSE(invalid.GetSLC(&flag));
    EXPECT_TRUE(flag);
}

// Free empties every value but does not touch valid, so the getters fail here only because each
// optional is empty.
TEST(DeviceId, FreeDropsValuesAndKeepsValid) {
    DeviceId id;
    ASSERT_TRUE(id.Parse(kFullId));
    id.Free();
    EXPECT_EQ(Read(id, &DeviceId::GetManufacturer), kAbsent);
    EXPECT_EQ(Read(id, &DeviceId::GetSerialNumber), kAbsent);
    EXPECT_EQ(Read(id, &DeviceId::GetPrintsRemaining), std::nullopt);
    EXPECT_EQ(ReadSlc(id), std::nullopt);
    id.Free();  // twice is harmless
}

TEST(DeviceId, ParsingAgainReplacesEverything) {
    DeviceId id;
    ASSERT_TRUE(id.Parse(kFullId));
    // Keys the new text lacks must not survive from the old one.
    ASSERT_TRUE(id.Parse("MFG:Other;MDL:Model 2;"));
    EXPECT_EQ(Read(id, &DeviceId::GetManufacturer), "Other");
    EXPECT_EQ(Read(id, &DeviceId::GetSerialNumber), kAbsent);
    EXPECT_EQ(Read(id, &DeviceId::GetPrintsRemaining), std::nullopt);

    // A failed parse leaves a record that answers nothing, not the old one.
    EXPECT_FALSE(id.Parse("MFG:Third;"));
    EXPECT_EQ(Read(id, &DeviceId::GetManufacturer), kAbsent);
    EXPECT_EQ(Read(id, &DeviceId::GetModel), kAbsent);
}

// Values are held as std::optional<std::string>, so copy construction and assignment duplicate
// them. Freeing and destroying the source must leave both copies readable.
TEST(DeviceId, CopiesOwnTheirValues) {
    auto original = std::make_unique<DeviceId>();
    ASSERT_TRUE(original->Parse(kFullId));
    const DeviceId copied(*original);
    DeviceId assigned;
    assigned = *original;
    original->Free();
    original.reset();
    // The cast gives the initializer list one element type, since &copied points to const and
    // &assigned does not.
    for (const DeviceId* id : {&copied, static_cast<const DeviceId*>(&assigned)}) {
        EXPECT_EQ(Read(*id, &DeviceId::GetModel), "Photo Printer 770");
        EXPECT_EQ(Read(*id, &DeviceId::GetPrintsRemaining), 37);
    }
}
