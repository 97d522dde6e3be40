/*
 * Tests the control socket with real files, sockets and threads in a temporary folder, playing
 * both the running program and its client in one process. The fixture claims the folder and serves
 * it with a handler that records commands, and the tests then send commands or claim again.
 * Results are compared with what the client got back and what the handler recorded. The last test
 * checks the folder path alone, with a made-up environment.
 */
#include "app/control/control_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace vorla {
namespace {

class ControlSocketTest : public ::testing::Test {
 protected:
  // Makes a new runtime folder for each test but leaves `folder_` uncreated, so claim() has to
  // create it.
  ControlSocketTest() {
    char pattern[] = "/tmp/vorla-control-XXXXXX";
    runtime_ = mkdtemp(pattern);
    folder_ = runtime_ / "no.ravo.vorla";
  }
  ~ControlSocketTest() override { std::filesystem::remove_all(runtime_); }

  ControlInstance claim() {
    auto instance = ControlInstance::claim(folder_);
    EXPECT_TRUE(instance);
    return std::move(*instance);
  }

  // The handler runs on the socket's thread while the test reads from its own, hence the mutex
  // around `received_`. Release is the one command it refuses, which gives the tests an error
  // reply to look at.
  std::unique_ptr<JoiningThread> serve(ControlInstance& instance) {
    auto thread = instance.serve([this](ControlCommand command) -> Result<void> {
      std::lock_guard lock(mutex_);
      received_.push_back(command);
      if (command == ControlCommand::Release)
        return fail("Vorla er ikke klar for diktering ennå.");
      return {};
    });
    EXPECT_TRUE(thread);
    return std::move(*thread);
  }

  // Returns a copy, so the caller can compare it after the lock is released.
  std::vector<ControlCommand> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

  std::filesystem::path runtime_;
  std::filesystem::path folder_;
  std::mutex mutex_;
  std::vector<ControlCommand> received_;
};

TEST_F(ControlSocketTest, CommandsReachTheRunningProgramWhichAnswersEach) {
  ControlInstance instance = claim();
  auto serving = serve(instance);

  EXPECT_TRUE(send_control_command(folder_, ControlCommand::Press));
  EXPECT_TRUE(send_control_command(folder_, ControlCommand::Toggle));
  EXPECT_TRUE(send_control_command(folder_, ControlCommand::Show));
  auto refused = send_control_command(folder_, ControlCommand::Release);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ControlFailure::Kind::Refused);
  EXPECT_EQ(refused.error().message, "Vorla er ikke klar for diktering ennå.");
  // Each send waits for its answer, which comes after the handler has recorded the command, so the
  // order is certain and no waiting is needed here.
  EXPECT_EQ(received(), (std::vector{ControlCommand::Press, ControlCommand::Toggle,
                                     ControlCommand::Show, ControlCommand::Release}));
}

TEST_F(ControlSocketTest, ASecondClaimFindsTheFirstAndALaterOneReplacesItsSocket) {
  {
    ControlInstance first = claim();
    // A second claim in the same process also meets the lock, because flock treats separately
    // opened descriptors as separate holders.
    auto second = ControlInstance::claim(folder_);
    ASSERT_FALSE(second);
    EXPECT_TRUE(std::holds_alternative<ControlInstance::AlreadyRunning>(second.error()));
  }
  // The first has gone and left its socket file behind, as a killed program would.
  ASSERT_TRUE(std::filesystem::exists(folder_ / "socket"));
  // The socket file exists but nobody listens on it, so connecting fails and counts as not
  // running.
  EXPECT_EQ(send_control_command(folder_, ControlCommand::Press).error().kind,
            ControlFailure::Kind::NotRunning);
  ControlInstance next = claim();
  auto serving = serve(next);
  EXPECT_TRUE(send_control_command(folder_, ControlCommand::Press));
}

TEST_F(ControlSocketTest, WithoutARunningProgramTheClientSaysSo) {
  // Nothing has been claimed, so even the folder is missing; the client reports that the same way
  // as a dead socket.
  EXPECT_EQ(send_control_command(folder_, ControlCommand::Toggle).error().kind,
            ControlFailure::Kind::NotRunning);
}

TEST_F(ControlSocketTest, TheFolderAndSocketAreTheUsersAloneAndAnOpenFolderIsRefused) {
  {
    ControlInstance instance = claim();
    struct stat info {};
    ASSERT_EQ(stat(folder_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((folder_ / "socket").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
  // The first instance has gone by now, so the permissions alone cause the refusal: 0777 & 077
  // leaves 077, not 0.
  ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
  auto open_folder = ControlInstance::claim(folder_);
  ASSERT_FALSE(open_folder);
  EXPECT_EQ(std::get<Error>(open_folder.error()).display(),
            folder_.string() + " is not a folder of this user's alone");
}

TEST_F(ControlSocketTest, ASilentClientIsDroppedAndStoppingJoinsTheThreadPromptly) {
  ControlInstance instance = claim();
  auto serving = serve(instance);
  // A client that connects and says nothing holds the program up for a second at most.
  const UniqueFd silent(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // Zeroed, so the path copied in below, without its terminator, still ends in a zero.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder_ / "socket").string();
  std::copy(path.begin(), path.end(), address.sun_path);
  ASSERT_EQ(connect(silent.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Connections are served one at a time, so this command waits behind the silent client. That one
  // is dropped after the one-second request timeout, well inside the five seconds the client
  // allows for an answer.
  EXPECT_TRUE(send_control_command(folder_, ControlCommand::Press));

  const auto stopping = std::chrono::steady_clock::now();
  // Dropping the thread requests a stop and joins it. The thread is back in accept by now, and
  // shutting the socket down wakes it.
  serving.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(1));
}

TEST(ControlFolderTest, LivesInTheRuntimeFolderWhichMustBeAbsolute) {
  // The inner lambda outlives this call, so it captures `runtime` by copy.
  auto env_with = [](std::optional<std::string> runtime) {
    return [runtime](const char*) { return runtime; };
  };
  EXPECT_EQ(control_folder(env_with("/run/user/1000")),
            std::filesystem::path("/run/user/1000/no.ravo.vorla"));
  EXPECT_FALSE(control_folder(env_with(std::nullopt)));
  EXPECT_FALSE(control_folder(env_with("relative")));
}

}  // namespace
}  // namespace vorla
