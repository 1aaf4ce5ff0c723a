/*
 * Runs the HTTP client against a small server on this machine. Tests register their routes before
 * they start the server, then send a request and read the body piece by piece from the response.
 * An answer with a failure status is still a response, while a request that gets no answer, is
 * stopped or uses a refused scheme ends in HttpError. Malformed headers are the caller's mistake
 * and give std::invalid_argument instead. Some tests also look at what the server received, to
 * show what was sent or that nothing was.
 */
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/ScopedEnvironment.h"

namespace pelmorant {
namespace {

using testing::LocalHttpServer;
using testing::PatternText;


// Reads on from wherever the response stands until a read gives 0 bytes, which marks the end. It
// can therefore also fetch the rest of a body that was partly read.
std::string ReadAll(HttpResponse& response, std::size_t chunk = 65536) {
  std::string body;
  std::vector<std::byte> buffer(chunk);
  while (const std::size_t count = response.Read(buffer)) body.append(reinterpret_cast<const char*>(buffer.data()), count);
  return body;
}

TEST(HttpClientTest, StreamsABodyWithItsLengthInChunksOfAnySize) {
  // 3,145,745 bytes, which is a multiple of neither 65,536 nor 1,000, so the last read of either
  // size is a partial one.
  const std::string content = PatternText(3 * 1024 * 1024 + 17);
  LocalHttpServer server;
  server.Serve("/file", content);
  server.Start();
  const HttpClient client;
  for (std::size_t chunk : {std::size_t{65536}, std::size_t{1000}, std::size_t{1}}) {
    const auto response = client.Get(server.Url("/file"));
    EXPECT_EQ(response->StatusCode(), 200);
    EXPECT_EQ(response->ReasonPhrase(), "OK");
    EXPECT_TRUE(response->IsSuccess());
    ASSERT_TRUE(response->ContentLength().has_value());
    EXPECT_EQ(*response->ContentLength(), static_cast<std::int64_t>(content.size()));
    if (chunk == 1) {
      // Byte by byte through the first 70,000 bytes is enough to cross held-back chunks.
      std::vector<std::byte> one(1);
      std::string start;
      while (start.size() < 70000 && response->Read(one) == 1) start += static_cast<char>(one[0]);
      // Changing from single bytes to large reads in the middle of a body must neither lose nor
      // repeat a byte.
      EXPECT_EQ(start + ReadAll(*response), content);
    } else {
      EXPECT_EQ(ReadAll(*response, chunk), content);
    }
  }
}

TEST(HttpClientTest, LoopbackRequestsBypassAProxy) {
  const std::string content = "direct";
  LocalHttpServer server;
  server.Serve("/health", content);
  server.Start();
  // Nothing listens on the discard port: a request sent through this proxy would fail.
  const testing::ScopedEnvironment proxy({{"http_proxy", "http://127.0.0.1:9"}, {"no_proxy", ""}});
  const auto response = HttpClient().Get(server.Url("/health"));
  EXPECT_EQ(response->StatusCode(), 200);
  EXPECT_EQ(ReadAll(*response), content);
}

TEST(HttpClientTest, GivesAFailureStatusWithItsReasonPhrase) {
  LocalHttpServer server;
  server.Start();
  const auto response = HttpClient().Get(server.Url("/missing"));
  // The failure status arrives as an ordinary response without an exception, so callers have to
  // check IsSuccess themselves.
  EXPECT_EQ(response->StatusCode(), 404);
  EXPECT_EQ(response->ReasonPhrase(), "Not Found");
  EXPECT_FALSE(response->IsSuccess());
}

TEST(HttpClientTest, FollowsRedirectsToTheFinalResponse) {
  LocalHttpServer server;
  // The new address is only a path, so the client has to resolve it against the address it asked
  // first.
  server.Routes().Get("/old", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new"); });
  server.Routes().Get("/new", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content("moved here", "text/plain");
  });
  server.Start();
  const auto response = HttpClient().Get(server.Url("/old"));
  EXPECT_EQ(response->StatusCode(), 200);
  EXPECT_EQ(ReadAll(*response), "moved here");
}

TEST(HttpClientTest, ReadsABodyWithoutAnnouncedLengthToItsEnd) {
  const std::string content = PatternText(200000);
  LocalHttpServer server;
  server.ServeWithoutLength("/file", content, 30000);
  server.Start();
  const auto response = HttpClient().Get(server.Url("/file"));
  // Without a length, the end of the body shows only in a read that gives 0 bytes.
  EXPECT_FALSE(response->ContentLength().has_value());
  EXPECT_EQ(ReadAll(*response), content);
}

TEST(HttpClientTest, ABodyCutShortEndsWhereItStopped) {
  const std::string content = PatternText(1000);
  LocalHttpServer server;
  server.ServeCutShort("/file", content, 500);
  server.Start();
  const auto response = HttpClient().Get(server.Url("/file"));
  // The announced length stays 1000 although only 500 bytes come, and the early end is not an
  // error. A caller that needs the whole body must compare the two itself.
  EXPECT_EQ(response->ContentLength(), 1000);
  EXPECT_EQ(ReadAll(*response), content.substr(0, 500));
}

TEST(HttpClientTest, ANoAnswerIsAnHttpErrorWithTheReason) {
  int port = 0;
  {
    // The server is started only to learn a port that was free, then destroyed so that nothing
    // listens there any more.
    LocalHttpServer closed;
    closed.Start();
    port = std::stoi(closed.Url("").substr(std::string("http://127.0.0.1:").size()));
  }
  try {
    HttpClient().Get("http://127.0.0.1:" + std::to_string(port) + "/file");
    FAIL() << "expected HttpError";
  } catch (const HttpError& error) {
    // Only asks for some reason, as the wording is not fixed here.
    EXPECT_NE(std::string(error.what()), "");
  }
}

TEST(HttpClientTest, RefusesSchemesOtherThanHttp) {
  EXPECT_THROW(HttpClient().Get("file:///etc/passwd"), HttpError);
}

TEST(HttpClientTest, AStopRequestEndsAWaitForTheBody) {
  const std::string content = PatternText(100000);
  LocalHttpServer server;
  server.ServeStalling("/slow", content, 100);
  server.Start();
  std::stop_source stop;
  const auto response = HttpClient().Get(server.Url("/slow"), stop.get_token());
  std::vector<std::byte> buffer(65536);
  // A read hands over what has arrived and does not wait until the buffer is full.
  EXPECT_EQ(response->Read(buffer), 100u);
  // The token was given to Get, yet it has to reach later reads of the response as well. The
  // server sends nothing more, so the next read could otherwise wait on.
  stop.request_stop();
  EXPECT_THROW(response->Read(buffer), HttpError);
}

TEST(HttpClientTest, AStopRequestedBeforehandSendsNothing) {
  LocalHttpServer server;
  server.Start();
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(HttpClient().Get(server.Url("/file"), stop.get_token()), HttpError);
  // The stop must be noticed before the server is asked at all.
  EXPECT_EQ(server.Requests(), 0);
}

TEST(HttpClientTest, OnlyHttpsOrThisMachinesHttpCountsAsSecure) {
  const struct {
    const char* Url;
    bool Secure;
  } cases[] = {{"https://example.invalid/feed.json", true},
               {"HTTPS://example.invalid/", true},
               {"http://127.0.0.1:8080/feed.json", true},
               {"http://localhost/feed.json", true},
               {"http://[::1]/feed.json", true},
               {"http://example.invalid/feed.json", false},
               {"http://127.0.0.1.example.invalid/", false},
               {"ftp://127.0.0.1/feed.json", false},
               {"file:///etc/passwd", false},
               {"not an address", false}};
  for (const auto& c : cases) EXPECT_EQ(IsSecureOrLoopback(c.Url), c.Secure) << c.Url;
}

TEST(HttpClientTest, PostSendsTheBodyContentTypeAndHeadersAsGiven) {
  // The two escaped bytes are one letter in UTF-8 and must arrive unchanged.
  const std::string body = "{\"a\":\"\xC3\xA9\"}" + PatternText(5000);  // longer than a "100 Continue" threshold
  LocalHttpServer server;
  std::string received, contentType, key, expect;
  server.Routes().Post("/ask", [&](const httplib::Request& request, httplib::Response& response) {
    received = request.body;
    contentType = request.get_header_value("Content-Type");
    key = request.get_header_value("Authorization");
    expect = request.get_header_value("Expect");
    // Differs from the usual 200, so the check below shows that the handler's own status came
    // through.
    response.status = 201;
    response.set_content("done", "text/plain");
  });
  server.Start();
  const auto response =
      HttpClient().Post(server.Url("/ask"), body, "application/json; charset=utf-8",
                        {{"Authorization", "Bearer 0123abc"}}, {.StallTimeout = std::chrono::seconds(0)});
  EXPECT_EQ(response->StatusCode(), 201);
  EXPECT_EQ(ReadAll(*response), "done");
  EXPECT_EQ(received, body);
  EXPECT_EQ(contentType, "application/json; charset=utf-8");
  EXPECT_EQ(key, "Bearer 0123abc");
  // The server library gives an empty text for a header that was not sent. The client thus sent
  // the body without asking for a "100 Continue" first.
  EXPECT_EQ(expect, "");
}

TEST(HttpClientTest, ARequestAfterAnAbandonedOneStartsAfreshOnAConnectionOfItsOwn) {
  const std::string content = PatternText(3 * 1024 * 1024);
  LocalHttpServer server;
  // A server that would keep the connection for another request.
  server.Routes().set_keep_alive_max_count(100);
  // The handler runs on the server's threads while the test reads the list on its own, so both
  // take this lock.
  std::mutex mutex;
  std::vector<int> ports;
  server.Routes().Get("/file", [&](const httplib::Request& request, httplib::Response& res) {
    {
      std::lock_guard lock(mutex);
      // The client's port identifies the connection: two requests over the same one would show the
      // same number.
      ports.push_back(request.remote_port);
    }
    res.set_content(content, "application/octet-stream");
  });
  server.Start();
  const HttpClient client;
  {
    // Left with a chunk held back and the rest of the body unread.
    const auto abandoned = client.Get(server.Url("/file"));
    std::vector<std::byte> one(1);
    ASSERT_EQ(abandoned->Read(one), 1u);
  }
  for (int i = 0; i < 2; ++i) {
    const auto response = client.Get(server.Url("/file"));
    EXPECT_EQ(response->StatusCode(), 200);
    EXPECT_EQ(ReadAll(*response), content);
  }
  std::lock_guard lock(mutex);
  ASSERT_EQ(ports.size(), 3u);
  // Only neighbours are compared. They show that a new connection follows both the abandoned
  // response and one that was read to its end.
  EXPECT_NE(ports[0], ports[1]);
  EXPECT_NE(ports[1], ports[2]);
}

TEST(HttpClientTest, AResponseMayOutliveItsClient) {
  const std::string content = PatternText(200000);
  LocalHttpServer server;
  server.Serve("/file", content);
  server.Start();
  std::unique_ptr<HttpResponse> response;
  {
    const HttpClient client;
    response = client.Get(server.Url("/file"));
  }
  // The client is already destroyed, so the response must keep alive whatever it needs for reading
  // the rest of the body.
  EXPECT_EQ(ReadAll(*response), content);
}

TEST(HttpClientTest, PostRefusesHeadersWithLineBreaks) {
  LocalHttpServer server;
  server.Start();
  // One break is in a value and one in a name, once as CR LF and once as a bare LF. Sent as they
  // are, they would let the text after the break pass for a header of its own.
  const HttpHeaders injected[] = {{{"Authorization", "Bearer a\r\nX-Other: b"}}, {{"X\nY", "1"}}};
  for (const auto& headers : injected) {
    EXPECT_THROW(HttpClient().Post(server.Url("/ask"), "", "text/plain", headers), std::invalid_argument);
  }
  EXPECT_THROW(HttpClient().Post(server.Url("/ask"), "", "text/plain\r\nX: 1", {}), std::invalid_argument);
  EXPECT_EQ(server.Requests(), 0);
}

}  // namespace
}  // namespace pelmorant
