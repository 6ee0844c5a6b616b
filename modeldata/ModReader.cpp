/*
 * Reads a text model file line by line into an existing ModelRecord, appending its points, groups,
 * textures, colours and rotors after those the record already holds. Run stores the record's
 * counts as bases (P0_, G0_, T0_, C0_, R0_), and the Read methods offset the file's numbers by
 * them. Line dispatches on each line's first token to a Read method, which parses from the cursor
 * cur_ and sets err_ when a value can't be read. Point, group, texture and colour references are
 * collected in refs_ and checked against the final counts only after the last line, so a line may
 * name something defined later. The counts are committed only when every check passes; a failure
 * returns the failing line and restores the pool and rounding counts.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "modeldata/EdgeRounding.h"
#include "modeldata/ModFileReader.h"
#include "modeldata/ModelGeometry.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelTexts.h"
#include "platform/base/FileRead.h"

using namespace ModelBox;

namespace modreader {

// The message for running out of group or pool room, id 61407, shared by ReadGroup and the
// texture-coordinate reader.
std::string Full() {
    return ModelText(61407, "Das Objekt kann nicht importiert werden, da   \r\ndie maximale Flächenanzahl "
                            "überschritten würde. ");
}

namespace {

// Pi over 180: an angle of 90 in the file becomes about 1.5708 radians.
constexpr float kDegToRad = 0.01745329f;

} // namespace

// Returns 0 on success, -1 when the file can't be read, kReadTooLarge when it exceeds
// kMaxFileBytes, and otherwise the number of the line where reading stopped.
int ModReader::Run() {
    std::string content;
    switch (platform::ReadFileBounded(path_, content, ModFileLimits::kMaxFileBytes)) {
    case platform::ReadStatus::Ok:
        break;
    case platform::ReadStatus::TooLarge:
        return ModFileLimits::kReadTooLarge;
    case platform::ReadStatus::CannotRead:
        return -1;
    }
    ModTextSource src(std::move(content), EditorLimits::LINE_CHARS);
    // src lives in this frame, so src_ is valid only while Run runs; CountColoursLeft and the
    // embedded-texture reader depend on it.
    src_ = &src;
    // -1 marks a file colour number that no RGBAM line has set yet; ReadRgbam stores model colour
    // indices here, and GiveUpDefaultColours shifts only entries at or above 0.
    std::fill(std::begin(colourMap_), std::end(colourMap_), -1);
    P0_ = m_.pointCount;
    G0_ = m_.groupCount;
    O_ = m_.objectCount;
    T0_ = m_.textureCount;
    // modelColours_ keeps the record's colour count for the limit message even after
    // GiveUpDefaultColours sets C0_ to 0.
    C0_ = modelColours_ = m_.colourCount;
    if (options_) options_->firstColour = C0_;
    // The file's ROTOR lines fill slots from this count, and point rotor bits are offset by it
    // too.
    R0_ = CountUsedRotors(m_);
    const int pool0 = m_.pool.count, rounding0 = m_.roundingCount;
    // Point, group and texture counts need no undo, because they are written to the record only
    // after the last check; entries stored past them stay outside the counts.
    auto failAt = [&](int line) {
        m_.pool.count = pool0;
        m_.roundingCount = rounding0;
        return line;
    };

    std::string line;
    while (src.NextLine(line)) {
        line_ = src.LineNumber();
        cur_ = line.c_str();
        std::string_view token = NextToken(cur_);
        // The strict greater-than lets a group fill the pool exactly; one entry more stops the
        // read at this line.
        if (!Line(token) || m_.pool.count > MODEL_POOL_SIZE) return failAt(line_);
    }
    // Smoke is placed only after the whole file is read, so a point read after the RAUCH line can
    // still be matched.
    PlaceSmoke();
    // For example, a model with 10 points and a file with 5 gives finalPoints 15, so a reference
    // to point 15 fails at the line that made it.
    int finalPoints = P0_ + np_, finalGroups = G0_ + ng_, finalTextures = T0_ + nt_, finalColours = C0_ + nc_;
    for (const Reference& r : refs_) {
        int limit = r.kind == Reference::Point     ? finalPoints
                    : r.kind == Reference::Group   ? finalGroups
                    : r.kind == Reference::Texture ? finalTextures
                                                   : finalColours;
        if (r.value >= limit) return failAt(r.line);
    }
    // Committed only here, so a failed read leaves the record's counts as they were.
    m_.pointCount = finalPoints;
    m_.groupCount = finalGroups;
    m_.textureCount = finalTextures;
    m_.colourCount = finalColours;
    FinishTextures();
    return 0;
}

// Returns false to stop the read; a token that matches nothing returns true, so unknown lines are
// skipped.
bool ModReader::Line(std::string_view t) {
    // Lines that read elements fail when an earlier line left the error flag set.
    static const char* const elementLines[] = {
        "TEXTUR", "TEXDATA", "ROTOR", "HAUPTROTOR", "HECKROTOR", "EDEF", "E",      "RGBAM", "REIFEN",   "P",
        "STEPS",  "RUDER",   "L",     "Y",          "B",         "F",    "FBODEN", "TEX",   "REIFENTEX"};
    // PADD, SCALE, MOVE, TEXMAX and the other setting lines don't check err_ themselves; a value
    // they failed to read stops the read at the next element line instead.
    for (const char* k : elementLines)
        if (t == k && err_) return false;

    if (t == "WURFSTART") {
        m_.handLaunch = 1;
    } else if (t == "HELI" || t == "FLUGZEUG") {
        // The type is set only when the record had no groups, so importing into an existing model
        // keeps its type: HELI gives 0, FLUGZEUG gives 1.
        if (G0_ == 0) m_.modelType = t == "HELI" ? 0 : 1;
    } else if (t == "TEXMAX") {
        ReadTexMax();
    } else if (t == "TEXTUR" || t == "TEXDATA") {
        return ReadTexture(t == "TEXDATA");
    } else if (t == "PADD") {
        padd_ = Int(SEP_B);
    } else if (t == "ROTX") {
        // Kept in radians; ReadRotor turns ROTOR axes about X by it.
        rotx_ = Float(SEP_B) * kDegToRad;
    } else if (t == "RAUCH") {
        ReadSmoke();
    } else if (t == "ROTOR" || t == "HAUPTROTOR" || t == "HECKROTOR") {
        return ReadRotor(t);
    } else if (t == "FAHRWERK") {
        return ReadGear();
    } else if (t == "SCALE") {
        // SCALE sets all three axes, and a later SCALE-X, SCALE-Y or SCALE-Z overrides one of
        // them; only lines read afterwards use the new values.
        float s = Float(SEP_B);
        scale_ = {s, s, s};
    } else if (t == "SCALE-X") {
        scale_.x = Float(SEP_B);
    } else if (t == "SCALE-Y") {
        scale_.y = Float(SEP_B);
    } else if (t == "SCALE-Z") {
        scale_.z = Float(SEP_B);
    } else if (t == "MOVE") {
        move_.x = Float(SEP_A);
        move_.y = Float(SEP_A);
        move_.z = Float(SEP_B);
    } else if (t == "EDEF") {
        return ReadEdgeDefault();
    } else if (t == "E") {
        return ReadEdge();
    } else if (t == "MAXCOLOR") {
        maxColour_ = Float(SEP_B);
        // The negated comparison also rejects NaN, because ReadRgbam divides by this value.
        if (!(maxColour_ > 0.0f)) return false; // would divide by zero
    } else if (t == "RGBAM") {
        return ReadRgbam();
    } else if (t == "P") {
        return ReadP();
    } else if (t == "STEPS") {
        int n = Int(SEP_B);
        // Accepted only from 3 to 15; later L and Y groups take it as their segment count.
        if (n < 3 || n > 15 || !EndOk()) return false;
        steps_ = n;
    } else if (t == "RUDER") {
        return ReadRudder();
    } else if (t == "REIFEN" || t == "L" || t == "Y" || t == "B" || t == "F" || t == "FBODEN") {
        return ReadGroup(t);
    } else if (t == "TEX") {
        return ReadTex();
    } else if (t == "REIFENTEX") {
        return ReadWheelTexture();
    }
    return true;
}

// RAUCH: where the smoke leaves, placed once the points are known.
void ModReader::ReadSmoke() {
    // The calls run in order, so the file gives y first, then z, then x.
    Vector3 v;
    v.y = Float(SEP_A);
    v.z = Float(SEP_C);
    v.x = Float(SEP_B);
    // Only the first RAUCH line counts, and only when the model has no smoke point (-1); -2 marks
    // a position waiting for PlaceSmoke.
    if (m_.smokePoint == -1) {
        Transform(v);
        smoke_ = v;
        m_.smokePoint = -2;
    }
}

// FAHRWERK: the first gear not yet read, with its retract rotation.
bool ModReader::ReadGear() {
    // Each FAHRWERK line fills the next gear still marked -1, and marking it 99 moves the
    // following line on; with no free gear the line is accepted unread.
    for (ModelGear& g : m_.gears) {
        if (g.retractFunction != -1) continue;
        int p = Int(SEP_A);
        float rx = Float(SEP_A), ry = Float(SEP_A), rz = Float(SEP_C);
        float duration = Float(SEP_A), twist = Float(SEP_B);
        // GEAR_POINT_NONE passes through without the offset; other numbers are added in 64 bits,
        // so the sum can't wrap before Sum and PointRef see it.
        if (p != GEAR_POINT_NONE) {
            p = Sum(std::int64_t(p) + P0_);
            if (!PointRef(p)) return false;
        }
        g.point = p;
        g.rotX = rx * kDegToRad;
        g.rotY = ry * kDegToRad;
        g.rotZ = rz * kDegToRad;
        g.twist = twist * kDegToRad;
        g.retractFunction = 99;
        // One duration serves the whole model, so the last FAHRWERK line read sets it.
        m_.retractDuration = duration;
        break;
    }
    return true;
}

// EDEF: the object's default edge state.
bool ModReader::ReadEdgeDefault() {
    int v = Int(SEP_B);
    if ((v != 0 && v != 1) || !EndOk()) return false;
    // O_ is the object count at start, the index of the object this file becomes; beyond the table
    // the value is dropped but the line is still accepted.
    if (O_ < MODEL_MAX_OBJECTS) m_.objects[O_].defaultEdge = v;
    return true;
}

// E: one pair of groups whose common edge is rounded or sharp.
bool ModReader::ReadEdge() {
    // As many pairs as the model's table can hold and the export writes (the face commands reach one more
    // than a reader or a query adds).
    if (m_.roundingCount > MODEL_MAX_EDGES)
        return Fail(61404,
                    ModelText(61404,
                              "Das Objekt kann nicht importiert werden, da   \r\ndie maximale Kantenanzahl "
                              "überschritten würde. "));
    int a = GroupNumber(SEP_A), b = GroupNumber(SEP_A), state = Int(SEP_B);
    // Only the group table's size is checked here; Run checks the final group count through refs_,
    // since an E line may name a group read later.
    if (a < 0 || a >= MAX_MODEL_G || b < 0 || b >= MAX_MODEL_G || (state != 0 && state != 1) || !EndOk())
        return false;
    refs_.push_back({Reference::Group, a, line_});
    refs_.push_back({Reference::Group, b, line_});
    AppendRoundingPair(m_, a, b, MODEL_MAX_EDGES + 1);
    // The state goes to the pair just appended, the last entry at roundingCount - 1.
    SetRoundingState(m_, m_.roundingCount - 1, state);
    return true;
}

// RUDER: a control surface's hinge and trailing edge points.
bool ModReader::ReadRudder() {
    int code = Int(SEP_A);
    int h1 = PointNumber(SEP_A), h2 = PointNumber(SEP_A), te = PointNumber(SEP_B);
    // The kind is the code's bits from 8 up: a code of 0x0305 gives kind 3 and uses rudders[2].
    int kind = code >> 8;
    if (kind < 1 || kind > 16 || err_) return false;
    // When a point already carries this code, the rudder is left as it is and the line still
    // succeeds.
    if (FindPointBySpecialFunction(m_, code) < 0) {
        if (!PointRef(h1) || !PointRef(h2) || !PointRef(te)) return false;
        ModelRudder& r = m_.rudders[kind - 1];
        r.defined = 1;
        r.hinge1 = h1;
        r.hinge2 = h2;
        r.trailing = te;
    }
    return true;
}

bool ModReader::ReadRgbam() {
    int number = Int(SEP_A);
    int r = Int(SEP_A), g = Int(SEP_A), b = Int(SEP_A);
    float alpha = Float(SEP_A), material = Float(SEP_B);
    if (number < 0 || number > 256) return false;
    for (int c : {r, g, b})
        if (c < 0 || static_cast<float>(c) > maxColour_)
            return !err_ && Fail(mtext::ColourValueOffScale,
                                 FormatModelText(mtext::ColourValueOffScale,
                                                 "Die Farbe %d hat den Wert %d; ein Farbwert liegt zwischen 0 "
                                                 "und %g, der Farbskala (MAXCOLOR).",
                                                 number, c, static_cast<double>(maxColour_)));
    if (!(alpha >= 0.0f && alpha <= 1.0f) || !EndOk()) return false;
    // When the record is full, options allow it and no element has yet used a colour, the record's
    // default colours give way before the limit is checked.
    if (C0_ + nc_ >= MODEL_MAX_COLOURS && options_ && options_->defaultColoursSpare && !coloursUsed_)
        GiveUpDefaultColours();
    const int target = C0_ + nc_;
    if (target >= MODEL_MAX_COLOURS) {
        // The message counts this colour, the ones already read and the RGBAM lines still to come:
        // with nc_ 3 and 4 lines left it reports 8.
        const int fileColours = nc_ + 1 + CountColoursLeft();
        return Fail(61405,
                    ModelText(61405, "Das Objekt kann nicht importiert werden, da   \r\ndie maximale "
                                     "Farbanzahl überschritten würde. ") +
                        "\r\n\r\n" +
                        FormatModelText(mtext::ColoursOverModel,
                                        "Das Modell hat %d Farben, das Objekt bringt %d mit; ein Modell "
                                        "kann höchstens %d Farben haben.",
                                        modelColours_, fileColours, MODEL_MAX_COLOURS));
    }
    colourMap_[number] = target;
    ModelColour& c = m_.colours[target];
    // Scaled from the MAXCOLOR range to 0..255 and truncated: with MAXCOLOR 100, a value of 50
    // gives 127.5, stored as 127.
    c.r = static_cast<std::uint8_t>(static_cast<int>(r * 255.0 / maxColour_));
    c.g = static_cast<std::uint8_t>(static_cast<int>(g * 255.0 / maxColour_));
    c.b = static_cast<std::uint8_t>(static_cast<int>(b * 255.0 / maxColour_));
    c.alpha = alpha;
    c.material = material;
    c.imported = 1;
    ++nc_;
    return true;
}

// A whole model opened as a new one: its colours take the place of the new model's two defaults, so that
// the model exported comes back as it was. Only before any element named a colour, which all exports do.
void ModReader::GiveUpDefaultColours() {
    // With k 2 and nc_ 3, the file's colours at 2..4 move to 0..2; slots 3..4 are reset; every
    // mapped target drops by 2. memmove handles the overlap.
    const int k = C0_;
    std::memmove(static_cast<void*>(&m_.colours[0]), &m_.colours[k], sizeof(ModelColour) * nc_);
    for (int c = nc_; c < nc_ + k; ++c) {
        ModelColour& free = m_.colours[c];
        free = ModelColour{};
        free.alpha = 1.0f;
        free.material = -1.0f;
        free.textureSlot = -1;
    }
    for (int& target : colourMap_)
        if (target >= 0) target -= k;
    C0_ = 0;
    options_->firstColour = 0;
    options_->defaultColoursSpare = false;
}

// The colours the rest of the file would bring (its RGBAM lines), for the message that refuses them. The
// reading stops here, so its lines are taken as they come, the bytes of embedded textures skipped.
int ModReader::CountColoursLeft() {
    int n = 0;
    std::string line, bytes;
    while (src_->NextLine(line)) {
        const char* c = line.c_str();
        const std::string_view t = NextToken(c);
        if (t == "RGBAM") {
            ++n;
        } else if (t == "TEXDATA") {
            bool err = false;
            const int length = ParseInt(c, SEP_A, err);
            if (err || length < 0 || !src_->ReadBytes(bytes, static_cast<std::size_t>(length))) break;
        }
    }
    return n;
}

bool ModReader::ReadP() {
    // Checked before any value is read, so a full point table stops at this line with a message.
    if (P0_ + np_ >= MAX_MODEL_P)
        return Fail(61406,
                    ModelText(61406,
                              "Das Objekt kann nicht importiert werden, da   \r\ndie maximale Punktanzahl "
                              "überschritten würde. "));
    Vector3 v;
    v.x = Float(SEP_A);
    v.y = Float(SEP_A);
    v.z = Float(SEP_A);
    Transform(v);
    // The same rounding PlaceSmoke gives a point it adds, so the two treat coordinates alike.
    RoundVector(&v, 1000.0f);
    if (err_ || !ModelCoordinateOk(v.x) || !ModelCoordinateOk(v.y) || !ModelCoordinateOk(v.z)) return false;
    ModelPoint& p = NewPoint(v);
    int objectRef = O_ < MODEL_MAX_OBJECTS ? m_.objects[O_].reference : -1;
    // A point of an object whose reference point has a special function takes that function and
    // reference, and the rest of the line is not read.
    if (objectRef >= 0 && objectRef < m_.pointCount && m_.points[objectRef].SpecialFunction != 0) {
        p.SpecialFunction = m_.points[objectRef].SpecialFunction;
        p.reference = m_.points[objectRef].reference;
    } else {
        int s = Int(SEP_C);
        // -1 marks a hidden point with no function.
        if (s == -1) {
            p.hidden = 1;
            s = 0;
        }
        // Bits 12-13 hold the rotor, offset by R0_, and bits 14-15 are kept while bits 0-11 are
        // dropped: 0x1000 with R0_ 2 becomes rotor 3, that is 0x3000; a rotor past MODEL_ROTORS
        // clears the function.
        if (s & 0xF000) {
            int rotor = ((s >> 12) & 3) + R0_;
            s = rotor < MODEL_ROTORS ? rotor * 4096 + (s & 0xC000) : 0;
        }
        // A function in bits 8-11 that another point already holds is dropped, so at most one
        // point has it.
        if ((s & 0x0F00) && FindPointBySpecialFunction(m_, s) >= 0) s = 0;
        p.SpecialFunction = s;
        if (s != 0) {
            int ref = Int(SEP_B);
            // REF_GEAR and REF_NONE pass through as they are; any other reference is offset like a
            // point number and checked.
            if (ref == REF_GEAR || ref == REF_NONE) {
                p.reference = ref;
            } else {
                ref = Sum(std::int64_t(ref) + P0_);
                if (!PointRef(ref)) return false;
                p.reference = ref;
            }
        }
    }
    if (err_) return false;
    ++np_;
    return true;
}

bool ModReader::ReadGroup(std::string_view t) {
    if (t == "REIFEN") return ReadWheel();
    if (t == "L") return ReadCylinder();
    // Y, B, F, FBODEN: a count and a point list in the pool.
    if (G0_ + ng_ >= MAX_MODEL_G || m_.pool.count >= MODEL_POOL_SIZE) return Fail(61407, Full());
    int n = Int(SEP_A);
    if (n < MIN_POLYECKEN || n > MAX_POLYECKEN || err_) return false;
    // Called before the point list is read, with n, the corner count.
    if (!GroupRoom(n)) return false;
    // A group that fails takes its point list out of the pool again.
    const int poolBefore = m_.pool.count;
    PoolRef list;
    // PointList puts the n corner numbers into the pool first; the type's reader then reads the
    // rest of the line.
    const bool ok = PointList(n, list) && (t == "Y"   ? ReadTube(n, list)
                                           : t == "B" ? ReadThickFace(n, list)
                                                      : ReadFace(n, list)); // F, FBODEN
    if (!ok) m_.pool.count = poolBefore;
    return ok;
}

// REIFEN: a wheel with its block of ten pool entries.
bool ModReader::ReadWheel() {
    // Entry 3 of the block holds the centre, and entries 7, 8 and 9 hold the texture u, v and
    // radius that TEX and REIFENTEX lines set later.
    if (!GroupRoom(10)) return false;
    int centre = PointNumber(SEP_A);
    float radius = Float(SEP_A), width = Float(SEP_A), rim = Float(SEP_A);
    int colour = Int(SEP_A), rimColour = Int(SEP_A), sf = Int(SEP_A);
    // Read only to move the cursor past the value.
    Int(SEP_B); // the reference is not used
    int mc, mr;
    if (!EndOk() || centre > P0_ + np_ || !PointRef(centre) || !MapColour(colour, mc, false) ||
        !MapColour(rimColour, mr, false) || !SizesOk({radius * scale_.y, rim * scale_.y, width * scale_.x}))
        return false;
    ModelGroup& g = NewGroup(GROUP_WHEEL);
    int at = m_.pool.count;
    for (int k = 0; k < 10; ++k)
        m_.pool.data[at + k] = -1;
    m_.pool.data[at + 3] = centre;
    m_.pool.data[at + 7] = m_.pool.data[at + 8] = m_.pool.data[at + 9] = 0;
    m_.pool.count += 10;
    g.g.w.block = PoolRef::At(at);
    // Only bits 5 and 6 of the file's value (32 and 64) go onto the centre point.
    m_.points[centre].SpecialFunction = sf & 96;
    g.g.w.radiusAsRead = g.g.w.radius = radius * scale_.y;
    g.g.w.rimRadiusAsRead = g.g.w.rimRadius = rim * scale_.y;
    g.g.w.widthAsRead = g.g.w.width = width * scale_.x;
    g.colour = static_cast<std::uint8_t>(mc);
    g.g.w.rimColour = static_cast<std::uint8_t>(mr);
    // TEX and REIFENTEX lines attach to current_; L and Y groups don't set it, so TEX lines after
    // them still address the group set before.
    current_ = G0_ + ng_++;
    texLines_ = 0;
    return true;
}

// L: a cylinder between two points.
bool ModReader::ReadCylinder() {
    if (!GroupRoom(0)) return false;
    int p1 = PointNumber(SEP_A), p2 = PointNumber(SEP_A);
    float radius = Float(SEP_A);
    int colour = Int(SEP_A), lid1 = Int(SEP_A), lid2 = Int(SEP_B);
    // A negative colour marks the group as hidden.
    bool hidden = colour < 0;
    int mc, m1, m2;
    if (!EndOk() || !PointRef(p1) || !PointRef(p2) || !MapGroupColour(colour, mc) ||
        !MapColour(lid1, m1, true) || !MapColour(lid2, m2, true) || !SizesOk({radius * scale_.x}))
        return false;
    ModelGroup& g = NewGroup(GROUP_CYLINDER);
    g.g.c.end1 = p1;
    g.g.c.end2 = p2;
    g.g.c.radiusAsRead = g.g.c.radius = radius * scale_.x;
    g.g.c.lid1 = static_cast<std::uint8_t>(m1);
    g.g.c.lid2 = static_cast<std::uint8_t>(m2);
    g.g.c.segments = static_cast<std::uint8_t>(steps_);
    g.colour = static_cast<std::uint8_t>(mc);
    g.hidden = hidden ? 1 : 0;
    ++ng_;
    return true;
}

// Y: a tube along the point list read.
bool ModReader::ReadTube(int n, PoolRef list) {
    float radius = Float(SEP_A);
    int colour = Int(SEP_A), lidA = Int(SEP_A), lidB = Int(SEP_B);
    int mc, m2, m1;
    // The file gives lidB's colour second: lidA maps to lid2, lidB to lid1.
    if (!EndOk() || !MapGroupColour(colour, mc) || !MapColour(lidA, m2, true) || !MapColour(lidB, m1, true) ||
        !SizesOk({radius * scale_.x}))
        return false;
    ModelGroup& g = NewGroup(GROUP_TUBE);
    g.g.y.points = list;
    g.g.y.count = static_cast<std::uint8_t>(n);
    g.g.y.radiusAsRead = g.g.y.radius = radius * scale_.x;
    g.g.y.lid2 = static_cast<std::uint8_t>(m2);
    g.g.y.lid1 = static_cast<std::uint8_t>(m1);
    g.g.y.segments = static_cast<std::uint8_t>(steps_);
    g.colour = static_cast<std::uint8_t>(mc);
    g.hidden = colour < 0 ? 1 : 0;
    ++ng_;
    return true;
}

// B: a face with a thickness.
bool ModReader::ReadThickFace(int n, PoolRef list) {
    float thickness = Float(SEP_A);
    int colour = Int(SEP_B);
    int mc;
    if (!EndOk() || !MapGroupColour(colour, mc) || !SizesOk({thickness * scale_.y})) return false;
    ModelGroup& g = NewGroup(GROUP_THICK_FACE);
    g.g.b.corners = list;
    g.g.b.count = static_cast<std::uint8_t>(n);
    g.g.b.thicknessAsRead = g.g.b.thickness = thickness * scale_.y;
    g.colour = static_cast<std::uint8_t>(mc);
    g.hidden = colour < 0 ? 1 : 0;
    current_ = G0_ + ng_++;
    texLines_ = 0;
    return true;
}

// F, FBODEN: a face, optionally with a second colour and its ratio.
bool ModReader::ReadFace(int n, PoolRef list) {
    int colour = Int(SEP_A);
    int second = Int(SEP_C);
    int mc, m2 = COLOUR_NONE;
    float ratio = 0.0f;
    if (err_ || !MapGroupColour(colour, mc)) return false;
    // The ratio follows only when the second colour ended at a comma or a space, and it must lie
    // within 0..1.
    if (second != -1) {
        char sep = cur_[-1];
        if ((sep != ',' && sep != ' ') || !MapColour(second, m2, false)) return false;
        ratio = Float(SEP_B);
        if (err_ || !(ratio >= 0.0f && ratio <= 1.0f)) return false;
    }
    ModelGroup& g = NewGroup(GROUP_FACE);
    g.g.f.corners = list;
    g.g.f.count = static_cast<std::uint8_t>(n);
    g.g.f.secondColour = static_cast<std::uint8_t>(m2);
    g.g.f.ratio = ratio;
    g.colour = static_cast<std::uint8_t>(mc);
    g.hidden = colour < 0 ? 1 : 0;
    current_ = G0_ + ng_++;
    texLines_ = 0;
    return true;
}

// A rotor refused for a limit or a model type shows a message and returns true, so that line is
// skipped and reading goes on.
bool ModReader::ReadRotor(std::string_view t) {
    auto mapRotorColour = [&](int file, std::uint8_t& out) {
        int c;
        if (!MapColour(file, c, false)) return false;
        out = static_cast<std::uint8_t>(c);
        return true;
    };
    if (t == "ROTOR") {
        // The file's rotors follow the model's, so that its points' rotor numbers (also offset by R0) find
        // them; a slot that is taken (a model with a gap in its rotors) is not overwritten.
        const int slot = R0_ + nr_;
        if (slot >= MODEL_ROTORS || m_.rotors[slot].inUse) {
            Services().Message(
                61399,
                ModelText(61399,
                          "Es können nicht alle Rotoren des Objektes  \r\nimportiert werden, da die maximale "
                          "Anzahl  \r\nbereits erreicht wurde."),
                MB_OK | MB_ICONEXCLAMATION);
            return true;
        }
        int centre = PointNumber(SEP_A);
        float radius = Float(SEP_A);
        Vector3 a1, a2;
        a1.x = Float(SEP_A);
        a1.y = Float(SEP_A);
        a1.z = Float(SEP_A);
        a2.x = Float(SEP_A);
        a2.y = Float(SEP_A);
        a2.z = Float(SEP_A);
        int colour = Int(SEP_B);
        ModelRotor& r = m_.rotors[slot];
        if (err_ || !PointRef(centre) || !mapRotorColour(colour, r.colour)) return false;
        int newest = C0_ + nc_ - 1;
        // A colour past the newest one read so far is clamped down to it.
        if (r.colour > newest && newest >= 0) r.colour = static_cast<std::uint8_t>(newest);
        RotateAboutX(&a1, rotx_);
        RotateAboutX(&a2, rotx_);
        VecNormalize(&r.baseAxes[0], &a1);
        VecNormalize(&r.baseAxes[1], &a2);
        // The third axis is the cross product of the two normalized axes; the second isn't made
        // perpendicular to the first.
        VecCross(&r.baseAxes[2], &r.baseAxes[0], &r.baseAxes[1]);
        for (int k = 0; k < 3; ++k)
            r.axes[k] = r.baseAxes[k];
        r.centre = centre;
        r.radiusAsRead = r.radius = radius * scale_.y;
        r.inUse = 1;
        r.sideTilt = r.camber = 0.0f;
        r.type = 3;
        ++nr_;
        return true;
    }
    const bool main = t == "HAUPTROTOR";
    const int slot = main ? 0 : 1;
    // Main and tail rotors go only into a helicopter model (type 0), in the fixed slots 0 and 1.
    if (m_.modelType != 0) {
        Services().Message(
            main ? 61400 : 61402,
            main ? ModelText(61400, "Der Hauptrotor des Objektes kann nicht eingefügt werden,  \r\n"
                                    "da das aktuelle Modell kein Helikopter ist.")
                 : ModelText(61402, "Der Heckrotor des Objektes kann nicht eingefügt werden,  \r\n"
                                    "da das aktuelle Modell kein Helikopter ist."),
            MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    if (m_.rotors[slot].inUse) {
        Services().Message(
            main ? 61401 : 61403,
            main ? FormatModelText(61401,
                                   "Der Hauptrotor des Objektes kann nicht eingefügt werden,  \r\n"
                                   "da bereits ein Rotor mit dem Index %d vorhanden ist.",
                                   slot)
                 : FormatModelText(61403,
                                   "Der Heckrotor des Objektes kann nicht eingefügt werden,  \r\n"
                                   "da bereits ein Rotor mit dem Index %d vorhanden ist.",
                                   slot),
            MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    int centre = PointNumber(SEP_A);
    int colour = Int(SEP_A), second = Int(SEP_B);
    ModelRotor& r = m_.rotors[slot];
    std::uint8_t c1, c2;
    if (err_ || !PointRef(centre) || !mapRotorColour(colour, c1) || !mapRotorColour(second, c2)) return false;
    r.centre = centre;
    r.colour = c1;
    r.secondColour = c2;
    r.baseAxes[0] = main ? Vector3{-1, 0, 0} : Vector3{0, 0, 1};
    r.baseAxes[1] = main ? Vector3{0, 0, 1} : Vector3{0, 1, 0};
    VecCross(&r.baseAxes[2], &r.baseAxes[0], &r.baseAxes[1]);
    for (int k = 0; k < 3; ++k)
        r.axes[k] = r.baseAxes[k];
    r.inUse = 1;
    r.sideTilt = r.camber = 0.0f;
    r.type = slot;
    // Fixed radii that don't depend on SCALE: 0.5 for the main rotor and 0.11 for the tail.
    r.radiusAsRead = r.radius = main ? 0.5f : 0.11f;
    ++nr_;
    return true;
}

void ModReader::PlaceSmoke() {
    if (m_.smokePoint != -2) return;
    // A file point within 0.001 on each axis, with no function and no reference, becomes the smoke
    // point, so no new point is added.
    for (int i = P0_; i < P0_ + np_; ++i) {
        const ModelPoint& p = m_.points[i];
        if (std::fabs(p.localX - smoke_.x) <= 0.001f && std::fabs(p.localY - smoke_.y) <= 0.001f &&
            std::fabs(p.localZ - smoke_.z) <= 0.001f && p.SpecialFunction == 0 && p.reference == REF_NONE) {
            m_.smokePoint = i;
            return;
        }
    }
    // With the point table full, smokePoint stays -2.
    if (P0_ + np_ >= MAX_MODEL_P) return;
    Vector3 v = smoke_;
    RoundVector(&v, 1000.0f);
    NewPoint(v);
    m_.smokePoint = P0_ + np_++;
}

} // namespace modreader

using modreader::ModReader;

int ReadModFile(ModelRecord& record, const std::string& path) {
    // Without options, the default colours never give way and the first colour index is not
    // reported.
    ModReader reader(record, path, nullptr);
    return reader.Run();
}

int ReadModFile(ModelRecord& record, const std::string& path, ModReadOptions& options) {
    ModReader reader(record, path, &options);
    return reader.Run();
}
