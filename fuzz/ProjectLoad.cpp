// The editor's whole load of a construction project (.mop) of arbitrary bytes, beyond the file reader:
// the open of a chosen file (its multi-view bitmap looked for beside it, the object textures written to
// TEX\ and decoded as textures, window places fitted to the main window, the undo history started), then
// a save of what was loaded and a read of that save, as the next undo step does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "modeldata/EditorProject.h"
#include "modeldata/ModelServices.h"
#include "platform/image/Image.h"

namespace {

// The editor's services without its windows: messages are answered, textures are decoded as the editor's
// 3D view decodes them (no texture is kept), the main window has a size.
struct WindowlessServices : ModelServices {
    int Message(int, const std::string&, unsigned) override { return 1; }
    bool RmLoadTexture(const std::string& path, bool, std::uint32_t, platform::rm::RmTexture** texture) override {
        *texture = nullptr;
        platform::Image image;
        return platform::LoadImageFile(path, image, nullptr, platform::kTextureLimit);
    }
    void MainClientSize(int& width, int& height) override { width = 800, height = 600; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    static WindowlessServices services;
    static const bool setUp = [] {
        SetServices(&services);
        std::filesystem::create_directories("P");
        // Bitmaps beside the project, for projects that name them (the shipped ones name the second).
        platform::Image bitmap;
        bitmap.width = bitmap.height = 4;
        bitmap.bgra.assign(64, 200);
        for (const char* name : {"P\\F.bmp", "P\\Hubschrauber.bmp"})
            platform::SaveImageFile(name, bitmap, platform::ImageFileType::Bmp, 24);
        return true;
    }();
    (void)setUp;
    fuzzsupport::WriteInput("P/F.mop", data, size);
    static auto project = std::make_unique<EditorProject>();
    if (project->OpenChosen("P\\F.mop") && project->SaveProject("P\\G.mop") && !project->ReadProject("P\\G.mop"))
        __builtin_trap(); // what the editor saved it cannot read again
    project->ResetModel();
    project->projectPath.clear();
    return 0;
}
