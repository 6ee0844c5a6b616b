#pragma once
// The table of rounding pairs: per pair of faces whether their common edge is rounded, and the
// lookups of mirror faces across the symmetry plane x = 0.
#include <vector>

#include "modeldata/ModelRecord.h"

bool PointsAreMirrored(const Vector3& position, const ModelPoint& point);
bool GroupsShareCorner(const ModelRecord& m, int a, int b);
int GetEdgeRounding(ModelRecord& m, int a, int b); // 1 rounded, 0 sharp
bool IsCreaseEdge(const ModelRecord& m, int a, int b);
int FindRoundingPair(const ModelRecord& m, int a, int b);
// For every pair, the first pair naming the same two groups (FindRoundingPair of its two groups), found
// for the whole table at once.
std::vector<int> FirstRoundingPairs(const ModelRecord& m);
void SetRoundingState(ModelRecord& m, int pair, int state);
int GetRoundingState(const ModelRecord& m, int pair);
int MirrorRoundingState(ModelRecord& m, int pair); // 0, or -1 when the table is full
void RemoveRoundingPairsOfGroup(ModelRecord& m, int group);
bool SpansSymmetryPlane(const ModelRecord& m, int group);
int FindMirrorGroup(const ModelRecord& m, int group);
int SetFaceEdgesSharp(ModelRecord& m, int face);   // 0, or -1 when the table is full
int SetFaceEdgesRounded(ModelRecord& m, int face); // 0, or -1 when the table is full
void ReportRoundingTableFull();
// Appends a pair when there is room below `limit`; false otherwise.
bool AppendRoundingPair(ModelRecord& m, int first, int second, int limit);
