// The construction project (.mop) parser on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "modeldata/ModelRecord.h"
#include "modeldata/ProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Both records are kept across runs, so each run must first clear what the previous input
    // parsed into them, as the next two lines do.
    static auto model = std::make_unique<ModelRecord>();
    static auto project = std::make_unique<ProjectData>();
    ClearModel(*model);
    *project = ProjectData{};
    std::vector<std::string> textures;
    std::string error;
    // The result and the error text go unchecked: this run only asks that the parse of arbitrary
    // bytes returns.
    ParseProject(std::span<const std::uint8_t>(data, size), *model, *project, textures, &error);
    return 0;
}
