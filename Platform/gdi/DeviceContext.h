// A device context: where drawing goes (a memory DC's selected bitmap, or an
// area of a surface that a window or a printed page owns), the selected
// objects and the drawing attributes. Coordinates are logical = device pixels
// shifted by the viewport origin (the only mapping mode is MM_TEXT).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Platform/gdi/GdiObject.h"

// What GetDeviceCaps answers.
struct DeviceCaps {
    int horzRes = 1024;
    int vertRes = 768;
    int logPixelsX = 96;
    int logPixelsY = 96;
    int bitsPixel = 32;
    int planes = 1;
    int technology = DT_RASDISPLAY;
    int physicalWidth = 0;
    int physicalHeight = 0;
    int physicalOffsetX = 0;
    int physicalOffsetY = 0;
};

// The screen the headless session pretends to have (1024 x 768, 96 dpi, 32 bits).
DeviceCaps ScreenCaps();
void SetScreenCaps(const DeviceCaps& caps);

// Whatever the owner of a surface DC keeps with it (a window, a printed page).
class DcExtension {
public:
    virtual ~DcExtension() = default;
};

// Who frees a surface DC: a window DC goes back to its window (ReleaseDC,
// EndPaint), a printer DC is deleted by the program with DeleteDC.
enum class DcRelease { eByOwner, eByDeleteDC };

struct SurfaceDcOptions {
    std::shared_ptr<Surface> surface;
    POINT origin{0, 0};  // surface position of device point (0, 0)
    RECT clip{0, 0, 0, 0};  // the surface area drawing may touch
    DeviceCaps caps;
    std::shared_ptr<DcExtension> extension;
    DcRelease release = DcRelease::eByOwner;
};

// A DC over an area of a surface, for window DCs and printer pages. DeleteDC
// refuses one released by its owner, who frees it with ReleaseSurfaceDC.
HDC CreateSurfaceDC(SurfaceDcOptions options);
BOOL ReleaseSurfaceDC(HDC hdc);
std::shared_ptr<DcExtension> GetDcExtension(HDC hdc);

class DeviceContext final : public GdiObject {
public:
    enum class Type { eMemory, eSurface };

    template <class T>
    struct Selected {
        HGDIOBJ handle = nullptr;
        std::shared_ptr<T> object;
    };

    struct State {
        Selected<GdiBitmap> bitmap;  // memory DCs only
        Selected<GdiBrush> brush;
        Selected<GdiPen> pen;
        Selected<GdiFont> font;
        COLORREF textColor = RGB(0, 0, 0);
        COLORREF bkColor = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        UINT textAlign = TA_LEFT | TA_TOP;
        int stretchMode = BLACKONWHITE;
        POINT viewportOrg{0, 0};
        POINT currentPos{0, 0};
        std::optional<RECT> userClip;  // device coordinates
    };

    DeviceContext(Type type, DeviceCaps caps) : m_type(type), m_caps(caps) {}
    ~DeviceContext() override;
    GdiKind Kind() const override { return GdiKind::eDc; }

    Type m_type;
    DeviceCaps m_caps;
    State m_state;
    std::vector<State> m_saved;
    // Surface DCs: the surface, the device origin and the visible area on it.
    std::shared_ptr<Surface> m_surface;
    POINT m_origin{0, 0};
    RECT m_visible{0, 0, 0, 0};
    std::shared_ptr<DcExtension> m_extension;
    DcRelease m_release = DcRelease::eByDeleteDC;

    // The surface drawing goes to, or null (a memory DC with its 1x1 default bitmap still draws).
    Surface* Target();
    // Call after writing to Target(), so a DIB section's memory follows.
    void WroteTarget();
    // Logical to surface coordinates.
    POINT ToSurface(LONG x, LONG y) const;
    // The surface area drawing may touch: the visible area within the clip.
    RECT ClipRect();
    // The device area as a rectangle on the surface (its visible area, or the whole bitmap).
    RECT DeviceRect();
};

// The DC behind a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<DeviceContext> LookupDc(HDC hdc);
