// The framework's GDI objects.
#include "Platform/ui/afx/CGdiObject.h"

#include <vector>

#include <utility>

#include "Platform/ui/afx/AfxTempMaps.h"
#include "Platform/ui/afx/CDC.h"
#include "Platform/ui/afx/CWinApp.h"

namespace {

// The setter the temporary map uses to put a handle into a wrapper it makes.
template <class T, class H>
void SetHandle(T& wrapper, H handle) {
    wrapper.m_hObject = handle;
}

// Asks the thread's map for wrapper type T and handle type H to wrap the handle, filling new
// wrappers through SetHandle; each FromHandle below goes through here.
template <class T, class H>
T* Wrap(H handle) {
    return AfxTemp::MapFor<T, H, &SetHandle<T, H>>().Wrap(handle);
}

// Functions given to RegisterCleaner on this thread; being thread_local, the list keeps
// AfxDeleteTempMaps from touching other threads' wrappers.
std::vector<AfxTemp::Cleaner>& Cleaners() {
    thread_local std::vector<AfxTemp::Cleaner> cleaners;
    return cleaners;
}

// Number of HandlerScope objects open on this thread.
thread_local int t_handlerDepth = 0;

}  // namespace

void AfxTemp::RegisterCleaner(Cleaner cleaner) { Cleaners().push_back(cleaner); }

AfxTemp::HandlerScope::HandlerScope() { ++t_handlerDepth; }

AfxTemp::HandlerScope::~HandlerScope() { --t_handlerDepth; }

// Nothing is freed while any HandlerScope is open, so the idle point of a nested loop, such as
// RunModalLoop started from a handler, cannot free wrappers that handler may still hold.
void AfxDeleteTempMaps() {
    if (t_handlerDepth > 0) return;
    for (AfxTemp::Cleaner clean : Cleaners()) clean();
}

CGdiObject::~CGdiObject() { DeleteObject(); }

// A null handle is refused and leaves the current one in place; any other replaces it, the object
// held before being deleted first.
BOOL CGdiObject::Attach(HGDIOBJ object) {
    if (!object) return FALSE;
    DeleteObject();
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() { return std::exchange(m_hObject, nullptr); }

// m_hObject is cleared before ::DeleteObject runs, so the wrapper is empty even when the delete
// fails, and a second call answers FALSE.
BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    return ::DeleteObject(std::exchange(m_hObject, nullptr));
}

int CGdiObject::GetObject(int size, LPVOID out) const { return m_hObject ? ::GetObjectW(m_hObject, size, out) : 0; }

BOOL CGdiObject::CreateStockObject(int index) {
    // A stock object is never deleted, so owning one is harmless.
    return Attach(::GetStockObject(index));
}

BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }

CBrush* CBrush::FromHandle(HBRUSH brush) { return Wrap<CBrush>(static_cast<HGDIOBJ>(brush)); }

BOOL CPen::CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }

CPen* CPen::FromHandle(HPEN pen) { return Wrap<CPen>(static_cast<HGDIOBJ>(pen)); }

BOOL CFont::CreateFontIndirect(const LOGFONTW* font) { return Attach(::CreateFontIndirectW(font)); }

int CFont::GetLogFont(LOGFONTW* font) const { return GetObject(sizeof(LOGFONTW), font); }

CFont* CFont::FromHandle(HFONT font) { return Wrap<CFont>(static_cast<HGDIOBJ>(font)); }

BOOL CBitmap::LoadBitmap(UINT id) { return Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id))); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

int CBitmap::GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }

CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return Wrap<CBitmap>(static_cast<HGDIOBJ>(bitmap)); }
