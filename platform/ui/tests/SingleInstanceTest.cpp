#include "platform/ui/SingleInstance.h"

#include "TestApp.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace platform;

namespace {

std::string UniqueProgram(const char* what) {
    return std::string("uitest-") + what + "-" + std::to_string(::getpid());
}

} // namespace

TEST(SingleInstance, SecondStartRaisesTheFirstAndEnds) {
    const std::string program = UniqueProgram("raise");
    SingleInstance first(program);
    ASSERT_TRUE(first.Claim());
    ASSERT_TRUE(first.Listening());
    QWidget window;
    window.showMinimized();
    first.SetWindow(&window);
    int raised = 0;
    QObject::connect(&first, &SingleInstance::raiseRequested, [&] { ++raised; });

    SingleInstance second(program);
    EXPECT_FALSE(second.Claim());
    EXPECT_FALSE(second.Listening());
    EXPECT_TRUE(ui_test::RunLoopUntil([&] { return raised != 0; }));
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(window.isMinimized());

    // Another program of the same user is no competitor.
    SingleInstance other(UniqueProgram("other"));
    EXPECT_TRUE(other.Claim());
}

// A later start learns what the running one answers now (the program: the language it speaks), asked
// anew at each start; one that answers nothing gives an empty line.
TEST(SingleInstance, ALaterStartReadsTheRunningOnesAnswer) {
    const std::string program = UniqueProgram("answer");
    SingleInstance first(program);
    ASSERT_TRUE(first.Claim());
    // The later start waits for its answer on a thread of its own, as a second process would, while the
    // first's loop runs here.
    auto later = [&program] {
        std::string answer;
        bool claimed = true;
        std::atomic<bool> done{false};
        std::thread start([&] {
            SingleInstance second(program);
            claimed = second.Claim();
            answer = second.Answer();
            done = true;
        });
        EXPECT_TRUE(ui_test::RunLoopUntil([&] { return done.load(); }));
        start.join();
        EXPECT_FALSE(claimed);
        return answer;
    };
    EXPECT_EQ("", later());
    std::string speaks = "english";
    first.SetAnswer([&] { return speaks; });
    EXPECT_EQ("english", later());
    speaks = "deutsch\nmore";
    EXPECT_EQ("deutschmore", later()) << "one line";
}

TEST(SingleInstance, EachDisplayAndFolderHasItsOwn) {
    const std::string program = UniqueProgram("scope");
    SingleInstance first(program, SingleInstance::DisplayAndFolder("/tmp/a"));
    ASSERT_TRUE(first.Claim());
    EXPECT_FALSE(SingleInstance(program, SingleInstance::DisplayAndFolder("/tmp/a")).Claim());
    SingleInstance folder(program, SingleInstance::DisplayAndFolder("/tmp/b"));
    EXPECT_TRUE(folder.Claim());
    SingleInstance display(program, "xcb::7\n/tmp/a");
    EXPECT_TRUE(display.Claim());
}

TEST(SingleInstance, StaleSocketIsTakenOver) {
    const std::string program = UniqueProgram("stale");
    // A socket file nobody listens on, as a crashed instance leaves it.
    const std::string path = SingleInstance::ServerName(program);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof(addr.sun_path));
    std::copy(path.begin(), path.end(), addr.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);

    SingleInstance instance(program);
    EXPECT_TRUE(instance.Claim());
    EXPECT_TRUE(instance.Listening());
    SingleInstance second(program);
    EXPECT_FALSE(second.Claim()); // and it answers now
}
