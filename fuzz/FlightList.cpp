// The flight list's own reader of demo headers (the flight dialogs' list and header editor) on a file of
// arbitrary bytes: the header parse, the list entry made from it and the header editor's rewrite.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "simulator/DemoFlights.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    DemoHeaderFields fields;
    ParseDemoHeader(std::string_view(reinterpret_cast<const char*>(data), size), fields);
    fuzzsupport::WriteInput("DEMO/F.DMO", data, size);
    FlightListServices services;
    services.titleOf = [](const std::string& title) { return title; };
    services.modelFound = [](const std::string&) { return true; };
    services.fileExists = [](const std::string&) { return false; };
    services.text = [](int) { return std::string("3D-Welt"); };
    ReadDemoHeaders(services);
    DemoHeaderFields edit;
    if (ReadFlightForEdit("F", edit) == HeaderEditResult::Ok && edit.Editable()) {
        edit.description = "G";
        RewriteFlightHeader("F", edit);
        fuzzsupport::RemoveFile("DEMO/G.DMO");
    }
    return 0;
}
