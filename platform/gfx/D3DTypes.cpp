/*
 * Sizes vertices from their flexible-vertex-format flags, and moves float bits into a DWORD and
 * back without changing them.
 */
#include "platform/gfx/D3DTypes.h"

#include <cstring>

namespace platform {

// Example: XYZ with NORMAL, DIFFUSE and one texture set gives 12 + 12 + 4 + 8 = 36. Any other
// position type, or more than eight sets, gives 0.
UINT FvfStride(DWORD fvf) {
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    default: return 0;
    }
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_PSIZE) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    const DWORD texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (texCount > 8) return 0; // not a vertex format: at most eight coordinate sets
    size += texCount * 8;
    return size;
}

// memcpy reinterprets the bits without breaking aliasing rules; an IEEE 1.0f becomes 0x3F800000.
DWORD FloatToDword(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

float DwordToFloat(DWORD d) {
    float f;
    std::memcpy(&f, &d, sizeof f);
    return f;
}

} // namespace platform
