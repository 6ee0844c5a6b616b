/*
 * Picks the control functions the loaded model's parameters call for, for a helicopter (type 0) or
 * an aeroplane (type 1), and skips those a training hold covers. Each picked function goes to
 * AppendUnassignedFunction together with first, and the joined list is appended to text. Other
 * model types add nothing.
 */
#include "flight/FunctionCheck.h"

#include "flight/ParamTable.h"

#include <cmath>

namespace {

bool Above(const ParamSlot& s) {
    // Values at or below 0.0001 count as off.
    return SlotNumber(s) > 0.0001f;
}

} // namespace

void ListUnassignedFunctions(int modelType, const FunktionEntry* table, std::string& text, int& first,
                             const HoverHoldView& holds) {
    first = -1;
    std::vector<std::string> items;
    const ParamSlot* t = PhysikParamTable;
    if (modelType == 0) {
        if (!holds.tail) AppendUnassignedFunction(table, FN_HECKROTOR, items, first);
        if (!holds.pitch) AppendUnassignedFunction(table, FN_NICK, items, first);
        if (!holds.roll) AppendUnassignedFunction(table, FN_ROLL, items, first);
        // The collective is asked for only when the pitch range is non-zero. The throttle is asked
        // for only with the governor off and RC_GAS set.
        if (std::fabs(t[HelSlot::MAX_PITCH].value - t[HelSlot::MIN_PITCH].value) > 0.0001f &&
            !holds.collective)
            AppendUnassignedFunction(table, FN_PITCH, items, first);
        if (t[HelSlot::DREHZAHLREGELUNG].intValue == 0 && t[HelSlot::RC_GAS].intValue != 0 &&
            !holds.collective)
            AppendUnassignedFunction(table, FN_MOTORDROSSEL, items, first);
    } else if (modelType == 1) {
        // Each function counts only when both its throw and its response weight are above the
        // threshold.
        if (Above(t[FluSlot::QUERRUDER_W]) && Above(t[FluSlot::W_ROLL]))
            AppendUnassignedFunction(table, FN_QUERRUDER, items, first);
        if (Above(t[FluSlot::HOEHENRUDER_W]) && Above(t[FluSlot::W_NICK]))
            AppendUnassignedFunction(table, FN_HOEHENRUDER, items, first);
        if (Above(t[FluSlot::SEITENRUDER_W]) && Above(t[FluSlot::W_GIER]))
            AppendUnassignedFunction(table, FN_SEITENRUDER, items, first);
        if (Above(t[FluSlot::POWER]) && Above(t[FluSlot::SCHUB_MASSE]))
            AppendUnassignedFunction(table, FN_MOTORDROSSEL, items, first);
    }
    text += JoinFunctionList(items);
}
