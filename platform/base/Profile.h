#pragma once
// Profile (ini) files with the Win32 GetPrivateProfileString/Int and WritePrivateProfileString semantics:
// case-insensitive sections and keys, trimmed values, one pair of surrounding quotes stripped,
// first duplicate wins, a rewritten key keeps its place, new keys and sections are appended.
// The file is Windows-1252 with CR LF; the API speaks UTF-8.
//
// The file is read once and kept while it is unchanged on disk (a change by another program is read
// again at the next call). A write goes to disk at once, unless a Batch is open: then the writes of the
// batch reach the file together, in one replace, when it ends; they are laid over what the file holds
// at that moment, so keys another program stored in the meantime are kept.
#include "platform/base/FileRead.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A key a program writes into its settings file, with the longest value it writes there (bytes in the
// file). A program's settings file names every key it writes this way: see Profile's ceiling.
struct ProfileKey {
    std::string section, key;
    std::size_t maxValueBytes = 0;
};
using ProfileKeys = std::vector<ProfileKey>;

class Profile {
  public:
    Profile();
    explicit Profile(std::string windowsPath);
    // A settings file whose writer writes exactly these keys (the table outlives the profile). Such a file
    // is read only when every one of them can then be written at its longest within the settings'
    // ceiling: what the file holds besides them is what is limited, and whatever a save writes into a
    // file that was read is read again.
    Profile(std::string windowsPath, const ProfileKeys* writtenKeys);
    ~Profile();
    // A copy names the same file; it shares no cache and no open batch.
    Profile(const Profile& other);
    Profile& operator=(const Profile& other);

    const std::string& Path() const { return path_; }
    void SetPath(std::string windowsPath, const ProfileKeys* writtenKeys = nullptr);

    std::string GetString(std::string_view section, std::string_view key, std::string_view def) const;
    // Leading blanks, an optional sign and decimal digits; the rest ignored ("12abc" -> 12, "abc" -> 0);
    // a missing key or an empty value gives `def`.
    int GetInt(std::string_view section, std::string_view key, int def) const;
    // false (and the file unchanged) when it cannot be written, would grow past the settings' ceiling,
    // or when the text cannot be stored faithfully: a line break, '=' in the key, ']' in the section, a
    // character outside Windows-1252. Within a batch a failure to write the file is answered by
    // Batch::Commit.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInt(std::string_view section, std::string_view key, int value);
    bool DeleteKey(std::string_view section, std::string_view key);
    std::vector<std::string> Keys(std::string_view section) const;
    // Whether the file can be read: Ok also when there is none (every key then reads as absent). A file
    // over the settings' ceiling (less the room its written keys may still take), or a directory or device
    // in its place, is refused: it reads as empty, and no write changes it.
    ReadStatus Status() const;
    // Why the file could not be written the last time a write was tried: the system's error number (0 when
    // it was written). A file refused on reading (see Status) is never written over: EFBIG for one too
    // large, EISDIR for a folder in its place, else what opening it says.
    int WriteError() const { return writeError_; }
    // The largest this file may be to be read: the ceiling less the room its written keys may still take
    // (the ceiling itself for a file not read).
    std::uint64_t SizeLimit() const;

    // One save: the writes made through the profile while it is open go to the file in one replace
    // (one sync) when the outermost batch ends. A batch opened inside another joins it.
    class Batch {
      public:
        explicit Batch(Profile& profile);
        ~Batch(); // commits when Commit was not called
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // false when the file could not be read or written (it is then unchanged); an inner batch
        // answers true and leaves the answer to the outermost.
        bool Commit();

      private:
        Profile& profile_;
        bool open_ = true;
    };

  private:
    struct State;
    State& Current() const; // the file's content with the open batch's writes applied
    bool EndBatch();

    std::string path_;
    const ProfileKeys* writtenKeys_ = nullptr;
    mutable std::unique_ptr<State> state_;
    int batchDepth_ = 0;
    int writeError_ = 0;
};

// The program's profile (AfxGetApp()->GetProfile... / m_pszProfileName).
Profile& AppProfile();

// Whether a value can be written into a profile as it is and read back the same: no line break and no
// character outside Windows-1252.
bool ProfileCanHold(std::string_view value);

} // namespace platform
