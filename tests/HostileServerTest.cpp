#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/HttpClient.h"
#include "formats/TextCodec.h"
#include "support/LoadHarness.h"
#include "support/RawServer.h"

namespace orvanta {
namespace {

using namespace test;

const char* const kCard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Name;Given;;;\r\nEND:VCARD\r\n";

std::string Command(const std::string& name, int cmdID, const std::string& source,
                    const std::string& target, const std::string& data = kCard) {
    std::string x = "<" + name + "><CmdID>" + std::to_string(cmdID) + "</CmdID><Item>";
    if (!source.empty()) x += "<Source><LocURI>" + source + "</LocURI></Source>";
    if (!target.empty()) x += "<Target><LocURI>" + target + "</LocURI></Target>";
    if (!data.empty()) x += "<Data><![CDATA[" + data + "]]></Data>";
    return x + "</Item></" + name + ">";
}

const ClientStatus* StatusFor(const ClientMessage& m, const std::string& cmdRef) {
    for (const ClientStatus& s : m.Statuses) {
        if (s.CmdRef == cmdRef && s.Cmd != "SyncHdr" && s.Cmd != "Alert" && s.Cmd != "Sync")
            return &s;
    }
    return nullptr;
}

// What a load does with a server that breaks the session's rules: each case gives the
// server's replies, the exact failure (empty: the load succeeds) and what must hold
// afterwards. Every case ends within a few seconds.
TEST(HostileServer, LoadAndSessionMatrix) {
    struct Case {
        const char* name;
        std::function<std::vector<std::string>()> replies;
        std::string failure;
        std::function<void(const TSMLContacts&, const std::vector<ClientMessage>&)> check;
    };
    const auto closing = [] { return BuildServerReply(Acknowledgement(2)); };
    const std::vector<Case> cases = {
        {"reply for another session ID",
         [&] {
             ServerReplyShape r;
             r.SessionID = "someone-else";
             r.Commands = Adds(12, 10);
             return std::vector{BuildServerReply(r), closing()};
         },
         "The server answered for another session", nullptr},
        {"reply to another message",
         [&] {
             ServerReplyShape r;
             r.StatusMsgRef = "7";
             r.Commands = Adds(12, 10);
             return std::vector{BuildServerReply(r), closing()};
         },
         "The server answered for another session", nullptr},
        {"508 for the full synchronisation",
         [] {
             ServerReplyShape r;
             r.AlertStatus = 508;
             r.Alert = r.Sync = false;
             return std::vector{BuildServerReply(r)};
         },
         "The server refused the full synchronisation of the data source \"card\" (status 508)",
         nullptr},
        {"items named by the other LocURI, or by none",
         [&] {
             ServerReplyShape r;
             r.ExtraSyncXml = Command("Add", 10, "", "add-by-target") +
                              Command("Replace", 11, "replace-by-source", "") +
                              Command("Add", 12, "", "") + Command("Delete", 13, "", "");
             return std::vector{BuildServerReply(r), closing()};
         },
         "",
         [](const TSMLContacts& c, const std::vector<ClientMessage>& m) {
             ASSERT_EQ(c.Count(), 2u);
             EXPECT_EQ(c.Item(0)->ID, "add-by-target");
             EXPECT_EQ(c.Item(1)->ID, "replace-by-source");
             ASSERT_EQ(m.size(), 2u);
             for (const char* ref : {"10", "11"}) {
                 ASSERT_TRUE(StatusFor(m[1], ref));
                 EXPECT_EQ(StatusFor(m[1], ref)->Data, "200");
             }
             for (const char* ref : {"12", "13"}) {
                 ASSERT_TRUE(StatusFor(m[1], ref));
                 EXPECT_EQ(StatusFor(m[1], ref)->Data, "412");
             }
             EXPECT_EQ(m[1].MapItems.size(), 2u);
         }},
        {"changes inside Atomic and Sequence",
         [&] {
             ServerReplyShape r;
             r.Commands = Adds(2, 10, "plain-");
             r.ExtraSyncXml = "<Atomic><CmdID>20</CmdID>" + Command("Add", 21, "in-atomic", "") +
                              "<Sequence><CmdID>22</CmdID>" +
                              Command("Add", 23, "in-sequence", "") + "</Sequence></Atomic>" +
                              Command("Copy", 24, "copied", "");
             return std::vector{BuildServerReply(r), closing()};
         },
         "",
         [](const TSMLContacts& c, const std::vector<ClientMessage>& m) {
             ASSERT_EQ(c.Count(), 4u);
             EXPECT_EQ(c.Item(2)->ID, "in-atomic");
             EXPECT_EQ(c.Item(3)->ID, "in-sequence");
             ASSERT_EQ(m.size(), 2u);
             const std::pair<const char*, const char*> expected[] = {
                 {"20", "200"}, {"21", "200"}, {"22", "200"}, {"23", "200"}, {"24", "406"}};
             for (const auto& [ref, code] : expected) {
                 ASSERT_TRUE(StatusFor(m[1], ref)) << ref;
                 EXPECT_EQ(StatusFor(m[1], ref)->Data, code) << ref;
             }
         }},
        {"server Replace and Delete of loaded items",
         [&] {
             ServerReplyShape r;
             r.Commands = Adds(3, 10, "srv-");
             r.ExtraSyncXml =
                 Command("Replace", 20, "", "srv-2",
                         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Changed;;;;\r\nEND:VCARD\r\n") +
                 Command("Delete", 21, "", "srv-3", "") + Command("Delete", 22, "", "unknown", "");
             return std::vector{BuildServerReply(r), closing()};
         },
         "",
         [](const TSMLContacts& c, const std::vector<ClientMessage>& m) {
             ASSERT_EQ(c.Count(), 2u);
             EXPECT_EQ(c.Item(0)->ID, "srv-1");
             EXPECT_EQ(c.Item(1)->ID, "srv-2");
             EXPECT_EQ(c.Item(1)->GetTitle(), u"Changed");
             EXPECT_EQ(c.Item(1)->ServerChange, ServerChangeKind::Replaced);
             ASSERT_EQ(m.size(), 2u);
             EXPECT_EQ(StatusFor(m[1], "21")->Data, "200");
             EXPECT_EQ(StatusFor(m[1], "22")->Data, "211");
             EXPECT_EQ(m[1].MapItems.size(), 2u);
         }},
        {"MaxMsgSize too small for one command",
         [&] {
             ServerReplyShape r;
             r.MaxMsgSize = 100;
             r.Commands = Adds(3, 10);
             return std::vector{BuildServerReply(r), closing()};
         },
         "The server's maximum message size (100 bytes) is too small",
         [](const TSMLContacts&, const std::vector<ClientMessage>& m) { EXPECT_EQ(m.size(), 1u); }},
        {"CmdID that is no number",
         [] {
             ServerReplyShape r;
             r.AlertCmdID = "x";
             return std::vector{BuildServerReply(r)};
         },
         "The server's reply is malformed: the CmdID of Alert is 'x', not a number", nullptr},
        {"CmdID of an Add that is no number",
         [] {
             ServerReplyShape r;
             r.ExtraSyncXml = "<Add><CmdID>seven</CmdID></Add>";
             return std::vector{BuildServerReply(r)};
         },
         "The server's reply is malformed: the CmdID of Add is 'seven', not a number", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(c.replies());
        auto client = ClientFor(peer);
        const auto start = std::chrono::steady_clock::now();
        const std::string failure = FailureOf<SyncError>([&] { client->Load(""); });
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(failure, c.failure.empty() ? "no failure" : c.failure);
        EXPECT_EQ(client->Loaded, c.failure.empty());
        if (!c.failure.empty()) {
            EXPECT_EQ(client->Count(), 0u);
        }
        if (c.check) c.check(*client, Messages(peer));
    }
}

// User information never shows in a message or in the SyncML header, and a long URL
// is shortened.
TEST(HostileServer, URLsAreShownWithoutPasswordsAndShortened) {
    ScriptedPeer peer({BuildServerReply({}), BuildServerReply(Acknowledgement(2))});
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
}

// A response URI may name another host, which then gets no credentials; one that
// leaves https is refused before anything is sent there.
TEST(HostileServer, ResponseURIToAnotherHostGetsNoCredentials) {
    ScriptedPeer* self = nullptr;
    ScriptedPeer peer([&](const RecordedRequest&, int index) {
        ServerReplyShape r;
        r.RespURI = "http://localhost:" + std::to_string(self->Port()) + "/elsewhere";
        return PeerReply{200, BuildServerReply(index == 0 ? r : Acknowledgement(2)), 0};
    });
    self = &peer;
    auto client = ClientFor(peer);
    client->Load("");
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].Body.find("<Cred>"), std::string::npos);
    EXPECT_EQ(requests[1].Target, "/elsewhere");
    EXPECT_EQ(requests[1].Body.find("<Cred>"), std::string::npos);
}

// Replies that are no SyncML message at all, or that would cost the client what it
// must not spend: each fails with its message, quickly, and loads nothing.
// A raw session that answers each request on the connection with the next of
// `replies` (the session ID echoed, then `encode`d), under the given extra headers.
RawServer::Session Answering(std::vector<std::string> replies,
                             std::function<std::string(const std::string&)> encode,
                             std::string headers = {}) {
    return [=](int fd, RawServer& server) {
        for (std::string reply : replies) {
            const std::string request = server.ReadRequest(fd);
            const auto open = request.find("<SessionID>") + 11;
            reply.replace(reply.find(kEchoSessionID), std::string(kEchoSessionID).size(),
                          request.substr(open, request.find("</SessionID>") - open));
            reply = encode(reply);
            if (!server.Send(fd,
                             ReplyHead(200, static_cast<long long>(reply.size()), headers) + reply))
                return;
        }
        server.Hold();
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

// What reaches the load from a server that breaks HTTP or sends what is not SyncML in
// XML: each row gives the raw server, the exact failure ("URL" standing for the
// server's) or, when empty, the load succeeds with two contacts, the first named
// "Müller". A failed load leaves no item and Loaded unset; each row ends in seconds.
TEST(HostileServer, TransportMatrix) {
    const auto body = [](int status, std::string text, std::string headers = {}) {
        return [=](int fd, RawServer& server) {
            (void)server.ReadRequest(fd);
            server.Send(fd, ReplyHead(status, static_cast<long long>(text.size()), headers) + text);
            server.Hold();
        };
    };
    RawServer elsewhere([](int fd, RawServer& server) {
        (void)server.ReadRequest(fd);
        server.Hold();
    });
    const std::string entities =
        "<?xml version=\"1.0\"?><!DOCTYPE SyncML [<!ENTITY ext SYSTEM \"" + elsewhere.Url() +
        "\"><!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>";
    ServerReplyShape shape;
    shape.Commands = Adds(2, 10);
    shape.Commands[0].Data =
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M\xC3\xBCller;Hans;;;\r\nEND:VCARD\r\n";
    const std::string load = BuildServerReply(shape);
    const std::vector<std::string> session = {load, BuildServerReply(Acknowledgement(2))};
    const auto same = [](const std::string& text) { return text; };
    const auto declaredLatin1 = [](const std::string& text) {
        return AsLatin1("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                        std::regex_replace(text, std::regex("^<\\?xml[^>]*>"), ""));
    };
    const struct {
        const char* name;
        RawServer::Session session;
        std::string failure;  // after "URL" or as a whole; empty: the load succeeds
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
         [&](int fd, RawServer& server) {
             (void)server.ReadRequest(fd);
             server.Send(fd,
                         ReplyHead(200, static_cast<long long>(load.size())) + load.substr(0, 300));
             shutdown(fd, SHUT_RDWR);
         },
         "The reply from URL broke off before its end (transfer closed with " +
             std::to_string(load.size() - 300) + " bytes remaining to read)"},
        {"closed without a reply",
         [](int fd, RawServer& server) {
             (void)server.ReadRequest(fd);
             shutdown(fd, SHUT_RDWR);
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
        {"600 MB",
         [](int fd, RawServer& server) {
             (void)server.ReadRequest(fd);
             if (!server.Send(fd, ReplyHead(200, 600LL << 20))) return;
             const std::string block(1 << 16, ' ');
             for (int i = 0; i < 9600 && server.Send(fd, block); ++i) {
             }
         },
         "The reply from URL is larger than 512 MB"},
        {"entities", body(200, entities + "<SyncML><SyncHdr>&ext;&b;</SyncHdr></SyncML>"),
         "The server did not open the data source \"card\" for synchronisation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.session);
        auto client = std::make_unique<TSMLContacts>();
        client->SetServerURL(server.Url());
        const auto start = std::chrono::steady_clock::now();
        std::string failure = FailureOf<SyncError>([&] { client->Load(""); });
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        if (const auto at = failure.find(server.Url()); at != std::string::npos) {
            failure.replace(at, server.Url().size(), "URL");
        }
        if (c.failure.empty()) {
            EXPECT_EQ(failure, "no failure");
            EXPECT_TRUE(client->Loaded);
            ASSERT_EQ(client->Count(), 2u);
            EXPECT_EQ(client->Item(0)->LastName, u"M\u00FCller");
            EXPECT_EQ(client->Item(1)->ID, "item2");
            continue;
        }
        EXPECT_EQ(failure, c.failure);
        EXPECT_FALSE(client->Loaded);
        EXPECT_EQ(client->Count(), 0u);
    }
    EXPECT_EQ(elsewhere.Accepted(), 0);
}

ScriptedPeer::Handler InOrder(std::vector<std::string> replies) {
    return [replies = std::move(replies)](const RecordedRequest&, int index) {
        return index < static_cast<int>(replies.size()) ? PeerReply{200, replies[index], 0}
                                                        : PeerReply{500, "", 0};
    };
}

// A certificate for 127.0.0.1 made for the test, signed by itself.
struct SelfSignedCertificate {
    std::string Dir, Cert, Key;
    SelfSignedCertificate() {
        char pattern[] = "/tmp/orvanta-tls-XXXXXX";
        Dir = mkdtemp(pattern);
        Cert = Dir + "/cert.pem";
        Key = Dir + "/key.pem";
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
            "-addext subjectAltName=IP:127.0.0.1 -keyout " +
            Key + " -out " + Cert + " 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "openssl could not make a certificate";
    }
    ~SelfSignedCertificate() { std::filesystem::remove_all(Dir); }
};

// https: a certificate the client does not trust is refused before anything is sent;
// trusted through the CA-file setting, the load goes through; a response URI that
// would leave https ends the session before anything goes there in the clear.
TEST(HostileServer, TLS) {
    SelfSignedCertificate certificate;
    ScriptedPeer plain({BuildServerReply(Acknowledgement(2))});
    ServerReplyShape r;
    r.Commands = Adds(2, 10);
    ServerReplyShape downgrade = r;
    downgrade.RespURI = plain.Url();
    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted);
        ScriptedPeer peer(InOrder({BuildServerReply(r), BuildServerReply(Acknowledgement(2))}),
                          certificate.Cert, certificate.Key);
        auto client = ClientFor(peer);
        if (trusted) client->HTTP->CAFile = certificate.Cert;
        const std::string failure = FailureOf<SyncError>([&] { client->Load(""); });
        if (trusted) {
            EXPECT_EQ(failure, "no failure");
            EXPECT_EQ(client->Count(), 2u);
        } else {
            EXPECT_EQ(failure.rfind("The server at " + peer.Url() +
                                        " is not trusted: its certificate could not be verified (",
                                    0),
                      0u)
                << failure;
            EXPECT_TRUE(peer.Requests().empty());
            EXPECT_FALSE(client->Loaded);
        }
    }
    ScriptedPeer peer(InOrder({BuildServerReply(downgrade), BuildServerReply(Acknowledgement(2))}),
                      certificate.Cert, certificate.Key);
    auto client = ClientFor(peer);
    client->HTTP->CAFile = certificate.Cert;
    EXPECT_EQ(FailureOf<SyncError>([&] { client->Load(""); }),
              "The server asked to go on without encryption, at " + plain.Url() +
                  "; the session was ended");
    EXPECT_TRUE(plain.Requests().empty());
    EXPECT_EQ(client->Count(), 0u);
}

}  // namespace
}  // namespace orvanta
