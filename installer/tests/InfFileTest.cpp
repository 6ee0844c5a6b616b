/*
 * Checks the INF the installer writes: its exact bytes (single-byte text, padded lines, CR LF
 * endings), that it names the hardware id the simulator searches for, and how
 * WriteInfToPrivateFolder and RemoveInfFolder create and remove its private folder, including when
 * a write fails.
 */
#include "installer/InfFile.h"

#include "installer/InterfaceIds.h"
#include "platform/base/tests/TempDir.h"
#include "platform/hid/DriverInstall.h"
#include "transmitter/Transmitter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Splits on CR LF. A trailing piece without one gets a marker appended, so its length check fails
// visibly; for example, "a\r\nb" gives {"a", "b<no CR LF>"}.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(pos) + "<no CR LF>");
            break;
        }
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

TEST(InfFile, BytesArePaddedCp1252LinesWithCrLf) {
    const std::string bytes = InfBytes();
    // 39 lines of 72, five of 70 and one of 69 make 3227 characters. Adding 45 CR LF pairs gives
    // 3317.
    EXPECT_EQ(bytes.size(), 3317u);
    EXPECT_EQ(bytes.substr(0, 1), ";"); // no byte-order mark
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // The first LF is the one in the first CR LF, so no bare LF comes before it.
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);

    const std::vector<std::string> lines = SplitCrLf(bytes);
    ASSERT_EQ(lines.size(), 45u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        // Every line is padded with spaces to a fixed width: 72, except the five lines listed at
        // 70 and the last at 69.
        const int width = (n == 8 || n == 18 || n == 28 || n == 41 || n == 44) ? 70 : n == 45 ? 69 : 72;
        EXPECT_EQ(lines[i].size(), static_cast<std::size_t>(width)) << "line " << n;
        EXPECT_EQ(lines[i].find('\r'), std::string::npos) << "line " << n;
    }
    EXPECT_EQ(lines[0], ";" + std::string(46, ' ') + "04.09.2000" + std::string(15, ' '));
    EXPECT_EQ(lines[2].substr(0, 57), "; Setup-Informationsdatei f\xFCr Talver Modellflugsimulator.");
    EXPECT_EQ(bytes.find("\xC3\xBC"), std::string::npos); // "ü" as one byte, not UTF-8
    EXPECT_EQ(lines[5], std::string(72, ' '));
    // The 21 characters of the signature line are padded with 49 spaces to 70.
    EXPECT_EQ(lines[7], "Signature=\"$CHICAGO$\"" + std::string(70 - 21, ' '));
    // The 57 characters of the device description are padded with 12 spaces to 69.
    EXPECT_EQ(lines[44],
              "USB\\VID_7C5B&PID_2A9D.DeviceDesc = \"TALVER RC USB Device\"" + std::string(69 - 57, ' '));
}

TEST(InfFile, NamesTheInterfaceTheSimulatorSearchesFor) {
    const auto hw = platform::ParseUsbHardwareId(kInterfaceHardwareId);
    ASSERT_TRUE(hw);
    EXPECT_EQ(hw->vendorId, USB_VENDOR_ID);
    EXPECT_EQ(hw->productId, USB_PRODUCT_ID);
    // The INF itself must name the same id, not just the constant.
    EXPECT_TRUE(platform::InfNamesHardwareId(InfBytes(), kInterfaceHardwareId));
}

TEST(InfFile, IsWrittenIntoAPrivateFolderAndRemovedWithIt) {
    testing_support::TempDir dir;
    const std::filesystem::path inf = WriteInfToPrivateFolder(dir.Path());
    ASSERT_FALSE(inf.empty());
    EXPECT_EQ(inf.filename(), "Talver.inf");
    // The INF sits in a folder of its own, one level below the given root.
    EXPECT_EQ(inf.parent_path().parent_path(), dir.Path());
    struct stat st {};
    ASSERT_EQ(::stat(inf.parent_path().c_str(), &st), 0);
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(dir.Read(inf.lexically_relative(dir.Path())), InfBytes());

    // A second installer at the same time gets a folder of its own.
    const std::filesystem::path second = WriteInfToPrivateFolder(dir.Path());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second.parent_path(), inf.parent_path());

    RemoveInfFolder(inf);
    RemoveInfFolder(second);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(InfFile, AFailedWriteLeavesNothing) {
    testing_support::TempDir dir;
    // A root that does not exist gives an empty path instead of a file.
    EXPECT_TRUE(WriteInfToPrivateFolder(dir.Path() / "missing").empty());

    // A file-size limit below the INF's size makes a write fail part-way.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, exceeding the size limit makes the write fail with an error instead of
    // ending the process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 1000 bytes is below the INF's 3317, so the write stops part-way.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::filesystem::path inf = WriteInfToPrivateFolder(dir.Path());
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the handler are restored before the checks, so the rest of the run writes
    // without the limit.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(inf.empty());
    // The partial file and its folder are both removed.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

} // namespace
