#pragma once
// What the fuzz targets share: a working folder of their own for readers that take a path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzzsupport {

// Makes a fresh folder the working folder, once per process; the readers' relative paths land there.
inline void EnterScratchFolder() {
    static const bool done = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "talver-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::filesystem::current_path(tmpl);
        // The folder goes when the process ends normally; a crash leaves it for a look.
        static struct Remover {
            std::filesystem::path path;
            ~Remover() {
                std::error_code ec;
                std::filesystem::current_path("/", ec);
                std::filesystem::remove_all(path, ec);
            }
        } remover{tmpl};
        return true;
    }();
    (void)done;
}

// Writes the input to `path` (relative to the scratch folder), creating its folder.
inline void WriteInput(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Removes a file a run made (relative to the scratch folder), so the next run starts from the same state.
inline void RemoveFile(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

} // namespace fuzzsupport
