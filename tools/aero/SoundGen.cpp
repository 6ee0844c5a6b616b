// Writes the engine sounds "zweitakt", "viertakt" and "elektro" into HELI/ and FLUGZEUG/ of the
// given data folder: each a pair, "name.wav" at full power and "name_.wav" at idle, 22050 Hz mono
// 16-bit, one second long. Every partial is a whole number of hertz and the noise is filtered
// round the loop, so each file loops without a click. Deterministic: no clock, a fixed seed.
//
// The flight models play the full-power loop near its own rate at full throttle and the idle loop
// at about 0.7 of its rate at idle, so the idle loops are made at about 1.4 times the idle speed.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 22050;
constexpr int Samples = Rate; // one second
constexpr double Pi = 3.14159265358979323846;

struct Lcg {
    std::uint32_t s;
    double Next() { // -1 .. 1
        s = s * 1664525u + 1013904223u;
        return (s >> 8) / 8388608.0 - 1.0;
    }
};

// The sound of an engine at one speed.
struct Voice {
    int firing;            // Hz: exhaust pulses (2-stroke: rev/s; 4-stroke single: rev/s / 2)
    int harmonics;         // partials of the firing frequency
    double rolloff;        // amplitude of partial k is 1 / k^rolloff
    double pulseSharpness; // 0..1: how much the noise is gated by each firing
    double noise;          // level of the exhaust and air noise
    int whine;             // Hz of an electric motor's whine, 0 none
    int prop;              // Hz of the blade passing, 0 none
    std::uint32_t seed;
};

// One-pole low- and high-pass run twice round the loop so the filter state wraps seamlessly.
std::vector<double> LoopNoise(Lcg& rng, double lowCut, double highCut) {
    std::vector<double> white(Samples), out(Samples);
    for (double& w : white)
        w = rng.Next();
    double aLow = std::exp(-2 * Pi * highCut / Rate), aHigh = std::exp(-2 * Pi * lowCut / Rate);
    double lp = 0, hpIn = 0, hp = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < Samples; ++i) {
            lp = (1 - aLow) * white[i] + aLow * lp;
            hp = aHigh * (hp + lp - hpIn);
            hpIn = lp;
            out[i] = hp;
        }
    return out;
}

std::vector<std::int16_t> Render(const Voice& v) {
    Lcg rng{v.seed};
    std::vector<double> s(Samples, 0.0);
    // Firing harmonics with fixed random phases.
    for (int k = 1; k <= v.harmonics; ++k) {
        double f = static_cast<double>(v.firing) * k;
        if (f > Rate / 2 - 500) break;
        double amp = 1.0 / std::pow(k, v.rolloff), phase = Pi * (rng.Next() + 1);
        for (int i = 0; i < Samples; ++i)
            s[i] += amp * std::sin(2 * Pi * f * i / Rate + phase);
    }
    // Exhaust noise gated by the firing pulses.
    std::vector<double> noise = LoopNoise(rng, 150, 4000);
    for (int i = 0; i < Samples; ++i) {
        double cycle = std::fmod(static_cast<double>(v.firing) * i / Rate, 1.0);
        double gate = (1 - v.pulseSharpness) + v.pulseSharpness * std::exp(-6 * cycle);
        s[i] += v.noise * gate * noise[i] * 6;
    }
    if (v.whine > 0)
        for (int k = 1; k <= 3; ++k)
            for (int i = 0; i < Samples; ++i)
                s[i] += 0.5 / k * std::sin(2 * Pi * v.whine * k * i / Rate);
    if (v.prop > 0)
        for (int k = 1; k <= 4; ++k)
            for (int i = 0; i < Samples; ++i)
                s[i] += 0.35 / k * std::sin(2 * Pi * v.prop * k * i / Rate + k);
    double peak = 1e-9;
    for (double x : s)
        peak = std::max(peak, std::fabs(x));
    std::vector<std::int16_t> pcm(Samples);
    for (int i = 0; i < Samples; ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(s[i] / peak * 0.7 * 32767));
    return pcm;
}

void Put16(std::ofstream& o, std::uint16_t v) {
    char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    o.write(b, 2);
}
void Put32(std::ofstream& o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        o.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool WriteWav(const std::filesystem::path& path, const std::vector<std::int16_t>& pcm) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        if (!o) return false;
        const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
        o.write("RIFF", 4);
        Put32(o, 36 + dataBytes);
        o.write("WAVEfmt ", 8);
        Put32(o, 16);
        Put16(o, 1); // PCM
        Put16(o, 1); // mono
        Put32(o, Rate);
        Put32(o, Rate * 2);
        Put16(o, 2);
        Put16(o, 16);
        o.write("data", 4);
        Put32(o, dataBytes);
        for (std::int16_t x : pcm)
            Put16(o, static_cast<std::uint16_t>(x));
        if (!o.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: aero_soundgen <data folder>\n");
        return 2;
    }
    // Speeds: a .50 two-stroke at 15000 rpm (250 Hz) full and 4200 rpm (70 Hz) for the idle loop;
    // a single-cylinder four-stroke at 11000 rpm (92 Hz firing) and 3400 rpm (28 Hz); an outrunner
    // of 7 pole pairs at 9000 rpm (1050 Hz electrical) and 3000 rpm (350 Hz) with a two-blade prop.
    struct Named {
        const char* name;
        Voice full, idle;
    };
    const Named sounds[] = {
        {"zweitakt", {250, 24, 0.8, 0.6, 0.35, 0, 0, 11}, {70, 30, 0.7, 0.8, 0.25, 0, 0, 12}},
        {"viertakt", {92, 30, 0.6, 0.85, 0.25, 0, 0, 21}, {28, 40, 0.5, 0.9, 0.2, 0, 0, 22}},
        {"elektro", {1050, 2, 1.0, 0.0, 0.12, 1050, 300, 31}, {350, 2, 1.0, 0.0, 0.08, 350, 100, 32}},
    };
    std::filesystem::path root = argv[1];
    for (const char* folder : {"HELI", "FLUGZEUG"}) {
        std::error_code ec;
        std::filesystem::create_directories(root / folder, ec);
        for (const Named& n : sounds) {
            if (!WriteWav(root / folder / (std::string(n.name) + ".wav"), Render(n.full)) ||
                !WriteWav(root / folder / (std::string(n.name) + "_.wav"), Render(n.idle))) {
                std::fprintf(stderr, "aero_soundgen: cannot write %s/%s\n", folder, n.name);
                return 1;
            }
        }
    }
    return 0;
}
