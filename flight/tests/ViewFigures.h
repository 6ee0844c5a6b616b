#pragma once
// What the pilot's picture shows of a model: the camera of the flight (its field of view by distance)
// looking from the eye at the model, in a view of the given size (the field of view is the wider side's).
#include <cmath>
#include <cstdio>
#include <string>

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
