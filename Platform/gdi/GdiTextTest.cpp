/*
 * Tests the text functions by drawing onto white memory canvases and locating the result by
 * colour: InkBox finds where a colour lies and Count how much of it there is. FontCanvas selects a
 * freshly made font for each test and frees it afterwards. The checks compare opaque cells against
 * GetTextExtentPoint32W, heights against the LOGFONT sign rule, and TextOutW placement around its
 * point. They also cover DrawTextW's wrapping, centring, clipping and prefix handling, and
 * underlining. A death test ends the process while a detached thread still holds fonts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "Platform/base/WideString.h"
#include "Platform/gdi/GdiTestSupport.h"

namespace {

// Both colours differ from the canvas's white, so probes find only drawn pixels.
constexpr COLORREF kInk = RGB(200, 0, 0);
constexpr COLORREF kPaper = RGB(0, 115, 198);

// The default face is "MS Sans Serif", which the text code maps to sans.
HFONT MakeFont(LONG height, LONG weight = FW_NORMAL, std::u16string_view face = u"MS Sans Serif", BYTE underline = 0) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfUnderline = underline;
    CopyWide(lf.lfFaceName, LF_FACESIZE, face);
    return CreateFontIndirectW(&lf);
}

SIZE Extent(HDC dc, std::u16string_view text) {
    SIZE s{};
    // The zero-initialised size is returned unchanged if the call fails.
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &s);
    return s;
}

// A canvas with a selected font that frees it again.
struct FontCanvas : TestCanvas {
    // The base is built first, so dc() is valid when the font is selected. The destructor body
    // runs before ~TestCanvas, so the font is deselected and deleted while the DC still exists.
    FontCanvas(int w, int h, HFONT f) : TestCanvas(w, h), font(f), old(SelectObject(dc(), f)) {}
    ~FontCanvas() {
        SelectObject(dc(), old);
        DeleteObject(font);
    }
    HFONT font;
    HGDIOBJ old;
};

}  // namespace

TEST(GdiText, OpaqueTextFillsItsCellAndInksInTheTextColour) {
    FontCanvas c(200, 40, MakeFont(-11));
    SetTextColor(c.dc(), kInk);
    SetBkColor(c.dc(), kPaper);
    const std::u16string text = u"Varnel Photo Printer 770";
    ASSERT_TRUE(TextOutW(c.dc(), 10, 5, text.c_str(), static_cast<int>(text.size())));
    const SIZE size = Extent(c.dc(), text);
    // The default background mode is opaque, so the paper-coloured box is exactly the run's cell:
    // advance by cell height at (10,5).
    auto cell = c.InkBox(kPaper);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->left, 10);
    EXPECT_EQ(cell->top, 5);
    EXPECT_EQ(cell->right, 10 + size.cx);
    EXPECT_EQ(cell->bottom, 5 + size.cy);
    auto ink = c.InkBox(kInk);
    ASSERT_TRUE(ink);
    EXPECT_GE(ink->left, 10);
    EXPECT_LE(ink->right, 10 + size.cx);
    // With antialiasing off, glyph pixels match kInk exactly, so they can be counted.
    EXPECT_GT(c.Count(kInk), 30u);  // glyph pixels carry the exact text colour
}

TEST(GdiText, TransparentTextLeavesTheBackground) {
    FontCanvas c(100, 30, MakeFont(-11));
    SetBkMode(c.dc(), TRANSPARENT);
    SetBkColor(c.dc(), kPaper);
    SetTextColor(c.dc(), kInk);
    TextOutW(c.dc(), 0, 0, u"Close", 5);
    // In transparent mode no background is painted, so the paper colour never appears.
    EXPECT_EQ(c.Count(kPaper), 0u);
    EXPECT_GT(c.Count(kInk), 0u);
}

TEST(GdiText, HeightsFollowTheLogFontRule) {
    HDC dc = CreateCompatibleDC(nullptr);
    for (const LONG cell : {13L, 16L, 24L, 40L}) {
        HFONT f = MakeFont(cell);
        HGDIOBJ old = SelectObject(dc, f);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        // A positive height asks for the cell height.
        EXPECT_NEAR(tm.tmHeight, cell, 1) << cell;
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        SelectObject(dc, old);
        DeleteObject(f);
    }
    // A negative height is the em: the cell is taller than it.
    HFONT em = MakeFont(-20);
    HGDIOBJ old = SelectObject(dc, em);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // With -20 the em is 20, and the cell must exceed it.
    EXPECT_GT(tm.tmHeight, 20);
    EXPECT_GT(tm.tmInternalLeading, 0);
    SelectObject(dc, old);
    DeleteObject(em);
    DeleteDC(dc);
}

TEST(GdiText, ExtentsGrowWithTextAndWeight) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT normal = MakeFont(-11);
    HFONT bold = MakeFont(-11, FW_BOLD);
    HGDIOBJ old = SelectObject(dc, normal);
    const SIZE shortText = Extent(dc, u"Order");
    const SIZE longText = Extent(dc, u"Order Supplies Online");
    EXPECT_GT(longText.cx, shortText.cx);
    // The height is the cell height, independent of the text.
    EXPECT_EQ(longText.cy, shortText.cy);
    EXPECT_EQ(Extent(dc, u"").cx, 0);
    SelectObject(dc, bold);
    // GE rather than GT allows fonts whose bold form is no wider.
    EXPECT_GE(Extent(dc, u"Order Supplies Online").cx, longText.cx);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    SelectObject(dc, old);
    DeleteObject(normal);
    DeleteObject(bold);
    DeleteDC(dc);
}

TEST(GdiText, AlignmentMovesTheTextAroundItsPoint) {
    struct Case {
        UINT align;
        bool rightOfPoint;  // the text lies right of x (left aligned) or left of it
        bool belowPoint;
    };
    // Bottom and baseline alignment both put the ink above y. "Ribbon" has no descenders, so
    // baseline ink ends at or above row 40 (exclusive bottom 41).
    const Case cases[] = {{TA_LEFT | TA_TOP, true, true},
                          {TA_RIGHT | TA_TOP, false, true},
                          {TA_LEFT | TA_BOTTOM, true, false},
                          {TA_RIGHT | TA_BASELINE, false, false}};
    for (const auto& k : cases) {
        FontCanvas c(200, 80, MakeFont(-14));
        SetTextColor(c.dc(), kInk);
        SetBkMode(c.dc(), TRANSPARENT);
        SetTextAlign(c.dc(), k.align);
        TextOutW(c.dc(), 100, 40, u"Ribbon", 6);
        auto ink = c.InkBox(kInk);
        ASSERT_TRUE(ink) << k.align;
        if (k.rightOfPoint) EXPECT_GE(ink->left, 100) << k.align;
        else EXPECT_LE(ink->right, 100) << k.align;
        if (k.belowPoint) EXPECT_GE(ink->top, 40) << k.align;
        else EXPECT_LE(ink->bottom, 41) << k.align;
    }
    FontCanvas c(200, 80, MakeFont(-14));
    SetTextColor(c.dc(), kInk);
    SetTextAlign(c.dc(), TA_CENTER);
    TextOutW(c.dc(), 100, 10, u"WWWW", 4);
    auto ink = c.InkBox(kInk);
    ASSERT_TRUE(ink);
    // The tolerance allows for glyph side bearings and the truncated halving of the width.
    EXPECT_NEAR((ink->left + ink->right) / 2, 100, 3);
}

TEST(GdiText, DrawTextWrapsCentresAndClips) {
    FontCanvas c(200, 100, MakeFont(-11));
    const std::u16string text = u"Varnel Photo Printer 770 print packs are available only through Varnel.";
    RECT calc{0, 0, 100, 0};
    // A length of -1 means null-terminated. The calculation rect is 100 wide with no height.
    const int height = DrawTextW(c.dc(), text.c_str(), -1, &calc, DT_WORDBREAK | DT_CALCRECT);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc(), &tm);
    EXPECT_GT(height, 2 * tm.tmHeight);  // several lines
    // The height is a whole number of cells, one per wrapped line.
    EXPECT_EQ(height % tm.tmHeight, 0);
    EXPECT_EQ(calc.bottom, height);
    // This holds while no single word is wider than 100, since a too-wide word keeps its own line.
    EXPECT_LE(calc.right, 100);
    // Without word breaks it is one line as wide as the text.
    RECT one{0, 0, 100, 0};
    // Without DT_WORDBREAK the text is a single line, so the result is one cell high and exactly
    // as wide as its extent.
    EXPECT_EQ(DrawTextW(c.dc(), text.c_str(), -1, &one, DT_CALCRECT), tm.tmHeight);
    EXPECT_EQ(one.right, Extent(c.dc(), text).cx);

    // Centred in both directions on one line.
    SetTextColor(c.dc(), kInk);
    SetBkMode(c.dc(), TRANSPARENT);
    RECT box{20, 20, 180, 80};
    // The left edge is 20 + (160 − w)/2 and the top is 20 + (60 − h)/2, so the ink centres near
    // (100, 50).
    DrawTextW(c.dc(), u"Close", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    auto ink = c.InkBox(kInk);
    ASSERT_TRUE(ink);
    EXPECT_NEAR((ink->left + ink->right) / 2, 100, 3);
    EXPECT_NEAR((ink->top + ink->bottom) / 2, 50, 4);

    // Clipped to its rectangle unless DT_NOCLIP.
    FontCanvas clipped(200, 40, MakeFont(-11));
    SetTextColor(clipped.dc(), kInk);
    RECT narrow{0, 0, 10, 40};
    DrawTextW(clipped.dc(), text.c_str(), -1, &narrow, DT_LEFT);
    EXPECT_LE(clipped.InkBox(kInk)->right, 10);
    // Ink from the clipped call stays on the canvas, and the unclipped call draws past x = 10.
    DrawTextW(clipped.dc(), text.c_str(), -1, &narrow, DT_LEFT | DT_NOCLIP);
    EXPECT_GT(clipped.InkBox(kInk)->right, 10);
}

TEST(GdiText, DrawTextDropsPrefixMarks) {
    HDC dc = CreateCompatibleDC(nullptr);
    // The zeroed rects start at left 0, so each calculated right equals the text's width.
    RECT a{0, 0, 0, 0}, b{0, 0, 0, 0}, c{0, 0, 0, 0};
    DrawTextW(dc, u"Select &All", -1, &a, DT_CALCRECT | DT_SINGLELINE);
    DrawTextW(dc, u"Select All", -1, &b, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(a.right, b.right);
    // With prefixes on, "A&&B" becomes "A&B", matching the DT_NOPREFIX measurement.
    DrawTextW(dc, u"A&&B", -1, &a, DT_CALCRECT | DT_SINGLELINE);
    DrawTextW(dc, u"A&B", -1, &b, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(a.right, b.right);
    DrawTextW(dc, u"A&B", -1, &c, DT_CALCRECT | DT_SINGLELINE);  // "AB"
    EXPECT_LT(c.right, b.right);
    DeleteDC(dc);
}

TEST(GdiText, UnderlinedFontsDrawALineUnderTheText) {
    FontCanvas plain(100, 30, MakeFont(-11));
    FontCanvas under(100, 30, MakeFont(-11, FW_NORMAL, u"MS Sans Serif", 1));
    for (auto* c : {static_cast<TestCanvas*>(&plain), static_cast<TestCanvas*>(&under)}) {
        SetTextColor(c->dc(), kInk);
        SetBkMode(c->dc(), TRANSPARENT);
        TextOutW(c->dc(), 2, 2, u"Order Online", 12);
    }
    // The underline adds pixels and can only extend the ink downwards.
    EXPECT_GT(under.Count(kInk), plain.Count(kInk));
    EXPECT_GE(under.InkBox(kInk)->bottom, plain.InkBox(kInk)->bottom);
}

#if defined(__SANITIZE_ADDRESS__)
// Defined only in AddressSanitizer builds, where leak checking runs at exit.
#define QRN_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QRN_LEAK_CHECKED 1
#endif
#endif

#ifdef QRN_LEAK_CHECKED
// The fonts a thread still uses when its program ends are not leaks: the
// program below turns the leak checker's exit report off for itself.
static std::atomic<bool> g_fontsInUseAtExit{false};
// LeakSanitizer skips its exit-time check when this hook returns nonzero.
extern "C" int __lsan_is_turned_off() { return g_fontsInUseAtExit.load() ? 1 : 0; }
#endif

// A program may end while another of its threads still holds fonts (a
// window thread between two paints): the end gives back the font caches only
// when no such thread is left, instead of aborting on fonts in use.
// Starts a thread that draws text and keeps its fonts, then ends the program.
[[noreturn]] static void EndWhileAnotherThreadHoldsFonts() {
    std::mutex m;
    std::condition_variable measured;
    bool done = false;
    // Measuring text builds the thread's font holder, which counts it in the text-thread total.
    // The thread then never ends, so the count stays nonzero at exit.
    std::thread drawer([&] {
        FontCanvas canvas(40, 20, MakeFont(-12));
        Extent(canvas.dc(), u"Printing");
        {
            std::lock_guard lock(m);
            done = true;
        }
        measured.notify_one();
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    });
    // Detached so the process can end with the thread still running.
    drawer.detach();
    std::unique_lock lock(m);
    // Waits until the thread has measured, so the exit happens while it holds fonts.
    measured.wait(lock, [&] { return done; });
#ifdef QRN_LEAK_CHECKED
    g_fontsInUseAtExit = true;
#endif
    // exit runs the atexit handlers, including the one that may release the font caches.
    std::exit(0);
}

TEST(GdiTextDeathTest, AProgramEndsCleanlyWhileAnotherThreadHoldsFonts) {
    // EXPECT_EXIT runs the call in a child process and requires exit code 0, with no check on
    // output.
    EXPECT_EXIT(EndWhileAnotherThreadHoldsFonts(), ::testing::ExitedWithCode(0), "");
}
