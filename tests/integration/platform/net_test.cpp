/*
 * Checks resolve_tcp on literal addresses, on localhost and on names that cannot resolve. Also
 * checks tcp_connect against listening, closed and stalled loopback ports.
 */
#include "zu/platform/net.h"

#include <gtest/gtest.h>

#include "support/tcp_listener.h"

namespace zu::platform {
namespace {

using namespace std::chrono_literals;

// resolve_tcp returns a falsy value on success. A failure is recorded with the host, and out is
// returned either way.
std::vector<SocketAddress> resolved(std::string_view host, std::uint16_t port) {
  std::vector<SocketAddress> out;
  EXPECT_FALSE(resolve_tcp(host, port, out)) << host;
  return out;
}

TEST(ResolveTcp, GivesIpv4AndIpv6AddressesAndFailsForUnknownNames) {
  const auto v4 = resolved("127.0.0.1", 80);
  ASSERT_EQ(v4.size(), 1u);
  EXPECT_EQ(address_text(v4[0]), "127.0.0.1");
  const auto v6 = resolved("::1", 80);
  ASSERT_EQ(v6.size(), 1u);
  EXPECT_EQ(address_text(v6[0]), "::1");
  EXPECT_FALSE(resolved("localhost", 80).empty());

  for (const std::string_view bad :
       {std::string_view("no-such-host.invalid"), std::string_view(""), std::string_view("a\0b", 3)}) {
    std::vector<SocketAddress> out;
    EXPECT_TRUE(resolve_tcp(bad, 80, out)) << bad;
    EXPECT_TRUE(out.empty());
  }
}

TEST(TcpConnect, ConnectsToAListeningPortOnlyOnBothFamilies) {
  for (const std::string address : {"127.0.0.1", "::1"}) {
    test::TcpListener listener(address);
    EXPECT_TRUE(tcp_connect(resolved(address, listener.port()).at(0), 3s)) << address;
    // closed_port is taken on the same address, so the refusal is checked for each address family.
    const auto closed = test::closed_port(address);
    EXPECT_FALSE(tcp_connect(resolved(address, closed).at(0), 3s)) << address;
  }
}

TEST(TcpConnect, GivesUpWhenTheConnectionStaysPending) {
  test::TcpListener listener("127.0.0.1");
  listener.stall();
  EXPECT_FALSE(tcp_connect(resolved("127.0.0.1", listener.port()).at(0), 200ms));
}

}  // namespace
}  // namespace zu::platform
