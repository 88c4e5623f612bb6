#include "net/multiplayer_session.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <thread>

#include "net/session_packet.h"

namespace kestrel {
namespace {

class SessionTraffic : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.open_transport = [this](const std::string&, std::uint16_t) {
      return platform::open_null_session_transport(arriving_, {{2, "two"}});
    };
    ASSERT_TRUE(session_.connect_tcpip("127.0.0.1:2000"));
    ASSERT_TRUE(session_.create_session({}, "test", 0, "one"));
  }
  void arrive(std::int32_t sender, const SessionPacket& packet) {
    arriving_.push_back({sender, encode_session_packet(packet)});
  }

  std::deque<platform::ReceivedPacket> arriving_;
  MultiplayerSession session_;
};

TEST_F(SessionTraffic, MalformedAndOutOfRangePacketsAreDroppedAndCounted) {
  arrive(2, {true, 7, RValue(1.5)});
  arriving_.push_back({2, {1, 0, 0}});                   // cut short
  arrive(2, {false, kMaxSharedIndex + 1, RValue(4.0)});  // past the shared data
  arrive(2, {false, -1, RValue(4.0)});
  arrive(0, {true, 8, RValue(2.0)});  // from the system, not a player
  arrive(2, {false, 3, RValue(std::string_view("shared"))});
  EXPECT_EQ(session_.read_data(3).str(), "shared");
  EXPECT_EQ(session_.dropped_packets(), 3u);
  EXPECT_EQ(session_.count_messages(0), 1);
  ASSERT_TRUE(session_.receive_message(2));
  EXPECT_EQ(session_.current_message().id, 7);
  EXPECT_EQ(session_.current_sender_name(), "two");
}

TEST_F(SessionTraffic, MessagesBeyondTheQueueAreDropped) {
  for (int i = 0; i <= MessageQueue::kCapacity; ++i) arrive(2, {true, i, RValue(0.0)});
  EXPECT_EQ(session_.count_messages(2), MessageQueue::kCapacity);
  EXPECT_EQ(session_.dropped_packets(), 1u);
  session_.clear_messages(0);
  EXPECT_EQ(session_.count_messages(0), 0);
}

TEST_F(SessionTraffic, SharedDataOnlyWithinItsIndices) {
  EXPECT_FALSE(session_.write_data(kMaxSharedIndex + 1, RValue(1.0)));
  EXPECT_FALSE(session_.write_data(-1, RValue(1.0)));
  EXPECT_TRUE(session_.write_data(kMaxSharedIndex, RValue(5.0)));
  EXPECT_EQ(session_.read_data(kMaxSharedIndex).real(), 5);
  EXPECT_EQ(session_.read_data(12).real(), 0);
  EXPECT_FALSE(session_.send_message(9, 1, RValue(1.0), true));
  session_.end();
  EXPECT_FALSE(session_.write_data(1, RValue(1.0)));
  EXPECT_EQ(session_.connection(), kNotConnected);
  EXPECT_EQ(session_.session(), kNoSession);
}

TEST(MultiplayerAddress, PortFollowsTheColon) {
  const struct {
    const char* address;
    const char* host;
    std::uint16_t port;
  } cases[] = {
      {"", "", platform::kDefaultSessionPort},
      {"games.example:2000", "games.example", 2000},
      {"10.0.0.5", "10.0.0.5", platform::kDefaultSessionPort},
      {":3100", "", 3100},
      {"h:0", "h", platform::kDefaultSessionPort},
      {"h:99999", "h", platform::kDefaultSessionPort},
  };
  for (const auto& c : cases) {
    MultiplayerSession session;
    std::string host;
    std::uint16_t port = 0;
    session.open_transport = [&](const std::string& h, std::uint16_t p) {
      host = h;
      port = p;
      return nullptr;
    };
    EXPECT_FALSE(session.connect_tcpip(c.address));
    EXPECT_EQ(host, c.host) << c.address;
    EXPECT_EQ(port, c.port) << c.address;
    EXPECT_EQ(session.connection(), kNotConnected);
  }
}

// Whether this process could take the UDP port on the loopback address.
bool port_free(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

// Only the host of a session listens on the session's port, and only while
// the session lasts.
TEST(UdpSession, OnlyAHostListensOnTheSessionPort) {
  const std::uint16_t port = static_cast<std::uint16_t>(30000 + getpid() % 20000);
  ASSERT_TRUE(port_free(port));
  MultiplayerSession session;
  ASSERT_TRUE(session.connect_tcpip("127.0.0.1:" + std::to_string(port)));
  session.count_messages(0);
  session.read_data(0);
  EXPECT_TRUE(port_free(port));
  ASSERT_TRUE(session.create_session({}, "alone", 0, "host"));
  EXPECT_FALSE(port_free(port));
  EXPECT_EQ(session.find_players(), 1);
  EXPECT_TRUE(session.send_message(0, 1, RValue(1.0), true));
  session.end_session();
  session.count_messages(0);
  EXPECT_TRUE(port_free(port));
}

// A child process that hosts a session of the game at the address until a
// player has joined, for twenty seconds at most; it ends with status 0 once
// one did.
pid_t host_in_child(const std::string& address, const platform::SessionGuid& game) {
  using namespace std::chrono_literals;
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t host = fork();
  if (host == 0) {
    MultiplayerSession session;
    const char made =
        session.connect_tcpip(address) && session.create_session(game, "open", 0, "host");
    if (write(ready[1], &made, 1) != 1) _exit(2);
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (made && session.find_players() < 2 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(2ms);
    }
    _exit(session.find_players() == 2 ? 0 : 1);
  }
  char made = 0;
  const bool hosting = host > 0 && read(ready[0], &made, 1) == 1 && made == 1;
  close(ready[0]);
  close(ready[1]);
  return hosting ? host : -1;
}

// A child process that connects to the port on this machine as many times as
// a host has slots, from one socket. With `answering` it finishes each
// handshake and keeps answering, for twenty seconds at most; without, it
// sends the connect datagrams and nothing more.
pid_t connect_in_child(std::uint16_t port, bool answering) {
  using namespace std::chrono_literals;
  const pid_t flood = fork();
  if (flood == 0) {
    ENetHost* client = enet_initialize() == 0 ? enet_host_create(nullptr, 64, 3, 0, 0) : nullptr;
    ENetAddress target{};
    if (client == nullptr || enet_address_set_host(&target, "127.0.0.1") != 0) _exit(2);
    target.port = port;
    for (int i = 0; i < 64; ++i) enet_host_connect(client, &target, 3, 0);
    enet_host_flush(client);
    const auto until = std::chrono::steady_clock::now() + 20s;
    ENetEvent event;
    while (std::chrono::steady_clock::now() < until) {
      if (!answering) std::this_thread::sleep_for(10ms);
      if (answering && enet_host_service(client, &event, 10) > 0 &&
          event.type == ENET_EVENT_TYPE_RECEIVE) {
        enet_packet_destroy(event.packet);
      }
    }
    _exit(0);
  }
  return flood;
}

// Connections that never ask to join take every slot of the host's listening
// port; a real player still joins: at once while they are half open (bare
// connect datagrams), within a few seconds once they are made and kept.
TEST(UdpSession, ARealPlayerJoinsWhileOtherConnectionsHoldTheSlots) {
  using namespace std::chrono_literals;
  for (const bool answering : {false, true}) {
    const std::uint16_t port = static_cast<std::uint16_t>(31000 + getpid() % 20000 + answering);
    ASSERT_TRUE(port_free(port));
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const platform::SessionGuid game{7, 7};
    const pid_t host = host_in_child(address, game);
    ASSERT_GT(host, 0);
    const pid_t flood = connect_in_child(port, answering);
    ASSERT_GT(flood, 0);
    std::this_thread::sleep_for(300ms);

    MultiplayerSession player;
    ASSERT_TRUE(player.connect_tcpip(address));
    ASSERT_EQ(player.find_sessions(game), 1) << answering;
    // A game tries again when a join fails; kept connections give way after
    // a joiner's wait.
    const auto until = std::chrono::steady_clock::now() + (answering ? 12s : 0s);
    bool joined = player.join_session(0, "real");
    while (!joined && std::chrono::steady_clock::now() < until) {
      joined = player.join_session(0, "real");
    }
    EXPECT_TRUE(joined) << answering;
    int status = -1;
    waitpid(host, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the host did not see the player";
    kill(flood, SIGKILL);
    waitpid(flood, nullptr, 0);
  }
}

}  // namespace
}  // namespace kestrel
