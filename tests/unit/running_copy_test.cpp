/*
 * Drives the hand-off between a running copy of the program and later starts, over a Unix domain
 * socket in a folder each test makes for itself. claim() takes the name, hand_to_running_copy()
 * plays the later start, and the command comes back through queue_ into received_. The test thread
 * is both the later start and the interface thread, so Taken has to be answered before
 * next_command() runs the queue.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/desktop.hpp"
#include "platform/x11/running_copy.hpp"

namespace glimtra {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A runtime folder of the test's own, with the variables pointing at it.
class RunningCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/glimtra-copy-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directory(root_ / "runtime");
        // Sets mode 0700 whatever the umask left, because a runtime folder that the group may
        // enter is passed over for the one in TMPDIR.
        fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
        setenv("TMPDIR", root_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs the interface thread's tasks until a command arrives or `patience` passes.
    std::optional<LaunchCommand> next_command(milliseconds patience = milliseconds(5000)) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!received_ && std::chrono::steady_clock::now() < deadline) {
            queue_->run_pending();
            std::this_thread::sleep_for(milliseconds(10));
        }
        // Empties received_ as it returns it, so the next call waits for a new command instead of
        // seeing this one again.
        return std::exchange(received_, std::nullopt);
    }

    // Returns null when another copy already holds the name. On an error the failure is recorded
    // first, then std::get throws and ends the test.
    std::unique_ptr<RunningCopy> claim() {
        auto claimed = claim_running_copy(NAME, queue_, [this](LaunchCommand command) { received_ = command; });
        if (const auto* error = std::get_if<PlatformError>(&claimed)) ADD_FAILURE() << error->detail;
        return std::move(std::get<std::unique_ptr<RunningCopy>>(claimed));
    }

    static constexpr const char* NAME = "glimtra-0123456789abcdef";
    fs::path root_;
    // The callback does nothing because next_command() polls the queue every 10 ms.
    std::shared_ptr<InterfaceQueue> queue_ = std::make_shared<InterfaceQueue>([] {});
    std::optional<LaunchCommand> received_;
};

TEST_F(RunningCopyTest, OneCopyTakesTheCommandsOfLaterStartsAndLeavesNothingBehind) {
    auto copy = claim();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(claim(), nullptr);  // a later start is not the running copy
    for (const LaunchCommand command :
         {LaunchCommand::Show, LaunchCommand::Capture, LaunchCommand::Repeat, LaunchCommand::Follow}) {
        EXPECT_EQ(hand_to_running_copy(NAME, command, milliseconds(5000)), HandOff::Taken);
        EXPECT_EQ(next_command(), command);
    }
    copy.reset();
    EXPECT_TRUE(fs::is_empty(root_ / "runtime"));
    EXPECT_EQ(hand_to_running_copy(NAME, LaunchCommand::Show, milliseconds(500)), HandOff::NoCopy);
    EXPECT_NE(claim(), nullptr);
}

TEST_F(RunningCopyTest, ASocketLeftByACopyThatDiedIsReplaced) {
    const auto place = running_copy_place(NAME);
    ASSERT_TRUE(place);
    // bind() creates the socket's file and close() does not remove it, so the file stays with
    // nobody listening, as after a crash.
    const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, place->socket.c_str());
    ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(dead);
    EXPECT_EQ(hand_to_running_copy(NAME, LaunchCommand::Show, milliseconds(500)), HandOff::NoCopy);

    const auto copy = claim();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(hand_to_running_copy(NAME, LaunchCommand::Capture, milliseconds(5000)), HandOff::Taken);
    EXPECT_EQ(next_command(), LaunchCommand::Capture);
}

TEST_F(RunningCopyTest, ALinkInPlaceOfTheSocketIsNotFollowed) {
    // A link to a live socket that is not this copy's.
    const auto place = running_copy_place(NAME);
    const auto other = running_copy_place("glimtra-other");
    ASSERT_TRUE(place && other);
    const auto other_copy = claim_running_copy("glimtra-other", queue_, [](LaunchCommand) {});
    fs::create_symlink(other->socket, place->socket);
    // The link leads to a listening socket, so following it would end in Taken. Refused shows that
    // the link itself was noticed.
    EXPECT_EQ(hand_to_running_copy(NAME, LaunchCommand::Show, milliseconds(500)), HandOff::Refused);
    EXPECT_FALSE(next_command(milliseconds(300)));
}

TEST_F(RunningCopyTest, AFolderOthersMayEnterIsNotUsed) {
    // Open to the group: the channel moves to a closed folder of this user's in TMPDIR.
    fs::permissions(root_ / "runtime", fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
    const auto place = running_copy_place(NAME);
    ASSERT_TRUE(place);
    const fs::path fallback = root_ / ("glimtra-" + std::to_string(geteuid()));
    EXPECT_EQ(fs::path(place->socket).parent_path(), fallback);
    struct stat info {};
    ASSERT_EQ(lstat(fallback.c_str(), &info), 0);
    // Only the permission bits are compared: the group and others have none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A fallback folder that someone else opened up is refused too.
    fs::permissions(fallback, fs::perms::others_all, fs::perm_options::add);
    // With the runtime folder and the fallback both open to others no place is left, and the claim
    // fails with an error rather than a null copy.
    EXPECT_FALSE(running_copy_place(NAME));
    auto claimed = claim_running_copy(NAME, queue_, [](LaunchCommand) {});
    EXPECT_TRUE(std::holds_alternative<PlatformError>(claimed));
}

}  // namespace
}  // namespace glimtra
