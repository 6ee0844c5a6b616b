#pragma once
// The parameter list control without its window: one parameter slot per line, each line read back,
// clamped to the slot's limits and rewritten in canonical form when the caret leaves it, and the
// table written only by Commit. A value of 1e8 or more in magnitude has no value and shows as "X".
#include "flight/ParamTable.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr int kMaxParamLines = 49;
constexpr float kUnsetValue = 1e8f;
constexpr float kUnsetLimit = 99999998.9f;
constexpr std::size_t kParamLineChars = 30; // what a line read back looks at

// "X" for an unset value, else the value to 1/10000 in "%g " form.
std::string FormatParamValue(float value);
// The number a line's text gives, before clamping: the longest leading decimal number (a comma
// for the point), 0 without one; NaN never comes back (0 instead). `unset` for a line starting with X.
float ScanParamText(std::string_view text, bool& unset);
// The keys the control takes (digits, point, comma, minus, Backspace).
bool ParamEditAcceptsChar(char c);

class ParamEditModel {
  public:
    // The slotList shown (at most 49; a 0 ends the list early) over `table`.
    void Setup(std::span<const int> slotList, std::span<ParamSlot> table);

    int LineCount() const { return static_cast<int>(slots_.size()); }
    int SlotOf(int line) const { return slots_.at(line); }
    const ParamSlot& SlotRecord(int line) const { return table_[slots_.at(line)]; }
    float LineValue(int line) const { return values_.at(line); }

    // The text as the control shows it: the lines joined by "\r\n", no break after the last.
    std::string Text() const;
    const std::string& LineText(int line) const { return lines_.at(line); }
    // What the pilot typed into a line (the widget passes every change).
    void SetLineText(int line, std::string text);

    // Reads a line back: "X..." gives 1e8 and stores nothing; otherwise the clamped number is stored
    // and returned. A line whose text is still what FormatLine wrote keeps its exact value.
    float ParseLine(int line);
    // Writes a line: "X" or the display form; the exact value is stored.
    void FormatLine(float value, int line);
    // Alt+0: the slot's base value into the line.
    void FormatBase(int line);
    // Leaves line `from`: reads it back and rewrites it canonically.
    void LeaveLine(int from);

    // Reads back every line whose text changed since it was last written, then writes the line values
    // into the table with the link rule; true when any value moved by more than 0.00001. A control
    // that was never set up writes nothing.
    bool Commit();

  private:
    std::vector<int> slots_;
    std::vector<float> values_;
    std::vector<std::string> lines_;
    std::vector<std::string> written_; // the text FormatLine left in each line
    std::span<ParamSlot> table_;
};
