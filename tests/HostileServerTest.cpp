#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Errors.h"
#include "engine/HttpClient.h"
#include "formats/TextCodec.h"
#include "support/LoadHarness.h"
#include "engine/SyncMLSession.h"
#include "support/Payloads.h"

namespace orvanta {
namespace {

using namespace test;

// A server that never sends Final is stopped after a bounded number of messages.
TEST(HostileServer, ServerThatNeverFinishesIsStopped) {
    ScriptedPeer peer([](const RecordedRequest&, int index) {
        ServerReplyShape r;
        r.MsgID = r.StatusMsgRef = std::to_string(index + 1);
        r.Final = false;
        return PeerReply{200, BuildServerReply(r), 0};
    });
    auto client = ClientFor(peer);
    EXPECT_THROW(client->Load(""), ProtocolError);
    EXPECT_EQ(peer.Requests().size(), static_cast<std::size_t>(TSyncSession::kMaxRoundTrips));
}

// User information never shows in a message or in the SyncML header, and a long URL
// is shortened.
TEST(HostileServer, URLsAreShownWithoutPasswordsAndShortened) {
    ScriptedPeer peer({BuildServerReply({}), Closing()});
    auto client = ClientFor(peer);
    const std::string port = std::to_string(peer.Port());
    client->SetServerURL("http://user:secret@127.0.0.1:" + port + "/sync");
    client->Load("");
    const auto messages = Messages(peer);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Target, "http://127.0.0.1:" + port + "/sync");
    for (const RecordedRequest& r : peer.Requests())
        EXPECT_EQ(r.Body.find("secret"), std::string::npos);

    const std::string closed = std::to_string(ClosedPort());
    client->SetServerURL("http://user:secret@127.0.0.1:" + closed + "/sync");
    const std::string failure = FailureOf<TransportError>([&] { client->Load(""); });
    EXPECT_EQ(failure.rfind("Could not connect to http://127.0.0.1:" + closed + "/sync: ", 0), 0u)
        << failure;
    EXPECT_EQ(failure.find("secret"), std::string::npos);

    client->SetServerURL("http://127.0.0.1:" + closed + "/" + std::string(100000, 'a'));
    const std::string longFailure = FailureOf<TransportError>([&] { client->Load(""); });
    EXPECT_LT(longFailure.size(), 300u);
    EXPECT_NE(longFailure.find("aaa...: "), std::string::npos) << longFailure;

    EXPECT_EQ(DisplayURL("https://u:p@host.example/x@y"), "https://host.example/x@y");
    EXPECT_EQ(DisplayURL("u:p@host/"), "host/");
    client->SetServerURL("file:///etc/hostname");
    EXPECT_EQ(FailureOf<TransportError>([&] {
                  client->Load("");
              }).rfind("Could not connect to file:///etc/hostname: Protocol \"file\"", 0),
              0u);
}

// A session that answers each request on the connection with the next of `replies`
// (the session ID echoed, then `encode`d), under the given extra headers.
ScriptedPeer::Session Answering(std::vector<std::string> replies,
                                std::function<std::string(const std::string&)> encode,
                                std::string headers = {}) {
    return [=](Connection& c) {
        for (const std::string& reply : replies) {
            const std::string body = encode(WithSessionID(reply, c.Read()));
            if (!c.Send(ReplyHead(200, body.size(), headers) + body)) return;
        }
        c.Hold();
    };
}

std::string AsLatin1(const std::string& utf8) {
    std::string out;
    for (const char16_t ch : FromUTF8(utf8))
        out += static_cast<char>(ch);
    return out;
}

std::string AsUTF16LE(const std::string& utf8) {
    std::string out = "\xFF\xFE";
    for (const char16_t ch : FromUTF8(utf8)) {
        out += static_cast<char>(ch & 0xFF);
        out += static_cast<char>(ch >> 8);
    }
    return out;
}

// What reaches the load from a server that breaks HTTP, holds the client or sends what
// is not SyncML in XML: each row gives the raw server (none: a port that accepts no
// connection), the exact failure ("URL" standing for the server's, "..." for curl's
// words) or, when empty, the load succeeds with two contacts, the first named "Müller".
// A failed load leaves no item and Loaded unset. A server that holds the client is
// ended by its own deadline (connect, stall, 10 bytes a second over 2 seconds, or 2
// seconds in all), named in the message, within a bound of that setting.
TEST(HostileServer, TransportMatrix) {
    const auto sends = [](std::string bytes) {
        return [=](Connection& c) {
            c.Read();
            c.Send(bytes);
            c.Hold();
        };
    };
    const auto body = [&](int status, const std::string& text, const std::string& headers = {}) {
        return sends(ReplyHead(status, text.size(), headers) + text);
    };
    ScriptedPeer elsewhere(sends(""));
    const std::string entities =
        "<?xml version=\"1.0\"?><!DOCTYPE SyncML [<!ENTITY ext SYSTEM \"" + elsewhere.Url() +
        "\"><!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>";
    ServerReplyShape shape;
    shape.Commands = Adds(2, 10);
    shape.Commands[0].Data = VCard({"N:M\xC3\xBCller;Hans;;;"});
    const std::string load = BuildServerReply(shape);
    const std::vector<std::string> session = {load, Closing()};
    const auto same = [](const std::string& text) { return text; };
    const auto declaredLatin1 = [](const std::string& text) {
        return AsLatin1("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                        std::regex_replace(text, std::regex("^<\\?xml[^>]*>"), ""));
    };
    const std::string stalled = "The server at URL did not answer in time: ";
    // 600 MB after `head`; the bytes that reached the client before it gave up.
    std::atomic<std::size_t> streamed{0};
    const auto huge = [&streamed](const std::string& head) {
        return [&streamed, head](Connection& c) {
            c.Read();
            const std::string block(1 << 16, ' ');
            for (int i = 0; i <= 9600 && c.Send(i ? block : head); ++i)
                streamed += block.size();
        };
    };
    const struct {
        const char* name;
        ScriptedPeer::Session session;
        std::string failure;  // empty: the load succeeds
        long stall = 1;
        double least = 0, most = 5;  // seconds the load takes
        long overall = 60;
    } cases[] = {
        {"404", body(404, "no"), "The server answered HTTP status 404 (Not Found) for URL"},
        {"503", body(503, ""), "The server answered HTTP status 503 (Service Unavailable) for URL"},
        {"redirect", body(302, "", "Location: " + elsewhere.Url() + "\r\n"),
         "The server answered HTTP status 302 for URL"},
        {"empty", body(200, ""),
         "The server's reply is not well-formed XML: No document element found at byte 0"},
        {"HTML", body(200, "<html><body>Welcome</body></html>"),
         "The server's reply is not a SyncML message"},
        {"truncated in transfer",
         [&](Connection& c) {
             c.Read();
             c.Send(ReplyHead(200, load.size()) + load.substr(0, 300));
             c.Close();
         },
         "The reply from URL broke off before its end (transfer closed with " +
             std::to_string(load.size() - 300) + " bytes remaining to read)"},
        {"closed without a reply",
         [](Connection& c) {
             c.Read();
             c.Close();
         },
         "The server at URL closed the connection without a reply"},
        {"truncated XML", body(200, load.substr(0, 300)),
         "The server's reply is not well-formed XML: Error parsing start element tag at byte 299"},
        {"not UTF-8, undeclared", Answering(session, AsLatin1), ""},
        {"Latin-1, declared", Answering(session, declaredLatin1), ""},
        {"UTF-16 with a byte order mark", Answering(session, AsUTF16LE), ""},
        {"WBXML",
         body(200, std::string("\x02\xA4\x01\x6A\x00\x6D\x6C\x71\x03", 9) + "1.2",
              "Content-Type: application/vnd.syncml+wbxml\r\n"),
         "The server answered in WBXML, a binary form of SyncML that Orvanta does not read; it "
         "must be set to send SyncML as XML"},
        {"WBXML, said by the Content-Type only",
         Answering(session, same, "Content-Type: application/vnd.syncml+wbxml\r\n"), ""},
        {"600 MB announced", huge(ReplyHead(200, 600u << 20)),
         "The reply from URL is larger than 16 MB"},
        {"600 MB without a length", huge("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"),
         "The reply from URL is larger than 16 MB"},
        {"entities", body(200, entities + "<SyncML><SyncHdr>&ext;&b;</SyncHdr></SyncML>"),
         "The server did not open the data source \"card\" for synchronisation"},
        {"never answers", sends(""), stalled + "nothing was received for 1 second", 1, 0.9, 3},
        {"one byte a second",
         [](Connection& c) {
             c.Read();
             c.Send(ReplyHead(200, 100000));
             while (c.Send("<"))
                 c.Pause(1000);
         },
         "The server at URL answers too slowly: less than 10 bytes per second for 2 seconds", 3,
         1.9, 5},
        {"above the floor, without end",
         [](Connection& c) {
             c.Read();
             c.Send(ReplyHead(200, 100000));
             while (c.Send(std::string(40, '<')))
                 c.Pause(250);
         },
         "The server at URL did not finish its answer within 2 seconds", 3, 1.9, 4, 2},
        {"never accepts", nullptr, "Could not connect to URL: no connection within 1 second", 20,
         0.9, 3},
    };
    UnansweredPort unanswered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer server(c.session);
        const std::string url =
            c.session ? server.Url()
                      : "http://127.0.0.1:" + std::to_string(unanswered.Port()) + "/sync";
        auto client = std::make_unique<TSMLContacts>();
        client->SetServerURL(url);
        client->HTTP->Limits = {std::chrono::seconds(1), std::chrono::seconds(c.stall), 10,
                                std::chrono::seconds(2), std::chrono::seconds(c.overall)};
        const auto start = std::chrono::steady_clock::now();
        // A deadline that does not fire fails the row rather than hanging the test.
        std::jthread watchdog([&](std::stop_token stop) {
            while (!stop.stop_requested() && std::chrono::steady_clock::now() - start <
                                                 std::chrono::duration<double>(c.most + 1))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!stop.stop_requested()) client->Cancel();
        });
        std::string failure = FailureOf<SyncError>([&] { client->Load(""); });
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took.count(), c.least);
        EXPECT_LE(took.count(), c.most);
        if (const auto at = failure.find(url); at != std::string::npos)
            failure.replace(at, url.size(), "URL");
        if (c.failure.empty()) {
            EXPECT_EQ(failure, "no failure");
            EXPECT_TRUE(client->Loaded);
            ASSERT_EQ(client->Count(), 2u);
            EXPECT_EQ(client->Item(0)->LastName(), u"M\u00FCller");
            EXPECT_EQ(client->Item(1)->ID, "item2");
            continue;
        }
        const auto curl = c.failure.find("...");
        EXPECT_EQ(failure.substr(0, curl), c.failure.substr(0, curl));
        EXPECT_FALSE(client->Loaded);
        EXPECT_EQ(client->Count(), 0u);
    }
    EXPECT_EQ(elsewhere.Accepted(), 0);
    // The client stopped taking the reply at its limit, not at its end.
    EXPECT_LT(streamed.load(), std::size_t{64} << 20);
}

// A certificate authority of the test's own and a certificate for 127.0.0.1 it signed,
// as a server with a private CA has them.
struct PrivateAuthority {
    std::string Dir, CA, Cert, Key;
    PrivateAuthority() {
        char pattern[] = "/tmp/orvanta-tls-XXXXXX";
        Dir = mkdtemp(pattern);
        CA = Dir + "/ca.pem";
        Cert = Dir + "/cert.pem";
        Key = Dir + "/key.pem";
        const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        const std::string command =
            "(cd " + Dir + " && printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext" +
            " && openssl req -x509 -days 1 -subj /CN=Orvanta-Test-CA" + key +
            "-keyout ca-key.pem -out ca.pem" + " && openssl req -subj /CN=127.0.0.1" + key +
            "-keyout key.pem -out cert.csr" +
            " && openssl x509 -req -days 1 -in cert.csr -CA ca.pem -CAkey ca-key.pem "
            "-CAcreateserial -extfile san.ext -out cert.pem) >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "openssl could not make the certificates";
    }
    ~PrivateAuthority() { std::filesystem::remove_all(Dir); }
};

// https with a server whose certificate comes from a private CA: without the CA file it
// is refused before anything is sent, with a hint at that setting; with it the load goes
// through; a CA file that cannot be read is named; a response URI that would leave https
// ends the session before anything goes there in the clear. "..." stands for curl's words.
TEST(HostileServer, TLS) {
    PrivateAuthority authority;
    ScriptedPeer plain({Closing()});
    ServerReplyShape r;
    r.Commands = Adds(2, 10);
    ServerReplyShape downgrade = r;
    downgrade.RespURI = plain.Url();
    const std::string missing = authority.Dir + "/none.pem";
    const struct {
        std::string caFile;
        const ServerReplyShape& reply;
        std::string failure;  // "URL" standing for the server's
        std::size_t sent;
    } cases[] = {
        {"", r,
         "The server at URL is not trusted: its certificate could not be verified (...). If it "
         "has a certificate authority of its own, name that authority's certificate as the CA "
         "file",
         0},
        {authority.CA, r, "no failure", 2},
        {missing, r, "The CA file " + missing + " could not be read", 0},
        {authority.CA, downgrade,
         "The server asked to go on without encryption, at " + plain.Url() +
             "; the session was ended",
         1},
    };
    const auto failureOf = [](TSMLBase& client, const ScriptedPeer& peer) {
        std::string failure = FailureOf<SyncError>([&] { client.Load(""); });
        if (const auto at = failure.find(peer.Url()); at != std::string::npos)
            failure.replace(at, peer.Url().size(), "URL");
        return failure;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        ScriptedPeer peer(InOrder({BuildServerReply(c.reply), Closing()}), authority.Cert,
                          authority.Key);
        auto client = ClientFor(peer);
        client->SetCAFile(c.caFile);
        const std::string failure = failureOf(*client, peer);
        const auto curl = c.failure.find("...");
        EXPECT_EQ(failure.substr(0, curl), c.failure.substr(0, curl));
        if (curl != std::string::npos) {
            const std::string tail = c.failure.substr(curl + 3);
            EXPECT_EQ(failure.substr(failure.size() - std::min(failure.size(), tail.size())), tail);
        }
        EXPECT_EQ(peer.Requests().size(), c.sent);
        EXPECT_EQ(client->Count(), c.sent == 2 ? 2u : 0u);
    }
    EXPECT_TRUE(plain.Requests().empty());

    // A CA file taken away again is not trusted from an earlier request.
    ScriptedPeer peer(InOrder({"first", "second"}), authority.Cert, authority.Key);
    THttpClient http;
    http.CAFile = authority.CA;
    std::string reply;
    http.Post(peer.Url(), "one", reply);
    EXPECT_EQ(reply, "first");
    http.CAFile.clear();
    EXPECT_EQ(FailureOf<TransportError>([&] {
                  http.Post(peer.Url(), "two", reply);
              }).find("The server at " + peer.Url() + " is not trusted"),
              0u);
}

// The command line names the CA file by an option, and says on stderr, with its own exit
// status, that the server's items were refused in part.
TEST(HostileServer, CommandLineLoad) {
    PrivateAuthority authority;
    ServerReplyShape r;
    r.Commands = Adds(2, 10);
    r.ExtraSyncXml = "<Add><CmdID>20</CmdID><Item/></Add>";  // names no item
    ScriptedPeer peer(InOrder({BuildServerReply(r), Closing(), BuildServerReply(r), Closing()}),
                      authority.Cert, authority.Key);
    const auto run = [&](const std::string& options) {
        const std::string command = std::string("ORVANTA_PASSWORD=pass '") + ORVANTA_LOAD_TOOL +
                                    "' '" + peer.Url() + "' user card " + options + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        char buf[4096];
        while (const std::size_t n = std::fread(buf, 1, sizeof buf, pipe))
            out.append(buf, n);
        const int status = pclose(pipe);
        return std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ": " + out;
    };
    const std::string loaded = run("--ca-file '" + authority.CA + "'");
    EXPECT_EQ(loaded.rfind("3: ", 0), 0u) << loaded;
    EXPECT_NE(loaded.find("\n2 items\nOrvanta: 1 of the server's commands was refused, so their "
                          "items are missing here: 1 Add command without an item identifier "
                          "(status 412)\n"),
              std::string::npos)
        << loaded;
    EXPECT_EQ(run("--ca-file").rfind("2: usage: ", 0), 0u);
}

}  // namespace
}  // namespace orvanta
