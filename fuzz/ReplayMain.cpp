// A fuzz target built as a plain program: every file named, and every file under every folder named, goes
// through the target once, as libFuzzer's `-runs=0` does. The regression run over the seeds needs no second
// build of the libraries with another compiler: the sanitizer build's own libraries serve.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// An input in a buffer of exactly its size, so that a read past its end is a sanitizer report.
bool RunOne(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    LLVMFuzzerTestOneInput(exact.get(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("-")) continue; // libFuzzer's options mean nothing here
        std::error_code ec;
        const fs::path p = fs::absolute(arg, ec); // a target may change its working folder
        if (fs::is_directory(p, ec)) {
            for (fs::recursive_directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_regular_file(ec)) inputs.push_back(it->path());
            if (ec) {
                std::fprintf(stderr, "cannot list %s: %s\n", p.c_str(), ec.message().c_str());
                return 1;
            }
        } else if (fs::is_regular_file(p, ec)) {
            inputs.push_back(p);
        } else {
            std::fprintf(stderr, "no such input: %s\n", arg.c_str());
            return 1;
        }
    }
    // The same order on every run, whatever the folder listing gives.
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& file : inputs)
        if (!RunOne(file)) return 1;
    std::printf("ran %zu inputs\n", inputs.size());
    return 0;
}
