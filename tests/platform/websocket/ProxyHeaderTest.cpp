#include "platform/websocket/ProxyHeader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pelmorant {
namespace {

std::vector<std::uint8_t> ProxyTestHeader(std::uint8_t command, std::uint8_t family, std::vector<std::uint8_t> block) {
  std::vector<std::uint8_t> header{0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
  header.push_back(command);
  header.push_back(family);
  header.push_back(static_cast<std::uint8_t>(block.size() >> 8));
  header.push_back(static_cast<std::uint8_t>(block.size()));
  header.insert(header.end(), block.begin(), block.end());
  return header;
}

std::vector<std::uint8_t> ProxyTestIpv6Block() {
  std::vector<std::uint8_t> block(36, 0);
  block[0] = 0x20;
  block[1] = 0x01;
  block[2] = 0x0d;
  block[3] = 0xb8;
  block[15] = 0x07;
  return block;
}

struct ProxyHeaderCase {
  const char* Name;
  std::vector<std::uint8_t> Header;
  std::optional<std::string> Source;
};

class ProxyHeaderTest : public ::testing::TestWithParam<ProxyHeaderCase> {};

TEST_P(ProxyHeaderTest, ReadsTheClientAddress) {
  EXPECT_EQ(ProxyHeader::SourceAddress(GetParam().Header), GetParam().Source) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ProxyHeaderTest,
    ::testing::Values(
        ProxyHeaderCase{"ipv4", ProxyTestHeader(0x21, 0x11, {192, 0, 2, 7, 10, 0, 0, 1, 0x30, 0x39, 0x01, 0xBB}),
                        "192.0.2.7"},
        ProxyHeaderCase{"ipv6", ProxyTestHeader(0x21, 0x21, ProxyTestIpv6Block()), "2001:db8::7"},
        ProxyHeaderCase{"local", ProxyTestHeader(0x20, 0x00, {}), ""},
        ProxyHeaderCase{"unix family", ProxyTestHeader(0x21, 0x31, std::vector<std::uint8_t>(216, 0)), ""},
        ProxyHeaderCase{"short ipv4 block", ProxyTestHeader(0x21, 0x11, {192, 0, 2, 7}), std::nullopt},
        ProxyHeaderCase{"version 1", ProxyTestHeader(0x11, 0x11, std::vector<std::uint8_t>(12, 0)), std::nullopt},
        ProxyHeaderCase{"unknown command", ProxyTestHeader(0x22, 0x11, std::vector<std::uint8_t>(12, 0)), std::nullopt},
        ProxyHeaderCase{"text instead", std::vector<std::uint8_t>(16, 'G'), std::nullopt}),
    [](const ::testing::TestParamInfo<ProxyHeaderCase>& info) {
      std::string name = info.param.Name;
      for (char& c : name) c = c == ' ' ? '_' : c;
      return name;
    });

}  // namespace
}  // namespace pelmorant
