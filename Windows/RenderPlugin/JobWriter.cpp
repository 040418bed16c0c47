// The job-stream writer.
#include "Windows/RenderPlugin/JobWriter.h"

#include "Windows/RenderPlugin/JobStreamWire.h"

namespace {

bool WriteAll(const SpoolWriter& write, const void* bytes, DWORD count) { return write(bytes, count) == count; }

}  // namespace

BOOL WritePlane(const PageBuffer& buffer, int index, const SpoolWriter& write) {
    // A header that announces a plane must be followed by it; a plane that is
    // missing is refused before its header goes out.
    const uint8_t* plane = buffer.GetPlane(index);
    if (!plane) return FALSE;
    const auto size = static_cast<DWORD>(buffer.GetPlaneSize());
    PlaneHeader header;
    header.plane = static_cast<uint8_t>(index);
    header.SetSize(size);
    if (!WriteAll(write, &header, sizeof header)) return FALSE;
    return WriteAll(write, plane, size) ? TRUE : FALSE;
}

BOOL WritePage(PageBuffer& buffer, int copies, const SpoolWriter& write) {
    if (copies > 0 && !buffer.HasPlanes()) return FALSE;
    // The shrink runs once per page, not per copy.
    if (buffer.GetShrink() && !buffer.ShrinkPlanes()) return FALSE;
    for (int copy = 0; copy < copies; ++copy) {
        PageHeader header;
        header.sizeMode = static_cast<uint8_t>(buffer.GetSizeMode());
        if (!WriteAll(write, &header, sizeof header)) return FALSE;
        for (int index = 0; index < PageBuffer::kPlaneCount; ++index) {
            if (!WritePlane(buffer, index, write)) return FALSE;
        }
    }
    return TRUE;
}
