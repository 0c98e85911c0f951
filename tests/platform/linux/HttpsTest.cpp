// Transport beyond plain loopback: certificates, made here by an issuer of our own; proxies; the other address family.
#include "platform/Http.h"
#include "platform/Log.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TempFolder.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {
std::string issuer; // the one that is trusted, a file; "" = those of the system
}

// Stands in front of the library's own, so that a session of the program trusts the issuer of this test.
extern "C" CURL* curl_easy_init() {
    static const auto own = reinterpret_cast<decltype(&curl_easy_init)>(dlsym(RTLD_NEXT, "curl_easy_init"));
    CURL* easy = own();
    if (easy && !issuer.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, issuer.c_str());
    return easy;
}

namespace korlan::test {
namespace {

// "session", "probe", both or "" for neither: what gets an answer there.
std::string Answered(const std::string& url) {
    std::string answered = OpenHttpSession("KlnUpdt", {})->OpenUrl(url) ? "session" : "";
    TransferControl control("KlnUpdt");
    control.SetUrl(url);
    control.ExecuteGet();
    while (control.StillExecuting()) {
    }
    return answered + (control.GetHeader().empty() ? "" : "probe");
}

// Files that hold whole answers, served over TLS.
class TlsServer {
public:
    TlsServer(const std::string& folder, const std::string& certificate) {
        const std::string command = "cd " + folder +
                                    " && echo $$ && exec openssl s_server -accept 127.0.0.1:0 -HTTP "
                                    "-key key -cert " +
                                    certificate;
        out_ = popen(command.c_str(), "r");
        std::string before;
        char word[100]{};
        for (; fscanf(out_, "%99s", word) == 1 && before != "ACCEPT"; before = word)
            if (server_ < 0) server_ = std::atoi(word);
        url_ = "https://" + std::string(word);
    }
    ~TlsServer() {
        if (server_ > 0) kill(server_, SIGKILL);
        pclose(out_);
    }
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;
    const std::string& Url() const { return url_; }

private:
    FILE* out_;
    pid_t server_ = -1;
    std::string url_;
};

TEST(Https, IsAnsweredByWhoeverItsCertificateNamesAndNeverGoesOnInThePlain) {
    const TempDrive drive;
    const std::string folder = drive.HostPathOf();
    const std::string make = R"(cd ')" + folder + R"(' && exec 2>/dev/null
        new='req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj'
        sign() { openssl req -new -key key -subj /CN=x -addext subjectAltName=$2 |
                 openssl x509 -req -CA ca -CAkey cakey -copy_extensions copy -days $3 -out $1; }
        openssl $new /CN=Issuer -keyout cakey -out ca
        openssl $new /CN=x -addext subjectAltName=IP:127.0.0.1 -keyout key -out stranger
        sign good IP:127.0.0.1 2 && sign expired IP:127.0.0.1 -1 && sign other DNS:other.test 2)";
    ASSERT_EQ(std::system(make.c_str()), 0);
    issuer = folder + "/ca";
    HttpServer plain;
    plain.Answer("/plain", {.body = "x"});
    drive.Write("a", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx");
    drive.Write("down", "HTTP/1.1 302 Moved\r\nLocation: " + plain.Url("/plain") + "\r\nContent-Length: 0\r\n\r\n");
    for (const char* certificate : {"expired", "other", "stranger"})
        EXPECT_EQ(Answered(TlsServer(folder, certificate).Url() + "/a"), "") << certificate;
    const TlsServer server(folder, "good");
    EXPECT_EQ(Answered(server.Url() + "/a"), "sessionprobe");
    plain.Redirect("/up", server.Url() + "/a");
    EXPECT_EQ(Answered(plain.Url("/up")), "sessionprobe");
    plain.Redirect("/chain", server.Url() + "/down");
    for (const std::string& url : {server.Url() + "/down", plain.Url("/chain")}) EXPECT_EQ(Answered(url), "") << url;
    EXPECT_THAT(plain.Targets(), testing::Not(testing::Contains("/plain")));
    issuer.clear();
    EXPECT_EQ(Answered(TlsServer(folder, "good").Url() + "/a"), "") << "an issuer that the system does not know";
}

TEST(HttpRoutes, GoThroughTheProxyOfTheEnvironmentButForItsExceptionsAndTellNobodyItsPassword) {
    const TempDrive drive;
    BeginLog(LogFolder());
    HttpServer proxy, direct;
    proxy.Answer("http://away.test/a", {.body = "x"});
    direct.Answer("/a", {.body = "x"});
    const auto withPassword = [](const std::string& url) { return "http://me:word@" + url.substr(7); };
    const ScopedVariable used("http_proxy", withPassword(proxy.Url())), except("no_proxy", "other.test,127.0.0.1");
    EXPECT_EQ(Answered("http://away.test/a"), "sessionprobe");
    EXPECT_EQ(Answered(withPassword(direct.Url("/a"))), "sessionprobe");
    EXPECT_EQ(proxy.Targets().size(), 2u);
    for (const HttpServer* server : {&proxy, &direct})
        for (const HttpRequest& request : server->Requests())
            EXPECT_THAT(request.head, testing::HasSubstr("Authorization: Basic bWU6d29yZA=="));
    {
        const ScopedVariable gone("http_proxy", "http://me:word@127.0.0.1:1");
        EXPECT_EQ(Answered("http://away.test/a"), "");
    }
    std::ifstream log(drive.Top() / "state" / "korlan" / "klnupdt.log");
    const std::string text(std::istreambuf_iterator<char>(log), {});
    EXPECT_THAT(text, testing::HasSubstr("http://***@127.0.0.1"));
    EXPECT_THAT(text, testing::Not(testing::ContainsRegex("me:|word|bWU6")));
}

TEST(HttpRoutes, ReachTheOtherAddressFamily) {
    std::unique_ptr<HttpServer> server;
    try {
        server = std::make_unique<HttpServer>(HttpServer::Family::Six);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "this machine has no IPv6";
    }
    server->Answer("/a", {.body = "x"});
    EXPECT_EQ(Answered(server->Url("/a")), "sessionprobe");
}

} // namespace
} // namespace korlan::test
