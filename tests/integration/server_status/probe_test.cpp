/*
 * Integration tests for the server status badge, run against real loopback listeners. `tcp_probe`
 * reports whether a host and port accept a connection, and `probe_addresses` tries a resolved
 * address list in order with a wait per address. `run_probe_cycle` asks the injected `StatusFetch`
 * for the status document, falls back to the TCP result when the document is unusable, and writes
 * a `StatusSnapshot` into a `StatusSlot`. `start_status_probe` returns that slot and repeats
 * cycles on a `TaskGroup` thread, calling the repaint callback after a cycle ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <stdexcept>

#include "server_status/status_probe.h"
#include "server_status/tcp_probe.h"
#include "support/tcp_listener.h"

namespace zu::app {
namespace {

using namespace std::chrono_literals;

// A false return from `resolve_tcp` is taken as success. On failure the test is marked failed with
// the host, and the list is still returned, possibly empty, so a later `.at(0)` throws.
std::vector<platform::SocketAddress> addresses_of(std::string_view host, std::uint16_t port) {
  std::vector<platform::SocketAddress> out;
  EXPECT_FALSE(platform::resolve_tcp(host, port, out)) << host;
  return out;
}

TEST(TcpProbe, ReportsWhetherTheLoginPortAcceptsConnections) {
  test::TcpListener listener("127.0.0.1");
  // The port is reached both by a literal address and by a name. A closed port, a name in the
  // reserved `.invalid` domain (which never resolves) and an empty host give three different
  // outcomes.
  EXPECT_EQ(tcp_probe("127.0.0.1", listener.port()), StatusCode::online);
  EXPECT_EQ(tcp_probe("localhost", listener.port()), StatusCode::online);
  EXPECT_EQ(tcp_probe("127.0.0.1", test::closed_port()), StatusCode::offline);
  EXPECT_EQ(tcp_probe("no-such-host.invalid", listener.port()), StatusCode::offline);
  EXPECT_EQ(tcp_probe("", listener.port()), StatusCode::disabled);
}

TEST(TcpProbe, TriesEveryAddressInOrder) {
  // "localhost" resolving to ::1 first, with only 127.0.0.1 listening.
  test::TcpListener v4("127.0.0.1");
  std::vector<platform::SocketAddress> list = addresses_of("::1", test::closed_port("::1"));
  list.push_back(addresses_of("127.0.0.1", v4.port()).at(0));
  EXPECT_EQ(probe_addresses(list, connect_wait), StatusCode::online);

  // A first address that never answers costs its wait, then the next one is tried.
  test::TcpListener stalled("127.0.0.1");
  // The stalled listener does not answer, so each attempt on it lasts the full 200 ms wait.
  stalled.stall();
  list = addresses_of("127.0.0.1", stalled.port());
  EXPECT_EQ(probe_addresses(list, 200ms), StatusCode::offline);
  list.push_back(addresses_of("::1", test::closed_port("::1")).at(0));
  // Refusal on the second address after the stall still gives offline.
  EXPECT_EQ(probe_addresses(list, 200ms), StatusCode::offline);
  test::TcpListener v6("::1");
  // With the same stalled first entry, online here shows that the wait ran out and the next
  // address was tried.
  list.back() = addresses_of("::1", v6.port()).at(0);
  EXPECT_EQ(probe_addresses(list, 200ms), StatusCode::online);

  // An empty list has nothing to connect to and reads offline.
  EXPECT_EQ(probe_addresses({}, 200ms), StatusCode::offline);
}

StatusFetch answering(Result<HttpReply> reply) {
  // The reply is captured by value, so every call returns the same result.
  return [reply](const std::string&) { return reply; };
}

// A parseable document decides the status whatever the HTTP code or port state; the TCP probe only
// decides when the document is unusable or the fetch fails. An empty host gives disabled before
// anything else.
TEST(ProbeCycle, UsesTheDocumentAndFallsBackToTheTcpProbe) {
  test::TcpListener open("127.0.0.1");
  const std::uint16_t closed = test::closed_port();
  const struct {
    std::string_view what;
    std::string host;
    std::uint16_t port;
    Result<HttpReply> reply;
    StatusSnapshot status;
  } cases[] = {
      {"online with players",
       "127.0.0.1",
       closed,
       HttpReply{200, R"({"online":true,"players":57})"},
       {StatusCode::online_with_players, 57}},
      {"null players",
       "127.0.0.1",
       closed,
       HttpReply{200, R"({"online":true,"players":null})"},
       {StatusCode::online, 0}},
      {"offline despite an open port",
       "127.0.0.1",
       open.port(),
       HttpReply{200, R"({"online":false})"},
       {StatusCode::offline, 0}},
      {"status 500 with a valid document",
       "127.0.0.1",
       closed,
       HttpReply{500, R"([true, 3])"},
       {StatusCode::online_with_players, 3}},
      {"HTML error page, port open",
       "127.0.0.1",
       open.port(),
       HttpReply{502, "<html>Bad Gateway</html>"},
       {StatusCode::online, 0}},
      {"HTML error page, port closed", "127.0.0.1", closed, HttpReply{200, "<html></html>"}, {StatusCode::offline, 0}},
      {"connection refused, port open", "127.0.0.1", open.port(), Error("connection refused"), {StatusCode::online, 0}},
      {"no host and an unusable document", "", open.port(), HttpReply{200, "{}"}, {StatusCode::disabled, 0}},
  };
  for (const auto& c : cases) {
    StatusSlot slot(StatusCode::checking);
    // Seeding 99 players shows that each cycle replaces both fields, for example resetting players
    // to 0 when the document gives null or none.
    slot.set({StatusCode::online_with_players, 99});
    std::string asked;
    const StatusFetch fetch = [&](const std::string& url) {
      asked = url;
      return c.reply;
    };
    run_probe_cycle({c.host, c.port, "https://status.example/s.json"}, fetch, slot);
    EXPECT_EQ(slot.get(), c.status) << c.what;
    // The URL reaches the fetch exactly as configured.
    EXPECT_EQ(asked, "https://status.example/s.json");
  }
}

// With an empty URL the fetch is never called; only the code changes and the earlier player count
// stays.
TEST(ProbeCycle, WithoutAUrlStoresTheTcpCodeAndKeepsThePlayers) {
  test::TcpListener open("127.0.0.1");
  StatusSlot slot(StatusCode::checking);
  slot.set({StatusCode::online_with_players, 12});
  bool fetched = false;
  const StatusFetch fetch = [&](const std::string&) -> Result<HttpReply> {
    fetched = true;
    return Error("unused");
  };
  run_probe_cycle({"127.0.0.1", open.port(), ""}, fetch, slot);
  EXPECT_EQ(slot.get(), (StatusSnapshot{StatusCode::online, 12}));
  run_probe_cycle({"127.0.0.1", test::closed_port(), ""}, fetch, slot);
  EXPECT_EQ(slot.get(), (StatusSnapshot{StatusCode::offline, 12}));
  EXPECT_FALSE(fetched);
}

TEST(StartStatusProbe, StartsNothingInScreenshotModeOrWithoutHostAndUrl) {
  bool repainted = false;
  const auto repaint = [&] { repainted = true; };
  const auto fetch = answering(Error("unused"));
  TaskGroup tasks;
  // No host and no URL give a disabled slot.
  EXPECT_EQ(start_status_probe({"", 6900, ""}, false, repaint, fetch, tasks)->get().code, StatusCode::disabled);
  // The `true` argument fixes the result at online with 0 players, whatever the host, URL or port.
  EXPECT_EQ(start_status_probe({"127.0.0.1", 1, "https://s"}, true, repaint, fetch, tasks)->get(),
            (StatusSnapshot{StatusCode::online, 0}));
  EXPECT_EQ(start_status_probe({"", 6900, ""}, true, repaint, fetch, tasks)->get().code, StatusCode::online);
  std::this_thread::sleep_for(50ms);
  // The 50 ms pause gives any started task a chance to repaint; none does.
  EXPECT_FALSE(repainted);
}

// The first cycle runs at once on its own thread; until it ends the slot
// reads "checking", and after it the window is asked to repaint.
TEST(StartStatusProbe, ShowsCheckingUntilTheFirstCycleEndsThenRepaints) {
  struct Shared {
    std::promise<void> release;
    std::promise<void> repainted;
  };
  // Shared ownership keeps both promises alive while the probe thread still holds copies of the
  // callbacks, even past the test's end.
  auto shared = std::make_shared<Shared>();
  auto released = shared->release.get_future().share();
  const StatusFetch fetch = [released](const std::string&) -> Result<HttpReply> {
    released.wait();
    return HttpReply{200, R"({"online": true, "players": 8})"};
  };
  const auto repaint = [shared, once = std::make_shared<std::once_flag>()] {
    // `call_once` matters because a second `set_value` on the promise would throw if repaint ran
    // again on a later cycle.
    std::call_once(*once, [&] { shared->repainted.set_value(); });
  };
  TaskGroup tasks;
  const auto slot = start_status_probe({"", 6900, "https://status.example/"}, false, repaint, fetch, tasks);
  EXPECT_EQ(slot->get().code, StatusCode::checking);
  auto repainted = shared->repainted.get_future();
  // While the fetch is blocked on `released`, no repaint happens.
  EXPECT_EQ(repainted.wait_for(100ms), std::future_status::timeout);
  shared->release.set_value();
  ASSERT_EQ(repainted.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(slot->get(), (StatusSnapshot{StatusCode::online_with_players, 8}));
}

// A fault inside the probe ends its task, not the process: the badge goes and
// the window is told to repaint.
TEST(StartStatusProbe, AFaultInTheProbeDisablesTheBadge) {
  auto repainted = std::make_shared<std::promise<void>>();
  auto done = repainted->get_future();
  // The exception escapes the fetch; the expected outcome is a disabled slot and one repaint, not
  // a crash.
  const StatusFetch fetch = [](const std::string&) -> Result<HttpReply> { throw std::runtime_error("broken"); };
  const auto repaint = [repainted, once = std::make_shared<std::once_flag>()] {
    std::call_once(*once, [&] { repainted->set_value(); });
  };
  TaskGroup tasks;
  const auto slot = start_status_probe({"", 6900, "https://status.example/"}, false, repaint, fetch, tasks);
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(slot->get().code, StatusCode::disabled);
}

// The probe waits out its interval on a stop, not a sleep: its group stops
// it at once, and nothing runs after the group has gone.
TEST(StartStatusProbe, ItsGroupStopsItBetweenCyclesAtOnce) {
  // The counter is atomic and shared because the fetch runs on the probe thread and may outlive
  // this frame.
  auto cycles = std::make_shared<std::atomic<int>>(0);
  const StatusFetch fetch = [cycles](const std::string&) -> Result<HttpReply> {
    ++*cycles;
    return HttpReply{200, R"({"online": true})"};
  };
  auto repainted = std::make_shared<std::promise<void>>();
  auto first = repainted->get_future();
  const auto repaint = [repainted, once = std::make_shared<std::once_flag>()] {
    std::call_once(*once, [&] { repainted->set_value(); });
  };
  const auto started = std::chrono::steady_clock::now();
  {
    TaskGroup tasks;
    // An empty host with a URL makes the document alone decide, so each cycle calls the fetch
    // exactly once.
    start_status_probe({"", 6900, "https://status.example/"}, false, repaint, fetch, tasks);
    ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  }
  // Leaving the scope destroys the group. Finishing in under half an interval shows the wait
  // between cycles was cut short; a count of 1 shows no second cycle ran.
  EXPECT_LT(std::chrono::steady_clock::now() - started, status_probe_interval / 2);
  EXPECT_EQ(cycles->load(), 1);
}

}  // namespace
}  // namespace zu::app
