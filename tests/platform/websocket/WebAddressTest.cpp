#include "platform/websocket/WebAddress.h"

#include <gtest/gtest.h>

namespace pelmorant {
namespace {

struct WebAddressCase {
  const char* Text;
  const char* Expected;  // the normal form, or nullptr when it is not an absolute address
};

class WebAddressParseTest : public ::testing::TestWithParam<WebAddressCase> {};

TEST_P(WebAddressParseTest, GivesTheNormalForm) {
  const auto address = WebAddress::Parse(GetParam().Text);
  if (GetParam().Expected == nullptr) {
    EXPECT_FALSE(address.has_value());
  } else {
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->Text(), GetParam().Expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, WebAddressParseTest,
    ::testing::Values(WebAddressCase{"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
                      WebAddressCase{"HTTPS://Relay.Example.com/base/path", "https://relay.example.com/base/path"},
                      WebAddressCase{"wss://relay.example.com:443/x?y=1", "wss://relay.example.com/x?y=1"},
                      WebAddressCase{"ws://[::1]:9000", "ws://[::1]:9000/"},
                      WebAddressCase{"ftp://files.example.com/a", "ftp://files.example.com/a"},
                      WebAddressCase{"relay.example.com", nullptr}, WebAddressCase{"not an address", nullptr},
                      WebAddressCase{"/ws/host", nullptr}, WebAddressCase{"mailto:someone@example.com", nullptr}));

struct LoopbackCase {
  const char* Host;
  bool Loopback;
};

class LoopbackHostTest : public ::testing::TestWithParam<LoopbackCase> {};

TEST_P(LoopbackHostTest, KnowsTheNamesOfThisMachine) {
  EXPECT_EQ(IsLoopbackHost(GetParam().Host), GetParam().Loopback) << GetParam().Host;
}

INSTANTIATE_TEST_SUITE_P(Hosts, LoopbackHostTest,
                         ::testing::Values(LoopbackCase{"localhost", true}, LoopbackCase{"LocalHost", true},
                                           LoopbackCase{"127.0.0.1", true}, LoopbackCase{"127.255.10.2", true},
                                           LoopbackCase{"::1", true}, LoopbackCase{"[::1]", true},
                                           LoopbackCase{"128.0.0.1", false}, LoopbackCase{"10.0.0.1", false},
                                           LoopbackCase{"0.0.0.0", false}, LoopbackCase{"::2", false},
                                           LoopbackCase{"relay.example.com", false},
                                           LoopbackCase{"localhost.example.com", false},
                                           LoopbackCase{"127.0.0.1.example.com", false}, LoopbackCase{"", false}));

}  // namespace
}  // namespace pelmorant
