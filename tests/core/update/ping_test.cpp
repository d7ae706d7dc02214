// The ping before an update: address rules, the echo cycles, and a real echo on loopback.
#include "core/update/ping.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/base/text_ids.h"
#include "core/lang/ui_texts.h"
#include "tests/support/echo_script.h"

using namespace cf;
using cf::test::EchoScript;
using namespace std::chrono_literals;

TEST(PingAddress, RememberedAddressFillsTheBoxesOnlyWhenEveryPartIsAByte) {
  struct Case {
    const char* text;
    std::optional<IpParts> parts;
  };
  const Case cases[] = {
      {"192.168.2.205", IpParts{"192", "168", "2", "205"}},
      {"  10 . 0 .0. 7  ", IpParts{"10", "0", "0", "7"}},
      {"0.0.0.0", IpParts{"0", "0", "0", "0"}},
      {"255.255.255.255", IpParts{"255", "255", "255", "255"}},
      {"192.168.2.256", std::nullopt},
      {"192.168.2", std::nullopt},
      {"192.168.2.", std::nullopt},
      {"192.168.2.5.1", std::nullopt},  // all after the third dot is the fourth part
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"a.b.c.d", std::nullopt},
      {"-1.0.0.0", std::nullopt},
      {"1.2.3.1e2", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(remembered_ip_parts(k.text), k.parts);
  }
}

TEST(PingAddress, OnlyFourDecimalBytesMakeAHost) {
  // The host is rebuilt from the numbers, not from the typed text: " 0", "000" and "01" come out
  // as 0, 0 and 1.
  EXPECT_EQ(ip_host({"127", "0", "0", "1"}), "127.0.0.1");
  EXPECT_EQ(ip_host({"127", " 0", "000", "01"}), "127.0.0.1");  // no octal reading
  // A part holding a dot is not split over the empty ones after it, and a name, a hexadecimal
  // number or a missing last part is refused too.
  for (const IpParts& bad :
       {IpParts{"300", "0", "0", "1"}, IpParts{"1.2", "", "", ""}, IpParts{"localhost", "", "", ""},
        IpParts{"1", "2", "3", "0x4"}, IpParts{"1", "2", "3", ""}}) {
    SCOPED_TRACE(joined_ip(bad));
    EXPECT_EQ(ip_host(bad), std::nullopt);
  }
  // Unlike ip_host, joined_ip neither checks nor trims: the blank before the 1 survives.
  EXPECT_EQ(joined_ip({"10", " 1", "2", "3"}), "10. 1.2.3");  // the job keeps what was typed
}

TEST(Ping, GatewayThatAnswersEveryRequestIsPingedTwice) {
  // One step is enough for two requests because the script repeats its last step.
  EchoScript script({EchoScript::Answer});
  const PingResult r = send_ping("127.0.0.1", script.service(), script.clock());
  EXPECT_TRUE(r.answered);
  EXPECT_EQ(r.ping_res, 1);
  // Fatal on a mismatch, since the loop below indexes the recorded requests 0 and 1.
  ASSERT_EQ(script.hosts.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(script.hosts[i], "127.0.0.1");
    // 89 bytes are eight tens and a last run of nine, which is why the tail from byte 80 on ends
    // at 9.
    EXPECT_EQ(script.payloads[i].size(), 89u);
    EXPECT_EQ(script.payloads[i].substr(80), "123456789");
    // Both requests carry sequence 0; the number does not advance from one cycle to the next.
    EXPECT_EQ(script.sequences[i], 0);
  }
  EXPECT_FALSE(ping_message(r));
}

TEST(Ping, CyclesUntilTheLimitAndTheLastReplyDecides) {
  struct Case {
    const char* what;
    std::vector<EchoScript::Step> steps;
    bool answered;
    // 0 while no request has had an outcome, 1 after a reply, 2 after a lost one. A failed send
    // leaves it alone, so Answer then Fail ends with 1 and is still unanswered.
    int ping_res;
    std::optional<int> message;
  };
  using S = EchoScript::Step;
  // Two replies make the gateway answered, even with a lost request between them; a single one
  // does not.
  const Case cases[] = {
      {"first answered, then lost", {S::Answer, S::Lost}, false, 2, ui::kDeviceNotFound},
      {"never answered", {S::Lost}, false, 2, ui::kDeviceNotFound},
      {"lost, then answered twice", {S::Lost, S::Answer}, true, 1, std::nullopt},
      {"answers apart, the last lost", {S::Answer, S::Lost, S::Answer, S::Lost}, true, 1, std::nullopt},
      {"send fails at once", {S::Fail}, false, 0, ui::kCheckIpAddress},
      {"answered, then the send fails", {S::Answer, S::Fail}, false, 1, ui::kCheckIpAddress},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new script for each case, so that steps and elapsed time start from zero.
    EchoScript script(k.steps);
    const PingResult r = send_ping("127.0.0.2", script.service(), script.clock());
    EXPECT_EQ(r.answered, k.answered);
    EXPECT_EQ(r.ping_res, k.ping_res);
    const auto m = ping_message(r);
    EXPECT_EQ(m ? std::optional<int>(m->index) : std::nullopt, k.message);
    if (m && m->index == ui::kDeviceNotFound) EXPECT_EQ(m->severity, Severity::Warning);
    // Unanswered requests go on past 5000 ms by at most one cycle, never for good.
    EXPECT_LE(script.elapsed(), kPingLimit + kEchoTimeout + 20ms);
    // The lower bound holds for lost requests only: one lost reply must not end the ping before
    // the limit, whereas a failed send need not use up the time.
    if (!k.answered && k.ping_res == 2) EXPECT_GT(script.elapsed(), kPingLimit);
  }
}

TEST(Ping, ForbiddenSocketsAreSaidSo) {
  const EchoService forbidden = [](const std::string&, const std::string&, std::uint16_t, std::chrono::milliseconds) {
    return EchoOutcome{EchoError::NotPermitted, 0, "Operation not permitted"};
  };
  // Lends only its clock here; the forbidden service stands in for its echo, so the Answer step is
  // not used.
  EchoScript clock_only({EchoScript::Answer});
  const PingResult r = send_ping("127.0.0.1", forbidden, clock_only.clock());
  EXPECT_FALSE(r.answered);
  const auto m = ping_message(r);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->index, ui::kIcmpNotPermitted);
  // The system's own words must reach the message unchanged, as its only argument.
  EXPECT_EQ(m->args, std::vector<MessageArg>{std::string("Operation not permitted")});
}

// No route from this PC is said as such, with the system's words, not as a wrong address.
TEST(Ping, NoRouteIsSaidSo) {
  EchoScript script({EchoScript::Unreachable});
  const PingResult r = send_ping("127.0.0.1", script.service(), script.clock());
  EXPECT_FALSE(r.answered);
  const auto m = ping_message(r);
  ASSERT_TRUE(m);
  // Compares the rendered sentence instead of the index, which also proves that the reason lands
  // inside the brackets.
  EXPECT_EQ(UiTexts().render(*m),
            "Error!!! This PC has no route to the address (Network is unreachable): check its network connection and "
            "its address");
}

// The one real echo of the tests, to loopback only.
TEST(IcmpEcho, LoopbackAnswers) {
  std::ifstream ignore_all("/proc/sys/net/ipv4/icmp_echo_ignore_all");
  int ignored = 0;
  // Where the file is missing or unreadable the extraction fails and the test goes on; a non-zero
  // value would leave even loopback silent.
  if (ignore_all >> ignored && ignored != 0) GTEST_SKIP() << "this system ignores every ICMP echo request";
  const EchoOutcome r = icmp_echo("127.0.0.1", kPingPayload, 0, kEchoTimeout);
  // Must come before the assertion below, or a machine that forbids both socket kinds would fail
  // instead of skip.
  if (r.error == EchoError::NotPermitted)
    GTEST_SKIP() << "neither an ICMP datagram nor a raw socket is permitted here: " << r.reason;
  ASSERT_EQ(r.error, EchoError::None) << r.reason;
  // 8 bytes of ICMP header and the 89 of the payload, 97 in all; a lower bound, since a raw IPv4
  // socket also delivers the IP header.
  EXPECT_GE(r.bytes_received, 8u + 89u);

  // The name is refused although it usually means the same host: icmp_echo takes a numeric
  // address.
  EXPECT_EQ(icmp_echo("localhost", kPingPayload, 0, kEchoTimeout).error, EchoError::BadAddress);
}
