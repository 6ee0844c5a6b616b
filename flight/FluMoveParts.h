#pragma once
// The aeroplane's control surfaces turned on screen by the control deflections.
struct SimModel;

// Deflections in degrees; the maxima are the model's full throws, which bound the mixed surfaces.
struct ControlDeflections {
    float rudder = 0, elevator = 0, aileron = 0, flap = 0;
    float differential = 1; // share of the aileron throw on the downgoing side
    float maxRudder = 0, maxElevator = 0, maxAileron = 0, maxFlap = 0;
};

// Orients the frame of every control surface in use about its hinge axis.
void FluMoveParts(SimModel& model, const ControlDeflections& c);
