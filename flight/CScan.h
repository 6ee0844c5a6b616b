#pragma once
// Locale-free scanning with the C runtime's sscanf/fscanf rules for the few conversions the
// parameter files use (%d, %f, %s, fgets). Numbers that are not finite count as unreadable.
#include "platform/base/TextFile.h"

#include <string>
#include <string_view>

// Scans a character range like sscanf: Int and Float skip leading white space; Lit matches one
// character exactly. A failed conversion consumes nothing.
class CScan {
  public:
    CScan(const char* begin, const char* end) : p_(begin), end_(end) {}
    bool Int(int& out);
    bool Float(float& out);
    bool Lit(char c);
    const char* Pos() const { return p_; }

  private:
    const char* p_;
    const char* end_;
};

// A text-mode stream (CR before LF dropped, Ctrl-Z ends the text) read like fscanf/fgets.
class CStream {
  public:
    explicit CStream(std::string_view content);
    bool Int(int& out);
    bool Float(float& out);
    // One whole word of non-blank characters holding one value: the number at its start is read, and the
    // rest of the word goes with it, read or not; false (the word passed all the same) when it starts with
    // no usable number, and at the end.
    bool IntWord(int& out);
    bool FloatWord(float& out);
    // fgets(buf, size): at most size - 1 characters, up to and including '\n'; false at the end.
    bool Fgets(std::string& out, int size);
    // "%<max>s": the next word of non-blank characters; a longer word is skipped whole.
    bool Word(std::string& out, int max);
    bool AtEnd() const { return in_.AtEnd(); }

  private:
    platform::LineReader in_;
};
