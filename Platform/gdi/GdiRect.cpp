// Rectangle helpers and MulDiv.
#include <algorithm>
#include <cmath>

#include "Platform/gdi/Gdi.h"

// Returns FALSE only for a null rect. The corners are stored as given, even when left > right or
// top > bottom; IsRectEmpty then treats such a rect as empty.
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL WINAPI CopyRect(LPRECT dest, const RECT* src) {
    if (!dest || !src) return FALSE;
    *dest = *src;
    return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

// A positive dx or dy grows both opposite edges, and a negative one shrinks them. For example,
// {10,10,20,20} with dx=2, dy=0 becomes {8,10,22,20}.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* rect) {
    // A null pointer counts as empty. So does any rect with zero or negative width or height,
    // because the test uses <= and not <.
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}

BOOL WINAPI IntersectRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // The inputs are checked as well as the result, so an empty input always gives {0,0,0,0} and
    // FALSE. For example, {0,0,10,10} and {5,5,20,20} give {5,5,10,10}. Disjoint rects make max
    // exceed min, and that counts as empty.
    if (IsRectEmpty(&r) || IsRectEmpty(a) || IsRectEmpty(b)) {
        *dest = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL WINAPI UnionRect(LPRECT dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b) return FALSE;
    // An empty input is ignored rather than stretched to. So {0,0,0,0} joined with {5,5,8,8} gives
    // {5,5,8,8}, not {0,0,8,8}.
    if (IsRectEmpty(a)) {
        *dest = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
    } else if (IsRectEmpty(b)) {
        *dest = *a;
    } else {
        *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                     std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(dest);
}

BOOL WINAPI PtInRect(const RECT* rect, POINT p) {
    // The test is half-open: the right and bottom edges lie outside. Point (10,5) is not in
    // {0,0,10,10}.
    return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

int WINAPI MulDiv(int number, int numerator, int denominator) {
    // A zero denominator returns -1, the same value as overflow, so callers cannot tell the two
    // apart from a genuine -1.
    if (denominator == 0) return -1;
    // Rounded half away from zero, as the Win32 call rounds.
    const int64_t product = int64_t(number) * numerator;
    const int64_t half = std::abs(int64_t(denominator)) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    // Rounding works on magnitudes and then applies the sign. MulDiv(7,1,2) gives (7+1)/2 = 4, and
    // MulDiv(-7,1,2) gives -4.
    const int64_t magnitude = (std::abs(product) + half) / std::abs(int64_t(denominator));
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX || result < INT32_MIN) return -1;
    return static_cast<int>(result);
}
