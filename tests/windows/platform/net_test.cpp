// The status probe's socket calls through Winsock, against loopback ports.
#include "zu/platform/net.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/windows_test.h"

namespace zu::platform {
namespace {

using namespace std::chrono_literals;

// Tries each resolved address in turn and stops at the first that connects; a name such as
// localhost may resolve to more than one address. A resolve error or no address connecting gives
// false.
bool probe(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
  std::vector<SocketAddress> addresses;
  if (resolve_tcp(host, port, addresses)) return false;
  for (const auto& a : addresses) {
    if (tcp_connect(a, timeout)) return true;
  }
  return false;
}

// A literal resolves to exactly one address, and address_text gives back the same text.
TEST(WindowsNet, ResolvesAnAddressLiteral) {
  std::vector<SocketAddress> addresses;
  ASSERT_FALSE(resolve_tcp("127.0.0.1", 6900, addresses));
  ASSERT_EQ(addresses.size(), 1u);
  EXPECT_EQ(address_text(addresses[0]), "127.0.0.1");
}

TEST(WindowsNet, ConnectsToAnOpenLoopbackPort) {
  const wintest::LoopbackListener listener;
  ASSERT_TRUE(listener.listening());
  EXPECT_TRUE(probe("127.0.0.1", listener.port(), 5s));
  EXPECT_TRUE(probe("localhost", listener.port(), 5s));
}

TEST(WindowsNet, ConnectsToAnOpenIpv6LoopbackPort) {
  const wintest::LoopbackListener listener("::1");
  // A machine without IPv6 loopback cannot listen on ::1, so the test is skipped rather than
  // failed.
  if (!listener.listening()) GTEST_SKIP() << "no IPv6 loopback here";
  EXPECT_TRUE(probe("::1", listener.port(), 5s));
}

// With a 20 s limit, returning in under 10 s shows the refusal ended the connect rather than the
// timeout.
TEST(WindowsNet, RefusedConnectionFailsWithoutWaitingOutTheLimit) {
  const std::uint16_t port = wintest::closed_loopback_port();
  ASSERT_NE(port, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(probe("127.0.0.1", port, 20s));
  // A refusal is an answer: the probe must not sit out its whole time limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace
}  // namespace zu::platform
