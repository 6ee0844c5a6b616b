#pragma once
// Removing elements of the model record with every index that refers to them renumbered: groups,
// rotors and points. The pages and the model tools share these; none of them asks or shows
// anything except through the callback it is given.
#include <functional>

#include "modeldata/ModelRecord.h"

// The pool entries a group holds (corners, texture values, tube points, wheel block).
int GroupPoolLength(const ModelGroup& g);
// Removes group `group`: its pool blocks, its rounding pairs; later groups move down and the
// objects' group ranges follow.
void DeleteModelGroup(ModelRecord& m, int group);

// The rotor index of a point's special function, or -1 when it carries no rotor code. Any of bits
// 12 to 15 makes a rotor code: a file may give a rotor index without visibility bits.
inline int RotorOfCode(int code) {
    return (code & 0xF000) ? (code >> 12) & 3 : -1;
}
// Frees a rotor slot; later rotors move down and the points' rotor codes follow them.
void RemoveRotor(ModelRecord& m, int slot);

// Removes point P and renumbers every point index of the model. `fixObject(object)` is asked for
// each object hanging on P (last first); false there stops the removal and returns false (the
// caller rolls back). References to P become none; control surfaces lose a hinge or trailing-edge
// point that was P; gear legs on P are freed; the smoke point on P becomes none.
bool DeletePointRenumbered(ModelRecord& m, int point, const std::function<bool(int object)>& fixObject);
