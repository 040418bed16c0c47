/*
 * Packs printer records into a buffer of exactly the reported size and reads the structures back.
 * The checks cover three things: every text and DEVMODE pointer lands inside the buffer after the
 * structure array; DEVMODEs are aligned and keep their private bytes; and the reported size
 * carries no slack. They also check which levels each API accepts, and how empty lists and records
 * without a DEVMODE are sized.
 */
#include "Platform/spooler/PrinterInfoLayout.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Platform/base/WideString.h"
#include "Platform/spooler/Winspool.h"

namespace {

// The DEVMODE says it has 4 driver-extra bytes, and those 4 bytes follow the public part. Tests
// can therefore check that both parts are copied. The copies count tags each printer's DEVMODE.
PrinterRecord Printer(std::u16string name, SHORT copies) {
    PrinterRecord p;
    p.name = std::move(name);
    p.portName = u"USB001";
    p.driverName = u"Varnel 770";
    p.location = u"desk";
    p.comment = u"note";
    p.printProcessor = u"WinPrint";
    p.datatype = u"RAW";
    p.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_WORK_OFFLINE;
    p.status = PRINTER_STATUS_PAPER_OUT;
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmDriverExtra = 4;
    dm.dmCopies = copies;
    p.devMode.resize(sizeof dm + 4);
    std::memcpy(p.devMode.data(), &dm, sizeof dm);
    std::memcpy(p.devMode.data() + sizeof dm, "priv", 4);
    return p;
}

// True only for an address within the buffer; one past the end counts as outside.
bool Inside(const void* p, const std::vector<BYTE>& buffer) {
    auto* b = static_cast<const BYTE*>(p);
    return b >= buffer.data() && b < buffer.data() + buffer.size();
}

TEST(PrinterInfoLayout, Level2PointsIntoTheBufferAfterTheStructures) {
    const PrinterRecord printers[] = {Printer(u"First", 2), Printer(u"Second", 3)};
    const auto size = PrinterInfoSize(2, printers);
    ASSERT_TRUE(size);
    // Filled with a non-zero pattern, so a field the packing does not write will not happen to
    // read as zero.
    std::vector<BYTE> buffer(*size, 0xCC);
    PackPrinterInfo(2, printers, buffer.data());
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    // The two structures occupy the first 2 * sizeof(PRINTER_INFO_2W) bytes. Every text and
    // DEVMODE must start at or after this point.
    const BYTE* afterStructs = buffer.data() + 2 * sizeof(PRINTER_INFO_2W);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(WideView(info[i].pPrinterName), printers[i].name);
        EXPECT_EQ(WideView(info[i].pPortName), u"USB001");
        EXPECT_EQ(WideView(info[i].pDriverName), u"Varnel 770");
        // Printer() sets no share name; an unset share name reads back as an empty text.
        EXPECT_EQ(WideView(info[i].pShareName), u"");
        EXPECT_EQ(info[i].pServerName, nullptr);
        EXPECT_EQ(info[i].pSecurityDescriptor, nullptr);
        EXPECT_EQ(info[i].Attributes, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_WORK_OFFLINE);
        EXPECT_EQ(info[i].Status, PRINTER_STATUS_PAPER_OUT);
        for (const void* p : {static_cast<const void*>(info[i].pPrinterName), static_cast<const void*>(info[i].pDevMode),
                              static_cast<const void*>(info[i].pParameters)}) {
            EXPECT_TRUE(Inside(p, buffer));
            EXPECT_GE(static_cast<const BYTE*>(p), afterStructs);
        }
        ASSERT_NE(info[i].pDevMode, nullptr);
        // The DEVMODE follows texts of two-byte characters, but must still sit at an address
        // aligned for DEVMODEW.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(info[i].pDevMode) % alignof(DEVMODEW), 0u);
        // Printer i was built with i + 2 copies (2 and 3), which tells the two DEVMODEs apart.
        EXPECT_EQ(info[i].pDevMode->dmCopies, i + 2);
        EXPECT_EQ(std::memcmp(reinterpret_cast<BYTE*>(info[i].pDevMode) + sizeof(DEVMODEW), "priv", 4), 0);
    }
    // The last byte the layout counts is used: the size is not padded.
    const auto* end = reinterpret_cast<const BYTE*>(info[1].pParameters) + sizeof(WCHAR);
    // Parameters are the last field laid out for the last printer. Being empty, that text is a
    // single WCHAR terminator, ending exactly at the buffer's end.
    EXPECT_EQ(end, buffer.data() + buffer.size());
}

TEST(PrinterInfoLayout, Level1DescribesThePrinter) {
    const PrinterRecord printers[] = {Printer(u"P", 1)};
    std::vector<BYTE> buffer(*PrinterInfoSize(1, printers));
    PackPrinterInfo(1, printers, buffer.data());
    auto* info = reinterpret_cast<PRINTER_INFO_1W*>(buffer.data());
    EXPECT_EQ(info->Flags, PRINTER_ENUM_ICON8);
    EXPECT_EQ(WideView(info->pDescription), u"P,Varnel 770,desk");
    EXPECT_EQ(WideView(info->pName), u"P");
    EXPECT_EQ(WideView(info->pComment), u"note");
}

TEST(PrinterInfoLayout, Level8IsTheDevModeAlone) {
    const PrinterRecord printers[] = {Printer(u"P", 5)};
    const auto size = PrinterInfoSize(8, printers);
    ASSERT_TRUE(size);
    // At least the structure, the public DEVMODE and its 4 private bytes. The check uses "at
    // least" because alignment may add bytes between them.
    EXPECT_GE(*size, sizeof(PRINTER_INFO_8W) + sizeof(DEVMODEW) + 4);
    std::vector<BYTE> buffer(*size);
    PackPrinterInfo(8, printers, buffer.data());
    auto* info = reinterpret_cast<PRINTER_INFO_8W*>(buffer.data());
    ASSERT_TRUE(Inside(info->pDevMode, buffer));
    EXPECT_EQ(info->pDevMode->dmCopies, 5);

    PrinterRecord none = printers[0];
    none.devMode.clear();
    // With its DEVMODE cleared, the record needs only the structure: an empty devMode takes no
    // space at level 8.
    EXPECT_EQ(*PrinterInfoSize(8, std::span(&none, 1)), sizeof(PRINTER_INFO_8W));
}

TEST(PrinterInfoLayout, LevelsAndEmptyLists) {
    EXPECT_TRUE(IsGetPrinterLevel(1) && IsGetPrinterLevel(2) && IsGetPrinterLevel(8));
    EXPECT_FALSE(IsGetPrinterLevel(0) || IsGetPrinterLevel(3) || IsGetPrinterLevel(9));
    EXPECT_TRUE(IsEnumPrintersLevel(1) && IsEnumPrintersLevel(2));
    EXPECT_FALSE(IsEnumPrintersLevel(8) || IsEnumPrintersLevel(4));
    // Level 3 has no layout, so even an empty list gives nullopt. Level 2 with no printers gives a
    // size of 0, not nullopt.
    EXPECT_FALSE(PrinterInfoSize(3, {}));
    EXPECT_EQ(PrinterInfoSize(2, {}), 0u);
}

}  // namespace
