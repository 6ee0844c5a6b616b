/*
 * Renders the six cube faces that the photo is resampled from. For each face, it points the engine
 * camera from the eye along one axis, renders a frame and copies the device's back buffer into
 * that face's RGB rows. The view rectangle is set once for all six faces, and each face is read
 * back right after its own render, before the next face replaces the back buffer.
 */
#include "PanoPhoto.h"

#include <cstring>

#include "engine/DX.h"
#include "platform/gfx/Device.h"

namespace pano {

bool RenderCube(platform::Device* device, int size, V3 eye, std::array<CubeFace, 6>& faces) {
    using namespace platform;
    // The faces run in the order +x, -x, +z, -z, +y and -y. The two vertical faces take their up
    // along z, because an up parallel to forward would leave the view undefined.
    const V3 forward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}};
    const V3 up[6] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    RenderViewRect = {0, 0, size, size, size, size};
    for (int f = 0; f < 6; ++f) {
        CubeFace& face = faces[f];
        face.size = size;
        face.forward = forward[f];
        face.up = up[f];
        face.right = Unit(Cross(up[f], forward[f])); // as the engine's view matrix takes it
        Renderer.SetCameraPosition(static_cast<float>(eye.x), static_cast<float>(eye.y),
                                   static_cast<float>(eye.z));
        Renderer.SetCameraOrientation(static_cast<float>(forward[f].x), static_cast<float>(forward[f].y),
                                      static_cast<float>(forward[f].z), static_cast<float>(up[f].x),
                                      static_cast<float>(up[f].y), static_cast<float>(up[f].z));
        Renderer.SetFov(1.5707963f);
        if (FAILED(Renderer.RenderFrame(0))) return false;
        RefPtr<Surface> bb;
        device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, bb.Put());
        D3DLOCKED_RECT lr{};
        // A missing back buffer or a failed lock stops the whole cube with false. Faces copied
        // before that point stay filled in `faces`.
        if (!bb || FAILED(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return false;
        face.rgb.resize(static_cast<std::size_t>(size) * size * 3);
        for (int y = 0; y < size; ++y) {
            const std::uint8_t* src =
                static_cast<const std::uint8_t*>(lr.pBits) + static_cast<std::size_t>(y) * lr.Pitch;
            std::uint8_t* dst = &face.rgb[static_cast<std::size_t>(y) * size * 3];
            // Each source pixel is 4 bytes with blue, green and red in bytes 0 to 2; they are
            // reordered into 3 RGB bytes.
            for (int x = 0; x < size; ++x, src += 4, dst += 3)
                dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
        }
        bb->UnlockRect();
    }
    return true;
}

} // namespace pano
