/*
 * Builds the setup-information file and writes it to disk. InfLines holds the text, and
 * InfLineWidth and InfBytes turn each line into blank-padded Windows-1252 bytes ending in CR LF.
 * WriteInfToPrivateFolder puts those bytes into a fresh per-user folder. RemoveInfFolder deletes
 * that folder again once the caller is done with the path.
 */
#include "installer/InfFile.h"

#include "installer/InterfaceIds.h"
#include "platform/base/CodePage.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

const std::vector<std::string>& InfLines() {
    // A function-local static, built on the first call and shared by every later one.
    static const std::vector<std::string> lines = {
        ";" + std::string(46, ' ') + "04.09.2000",
        "; TALVER.INF",
        "; Setup-Informationsdatei für Talver Modellflugsimulator.",
        ";",
        "; (c) Vorda - erzeugt vom TALVER-Treiberinstallationsprogramm",
        "",
        "[Version]",
        "Signature=\"$CHICAGO$\"",
        "Class=HID",
        "ClassGUID={745a17a0-74d3-11d0-b6fe-00a0c90f57da}",
        "provider=%Vorda.Mfg%",
        "LayoutFile=layout.inf, layout1.inf",
        "",
        "[ClassInstall]",
        "Addreg=Class.AddReg",
        "",
        "[Class.AddReg]",
        "HKR,,Icon,,\"-1\"",
        "HKR,,Installer,,hidci.dll",
        "",
        "[Manufacturer]",
        "%Vorda.Mfg%=Vorda.Section",
        "",
        "[DestinationDirs]",
        "USBHIDDevice.Copy= 11",
        "",
        "[Vorda.Section]",
        "%USB\\VID_7C5B&PID_2A9D.DeviceDesc%=USBHIDDevice,USB\\VID_7C5B&PID_2A9D",
        "",
        "[USBHIDDevice]",
        "CopyFiles=USBHIDDevice.Copy",
        "AddReg=USBHIDDevice.AddReg",
        "",
        "[USBHIDDevice.Copy]",
        "hidclass.sys",
        "hidusb.sys",
        "hidparse.sys",
        "",
        "[USBHIDDevice.AddReg]",
        "HKR,,DevLoader,,*ntkern",
        "HKR,,NTMPDriver,,\"hidusb.sys\"",
        "",
        "[Strings]",
        "Vorda.Mfg = \"Vorda\"",
        "USB\\VID_7C5B&PID_2A9D.DeviceDesc = \"TALVER RC USB Device\"",
    };
    return lines;
}

int InfLineWidth(const std::string& line) {
    int width = 72;
    for (char c : line)
        if (c == '"' || c == '\\') --width;
    return width;
}

std::string InfBytes() {
    std::string out;
    for (const std::string& line : InfLines()) {
        std::string bytes = platform::Utf8ToCp1252(line);
        const int width = InfLineWidth(line);
        // Padding is counted in converted bytes, so a character such as ü counts as one. A line
        // already at or past its width is kept whole, not cut.
        if (static_cast<int>(bytes.size()) < width) bytes.append(width - bytes.size(), ' ');
        out += bytes;
        out += "\r\n";
    }
    return out;
}

std::filesystem::path WriteInfToPrivateFolder(const std::filesystem::path& tempRoot) {
    std::string folder = (tempRoot / "talverhidinst-XXXXXX").string();
    // mkdtemp replaces the X's in place and makes the folder with mode 0700. On failure nothing
    // was created, so the empty path is returned at once.
    if (!::mkdtemp(folder.data())) return {};
    const std::filesystem::path inf = std::filesystem::path(folder) / kInfFileName;
    // O_EXCL and O_NOFOLLOW refuse a file or symbolic link already at that name; mode 0600 keeps
    // the file to this user.
    const int fd = ::open(inf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = fd >= 0;
    if (ok) {
        const std::string bytes = InfBytes();
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            // An interrupted write is retried, and a short write carries on from done.
            if (n < 0 && errno == EINTR) continue;
            // Zero bytes written counts as failure, so the loop cannot spin forever.
            if (n <= 0)
                ok = false;
            else
                done += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0) ok = false;
    }
    if (!ok) {
        // Also runs when open failed: removing the missing file fails quietly, and the now empty
        // folder still goes.
        RemoveInfFolder(inf);
        return {};
    }
    return inf;
}

void RemoveInfFolder(const std::filesystem::path& infPath) {
    std::error_code ec;
    std::filesystem::remove(infPath, ec);
    // Errors go to ec rather than being thrown. The folder is removed only when it is empty, so
    // the file must go first.
    std::filesystem::remove(infPath.parent_path(), ec);
}
