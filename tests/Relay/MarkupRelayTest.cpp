#include "Relay/MarkupRelay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "Relay/ProxyV2Forwarder.h"
#include "Relay/RelayHarness.h"
#include "model/markup/JoinCode.h"
#include "model/markup/SessionToken.h"

namespace pelmorant {
namespace {

using testing::RelayParty;
using testing::RelayUnderTest;

// A relay, a client and an open host session with its Join Code.
class MarkupRelayTest : public ::testing::Test {
 protected:
  MarkupRelayTest() {
    host = RelayParty::Host(client);
    room = host->Json(0);
    code = room["code"];
  }

  // A guest that joined and was let in; its "allow" is message 1.
  std::unique_ptr<RelayParty> Admitted(const std::string& name) {
    auto guest = RelayParty::Guest(client, code);
    const int id = guest->Json(0)["id"];
    guest->Send(R"({"t":"join","name":")" + name + R"(","v":1})");
    hostSeen = NextHost();  // the join
    host->Send(R"({"t":"allow","to":)" + std::to_string(id) + R"(,"color":1,"rgb":"#FFD60A"})");
    guest->Received(1);
    return guest;
  }
  int IdOf(RelayParty& guest) { return guest.Json(0)["id"]; }
  // The host's next message as it arrived, for rows that check its exact text (member order).
  std::string NextHostText() { return host->Received(hostIndex++); }
  nlohmann::json NextHost() { return nlohmann::json::parse(NextHostText()); }

  RelayUnderTest relay;
  MarkupRelayClient client{relay.Base(), [](const std::string&) {}};
  std::unique_ptr<RelayParty> host;
  nlohmann::json room;
  std::string code;
  std::size_t hostIndex = 1;
  nlohmann::json hostSeen;
};

TEST_F(MarkupRelayTest, HostGetsARoomWithCodeAndLink) {
  EXPECT_EQ(room["t"], "room");
  EXPECT_TRUE(JoinCode::IsValid(code));
  EXPECT_EQ(room["link"], "https://relay.test/join/" + code);
  host->Send(R"({"t":"code"})");
  const auto next = NextHost();
  EXPECT_EQ(next["t"], "room");
  EXPECT_NE(next["code"], code);
  // The old code no longer works.
  auto guest = RelayParty::Guest(client, code);
  EXPECT_EQ(guest->WaitForClose(), 4404);
}

TEST_F(MarkupRelayTest, GuestHearsItsIdFirstAndItsJoinReachesTheHostFromIt) {
  auto guest = RelayParty::Guest(client, code);
  const auto you = guest->Json(0);
  EXPECT_EQ(you["t"], "you");
  EXPECT_GT(you["id"].get<int>(), 0);
  // Its own "from" and "to" are replaced by the relay's.
  guest->Send(R"({"t":"join","from":77,"to":3,"name":"Ann","v":1})");
  EXPECT_EQ(NextHostText(),
            R"({"t":"join","from":)" + std::to_string(you["id"].get<int>()) + R"(,"name":"Ann","v":1})");
}

TEST_F(MarkupRelayTest, UnknownCodeIsRefused) {
  auto guest = RelayParty::Guest(client, "ZZZZZZ");
  EXPECT_EQ(guest->WaitForClose(), 4404);
}

TEST_F(MarkupRelayTest, AllowCarriesTheResumeToken) {
  auto guest = Admitted("Ann");
  const auto allow = guest->Json(1);
  EXPECT_EQ(allow["t"], "allow");
  EXPECT_EQ(allow["color"], 1);
  EXPECT_TRUE(SessionToken::IsValid(allow["resume"].get<std::string>())) << allow.dump();
}

struct RelayCloseCase {
  const char* Name;
  const char* Message;  // what the host sends about the guest; %d is its id
  bool Admit;
  std::int32_t Code;
};

class MarkupRelayCloseTest : public MarkupRelayTest, public ::testing::WithParamInterface<RelayCloseCase> {};

TEST_P(MarkupRelayCloseTest, HostsWordClosesTheGuest) {
  const auto& row = GetParam();
  std::unique_ptr<RelayParty> guest;
  if (row.Admit) {
    guest = Admitted("Ann");
  } else {
    guest = RelayParty::Guest(client, code);
    guest->Send(R"({"t":"join","name":"Ann","v":1})");
    NextHost();
  }
  std::string message = row.Message;
  if (const auto at = message.find("%d"); at != std::string::npos) message.replace(at, 2, std::to_string(IdOf(*guest)));
  if (message == "lost") {
    host->Drop();
  } else {
    host->Send(message);
  }
  EXPECT_EQ(guest->WaitForClose(), row.Code);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MarkupRelayCloseTest,
    ::testing::Values(RelayCloseCase{"Deny", R"({"t":"deny","to":%d})", false, 4403},
                      RelayCloseCase{"DenyFull", R"({"t":"deny","to":%d,"why":"full"})", false, 4409},
                      RelayCloseCase{"DenyTimeout", R"({"t":"deny","to":%d,"why":"timeout"})", false, 4408},
                      RelayCloseCase{"DenyLate", R"({"t":"deny","to":%d,"why":"late"})", true, 4411},
                      RelayCloseCase{"Remove", R"({"t":"remove","to":%d})", true, 4410},
                      RelayCloseCase{"End", R"({"t":"end"})", true, 4001},
                      RelayCloseCase{"EndWhileWaiting", R"({"t":"end"})", false, 4001},
                      RelayCloseCase{"HostLost", "lost", true, 4001}),
    [](const ::testing::TestParamInfo<RelayCloseCase>& info) { return std::string(info.param.Name); });

TEST_F(MarkupRelayTest, WaitingGuestsHearNothingAndToReachesOneGuest) {
  auto ann = Admitted("Ann");
  auto bob = Admitted("Bob");
  auto waiting = RelayParty::Guest(client, code);
  waiting->Send(R"({"t":"join","name":"Cy","v":1})");
  NextHost();
  host->Send(R"({"t":"draw","to":)" + std::to_string(IdOf(*bob)) + R"(,"on":false})");
  host->Send(R"({"t":"aspect","w":1920,"h":1080})");
  EXPECT_EQ(ann->Json(2)["t"], "aspect");
  EXPECT_EQ(bob->Json(2)["t"], "draw");
  EXPECT_EQ(bob->Json(3)["t"], "aspect");
  // The waiting guest's next message is its own "allow": nothing came before it.
  host->Send(R"({"t":"allow","to":)" + std::to_string(IdOf(*waiting)) + R"(,"color":2,"rgb":"#00C853"})");
  EXPECT_EQ(waiting->Json(1)["t"], "allow");
}

TEST_F(MarkupRelayTest, GuestMarkupReachesTheOthersFromItAndItsAllowIsDropped) {
  auto ann = Admitted("Ann");
  auto bob = Admitted("Bob");
  ann->Send(R"({"t":"allow","to":)" + std::to_string(IdOf(*bob)) + R"(,"color":3,"rgb":"#0A6CFF"})");
  ann->SendPicture("not a guest's to send");
  ann->Send(R"({"t":"wave","from":0,"x":0.5,"y":0.25})");
  const std::string wave = R"({"t":"wave","from":)" + std::to_string(IdOf(*ann)) + R"(,"x":0.5,"y":0.25})";
  EXPECT_EQ(NextHostText(), wave);
  EXPECT_EQ(bob->Received(2), wave);
}

TEST_F(MarkupRelayTest, PicturesWaitForGotAndTheNewestWinsWithItsAspect) {
  auto ann = Admitted("Ann");
  host->SendPicture("one");
  EXPECT_EQ(ann->Received(2), "picture:one");
  host->Send(R"({"t":"aspect","w":800,"h":600})");
  host->SendPicture("two");
  host->SendPicture("three");
  host->Send(R"({"t":"draw","to":)" + std::to_string(IdOf(*ann)) + R"(,"on":true})");
  // The draw passes the held picture; the aspect waits with it.
  EXPECT_EQ(ann->Json(3)["t"], "draw");
  ann->Send(R"({"t":"got"})");
  EXPECT_EQ(ann->Json(4)["t"], "aspect");
  EXPECT_EQ(ann->Received(5), "picture:three");
  ann->Send(R"({"t":"got"})");
  host->SendPicture("four");
  EXPECT_EQ(ann->Received(6), "picture:four");
}

TEST_F(MarkupRelayTest, ComebackGetsYouBeforeTheHostsCatchUp) {
  auto ann = Admitted("Ann");
  const int id = IdOf(*ann);
  const std::string token = ann->Json(1)["resume"];
  const std::string session = token.substr(0, token.find('.'));
  ann->Drop();
  EXPECT_EQ(NextHostText(), R"({"t":"bye","from":)" + std::to_string(id) + "}");

  auto back = RelayParty::Resume(client, session);
  back->Send(R"({"t":"resume","token":")" + token + R"("})");
  EXPECT_EQ(NextHostText(), R"({"t":"back","from":)" + std::to_string(id) + "}");
  host->Send(R"({"t":"down","to":)" + std::to_string(id) + R"(,"from":0,"id":1,"x":0.1,"y":0.1,"w":4,"fade":false})");
  const auto you = back->Json(0);
  EXPECT_EQ(you["t"], "you");
  EXPECT_EQ(you["id"], id);
  EXPECT_TRUE(SessionToken::IsValid(you["resume"].get<std::string>()));
  EXPECT_NE(you["resume"], token);
  EXPECT_EQ(back->Json(1)["t"], "down");
}

TEST_F(MarkupRelayTest, ComebackWhileStillConnectedClosesTheOldConnectionAfterItsBye) {
  auto ann = Admitted("Ann");
  const int id = IdOf(*ann);
  const std::string token = ann->Json(1)["resume"];
  auto back = RelayParty::Resume(client, token.substr(0, token.find('.')));
  back->Send(R"({"t":"resume","token":")" + token + R"("})");
  EXPECT_EQ(NextHost()["t"], "bye");
  EXPECT_EQ(NextHostText(), R"({"t":"back","from":)" + std::to_string(id) + "}");
  EXPECT_EQ(ann->WaitForClose(), 1000);
}

TEST_F(MarkupRelayTest, WrongTokenAndUnknownSessionAreRefused) {
  auto ann = Admitted("Ann");
  std::string token = ann->Json(1)["resume"];
  const std::string session = token.substr(0, token.find('.'));
  token.back() = token.back() == '0' ? '1' : '0';
  auto wrong = RelayParty::Resume(client, session);
  wrong->Send(R"({"t":"resume","token":")" + token + R"("})");
  EXPECT_EQ(wrong->WaitForClose(), 4411);
  auto unknown = RelayParty::Resume(client, "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(unknown->WaitForClose(), 4001);
}

TEST_F(MarkupRelayTest, TooManyWrongCodesFromOneAddressAreStopped) {
  for (std::size_t i = 0; i < MarkupRelay::kMaxWrongAttempts; ++i) {
    EXPECT_EQ(RelayParty::Guest(client, "ZZZZZZ")->WaitForClose(), 4404);
  }
  EXPECT_EQ(RelayParty::Guest(client, code)->WaitForClose(), 4429);
}

TEST(MarkupRelayShardTest, CodesAndSessionsCarryTheShard) {
  RelayUnderTest relay(7);
  MarkupRelayClient client{relay.Base(), [](const std::string&) {}};
  auto host = RelayParty::Host(client);
  const std::string code = host->Json(0)["code"];
  EXPECT_EQ(code[0], RelayIds::kCodeAlphabet[7]);
  auto guest = RelayParty::Guest(client, code);
  const int id = guest->Json(0)["id"];
  guest->Send(R"({"t":"join","name":"Ann","v":1})");
  host->Json(1);
  host->Send(R"({"t":"allow","to":)" + std::to_string(id) + R"(,"color":1,"rgb":"#FFD60A"})");
  EXPECT_EQ(guest->Json(1)["resume"].get<std::string>().substr(0, 2), "07");
}

TEST(MarkupRelayProxyTest, LimitsCountTheAddressTheBalancerReports) {
  RelayUnderTest relay(std::nullopt, "127.0.0.1");
  testing::ProxyV2Forwarder first(relay.Port(), std::array<std::uint8_t, 4>{192, 0, 2, 1});
  testing::ProxyV2Forwarder second(relay.Port(), std::array<std::uint8_t, 4>{192, 0, 2, 2});
  MarkupRelayClient viaFirst{*WebAddress::Parse("ws://127.0.0.1:" + std::to_string(first.Port())),
                             [](const std::string&) {}};
  MarkupRelayClient viaSecond{*WebAddress::Parse("ws://127.0.0.1:" + std::to_string(second.Port())),
                              [](const std::string&) {}};
  auto host = RelayParty::Host(viaSecond);
  const std::string code = host->Json(0)["code"];
  for (std::size_t i = 0; i < MarkupRelay::kMaxWrongAttempts; ++i) {
    EXPECT_EQ(RelayParty::Guest(viaFirst, "ZZZZZZ")->WaitForClose(), 4404);
  }
  EXPECT_EQ(RelayParty::Guest(viaFirst, code)->WaitForClose(), 4429);
  auto guest = RelayParty::Guest(viaSecond, code);
  EXPECT_EQ(guest->Json(0)["t"], "you");
}

}  // namespace
}  // namespace pelmorant
