/*
 * Keeps, per shown line, the slot, the exact value, the text on screen and the text last written,
 * so a line the pilot never touched keeps its full precision instead of its rounded display form.
 * Setup fills the lines from the table, SetLineText takes each edit, LeaveLine reads a line back,
 * clamps it and rewrites it, and Commit is the only step that writes the table.
 */
#include "simulator/ParamEditModel.h"

#include "geometry/Trans.h"
#include "platform/base/Numbers.h"

#include <cctype>
#include <cmath>

std::string FormatParamValue(float value) {
    if (std::fabs(value) >= kUnsetLimit) return "X";
    // The trailing space stays in the text: 2.5 shows as "2.5 ".
    return platform::FormatC("%g ", static_cast<double>(RoundToGrid(value, 10000.0f)));
}

float ScanParamText(std::string_view text, bool& unset) {
    // Only the first 30 characters count, and only the first comma becomes a point: " -1,5e3kg"
    // scans "-1.5e3" and gives -1500.
    text = text.substr(0, kParamLineChars);
    unset = !text.empty() && text[0] == 'X';
    if (unset) return kUnsetValue;
    std::string t(text);
    if (auto comma = t.find(','); comma != std::string::npos) t[comma] = '.';
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    const std::size_t start = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i, ++digits;
    }
    // A sign or a point alone ("-", ".") has no digits and gives 0.
    if (digits == 0) return 0.0f;
    // An exponent is taken only with a digit after it: "2e" gives 2.
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        if (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) {
            while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j])))
                ++j;
            i = j;
        }
    }
    const double v = platform::StrToDoubleC(t.substr(start, i - start).c_str());
    return std::isnan(v) ? 0.0f : static_cast<float>(v);
}

bool ParamEditAcceptsChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == 8;
}

void ParamEditModel::Setup(std::span<const int> slotList, std::span<ParamSlot> table) {
    table_ = table;
    slots_.clear();
    for (int s : slotList) {
        // A 0 ends the list, while negative or too large slots are skipped without ending it: {11,
        // -3, 14, 0, 15} shows 11 and 14.
        if (s == 0 || static_cast<int>(slots_.size()) == kMaxParamLines) break;
        if (s > 0 && s < static_cast<int>(table.size())) slots_.push_back(s);
    }
    values_.assign(slots_.size(), 0.0f);
    lines_.assign(slots_.size(), std::string());
    written_.assign(slots_.size(), std::string());
    for (int i = 0; i < LineCount(); ++i)
        FormatLine(table_[slots_[i]].value, i);
}

std::string ParamEditModel::Text() const {
    std::string text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i) text += "\r\n";
        text += lines_[i];
    }
    return text;
}

void ParamEditModel::SetLineText(int line, std::string text) {
    lines_.at(line) = std::move(text);
}

float ParamEditModel::ParseLine(int line) {
    const ParamSlot& s = table_[slots_.at(line)];
    float v = 0;
    if (lines_[line] == written_[line]) {
        // Untouched: the exact value stays (no rounding to the display form).
        v = values_[line];
        if (std::fabs(v) >= kUnsetLimit) return kUnsetValue;
    } else {
        bool unset = false;
        v = ScanParamText(lines_[line], unset);
        if (unset) return kUnsetValue;
    }
    // The negated test also sends NaN to min; min is applied before max, so max wins when min
    // exceeds it.
    if (!(v >= s.min)) v = s.min;
    if (v > s.max) v = s.max;
    values_[line] = v;
    return v;
}

void ParamEditModel::FormatLine(float value, int line) {
    lines_.at(line) = FormatParamValue(value);
    written_[line] = lines_[line];
    values_[line] = value;
}

void ParamEditModel::FormatBase(int line) {
    FormatLine(table_[slots_.at(line)].base, line);
}

void ParamEditModel::LeaveLine(int from) {
    if (from < 0 || from >= LineCount()) return;
    const bool untouched = lines_[from] == written_[from];
    const float v = ParseLine(from);
    // With a value of 5 and a max of 3, ParseLine stored 3 and "3 " differs from "5 ", so the line
    // is rewritten.
    if (untouched) {
        // Keeps its exact value; only a value clamped into range is written again.
        if (FormatParamValue(values_[from]) != lines_[from]) FormatLine(values_[from], from);
        return;
    }
    FormatLine(v, from);
}

bool ParamEditModel::Commit() {
    // Text can reach a line that is not the current one (a middle-click paste, a drop, an input
    // method) and OK come before that line is left: every line stores what it shows.
    for (int i = 0; i < LineCount(); ++i)
        if (lines_[i] != written_[i]) LeaveLine(i);
    bool changed = false;
    for (int i = 0; i < LineCount(); ++i) {
        ParamSlot& s = table_[slots_[i]];
        const float v = values_[i];
        const float old = s.value;
        s.value = v;
        const int link = s.link;
        // Slots under 5 get v as a percentage of this slot's base (base 2, v 3 gives 150); the
        // others get v percent of their own base (v 50, base 40 gives 20). A linked slot that is
        // also a later line takes that line's value afterwards.
        if (link > 0 && link < static_cast<int>(table_.size())) {
            if (link < 5)
                table_[link].value = std::fabs(s.base) > 0.0001f ? v * 100.0f / s.base : 0.0f;
            else
                table_[link].value = v * table_[link].base * 0.01f;
        }
        changed |= std::fabs(old - v) > 0.00001f;
    }
    return changed;
}
