// The panorama scenery's load on a .wlp of arbitrary bytes: the file, the photo path it names, the tile
// names made from that path, the tiles' check and the splitting worker (which finds no photo here).
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "scenery/Pano.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    fuzzsupport::WriteInput("UMWELT/WLP/F/F.wlp", data, size);
    CDXPano pano;
    PanoHost host;
    for (int tiles : {4, 8})
        pano.Load("UMWELT\\WLP\\F\\F.wlp", tiles, host);
    return 0;
}
