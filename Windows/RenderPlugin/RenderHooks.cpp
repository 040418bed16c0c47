// The hook table and the hooks of the rendering plug-in.
#include "Windows/RenderPlugin/RenderHooks.h"

#include <cstdlib>
#include <cstring>

#include "Common/Headers/PrinterConfiguration.h"
#include "Common/Headers/PrinterData.h"
#include "Windows/RenderPlugin/JobWriter.h"

namespace {

// A surface's dhpdev is the PDEVOBJ itself; a null surface yields null, which PluginPdevOf passes
// on as no plug-in data.
PDEVOBJ PdevOf(SURFOBJ* pso) { return pso ? reinterpret_cast<PDEVOBJ>(pso->dhpdev) : nullptr; }

// The core's function of `row` for the PDEV, as its type; null when the PDEV
// has no plug-in data or the core supplied none.
template <class F>
F Core(PluginPdev* pdev, HookRow row) {
    // Indexes coreFunctions by the hook's row, which holds the core's entry for that row's
    // function index.
    return pdev ? FunctionAs<F>(pdev->coreFunctions[size_t(row)]) : nullptr;
}

// A transfer between two surfaces belongs to the device surface's PDEV,
// which is the destination unless the destination is a plain bitmap.
PluginPdev* TransferPdev(SURFOBJ* destination, SURFOBJ* source) {
    // Falls back to the source only when the destination yields no plug-in data, so a transfer
    // with neither gets no core call and fails.
    if (PluginPdev* pdev = PluginPdevOf(PdevOf(destination))) return pdev;
    return PluginPdevOf(PdevOf(source));
}

// Each pass-through hook below finds the PDEV, calls the core's function of its row with unchanged
// arguments, and returns the type's failure value (0, FALSE or null) when either is missing.
ULONG HookEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    auto core = Core<PFN_DrvEscape>(PluginPdevOf(PdevOf(pso)), eHookEscape);
    return core ? core(pso, iEsc, cjIn, pvIn, cjOut, pvOut) : 0;
}

// Document end passes straight to the core; the page buffer is left as it is.
BOOL HookEndDoc(SURFOBJ* pso, FLONG fl) {
    auto core = Core<PFN_DrvEndDoc>(PluginPdevOf(PdevOf(pso)), eHookEndDoc);
    return core ? core(pso, fl) : FALSE;
}

// StartBanding is only forwarded; band rows reach the buffer through TakeBandRow during NextBand.
BOOL HookStartBanding(SURFOBJ* pso, POINTL* pptl) {
    auto core = Core<PFN_DrvStartBanding>(PluginPdevOf(PdevOf(pso)), eHookStartBanding);
    return core ? core(pso, pptl) : FALSE;
}

// Font and dither hooks get the PDEV handle directly, with no surface to look it up through.
ULONG HookDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
    auto core = Core<PFN_DrvDitherColor>(PluginPdevOf(dhpdev), eHookDitherColor);
    return core ? core(dhpdev, iMode, rgb, pul) : 0;
}

BOOL HookCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                  POINTL* pptlSrc) {
    // Either surface of a transfer may be the device's, so the PDEV comes from TransferPdev rather
    // than from the destination alone.
    auto core = Core<PFN_DrvCopyBits>(TransferPdev(psoDest, psoSrc), eHookCopyBits);
    return core ? core(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc) : FALSE;
}

BOOL HookBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    auto core = Core<PFN_DrvBitBlt>(TransferPdev(psoTrg, psoSrc), eHookBitBlt);
    return core ? core(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4) : FALSE;
}

BOOL HookStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                    ULONG iMode) {
    auto core = Core<PFN_DrvStretchBlt>(TransferPdev(psoDest, psoSrc), eHookStretchBlt);
    return core ? core(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode)
                : FALSE;
}

BOOL HookTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    auto core = Core<PFN_DrvTextOut>(PluginPdevOf(PdevOf(pso)), eHookTextOut);
    return core ? core(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix) : FALSE;
}

BOOL HookStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                    LINEATTRS* plineattrs, MIX mix) {
    auto core = Core<PFN_DrvStrokePath>(PluginPdevOf(PdevOf(pso)), eHookStrokePath);
    return core ? core(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix) : FALSE;
}

BOOL HookFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                  FLONG flOptions) {
    auto core = Core<PFN_DrvFillPath>(PluginPdevOf(PdevOf(pso)), eHookFillPath);
    return core ? core(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions) : FALSE;
}

BOOL HookStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                           LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                           FLONG flOptions) {
    auto core = Core<PFN_DrvStrokeAndFillPath>(PluginPdevOf(PdevOf(pso)), eHookStrokeAndFillPath);
    return core ? core(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions)
                : FALSE;
}

BOOL HookPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    auto core = Core<PFN_DrvPaint>(PluginPdevOf(PdevOf(pso)), eHookPaint);
    return core ? core(pso, pco, pbo, pptlBrushOrg, mix) : FALSE;
}

BOOL HookLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
                MIX mix) {
    auto core = Core<PFN_DrvLineTo>(PluginPdevOf(PdevOf(pso)), eHookLineTo);
    return core ? core(pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix) : FALSE;
}

// A missing core function returns no font metrics (null).
IFIMETRICS* HookQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
    auto core = Core<PFN_DrvQueryFont>(PluginPdevOf(dhpdev), eHookQueryFont);
    return core ? core(dhpdev, iFile, iFace, pid) : nullptr;
}

PVOID HookQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
    auto core = Core<PFN_DrvQueryFontTree>(PluginPdevOf(dhpdev), eHookQueryFontTree);
    return core ? core(dhpdev, iFile, iFace, iMode, pid) : nullptr;
}

LONG HookQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                       ULONG cjSize) {
    auto core = Core<PFN_DrvQueryFontData>(PluginPdevOf(dhpdev), eHookQueryFontData);
    return core ? core(dhpdev, pfo, iMode, hg, pgd, pv, cjSize) : 0;
}

BOOL HookQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs) {
    auto core = Core<PFN_DrvQueryAdvanceWidths>(PluginPdevOf(dhpdev), eHookQueryAdvanceWidths);
    return core ? core(dhpdev, pfo, iMode, phg, pvWidths, cGlyphs) : FALSE;
}

ULONG HookFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                         PVOID pvOut) {
    auto core = Core<PFN_DrvFontManagement>(PluginPdevOf(PdevOf(pso)), eHookFontManagement);
    return core ? core(pso, pfo, iMode, cjIn, pvIn, cjOut, pvOut) : 0;
}

ULONG HookGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
    auto core = Core<PFN_DrvGetGlyphMode>(PluginPdevOf(dhpdev), eHookGetGlyphMode);
    return core ? core(dhpdev, pfo) : 0;
}

BOOL HookStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                       ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4) {
    // StretchBltROP, PlgBlt, TransparentBlt and AlphaBlend resolve the PDEV the same way as the
    // other transfers.
    auto core = Core<PFN_DrvStretchBltROP>(TransferPdev(psoDest, psoSrc), eHookStretchBltROP);
    return core ? core(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo,
                       rop4)
                : FALSE;
}

BOOL HookPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl,
                ULONG iMode) {
    auto core = Core<PFN_DrvPlgBlt>(TransferPdev(psoTrg, psoSrc), eHookPlgBlt);
    return core ? core(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode) : FALSE;
}

BOOL HookTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                        RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved) {
    auto core = Core<PFN_DrvTransparentBlt>(TransferPdev(psoDst, psoSrc), eHookTransparentBlt);
    return core ? core(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved) : FALSE;
}

BOOL HookAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                    RECTL* prclSrc, BLENDOBJ* pBlendObj) {
    auto core = Core<PFN_DrvAlphaBlend>(TransferPdev(psoDest, psoSrc), eHookAlphaBlend);
    return core ? core(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj) : FALSE;
}

BOOL HookGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                      PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
    // Gradient fill has only a destination surface, so it looks the PDEV up there.
    auto core = Core<PFN_DrvGradientFill>(PluginPdevOf(PdevOf(psoDest)), eHookGradientFill);
    return core ? core(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode)
                : FALSE;
}

// Whether the model of the PDEV's printer feeds its pages the other way round.
bool PrinterTurnsPages(HANDLE printer) {
    // PrinterData and LoadConfiguration run inside the try; any exception counts as an upright
    // printer.
    try {
        PrinterData data(printer);
        PrinterConfiguration config;
        // Flipped only when the configuration loads and says 180 degrees; a failed load also reads
        // as upright.
        return data.LoadConfiguration(config) && config.rotation == PrinterConfiguration::e180Degrees;
    } catch (...) {
        // The plug-in's entry points never throw into the engine.
        return false;
    }
}

}  // namespace

// Rows must stay in HookRow order: CreatePluginPdev stores the core's function matching row r's
// index at coreFunctions[r], and each hook reads its own row, so a misplaced entry would call a
// core function through the wrong type.
const DRVFN kHookTable[kHookCount] = {
    {INDEX_DrvEscape, AsTableEntry(HookEscape)},
    {INDEX_DrvStartDoc, AsTableEntry(HookStartDoc)},
    {INDEX_DrvEndDoc, AsTableEntry(HookEndDoc)},
    {INDEX_DrvStartPage, AsTableEntry(HookStartPage)},
    {INDEX_DrvSendPage, AsTableEntry(HookSendPage)},
    {INDEX_DrvNextBand, AsTableEntry(HookNextBand)},
    {INDEX_DrvStartBanding, AsTableEntry(HookStartBanding)},
    {INDEX_DrvRealizeBrush, AsTableEntry(HookRealizeBrush)},
    {INDEX_DrvDitherColor, AsTableEntry(HookDitherColor)},
    {INDEX_DrvCopyBits, AsTableEntry(HookCopyBits)},
    {INDEX_DrvBitBlt, AsTableEntry(HookBitBlt)},
    {INDEX_DrvStretchBlt, AsTableEntry(HookStretchBlt)},
    {INDEX_DrvTextOut, AsTableEntry(HookTextOut)},
    {INDEX_DrvStrokePath, AsTableEntry(HookStrokePath)},
    {INDEX_DrvFillPath, AsTableEntry(HookFillPath)},
    {INDEX_DrvStrokeAndFillPath, AsTableEntry(HookStrokeAndFillPath)},
    {INDEX_DrvPaint, AsTableEntry(HookPaint)},
    {INDEX_DrvLineTo, AsTableEntry(HookLineTo)},
    {INDEX_DrvQueryFont, AsTableEntry(HookQueryFont)},
    {INDEX_DrvQueryFontTree, AsTableEntry(HookQueryFontTree)},
    {INDEX_DrvQueryFontData, AsTableEntry(HookQueryFontData)},
    {INDEX_DrvQueryAdvanceWidths, AsTableEntry(HookQueryAdvanceWidths)},
    {INDEX_DrvFontManagement, AsTableEntry(HookFontManagement)},
    {INDEX_DrvGetGlyphMode, AsTableEntry(HookGetGlyphMode)},
    {INDEX_DrvStretchBltROP, AsTableEntry(HookStretchBltROP)},
    {INDEX_DrvPlgBlt, AsTableEntry(HookPlgBlt)},
    {INDEX_DrvTransparentBlt, AsTableEntry(HookTransparentBlt)},
    {INDEX_DrvAlphaBlend, AsTableEntry(HookAlphaBlend)},
    {INDEX_DrvGradientFill, AsTableEntry(HookGradientFill)},
};

// Sets up the page buffer for the document before the core's StartDoc runs; the setup stays even
// when the core then fails.
BOOL HookStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
    PDEVOBJ pdevobj = PdevOf(pso);
    PluginPdev* pdev = PluginPdevOf(pdevobj);
    // Without plug-in data the document fails at once and the core's StartDoc is not called.
    if (!pdev) return FALSE;
    // A white page. The byte count covers the whole bitmap from its lowest
    // address, which is the first scan line of a top-down surface.
    if (pso->pvBits && pso->cjBits) std::memset(pso->pvBits, 0xFF, pso->cjBits);
    // Read at each document start, so a changed configuration applies from the next document.
    const bool flipped = PrinterTurnsPages(pdevobj->hPrinter);
    // Portrait whenever the public DEVMODE is missing or not set to landscape.
    const bool landscape = pdevobj->pPublicDM && pdevobj->pPublicDM->dmOrientation == DMORIENT_LANDSCAPE;
    if (pdev->pageBuffer) {
        pdev->pageBuffer->SetOrientation(landscape ? PageBuffer::eLandscape : PageBuffer::ePortrait,
                                         flipped ? PageBuffer::eFlipped : PageBuffer::eUpright);
        // Full-page size mode is set at every document start.
        pdev->pageBuffer->SetSizeMode(PageBuffer::eFullPage);
    }
    auto core = Core<PFN_DrvStartDoc>(pdev, eHookStartDoc);
    return core ? core(pso, pwszDocName, dwJobId) : FALSE;
}

// Resets the page buffer ahead of the core's StartPage; without plug-in data the core is not
// called.
BOOL HookStartPage(SURFOBJ* pso) {
    PluginPdev* pdev = PluginPdevOf(PdevOf(pso));
    if (!pdev) return FALSE;
    if (pdev->pageBuffer) pdev->pageBuffer->Reset();
    auto core = Core<PFN_DrvStartPage>(pdev, eHookStartPage);
    return core ? core(pso) : FALSE;
}

BOOL HookSendPage(SURFOBJ* pso) {
    PluginPdev* pdev = PluginPdevOf(PdevOf(pso));
    // Without plug-in data SendPage fails and nothing is written.
    if (!pdev) return FALSE;
    // Only a 24-bit surface with a first scan line and at least one row is fed to the buffer; any
    // other page still goes to WritePage with whatever the buffer holds.
    if (pdev->pageBuffer && pso->iBitmapFormat == BMF_24BPP && pso->pvScan0 && pso->sizlBitmap.cy > 0) {
        // Rows run from the first scan line one stride apart; each row is the
        // stride's bytes long.
        const LONG stride = pso->lDelta;
        // lDelta is negative for a bottom-up surface, so the row length is its magnitude while the
        // pointer steps by the signed value; the length includes any padding past the pixels, e.g.
        // 3004 bytes for a stride of 3004 on a 1001-pixel row.
        const auto rowBytes = static_cast<unsigned>(std::labs(stride));
        // One filter turn covers every row of the page and ends with the if block, before
        // WritePage.
        FilterTurn turn(*pdev);
        auto* row = static_cast<uint8_t*>(pso->pvScan0);
        for (LONG y = 0; y < pso->sizlBitmap.cy; ++y, row += stride) {
            // Rows are corrected in place before AddLine reads them; AddLine's result is not
            // checked here.
            turn.Apply(row, rowBytes);
            pdev->pageBuffer->AddLine(row, static_cast<int32_t>(rowBytes), PageBuffer::PixelOrder::eBgr);
        }
    }
    // The plug-in's stream replaces the core's own page output.
    return WritePage(pso);
}

BOOL HookNextBand(SURFOBJ* pso, POINTL* pptl) {
    PluginPdev* pdev = PluginPdevOf(PdevOf(pso));
    // pdev may be null here; Core then returns null and the hook fails.
    auto core = Core<PFN_DrvNextBand>(pdev, eHookNextBand);
    // Without the core's NextBand nothing is banded and the band turn is never opened.
    if (!core) return FALSE;
    // The core hands over the band's rows from inside its NextBand: they
    // share one filter turn, given back before the page is written.
    struct BandScope {
        BandTurn& turn;
        explicit BandScope(BandTurn& t) : turn(t) { turn.Open(); }
        // Close runs on every way out of the block, so the turn is given back even if the core
        // call unwinds.
        ~BandScope() { turn.Close(); }
    };
    BOOL result = FALSE;
    {
        // pdev is not null here: Core returned a function only because pdev was found.
        BandScope band(pdev->bandTurn);
        result = core(pso, pptl);
    }
    // (-1, -1) ends the page's last band. A page whose stream could not be
    // written whole fails here, as an unbanded one fails at SendPage.
    if (result && pptl && pptl->x == -1 && pptl->y == -1) return WritePage(pso);
    // Any band but the last, or a failed band, returns the core's result without writing.
    return result;
}

// Always refuses to realize a brush; the core's RealizeBrush is never called from here.
BOOL HookRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return FALSE; }

BOOL WritePage(SURFOBJ* pso) {
    PDEVOBJ pdevobj = PdevOf(pso);
    PluginPdev* pdev = PluginPdevOf(pdevobj);
    // Fails without plug-in data or a page buffer, so nothing is written for such a PDEV.
    if (!pdev || !pdev->pageBuffer) return FALSE;
    auto* write = pdevobj->pDrvProcs ? pdevobj->pDrvProcs->DrvWriteSpoolBuf : nullptr;
    if (!write) return FALSE;
    // One copy when there is no public DEVMODE; otherwise dmCopies as given.
    const int copies = pdevobj->pPublicDM ? pdevobj->pPublicDM->dmCopies : 1;
    // Hands the buffer to the JobWriter overload, whose writer adapts to DrvWriteSpoolBuf; the
    // const_cast is needed because that callback takes a non-const buffer.
    return WritePage(*pdev->pageBuffer, copies, [pdevobj, write](const void* buffer, DWORD count) {
        return write(pdevobj, const_cast<void*>(buffer), count);
    });
}

// Called with each band row the core hands over inside NextBand: the row goes through the open
// band turn, then into the page buffer, and the buffer's result is returned.
bool TakeBandRow(PDEVOBJ pdevobj, PBYTE row, DWORD byteCount) {
    PluginPdev* pdev = PluginPdevOf(pdevobj);
    // A null row or missing buffer refuses the row rather than dereferencing it.
    if (!pdev || !pdev->pageBuffer || !row) return false;
    pdev->bandTurn.Apply(*pdev, row, byteCount);
    return pdev->pageBuffer->AddLine(row, static_cast<int32_t>(byteCount), PageBuffer::PixelOrder::eBgr);
}
