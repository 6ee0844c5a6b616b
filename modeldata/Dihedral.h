#pragma once
// The wing dihedral dialog's model side: every point of the wing band (|x| > 0.1, -0.4 < z < 0.25)
// is raised in proportion to |x| from the positions saved when the dialog opened.
#include <vector>

#include "modeldata/EditorProject.h"
#include "modeldata/ModelRecord.h"

class DihedralEdit {
  public:
    static constexpr int kNeutral = 49; // slider position without change (range 0 to 100)

    // Saves every point's position and object-local position.
    explicit DihedralEdit(ModelRecord& m);
    // Applies a slider position: y = RoundToGrid(f·|x|·0.25 + saved y, 1000), f = (s − 49)·0.02.
    // The caller refreshes the 3D view.
    void Apply(int slider);
    // Cancel: every point back as saved.
    void Restore();
    // OK: the project is modified and "V-Stellungswinkel ändern" (61446) pushed, moved or not.
    void Commit(EditorProject& app);

  private:
    struct Saved {
        float x, y, z, lx, ly, lz;
    };
    ModelRecord& m_;
    std::vector<Saved> saved_;
};
