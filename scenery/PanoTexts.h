#pragma once
// The panorama's own string-table texts (messages, step texts, start position names).
#include <string>

// Our own text: a panorama that failed gives way to the 3D world.
constexpr int kPanoWorldInstead = 920;

// The text of the language in force (the program's string source), else the German one; empty for an
// id the panorama does not own.
std::u16string PanoText(int id);
std::string Utf8(const std::u16string& s);
