// The editor's string-table texts with their conversions filled in; apart from the commands so that
// the start-up code it serves can be built alone (the settings fuzzer).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/EditorCommands.h"

std::string FormatText(const std::string& pattern, const std::vector<TextArg>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < pattern.size() && std::strchr("-+ #0", pattern[j]))
            ++j;
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])))
            ++j;
        if (j < pattern.size() && pattern[j] == '.') {
            ++j;
            while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])))
                ++j;
        }
        if (j >= pattern.size() || next >= args.size() || j - i > 12) {
            out += pattern[i];
            continue;
        }
        const char conv = pattern[j];
        const TextArg& a = args[next];
        const std::string spec = pattern.substr(i, j - i);
        char buf[128];
        bool done = false;
        if ((conv == 'd' || conv == 'i') && a.kind == TextArg::Int) {
            std::snprintf(buf, sizeof buf, (spec + "lld").c_str(), a.i);
            done = true;
        } else if ((conv == 'f' || conv == 'g' || conv == 'e') && a.kind == TextArg::Double) {
            std::snprintf(buf, sizeof buf, (spec + conv).c_str(), a.d);
            done = true;
        } else if (conv == 's' && a.kind == TextArg::String) {
            out += a.s;
            ++next;
            i = j;
            continue;
        }
        if (!done) {
            // The conversion stays as it stands and its argument is used up, so the others keep theirs.
            out += pattern.substr(i, j - i + 1);
            ++next;
            i = j;
            continue;
        }
        out += buf;
        ++next;
        i = j;
    }
    return out;
}
