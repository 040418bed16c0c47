// Text: fonts on cairo's plain faces, metrics, TextOutW and DrawTextW.
//
// A LOGFONTW's face picks "sans", "serif" or "monospace"; its height is the
// em size when negative and the cell height (ascent + descent) when positive,
// as in GDI. Text is drawn without antialiasing so that every text pixel is
// the text colour, which keeps pixel probes on rendered windows exact.
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/base/LastError.h"
#include "Platform/base/Utf.h"
#include "Platform/base/WideString.h"
#include "Platform/base/WinError.h"
#include "Platform/gdi/DcRecorder.h"
#include "Platform/gdi/DeviceContext.h"
#include "Platform/gdi/Gdi.h"

namespace {

// FontFace is the cairo face chosen for a LOGFONTW. weightValue keeps the LOGFONT weight number,
// because cairo only distinguishes normal from bold. Underline and strike-out are drawn by
// DrawRun, not by cairo.
struct FontFace {
    const char* family = "sans";
    cairo_font_slant_t slant = CAIRO_FONT_SLANT_NORMAL;
    cairo_font_weight_t weight = CAIRO_FONT_WEIGHT_NORMAL;
    // The size is the em in logical pixels.
    double size = 12;
    bool underline = false;
    bool strikeOut = false;
    LONG weightValue = FW_NORMAL;
};

// Ascent and descent are each rounded to whole pixels, and height is always their sum.
struct Metrics {
    LONG ascent = 0;
    LONG descent = 0;
    LONG height = 0;
};

// Threads that draw or measure text now: each holds fonts in cairo's caches
// until it ends.
std::atomic<int> g_textThreads{0};

// cairo keeps the fonts it has opened (and fontconfig their patterns) for
// the life of the process; they are given back at exit, so that leak checks
// see only what the program leaked. Only when no thread that still runs holds
// fonts: a program may end while some of its threads still draw, and
// emptying caches whose fonts are in use aborts.
void ReleaseFontCachesAtExit() {
    // call_once registers the exit handler once per process, however many threads reach
    // FontOptions.
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit([] {
            // The count is read when the process exits, not when the handler is registered.
            if (g_textThreads.load() != 0) return;
            cairo_debug_reset_static_data();
            FcFini();
        });
    });
}

// Returns per-thread options. The first call on a thread builds Holder, which adds the thread to
// g_textThreads. The Holder's destructor, run when the thread ends, removes it again. SelectFace
// and Measurer both come through here.
cairo_font_options_t* FontOptions() {
    ReleaseFontCachesAtExit();
    thread_local struct Holder {
        cairo_font_options_t* options = cairo_font_options_create();
        Holder() {
            ++g_textThreads;
            // With antialiasing off, every glyph pixel is exactly the source colour.
            cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
            // Metric hinting rounds font metrics to whole device units, so extents stay consistent
            // between measuring and drawing.
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        }
        ~Holder() {
            cairo_font_options_destroy(options);
            --g_textThreads;
        }
    } holder;
    return holder.options;
}

// A private context for measuring text without a target.
cairo_t* Measurer() {
    // One measuring context per thread, created on first use and destroyed when the thread ends.
    thread_local struct Holder {
        // The thread's font options first, so that they (and the thread's
        // count) outlive this context's fonts.
        cairo_font_options_t* options = FontOptions();
        // A 1×1 surface is enough: only font metrics are queried, and nothing is drawn on it.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* cr = cairo_create(surface);
        ~Holder() {
            // The context is destroyed before the surface it draws on.
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    } holder;
    return holder.cr;
}

// Expects `folded` to be upper-cased already, so `what` must be upper case too.
bool Contains(const std::u16string& folded, std::u16string_view what) {
    return folded.find(what) != std::u16string::npos;
}

// The thread's options are applied on every selection, so any context drawing or measuring text
// gets unhinted, non-antialiased glyphs.
void SelectFace(cairo_t* cr, const FontFace& f) {
    cairo_select_font_face(cr, f.family, f.slant, f.weight);
    cairo_set_font_size(cr, f.size);
    cairo_set_font_options(cr, FontOptions());
}

FontFace FaceFor(const LOGFONTW& lf) {
    FontFace f;
    // The name is cut to LF_FACESIZE units and upper-cased, so matching ignores case.
    std::u16string face(WideView(lf.lfFaceName).substr(0, LF_FACESIZE));
    for (auto& c : face) c = FoldUpper(c);
    // Monospace is tested first, so a name containing MONO wins over SERIF. The pitch and family
    // bits are only consulted when the name is empty. For example, "MS Sans Serif" folds to "MS
    // SANS SERIF": it contains SERIF but also SANS, so it stays "sans".
    if (Contains(face, u"COURIER") || Contains(face, u"MONO") || Contains(face, u"FIXEDSYS") ||
        Contains(face, u"TERMINAL") || Contains(face, u"CONSOL") ||
        (face.empty() && ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN))) {
        f.family = "monospace";
    } else if (Contains(face, u"TIMES") || Contains(face, u"ROMAN") || Contains(face, u"GEORGIA") ||
               (Contains(face, u"SERIF") && !Contains(face, u"SANS")) ||
               (face.empty() && (lf.lfPitchAndFamily & 0xF0) == FF_ROMAN)) {
        f.family = "serif";
    }
    // A weight of 0 means normal. Only FW_SEMIBOLD and above select bold, so FW_MEDIUM renders
    // normal.
    f.weightValue = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    f.weight = f.weightValue >= FW_SEMIBOLD ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL;
    f.slant = lf.lfItalic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL;
    f.underline = lf.lfUnderline != 0;
    f.strikeOut = lf.lfStrikeOut != 0;
    // A negative height is the em directly: -11 gives size 11.
    if (lf.lfHeight < 0) {
        f.size = -double(lf.lfHeight);
    } else if (lf.lfHeight > 0) {
        // A positive height is the cell: scale the em so that ascent + descent fills it.
        cairo_t* cr = Measurer();
        FontFace unit = f;
        unit.size = 1000;
        SelectFace(cr, unit);
        cairo_font_extents_t e;
        cairo_font_extents(cr, &e);
        const double cellPerEm = (e.ascent + e.descent) / 1000.0;
        // If ascent + descent at size 1000 is 1150, cellPerEm is 1.15, and lfHeight 23 gives size
        // 20. A font reporting zero extents falls back to using the height as the em.
        f.size = cellPerEm > 0 ? lf.lfHeight / cellPerEm : lf.lfHeight;
    } else {
        // A zero height picks a 12-pixel em.
        f.size = 12;
    }
    // Sizes are clamped to 1..2000 whichever branch produced them.
    if (f.size < 1) f.size = 1;
    if (f.size > 2000) f.size = 2000;
    return f;
}

// With no font selected, a zeroed LOGFONTW yields sans, normal weight, size 12.
FontFace FaceOf(DeviceContext& dc) {
    LOGFONTW lf{};
    if (dc.m_state.font.object) lf = dc.m_state.font.object->m_font;
    return FaceFor(lf);
}

Metrics MetricsOf(cairo_t* cr) {
    cairo_font_extents_t e;
    cairo_font_extents(cr, &e);
    Metrics m;
    m.ascent = std::lround(e.ascent);
    m.descent = std::lround(e.descent);
    m.height = m.ascent + m.descent;
    return m;
}

LONG Advance(cairo_t* cr, const std::string& utf8) {
    // An empty string returns 0 without calling cairo.
    if (utf8.empty()) return 0;
    cairo_text_extents_t t;
    cairo_text_extents(cr, utf8.c_str(), &t);
    // Uses the pen advance, not the ink extent, so trailing blanks count. The background cell
    // DrawRun fills therefore matches GetTextExtentPoint32W.
    return std::lround(t.x_advance);
}

LONG Advance(cairo_t* cr, std::u16string_view text) { return Advance(cr, Utf16ToUtf8(text)); }

// Draws one run with its top-left at logical (x, top): the background cell
// when the mode is opaque, the glyphs, then underline and strike-out.
void DrawRun(DeviceContext& dc, const FontFace& face, LONG x, LONG top, std::u16string_view text, const RECT& clip) {
    // With no target surface, or an empty clip or text, nothing is drawn and nothing is reported.
    Surface* s = dc.Target();
    if (!s || text.empty() || clip.right <= clip.left || clip.bottom <= clip.top) return;
    const std::string utf8 = Utf16ToUtf8(text);
    // A fresh context per run keeps the clip and translation from reaching other users of the
    // surface. The clip is set before translating, so it is in surface coordinates, while x and
    // top are logical, shifted by the DC origin.
    cairo_t* cr = cairo_create(s->Cairo());
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);
    const POINT o = dc.ToSurface(0, 0);
    cairo_translate(cr, o.x, o.y);
    // Antialiasing is also disabled for the rectangles: background, underline and strike-out.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    SelectFace(cr, face);
    const Metrics m = MetricsOf(cr);
    const LONG width = Advance(cr, utf8);
    if (dc.m_state.bkMode == OPAQUE) {
        const COLORREF bk = dc.m_state.bkColor;
        cairo_set_source_rgb(cr, GetRValue(bk) / 255.0, GetGValue(bk) / 255.0, GetBValue(bk) / 255.0);
        // The opaque cell is the advance wide and the cell height tall, starting at the run's
        // top-left.
        cairo_rectangle(cr, x, top, width, m.height);
        cairo_fill(cr);
    }
    const COLORREF fg = dc.m_state.textColor;
    cairo_set_source_rgb(cr, GetRValue(fg) / 255.0, GetGValue(fg) / 255.0, GetBValue(fg) / 255.0);
    // Glyphs sit on the baseline, one ascent below top.
    cairo_move_to(cr, x, top + m.ascent);
    cairo_show_text(cr, utf8.c_str());
    // Line thickness is size/14 rounded, with a minimum of 1. Size 11 gives 1, and size 28 gives
    // 2.
    const double thickness = std::max(1.0, std::round(face.size / 14));
    if (face.underline) {
        // The underline starts one pixel below the baseline.
        cairo_rectangle(cr, x, top + m.ascent + 1, width, thickness);
        cairo_fill(cr);
    }
    if (face.strikeOut) {
        // Strike-out sits a third of the ascent above the baseline. An ascent of 9 puts it 3
        // pixels up.
        cairo_rectangle(cr, x, top + m.ascent - std::round(m.ascent / 3.0), width, thickness);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    // The flush makes cairo's writes visible to pixel reads. WroteTarget then tells the DC its
    // target changed.
    cairo_surface_flush(s->Cairo());
    dc.WroteTarget();
}

// A negative length means the text is null-terminated. A null pointer gives empty text whatever
// the length.
std::u16string_view TextArg(LPCWSTR text, int length) {
    if (!text) return {};
    return length < 0 ? WideView(text) : std::u16string_view(text, size_t(length));
}

// DrawTextW's prefix rule: "&&" is an ampersand, a single '&' is dropped.
std::u16string StripPrefixes(std::u16string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
        } else if (i + 1 < text.size()) {
            // A '&' at the very end has no follower and is dropped. "Select &All" becomes "Select
            // All", and "A&&B" becomes "A&B".
            out += text[++i];  // the character after '&' (an '&' itself for "&&")
        }
    }
    return out;
}

std::u16string ExpandTabs(std::u16string_view text) {
    std::u16string out;
    size_t column = 0;
    for (char16_t c : text) {
        if (c == u'\t') {
            // Tab stops fall every 8 columns, and CR or LF restarts the column count. "ab\t" is at
            // column 2, so the tab becomes 6 spaces.
            const size_t n = 8 - column % 8;
            out.append(n, u' ');
            column += n;
        } else {
            out += c;
            column = (c == u'\n' || c == u'\r') ? 0 : column + 1;
        }
    }
    return out;
}

std::vector<std::u16string> SplitLines(std::u16string_view text) {
    // There is always at least one line. "\r\n" is one break, and a trailing break adds an empty
    // last line: "a\n" gives {"a", ""}.
    std::vector<std::u16string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

// Breaks a line at blanks so each piece fits `width`; a word wider than the
// width keeps a line of its own, as DT_WORDBREAK does not split words.
std::vector<std::u16string> WrapLine(cairo_t* cr, const std::u16string& line, LONG width) {
    std::vector<std::u16string> out;
    std::u16string current;
    size_t i = 0;
    // Each step takes one word and the run of blanks after it. A line is measured with the blanks
    // between words, and its trailing blanks are trimmed when it is pushed. An empty line yields
    // one empty piece.
    while (i < line.size()) {
        size_t end = i;
        while (end < line.size() && line[end] != u' ') ++end;
        size_t next = end;
        while (next < line.size() && line[next] == u' ') ++next;
        const std::u16string word = line.substr(i, end - i);
        const std::u16string candidate = current.empty() ? word : current + word;
        // The first word on a line is always placed, even if wider than `width`. With width 0 or
        // less, every word therefore gets its own line.
        if (!current.empty() && Advance(cr, candidate) > width) {
            while (!current.empty() && current.back() == u' ') current.pop_back();
            out.push_back(current);
            current = word;
        } else {
            current = candidate;
        }
        current += line.substr(end, next - end);
        i = next;
    }
    while (!current.empty() && current.back() == u' ') current.pop_back();
    out.push_back(current);
    return out;
}

// Inverted results are clamped to zero width or height, not zeroed. A disjoint clip thus becomes
// empty, and DrawRun skips the run.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

}  // namespace

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    // Unlike DrawTextW, a negative length is rejected. Length 0 with a null pointer is accepted.
    if (length < 0 || (length > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string_view run(text ? text : u"", size_t(length));
    // The recorder sees the caller's x and y, before TA_UPDATECP replaces them.
    if (auto* recorder = RecorderOf(*dc)) recorder->OnTextOut(*dc, x, y, run);
    const FontFace face = FaceOf(*dc);
    cairo_t* cr = Measurer();
    SelectFace(cr, face);
    const Metrics m = MetricsOf(cr);
    const LONG width = Advance(cr, run);
    // TA_CENTER includes TA_RIGHT's bit and TA_BASELINE includes TA_BOTTOM's, so each full mask is
    // tested before its subset.
    const UINT align = dc->m_state.textAlign;
    if (align & TA_UPDATECP) {
        x = dc->m_state.currentPos.x;
        y = dc->m_state.currentPos.y;
    }
    LONG left = x;
    // The halving truncates: a width of 45 puts left 22 pixels before x.
    if ((align & TA_CENTER) == TA_CENTER) left = x - width / 2;
    else if (align & TA_RIGHT) left = x - width;
    LONG top = y;
    // Baseline alignment with y=40 and ascent 11 puts the cell top at 29.
    if ((align & TA_BASELINE) == TA_BASELINE) top = y - m.ascent;
    else if (align & TA_BOTTOM) top = y - m.height;
    DrawRun(*dc, face, left, top, run, dc->ClipRect());
    // Only x advances by the run's width; the current y is left as it was.
    if (align & TA_UPDATECP) dc->m_state.currentPos.x += width;
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, LPSIZE size) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    if (!size || length < 0 || (length > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    cairo_t* cr = Measurer();
    SelectFace(cr, FaceOf(*dc));
    // cx is the pen advance. cy is the cell height whatever the text, so empty text gives {0,
    // height}.
    size->cx = Advance(cr, std::u16string_view(text ? text : u"", size_t(length)));
    size->cy = MetricsOf(cr).height;
    return TRUE;
}

BOOL WINAPI GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    if (!tm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const FontFace face = FaceOf(*dc);
    cairo_t* cr = Measurer();
    SelectFace(cr, face);
    const Metrics m = MetricsOf(cr);
    cairo_font_extents_t e;
    cairo_font_extents(cr, &e);
    *tm = TEXTMETRICW{};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    // Internal leading is the cell minus the em, never below zero. Size 20 with a 23-pixel cell
    // gives 3. Fonts sized by a positive height come out near 0.
    tm->tmInternalLeading = std::max<LONG>(0, m.height - std::lround(face.size));
    // The average width is taken as the advance of "x".
    tm->tmAveCharWidth = Advance(cr, std::string("x"));
    tm->tmMaxCharWidth = std::lround(e.max_x_advance);
    tm->tmWeight = face.weightValue;
    tm->tmDigitizedAspectX = dc->m_caps.logPixelsX;
    tm->tmDigitizedAspectY = dc->m_caps.logPixelsY;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = u'?';
    tm->tmBreakChar = u' ';
    tm->tmItalic = face.slant == CAIRO_FONT_SLANT_ITALIC;
    tm->tmUnderlined = face.underline;
    tm->tmStruckOut = face.strikeOut;
    // Serif faces report the same pitch and family bits as sans faces; only monospace differs.
    tm->tmPitchAndFamily = std::string_view(face.family) == "monospace" ? FF_MODERN : (FF_SWISS | 1);
    tm->tmCharSet = ANSI_CHARSET;
    return TRUE;
}

LONG WINAPI GdiGetCharDimensions(HDC hdc, TEXTMETRICW* metrics, LONG* height) {
    static constexpr char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    TEXTMETRICW tm{};
    SIZE letters{};
    // Returns 0 on failure and leaves metrics and height unwritten.
    if (!GetTextMetricsW(hdc, &tm) || !GetTextExtentPoint32W(hdc, kLetters, 52, &letters)) return 0;
    if (metrics) *metrics = tm;
    if (height) *height = tm.tmHeight;
    // cx/26 is twice the average letter width, so adding 1 and halving rounds it. cx 338 gives 13,
    // then 14/2 = 7.
    return (letters.cx / 26 + 1) / 2;
}

int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int length, LPRECT rect, UINT format) {
    auto dc = LookupDc(hdc);
    if (!dc) return 0;
    // A negative length is accepted and means null-terminated text. A null pointer with length 0
    // or less draws nothing.
    if (!rect || (length > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The recorder receives the raw text, before prefix and tab processing.
    if (auto* recorder = RecorderOf(*dc)) recorder->OnDrawText(*dc, TextArg(text, length), *rect, format);
    std::u16string body(TextArg(text, length));
    // Prefixes are stripped before tabs expand, so tab columns are counted on the text as
    // displayed.
    if (!(format & DT_NOPREFIX)) body = StripPrefixes(body);
    if (format & DT_EXPANDTABS) body = ExpandTabs(body);

    const FontFace face = FaceOf(*dc);
    cairo_t* cr = Measurer();
    SelectFace(cr, face);
    const Metrics m = MetricsOf(cr);
    // The width may be zero or negative, which the word-break path then has to handle.
    const LONG width = rect->right - rect->left;

    std::vector<std::u16string> lines;
    // With DT_SINGLELINE, CR and LF are removed and the pieces are joined into one line.
    if (format & DT_SINGLELINE) {
        std::u16string one;
        for (char16_t c : body)
            if (c != u'\r' && c != u'\n') one += c;
        lines.push_back(one);
    } else {
        for (auto& line : SplitLines(body)) {
            if (format & DT_WORDBREAK) {
                for (auto& piece : WrapLine(cr, line, width)) lines.push_back(piece);
            } else {
                lines.push_back(line);
            }
        }
    }
    std::vector<LONG> widths;
    LONG widest = 0;
    for (auto& line : lines) {
        widths.push_back(Advance(cr, line));
        widest = std::max(widest, widths.back());
    }
    // The total height is the cell height times the number of lines, including empty lines.
    const LONG total = m.height * static_cast<LONG>(lines.size());

    LONG top = rect->top;
    // Vertical centring and bottom alignment apply only to single lines; other text always starts
    // at rect->top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - m.height) / 2;
        else if (format & DT_BOTTOM) top = rect->bottom - m.height;
    }
    // Only right and bottom change, and nothing is drawn. The width comes from the widest line,
    // and vertical alignment does not affect the returned height.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }

    RECT clip = dc->ClipRect();
    // The rect is converted to surface coordinates because DrawRun's clip is applied in surface
    // space.
    if (!(format & DT_NOCLIP)) {
        const POINT a = dc->ToSurface(rect->left, rect->top);
        const POINT b = dc->ToSurface(rect->right, rect->bottom);
        clip = Intersect(clip, RECT{a.x, a.y, b.x, b.y});
    }
    LONG y = top;
    for (size_t i = 0; i < lines.size(); ++i, y += m.height) {
        LONG x = rect->left;
        // A line wider than the rect gives a negative offset, so it overhangs both sides equally.
        if (format & DT_CENTER) x = rect->left + (width - widths[i]) / 2;
        else if (format & DT_RIGHT) x = rect->right - widths[i];
        DrawRun(*dc, face, x, y, lines[i], clip);
    }
    // For a centred single line in a rect from 20 to 80 with height 13, top is 20 + 47/2 = 43.
    // After the loop y is 56, and 36 is returned. All other cases return the total.
    return (format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE) ? y - rect->top : total;
}
