#pragma once
// The line grammar and tokenizer of the model text format, shared by the editor's and the
// simulator's readers.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/TextFile.h"

// Separator sets that must follow a value.
inline constexpr const char* SEP_A = ", ";      // (a)
inline constexpr const char* SEP_B = "; \r\n";  // (b)
inline constexpr const char* SEP_C = ",; \r\n"; // (c)

// The keyword: from the first character up to the first blank, else up to the first CR (else LF)
// or the end. The cursor moves behind the ending blank, or stays on the line end.
std::string_view NextToken(const char*& cursor);

// Decimal integer at the cursor (leading white space and a sign allowed, no digits read as 0).
// The character after the number must be one of `separators` or the end of the text: the
// cursor then moves past it, else `error` is set. An empty text sets `error`. With `error`
// already set nothing is read and 0 returned.
int ParseInt(const char*& cursor, const char* separators, bool& error);

// The same for a decimal float (optional fraction and exponent; no inf, nan or hex), rounded
// to 32 bits. Independent of the locale.
float ParseFloat(const char*& cursor, const char* separators, bool& error);

// False when only blanks stand before a semicolon, CR, LF or the end of the text; the cursor
// moves over the blanks.
bool HasMoreOnLine(const char*& cursor);

// Upper-cases a-z in place (file names and keywords are case-insensitive).
void UpperCaseAscii(std::string& line);

// The lines of a model text held in memory, read as fgets with a buffer of maxChars + 1 in
// binary mode (a longer line arrives in pieces, each counting as a line). Comment blocks
// (a line starting with '{' up to a line starting with '}') are skipped; the closing line is
// returned. Returned lines are upper-cased and keep their line end.
class ModTextSource {
  public:
    ModTextSource(std::string content, int maxChars);
    bool NextLine(std::string& line);
    int LineNumber() const { return lineNumber_; } // of the line last returned (or read)
    // Raw bytes that follow the current line (an embedded bitmap).
    bool ReadBytes(std::string& out, std::size_t n);
    // The same as a view into the content, valid while the source lives.
    bool TakeBytes(std::string_view& out, std::size_t n);
    std::size_t Remaining() const { return in_.Remaining(); }

  private:
    bool RawLine(std::string& line);
    platform::LineReader in_;
    int maxChars_;
    int lineNumber_ = 0;
};
