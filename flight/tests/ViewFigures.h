#pragma once
// What the pilot's picture shows of a model: the camera of the flight (its field of view by distance)
// looking from the eye at the model, in a view of the given size (the field of view is the wider side's).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "flight/Sim.h"
#include "flight/tests/Harness.h"

struct ViewFigures {
    double fovDeg = 0;         // the wider side's field of view
    double modelPixels = 0;    // the model's size across the picture, pixels
    double modelWidth = 0;     // the same as a share of the picture's width
    double horizonFromTop = 0; // where the horizon lies, share of the picture's height from the top
    std::string Describe() const {
        char s[160];
        std::snprintf(s, sizeof s,
                      "view %.1f deg, model %.0f px (%.2f of the width), horizon at %.2f from the top",
                      fovDeg, modelPixels, modelWidth, horizonFromTop);
        return s;
    }
};

// `viewLimitDeg`: a panorama's photo reaches that far down from the zenith, and the picture's lower
// edge stays on it (0: the 3D world).
inline ViewFigures PictureOf(const Sim& sim, const Vector3& eye, const Vector3& model, float size, int width,
                             int height, double viewLimitDeg = 0) {
    ViewFigures v;
    const Vector3 d = simv::Sub(model, eye);
    const float distance = simv::Length(d);
    const double fov = sim.FieldOfView(distance);
    const double aspect = static_cast<double>(width) / height;
    const double tanH = std::tan(fov / 2), tanV = tanH / aspect;
    v.fovDeg = fov * 180 / 3.14159265358979;
    v.modelPixels = size / distance * width / (2 * tanH);
    v.modelWidth = v.modelPixels / width;
    // The camera looks at the model: a level line of sight lies as far above the picture's centre as the
    // model below it.
    double centre = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)); // elevation of the view's centre
    if (viewLimitDeg > 0)
        centre = std::fmax(centre, (90 - viewLimitDeg) * 3.14159265358979 / 180 + std::atan(tanV));
    v.horizonFromTop = 0.5 + std::tan(centre) / (2 * tanV);
    return v;
}

// The shipped models' sizes: the helicopter's rotor diameter and the aeroplane's span, metres.
struct ShippedModelSizes {
    float rotor = 0, span = 0;
};
inline ShippedModelSizes ReadShippedModelSizes() {
    ShippedModelSizes s;
    HelParams h;
    FluParams f;
    if (LoadShippedHelicopter(h)) s.rotor = h.ROTORDURCHMESSER;
    if (LoadShippedAeroplane(f)) s.span = f.SPANNWEITE;
    return s;
}

// Starts the flight on the shipped parameter file's values; false when the file cannot be read.
inline bool StartOnShippedParameters(Harness& h) {
    std::vector<ParamSlot> shipped(SIM_PARAM_SLOTS);
    if (!ReadParameterIni(std::string(TALVER_SHIPPED_DATA) + "/SIMPARA.INI", shipped).ok) return false;
    h.sim.sp.ReadTable(shipped);
    h.Start();
    return true;
}

// Each shipped model at `model`, seen from `eye` in a 1024 x 768 picture, shows with room around it and
// the horizon in the picture. `place` names the start place in the failures.
inline void ExpectModelAndHorizonInView(const Sim& sim, const Vector3& eye, const Vector3& model,
                                        const ShippedModelSizes& sizes, const std::string& place,
                                        double viewLimitDeg = 0) {
    for (float size : {sizes.rotor, sizes.span}) {
        const ViewFigures v = PictureOf(sim, eye, model, size, 1024, 768, viewLimitDeg);
        SCOPED_TRACE(place + ": model " + std::to_string(size) + " m, " + v.Describe());
        EXPECT_LT(v.modelWidth, 1.0 / 3) << "the model fills the picture";
        EXPECT_GT(v.horizonFromTop, 0.08) << "no sky above the horizon";
        EXPECT_LT(v.horizonFromTop, 0.6) << "the horizon in the lower half";
    }
}
