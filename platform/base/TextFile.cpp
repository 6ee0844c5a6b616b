/*
 * Implements LineReader over its own copy of the text: the constructor applies text mode once,
 * then Fgets, ReadBytes and TakeBytes advance one shared position, so line reads and raw byte
 * reads can follow each other in any order. ToCrLf and ChompLine handle line ends for writing and
 * after reading.
 */
#include "platform/base/TextFile.h"

namespace platform {

LineReader::LineReader(std::string content, Mode mode) : text_(std::move(content)) {
    if (mode == Mode::Text) {
        // The C runtime's text mode: CR LF becomes LF, Ctrl-Z ends the file.
        std::string out;
        out.reserve(text_.size());
        for (std::size_t i = 0; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '\x1A') break;
            // Only the CR of a CR LF pair is dropped; a lone CR, or a CR that is the last byte, is
            // kept.
            if (c == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') continue;
            out += c;
        }
        text_ = std::move(out);
    }
}

bool LineReader::Fgets(std::string& piece, int bufSize) {
    piece.clear();
    // With bufSize 1 there is room for no byte, so it answers false instead of returning empty
    // pieces forever.
    if (bufSize <= 1 || AtEnd()) return false;
    const std::size_t max = static_cast<std::size_t>(bufSize - 1);
    std::size_t n = 0;
    while (n < max && pos_ + n < text_.size()) {
        // The newline is counted before the loop stops, so it stays in the piece: bufSize 4 on
        // "g\nhi" takes the 2 bytes "g\n".
        if (text_[pos_ + n++] == '\n') break;
    }
    piece.assign(text_, pos_, n);
    pos_ += n;
    return true;
}

bool LineReader::ReadBytes(std::string& out, std::size_t n) {
    std::string_view view;
    const bool ok = TakeBytes(view, n);
    out.assign(view);
    return ok;
}

bool LineReader::TakeBytes(std::string_view& out, std::size_t n) {
    if (n > Remaining()) {
        out = {};
        return false;
    }
    out = std::string_view(text_).substr(pos_, n);
    pos_ += n;
    return true;
}

std::string ToCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An existing CR LF is left alone, so converting a text twice changes nothing.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

std::string_view ChompLine(std::string_view line) {
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    return line;
}

} // namespace platform
