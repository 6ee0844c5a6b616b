#pragma once
// Line reading with the C runtime's fgets semantics, and CR LF text writing.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Reads lines from a text held in memory as fgets(buf, bufSize, f) would:
// each call returns at most bufSize - 1 bytes, ending after the first '\n';
// a longer line arrives in pieces. In text mode a CR directly before LF is dropped
// and a Ctrl-Z (0x1A) ends the file, as the C runtime's text mode does; binary mode keeps every byte.
class LineReader {
  public:
    enum class Mode { Text, Binary };
    LineReader(std::string content, Mode mode);

    // false at the end (nothing read). The piece keeps its '\n' when it has one.
    bool Fgets(std::string& piece, int bufSize);
    // Raw access for formats that embed bytes after a line (read in binary mode).
    bool ReadBytes(std::string& out, std::size_t n);
    // The same as a view into the content, valid while the reader lives.
    bool TakeBytes(std::string_view& out, std::size_t n);
    bool AtEnd() const { return pos_ >= text_.size(); }
    std::size_t Pos() const { return pos_; }
    std::size_t Remaining() const { return text_.size() - pos_; }
    // What is left to read, for scanners that take values straight from the text.
    std::string_view Rest() const { return std::string_view(text_).substr(pos_); }
    void Skip(std::size_t n) { pos_ += n < Remaining() ? n : Remaining(); }

  private:
    std::string text_;
    std::size_t pos_ = 0;
};

// Replaces every LF that is not already preceded by CR with CR LF.
std::string ToCrLf(std::string_view text);
// Strips one trailing "\n" or "\r\n".
std::string_view ChompLine(std::string_view line);

} // namespace platform
