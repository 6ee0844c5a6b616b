#pragma once
// Preparation of a read model for flight (centre of gravity, metres, frames of moving parts, point radii,
// contact edges) and the 3D world's obstacle tests.
#include "engine/SimModel.h"

struct EdgeCandidates {
    int count = 0;
    std::array<int, SIM_MAX_EDGE_CANDIDATES> first{};
    std::array<int, SIM_MAX_EDGE_CANDIDATES> second{};
    std::array<int, SIM_MAX_EDGE_CANDIDATES> selected{};
};

// Returns false when the moving parts need more frame slots than the record holds.
bool ApplyCentreOfGravity(SimModel& model, float size);
void ComputePointRadii(SimModel& model);
void UpdatePointRadius(SimModel& model, int point);
void BuildContactData(SimModel& model);
void AddEdgeCandidate(int a, int b, EdgeCandidates& candidates);
void SelectSilhouetteEdges(const SimModel& model, const Vector3& direction, const Vector3& axis,
                           EdgeCandidates& candidates);
int MarkLowestCrossingEdge(const SimModel& model, const Plane& slice, const Plane& reference,
                           EdgeCandidates& candidates);
// Merges edge j into edge i when they continue each other (the four rules); true when merged.
bool MergeContactEdges(SimModel& model, int i, int j);

// modelPosition: the flown model's world position; size: physics slot 12.
bool HitsFixedObstacle(const SimModel& model, const SimModel& world, const Vector3& modelPosition, float size);
bool HitsTree(const SimModel& world, const Vector3& modelPosition, float size);

bool IsLowReferencePoint(int point, const SimModel& model);
