#pragma once
// The start places the simulation sheet and the training dialogs offer: the 3D world's start entries
// by name, or the active panorama's start positions by their display texts.
#include "flight/SimModelLink.h"

#include <string>
#include <vector>

struct SimModel;
class CDXPano;

// The world's start names in file order; a name that an earlier one already begins with (case
// ignored) is not listed again.
std::vector<std::string> WorldStartNames(const SimModel& world);
// The name of the first world entry whose id (its kind) is `kind`; "" when none.
std::string WorldStartName(const SimModel& world, int kind);
// `kind` becomes the id of the last world entry named exactly `name`; unchanged when none is.
void WorldStartByName(const SimModel& world, const std::string& name, int& kind);

// The panorama's names: "Piste mit Gegenwind" when it has more than one runway, then every start
// position's text. Empty for a panorama without start positions.
std::vector<std::string> PanoStartNames(const CDXPano& pano);
// The name a list selects for the setting (kind, ext): kind 100 is the runway into the wind; any other
// the start position the setting finds, which the setting then names exactly. When that name is not
// among `names`, the place in front of the pilot (the setting stays).
std::string PanoStartName(const CDXPano& pano, const std::vector<std::string>& names, int& kind, int& ext);
// The setting (kind, ext) of a listed name; unchanged when no start position has it.
void PanoStartByName(const CDXPano& pano, const std::string& name, int& kind, int& ext);

// The model reader's parameters from the tables, and the names of the world's START lines from the
// string table. A world start names the kind of place; which end of a runway is flown follows the
// wind, so a number field in the text ("Graspiste %02d") is left out. A flight played back from a file
// older than version 4030 was recorded with the model as its file draws it: it is read unshifted.
class ShellModelParamSource : public TableModelParamSource {
  public:
    ModelBuildParams Get() override;
    std::u16string LoadText(int id) override;
};
