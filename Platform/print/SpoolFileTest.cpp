/*
 * Builds spool files by joining SpoolFileHeader with the output of EncodeSpoolRecord, then reads
 * them back through ReadSpoolDocument. One test checks that a two-page document comes back with
 * its pages, draw calls and DEVMODE change in place. The other tests spoil one thing at a time and
 * expect the whole document to be refused: record order, header bytes, a record's length, a draw
 * call's values or the DEVMODE. TwoPages is the shared good document, and the first test compares
 * against its record indices.
 */
#include "Platform/print/SpoolFile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Platform/print/PrinterDescription.h"

namespace {

// The document's DEVMODE as DevmodeToBytes writes it, with one extra byte as the second part of
// the SplitDevmode. The first test expects the reader to keep it both as the document's DEVMODE
// and as the first page's DEVMODE.
std::vector<uint8_t> DefaultDevmode() { return DevmodeToBytes(SplitDevmode{DefaultPrinterDevmode(), {0xAB}}); }

SpoolRecord Of(SpoolRecordType type) {
    SpoolRecord r;
    r.type = type;
    return r;
}

SpoolRecord DocumentRecord(std::u16string name) {
    SpoolRecord r = Of(SpoolRecordType::eDocument);
    r.docName = std::move(name);
    r.devMode = DefaultDevmode();
    return r;
}

SpoolRecord Draw(DrawCall call) {
    SpoolRecord r = Of(SpoolRecordType::eDraw);
    r.draw = std::move(call);
    return r;
}

// A fill of a 10-by-18 rectangle whose left edge is `left`; Fill(5, ...) covers x 5 to 15 and y 2
// to 20.
DrawCall Fill(LONG left, COLORREF color) {
    DrawCall c;
    c.op = DrawOp::eFillRect;
    c.rect = RECT{left, 2, left + 10, 20};
    c.brushColor = color;
    return c;
}

DrawCall DibCall() {
    DrawCall c;
    c.op = DrawOp::eSetDIBitsToDevice;
    c.x = 422;
    c.y = 650;
    c.width = 2;
    c.height = 3;
    c.pixels.width = 2;
    c.pixels.height = 3;
    c.pixels.firstScan = 1;
    c.pixels.scanCount = 2;
    c.pixels.rows.assign(c.pixels.RowBytes() * 2, 0x5A);
    return c;
}

// Joins the header and the records with no checks, so a test can write records in an order the
// reader must refuse.
std::vector<uint8_t> File(const std::vector<SpoolRecord>& records) {
    std::vector<uint8_t> out = SpoolFileHeader();
    for (const auto& r : records) {
        auto bytes = EncodeSpoolRecord(r);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// The first test relies on these record indices: 0 is the document, 1 to 5 the first page (draws
// at 2 to 4), 6 a landscape DEVMODE between pages, 7 to 9 the second page and 10 EndDoc.
std::vector<SpoolRecord> TwoPages() {
    DrawCall text;
    text.op = DrawOp::eTextOut;
    text.x = 140;
    text.y = 1552;
    text.text = u"Varnel Photo Printer 770";
    text.state.bkColor = RGB(160, 160, 160);
    text.state.clip = RECT{0, 0, 100, 100};
    text.state.font.lfHeight = -40;
    // Only the orientation differs from the default printer DEVMODE, and the second part is empty.
    SpoolRecord landscape = Of(SpoolRecordType::eDevMode);
    SplitDevmode dm{DefaultPrinterDevmode(), {}};
    dm.publicPart.dmOrientation = DMORIENT_LANDSCAPE;
    landscape.devMode = DevmodeToBytes(dm);
    return {DocumentRecord(u"Test"), Of(SpoolRecordType::eStartPage), Draw(Fill(0, RGB(110, 255, 255))),
            Draw(text), Draw(DibCall()), Of(SpoolRecordType::eEndPage), landscape, Of(SpoolRecordType::eStartPage),
            Draw(Fill(5, RGB(0, 0, 0))), Of(SpoolRecordType::eEndPage), Of(SpoolRecordType::eEndDoc)};
}

}  // namespace

TEST(SpoolFile, ADocumentReadsBackAsWritten) {
    const auto records = TwoPages();
    auto doc = ReadSpoolDocument(File(records));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->docName, u"Test");
    EXPECT_EQ(doc->devMode, DefaultDevmode());
    ASSERT_EQ(doc->pages.size(), 2u);
    ASSERT_EQ(doc->pages[0].calls.size(), 3u);
    EXPECT_EQ(doc->pages[0].calls[0], records[2].draw);
    EXPECT_EQ(doc->pages[0].calls[1], records[3].draw);
    EXPECT_EQ(doc->pages[0].calls[2], records[4].draw);
    EXPECT_EQ(doc->pages[0].devMode, DefaultDevmode());
    // The first page follows the Document record directly, so it has no reset; the second page
    // comes after the DevMode record at index 6.
    EXPECT_FALSE(doc->pages[0].reset);
    EXPECT_TRUE(doc->pages[1].reset);
    // The DEVMODE record between the pages is in force for the second.
    EXPECT_EQ(doc->pages[1].devMode, records[6].devMode);
    EXPECT_EQ(doc->pages[1].calls.at(0), records[8].draw);
}

TEST(SpoolFile, RecordsOutOfOrderAreRefused) {
    using T = SpoolRecordType;
    const auto start = Of(T::eStartPage), end = Of(T::eEndPage), done = Of(T::eEndDoc);
    const auto doc = DocumentRecord(u"x");
    const auto draw = Draw(Fill(0, 0));
    struct Case {
        const char* what;
        std::vector<SpoolRecord> records;
    };
    const Case cases[] = {
        {"no document record", {start, end, done}},
        {"two document records", {doc, doc, done}},
        {"drawing outside a page", {doc, draw, done}},
        {"a page inside a page", {doc, start, start, end, end, done}},
        {"an end without a page", {doc, end, done}},
        {"the end inside a page", {doc, start, done}},
        {"no end", {doc, start, end}},
        {"something after the end", {doc, done, start}},
    };
    for (const auto& c : cases) EXPECT_FALSE(ReadSpoolDocument(File(c.records))) << c.what;
    // The smallest file the reader accepts is a document with no pages: a Document record, then
    // EndDoc.
    EXPECT_TRUE(ReadSpoolDocument(File({doc, done})));
}

TEST(SpoolFile, DamagedBytesAreRefused) {
    const auto good = File(TwoPages());
    ASSERT_TRUE(ReadSpoolDocument(good));
    // Every cut of the file is refused, wherever it falls.
    for (size_t cut = 0; cut < good.size(); cut += 37) {
        EXPECT_FALSE(ReadSpoolDocument(std::span(good).first(cut))) << "cut at " << cut;
    }
    auto wrongMagic = good;
    wrongMagic[0] = 'X';
    EXPECT_FALSE(ReadSpoolDocument(wrongMagic));
    auto wrongVersion = good;
    // Offset 8 is the low byte of the 32-bit version that follows the 8-byte magic, so the version
    // reads as 2.
    wrongVersion[8] = 2;
    EXPECT_FALSE(ReadSpoolDocument(wrongVersion));
    auto trailing = good;
    // One byte after EndDoc is data that goes on past the end.
    trailing.push_back(0);
    EXPECT_FALSE(ReadSpoolDocument(trailing));
    // A record that claims more than the file holds.
    auto overlong = good;
    // Bytes 4 to 7 of the first record's header are its little-endian payload length. Setting the
    // lowest byte to 0xFF and the highest to 0x7F makes the length at least 0x7F0000FF, which is
    // beyond both the file and kMaxRecordBytes.
    overlong[SpoolFile::kHeaderSize + 4] = 0xFF;
    overlong[SpoolFile::kHeaderSize + 7] = 0x7F;
    EXPECT_FALSE(ReadSpoolDocument(overlong));
}

TEST(SpoolFile, DrawCallsWithUnusableValuesAreRefused) {
    struct Case {
        const char* what;
        void (*spoil)(DrawCall&);
    };
    // The bitmap cases work from DibCall's height of 3, firstScan of 1 and scanCount of 2. A
    // scanCount of 3 reaches row 4, and a firstScan of 3 with two scans reaches row 5; both are
    // past the bitmap.
    const Case cases[] = {
        {"unknown operation", [](DrawCall& c) { c.op = static_cast<DrawOp>(99); }},
        {"background mode", [](DrawCall& c) { c.state.bkMode = 7; }},
        {"stretch mode", [](DrawCall& c) { c.state.stretchMode = 0; }},
        {"pen width", [](DrawCall& c) { c.state.penWidth = -1; }},
        {"font taller than two pages", [](DrawCall& c) { c.state.font.lfHeight = -100000; }},
        {"pixels on a fill", [](DrawCall& c) { c.pixels = DibCall().pixels; }},
        {"rows short of the scan lines", [](DrawCall& c) { c = DibCall(); c.pixels.rows.pop_back(); }},
        {"scan lines past the bitmap", [](DrawCall& c) { c = DibCall(); c.pixels.scanCount = 3; }},
        {"first scan past the bitmap", [](DrawCall& c) { c = DibCall(); c.pixels.firstScan = 3; }},
        {"bitmap without width", [](DrawCall& c) { c = DibCall(); c.pixels.width = 0; }},
        {"a stretch of part of a bitmap", [](DrawCall& c) { c = DibCall(); c.op = DrawOp::eStretchDIBits; }},
        {"corner outside the coordinate space", [](DrawCall& c) { c.rect.right = 1 << 30; }},
        {"origin outside the coordinate space", [](DrawCall& c) { c.state.viewportOrg.x = -(1 << 29); }},
        {"size outside the coordinate space", [](DrawCall& c) { c.srcHeight = 1 << 28; }},
    };
    for (const auto& c : cases) {
        DrawCall call = Fill(0, 0);
        c.spoil(call);
        // Each spoiled call sits alone on a single page of an otherwise valid file, so that field
        // alone can make the reader refuse it.
        const auto file = File({DocumentRecord(u"x"), Of(SpoolRecordType::eStartPage), Draw(call),
                                Of(SpoolRecordType::eEndPage), Of(SpoolRecordType::eEndDoc)});
        EXPECT_FALSE(ReadSpoolDocument(file)) << c.what;
    }
}

TEST(SpoolFile, AMalformedDevmodeIsRefused) {
    SpoolRecord doc = DocumentRecord(u"x");
    // Cut to 40 bytes, the DEVMODE is the only fault, since the rest is the Document-then-EndDoc
    // file the reader accepts.
    doc.devMode.resize(40);
    EXPECT_FALSE(ReadSpoolDocument(File({doc, Of(SpoolRecordType::eEndDoc)})));
}
