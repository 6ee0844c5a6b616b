// The parameter files on arbitrary bytes: TALVER_FUZZ_DESCRIPTOR reads a descriptor (.INI) into a copy of
// the physics table, else a .PAR.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "flight/ParamTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ParamSlot table[PHYSIK_PARAM_SLOTS];
    std::copy(std::begin(PhysikParamTable), std::end(PhysikParamTable), table);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
#ifdef TALVER_FUZZ_DESCRIPTOR
    ReadParameterIniText(text, table);
#else
    ReadParFile(text, table);
#endif
    return 0;
}
