// The window table and window geometry.
#include "Platform/ui/Window.h"

#include <unistd.h>

#include <algorithm>
#include <unordered_map>

#include "Platform/base/WaitHub.h"
#include "Platform/gdi/Gdi.h"
#include "Platform/base/NoDestructor.h"
#include "Platform/ui/Automation.h"
#include "Platform/ui/MessageQueue.h"

// The handle value keeps the process id in its upper 32 bits, so it needs 64-bit pointers.
static_assert(sizeof(uintptr_t) == 8, "a window handle holds its process id in its upper half");

namespace {

// These are frame and caption widths in pixels; Insets adds them around the client area.
constexpr LONG kCaptionHeight = 19;
constexpr LONG kDialogFrame = 3;
constexpr LONG kSizingFrame = 4;

struct Table {
    // The desktop lists the windows of every process together, so that a
    // handle names one window on the whole machine.
    uintptr_t next = uintptr_t(getpid()) << 32 | 0x20000;
    // This counter only grows. Each BringToFrontLocked stamps its next value into a window's
    // `activated` field.
    uint64_t activations = 0;
    uint64_t generation = 0;  // of what the desktop shows of the windows
    // The table owns every window; RemoveWindow hands that ownership to its caller.
    std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
    std::vector<HWND> topLevel;
};

Table& TheTable() {
    static NoDestructor<Table> table;  // threads ending after main returns still clean up their windows
    return *table;
}

// Returns the intersection, clamped so that an empty result has zero width or height rather than a
// negative one. For example, a={0,0,10,10} and b={20,0,30,10} give {20,0,20,10}.
RECT Cut(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

}  // namespace

// For a top-level window, a sizing frame wins over a dialog frame, which wins over a border, and
// only a full WS_CAPTION adds the caption. WS_THICKFRAME with WS_CAPTION gives {4,23,4,4}. A
// child's edges add up instead: client edge, static edge and border give 2+1+1.
RECT Window::Insets() const {
    LONG frame = 0;
    if (!IsChild()) {
        if (style & WS_THICKFRAME) frame = kSizingFrame;
        else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) frame = kDialogFrame;
        else if (style & WS_BORDER) frame = 1;
        RECT in{frame, frame, frame, frame};
        if ((style & WS_CAPTION) == WS_CAPTION) in.top += kCaptionHeight;
        return in;
    }
    if (exStyle & WS_EX_CLIENTEDGE) frame += 2;
    if (exStyle & WS_EX_STATICEDGE) frame += 1;
    if (style & WS_BORDER) frame += 1;
    return RECT{frame, frame, frame, frame};
}

SIZE Window::ClientSize() const {
    const RECT in = Insets();
    // Clamped at zero: a window 6 wide with insets of 4 on each side has a client width of 0, not
    // -2.
    return SIZE{std::max<LONG>(0, rect.right - rect.left - in.left - in.right),
                std::max<LONG>(0, rect.bottom - rect.top - in.top - in.bottom)};
}

namespace UiCore {

Window* FindWindow(HWND hwnd) {
    auto& t = TheTable();
    auto it = t.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == t.windows.end() ? nullptr : it->second.get();
}

HWND AddWindow(std::shared_ptr<Window> window) {
    auto& t = TheTable();
    const uintptr_t value = t.next;
    t.next += 2;
    HWND hwnd = reinterpret_cast<HWND>(value);
    window->handle = hwnd;
    // Only top-level windows join `topLevel`, in the order they are added.
    if (!window->IsChild()) t.topLevel.push_back(hwnd);
    t.windows.emplace(value, std::move(window));
    WindowsChangedLocked();
    return hwnd;
}

std::shared_ptr<Window> RemoveWindow(HWND hwnd) {
    auto& t = TheTable();
    auto it = t.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    // An unknown handle returns null and changes nothing, including the generation.
    if (it == t.windows.end()) return nullptr;
    auto w = std::move(it->second);
    t.windows.erase(it);
    t.topLevel.erase(std::remove(t.topLevel.begin(), t.topLevel.end(), hwnd), t.topLevel.end());
    // The window is unlinked from its parent's child list, so later paints and invalidations skip
    // it.
    if (Window* p = FindWindow(w->parent))
        p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
    WindowsChangedLocked();
    return w;
}

const std::vector<HWND>& TopLevelWindows() { return TheTable().topLevel; }

std::vector<HWND> AllWindows() {
    std::vector<HWND> all;
    for (auto& [value, w] : TheTable().windows) all.push_back(w->handle);
    // Handles only grow, so sorting by value lists each process's windows in creation order.
    std::sort(all.begin(), all.end());
    return all;
}

Window* RootOf(Window& w) {
    Window* at = &w;
    while (at->IsChild()) {
        Window* p = FindWindow(at->parent);
        // If a parent handle is gone from the table, the climb stops and that child is taken as
        // the root.
        if (!p) break;
        at = p;
    }
    return at;
}

bool IsVisibleLocked(const Window& w) {
    const Window* at = &w;
    while (at) {
        // Every window up to the top-level one needs WS_VISIBLE; a broken parent chain ends the
        // loop and counts as hidden.
        if (!(at->style & WS_VISIBLE)) return false;
        if (!at->IsChild()) return true;
        at = FindWindow(at->parent);
    }
    return false;
}

POINT ClientOriginOnScreen(const Window& w) {
    const RECT in = w.Insets();
    POINT p{w.rect.left + in.left, w.rect.top + in.top};
    // A child's rect is in its parent's client coordinates, so the parents' client origins are
    // added in. A top-level at (100,50) with insets {4,23} has its client origin at (104,73); a
    // child at (10,10) without edges is then at (114,83).
    if (w.IsChild()) {
        if (const Window* parent = FindWindow(w.parent)) {
            const POINT o = ClientOriginOnScreen(*parent);
            p.x += o.x;
            p.y += o.y;
        }
    }
    return p;
}

POINT ClientOriginOnSurface(const Window& w) {
    // A top-level window's surface holds only its client area, so the sum starts at (0,0) there.
    // The child above lands at (10,10).
    if (!w.IsChild()) return POINT{0, 0};
    const RECT in = w.Insets();
    POINT p{w.rect.left + in.left, w.rect.top + in.top};
    if (const Window* parent = FindWindow(w.parent)) {
        const POINT o = ClientOriginOnSurface(*parent);
        p.x += o.x;
        p.y += o.y;
    }
    return p;
}

RECT VisibleClientOnSurface(const Window& w) {
    const POINT o = ClientOriginOnSurface(w);
    const SIZE s = w.ClientSize();
    RECT r{o.x, o.y, o.x + s.cx, o.y + s.cy};
    if (w.IsChild())
        if (const Window* parent = FindWindow(w.parent)) r = Cut(r, VisibleClientOnSurface(*parent));
    return r;
}

RECT VisibleWindowOnSurface(const Window& w) {
    // The surface holds no frame, so a top-level window's visible part is its client area.
    if (!w.IsChild()) return VisibleClientOnSurface(w);
    const Window* parent = FindWindow(w.parent);
    if (!parent) return RECT{0, 0, 0, 0};
    const POINT o = ClientOriginOnSurface(*parent);
    RECT r{o.x + w.rect.left, o.y + w.rect.top, o.x + w.rect.right, o.y + w.rect.bottom};
    return Cut(r, VisibleClientOnSurface(*parent));
}

void SizeSurface(Window& w) {
    if (w.IsChild()) return;
    const SIZE s = w.ClientSize();
    const int cx = std::max<LONG>(1, s.cx);
    const int cy = std::max<LONG>(1, s.cy);
    // A surface of matching size is kept with its pixels. Otherwise a new one of at least 1x1
    // replaces it, even for a zero client size.
    if (w.surface && w.surface->Width() == cx && w.surface->Height() == cy) return;
    w.surface = Surface::Create(cx, cy);
}

void BringToFrontLocked(Window& w) {
    // The stamp goes to the top-level window, so activating a child brings its whole window
    // forward.
    RootOf(w)->activated = ++TheTable().activations;
    WindowsChangedLocked();
}

uint64_t WindowsGenerationLocked() { return TheTable().generation; }

void WindowsChangedLocked() {
    ++TheTable().generation;
    // Waits listen on the generation's address (WindowsChangeKey), so each change wakes them.
    WakeWaitsOn(WindowsChangeKey());
}

WaitKey WindowsChangeKey() { return &TheTable().generation; }

void InvalidateLocked(Window& w, const RECT& r, bool erase) {
    const SIZE s = w.ClientSize();
    RECT part = Cut(r, RECT{0, 0, s.cx, s.cy});
    // A rectangle wholly outside the client area adds nothing and wakes no one.
    if (part.right <= part.left || part.bottom <= part.top) return;
    UnionRect(&w.update, &w.update, &part);
    w.erase = w.erase || erase;
    // The owning thread's queue is woken so that it sees the paint it now owes.
    if (MessageQueue* q = QueueOf(w.thread)) WakeWaitsOn(q);
    if (w.style & WS_CLIPCHILDREN) return;
    // Painting the parent paints over its children, so they repaint too.
    for (HWND h : w.children) {
        Window* c = FindWindow(h);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        RECT over = Cut(part, c->rect);
        if (over.right <= over.left || over.bottom <= over.top) continue;
        const RECT in = c->Insets();
        // The overlap is moved into the child's client coordinates. A part {0,0,50,50} over a
        // child at {10,10,30,30} without insets gives {0,0,20,20} for the child.
        OffsetRect(&over, -(c->rect.left + in.left), -(c->rect.top + in.top));
        InvalidateLocked(*c, over, erase);
    }
}

void Notify() { Automation::NotifyChange(); }

void WakeQueue(MessageQueue* queue) {
    // A null queue only tells automation.
    if (queue) WakeWaitsOn(queue);
    Automation::NotifyChange();
}

}  // namespace UiCore
