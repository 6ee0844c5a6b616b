#pragma once
// The physics parameter sheet (five helicopter or six aeroplane pages) and the simulation parameter
// sheet (wind, camera, other). Each runs modally; after OK the caller commits the pages' lists.
#include "simulator/ParamPages.h"

#include <memory>

// What the physics sheet exchanges beside its lists.
struct PhysicsSheetValues {
    int compHPitch0 = 0; // "Pitchoffset automatisch berechnen" (helicopter)
};

class CPhysikSheet : public platform::PropertySheet {
  public:
    // `modelType` picks the pages; `page` 0 .. n-1 opens that page, anything else the last one shown.
    CPhysikSheet(const std::string& caption, int modelType, int page, std::span<ParamSlot> table,
                 PhysicsSheetValues& values, const SheetServices& services, QWidget* parent = nullptr);
    // Commits every page that was shown; true when a value changed.
    bool CommitAll();

  private:
    std::vector<ParamPage*> pages_;
};

// The wind page's coupling of the Beaufort grade with speed, gust and direction tolerance, on the
// list's model: `lastLine` is the line just left. Returns the line to select, -1 for none.
int WindCoupling(ParamEditModel& list, int lastLine, int currentLine);

struct SimSheetValues {
    int simSmoke = 0, simSound = 0, datenanzeige = 0, kollisionserkennung = 0;
    int kameraposition = -1; // 0 follows the model, 1 stands at the pilot
    bool soundDevice = true;
    bool panorama = false;
    int modelType = 0;
    // The start positions offered (names) and chosen; the program maps names to its settings.
    std::vector<std::string> startNames;
    std::string heliStart, flugzeugStart;
    bool startListsEnabled = true;
    // Called when a list's choice changes (heli true for the helicopter list) and at the exchange.
    std::function<void(bool heli, const std::string& name, bool interactive)> selectStart;
};

class CSimSheet : public platform::PropertySheet {
  public:
    CSimSheet(const std::string& caption, int page, SimSheetValues& values, const SheetServices& services,
              QWidget* parent = nullptr);
    bool CommitAll();

  private:
    std::vector<ParamPage*> pages_;
};
