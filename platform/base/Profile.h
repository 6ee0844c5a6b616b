#pragma once
// Profile (ini) files with the Win32 GetPrivateProfileString/Int and WritePrivateProfileString semantics:
// case-insensitive sections and keys, trimmed values, one pair of surrounding quotes stripped,
// first duplicate wins, a rewritten key keeps its place, new keys and sections are appended.
// The file is Windows-1252 with CR LF; the API speaks UTF-8. Every write goes to disk at once.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Profile {
  public:
    Profile() = default;
    explicit Profile(std::string windowsPath) : path_(std::move(windowsPath)) {}
    const std::string& Path() const { return path_; }
    void SetPath(std::string windowsPath) { path_ = std::move(windowsPath); }

    std::string GetString(std::string_view section, std::string_view key, std::string_view def) const;
    // Leading blanks, an optional sign and decimal digits; the rest ignored ("12abc" -> 12, "abc" -> 0);
    // a missing key or an empty value gives `def`.
    int GetInt(std::string_view section, std::string_view key, int def) const;
    // false (and the file unchanged) when it cannot be written, or when the text cannot be stored
    // faithfully: a line break, '=' in the key, ']' in the section, a character outside Windows-1252.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInt(std::string_view section, std::string_view key, int value);
    bool DeleteKey(std::string_view section, std::string_view key);
    std::vector<std::string> Keys(std::string_view section) const;

  private:
    std::string path_;
};

// The program's profile (AfxGetApp()->GetProfile... / m_pszProfileName).
Profile& AppProfile();

} // namespace platform
