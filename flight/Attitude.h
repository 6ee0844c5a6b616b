#pragma once
// Rotational axes of the flown body and the attitude update.
#include "geometry/SimVec.h"

struct AxisState {
    float moment = 0;  // N m
    float inertia = 1; // kg m^2
    float accel = 0;
    float prevAccel = 0;
    float rate = 0; // rad/s
    float prevRate = 0;
    float angleStep = 0; // radians turned in the last sub-step
    // How fast the moment falls as the rate grows (N m s) and as the axis turns (N m per radian), so that
    // stiff dampers and springs on a light axis do not swing it up from one sub-step to the next (see
    // AxisAcceleration). Whoever writes the moment sets them; the step clears them after use.
    float damping = 0;
    float stiffness = 0;
};

void AxisInit(AxisState& axis, float inertia);
// The moment over the inertia, or over the least inertia a sub-step of length h carries stably with the
// axis' damping and stiffness.
float AxisAcceleration(const AxisState& axis, float h);
void AxisStepEuler(AxisState& axis, float h);
// Called with h = dt / 2: the trapezoid rule over the sub-step.
void AxisStepTrapezoid(AxisState& axis, float h);

// Turns the attitude by the rotation vector (pitch, yaw, roll) given in body axes.
void RotateBasis(float yawStep, float pitchStep, float rollStep, Basis& attitude);

// Moves the position a fifth of the way back toward start along one body axis' horizontal projection.
void HoldTowardStart(const Vector3& axis, const Vector3& start, Vector3& position);
float AxisHeading(const Basis& basis);
float ModelHeading(const Basis& basis);
// The heading the data line shows, in whole degrees from 0 to 359: a heading just under a full turn
// shows 0, not 360. In a panorama north lies a quarter turn from the 3D world's.
int DataLineHeading(const Basis& basis, bool panorama);
