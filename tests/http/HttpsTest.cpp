// Certificates are checked: a loopback TLS server with a certificate nobody vouches for is refused, and the
// same server is accepted once its certificate is the client's trusted bundle.
#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "platform/http/HttpClient.h"
#include "tests/http/HttpTestSupport.h"

namespace sky {
namespace {

// A self-signed certificate for 127.0.0.1, made fresh for each run.
struct TestCertificate {
  // Both are owned here and freed in the destructor, so the struct is handed on by reference.
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  TestCertificate() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    // The field counts from zero, so 2 means version 3, the version that allows the extensions
    // added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago, so a small clock difference does not make it not yet valid, until
    // an hour from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // Points into the certificate, so the entry is added in place and the name is not freed
    // separately.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate requires.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The client compares the host in the URL with the alternative name, which lists only the
    // address 127.0.0.1. CA:TRUE lets the certificate serve as its own trusted issuer.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      // The certificate takes a copy of the extension, so the original is freed right after.
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers all the fields set above; a later change
    // would make it invalid.
    X509_sign(cert, key, EVP_sha256());
  }
  ~TestCertificate() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  std::string Pem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    // The data still belongs to the BIO, so it is copied into the string before the BIO is freed.
    long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
  }
};

// Accepts connections on 127.0.0.1 and answers "ok" to whoever completes the handshake.
class TlsServer {
 public:
  explicit TlsServer(const TestCertificate& certificate) {
    // OpenSSL writes with plain write(); a client that hangs up after refusing the certificate must not kill
    // the test process.
    std::signal(SIGPIPE, SIG_IGN);
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, certificate.cert);
    SSL_CTX_use_PrivateKey(ctx_, certificate.key);
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0, so the system picks a free one, which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(fd_, 4);
    socklen_t length = sizeof(address);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, since Serve uses the context and the listening socket from its first round.
    thread_ = std::thread([this] { Serve(); });
  }
  ~TlsServer() {
    // The thread has to be joined before the socket is closed and the context freed, because Serve
    // uses both until it returns.
    stop_ = true;
    thread_.join();
    ::close(fd_);
    SSL_CTX_free(ctx_);
  }
  uint16_t port() const { return port_; }
  int handshakes() const { return handshakes_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // Waits at most 50 ms at a time, so the loop notices stop_ soon even when nobody connects.
      if (::poll(&p, 1, 50) <= 0) continue;
      int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      // A client that connects and stays silent is dropped after 3 s, so it cannot hold up the
      // join in the destructor for good.
      timeval timeout{3, 0};
      ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, client);
      // Fails when the client rejects the certificate, so handshakes_ counts only the clients that
      // accepted it.
      if (SSL_accept(ssl) == 1) {
        ++handshakes_;
        char buffer[4096];
        std::string request;
        int n;
        // Reads up to the blank line that ends the headers. What was asked does not matter, as the
        // answer is the same for any request.
        while (request.find("\r\n\r\n") == std::string::npos && (n = SSL_read(ssl, buffer, sizeof(buffer))) > 0) {
          request.append(buffer, static_cast<size_t>(n));
        }
        static constexpr char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        // The size is reduced by one to leave out the literal's closing zero byte.
        SSL_write(ssl, kAnswer, sizeof(kAnswer) - 1);
        SSL_shutdown(ssl);
      }
      // A failed handshake leaves entries in this thread's error queue; they are cleared so they
      // do not carry over to the next connection.
      ERR_clear_error();
      // SSL_set_fd does not hand over the socket, so freeing the SSL object leaves it open and it
      // is closed separately.
      SSL_free(ssl);
      ::close(client);
    }
  }
  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> handshakes_{0};
};

// Sends one GET and pumps until its callback has run, then returns the request so the caller can
// read its result.
std::shared_ptr<HttpRequest> Fetch(HttpClient& client, const std::string& url) {
  auto request = HttpRequest::Create(url);
  bool done = false;
  client.Send(request, [&](HttpRequest&) { done = true; });
  EXPECT_TRUE(testing::PumpUntil(client, [&] { return done; }));
  return request;
}

TEST(HttpsTest, UntrustedCertificateIsRefusedAndTrustedOneAccepted) {
  TestCertificate certificate;
  TlsServer server(certificate);
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";

  HttpClient systemTrust;
  auto refused = Fetch(systemTrust, url);
  EXPECT_EQ(refused->result(), HttpResult::ConnectionError);
  EXPECT_EQ(refused->text(), "");
  // The text must mention the certificate, so that some other connection failure does not pass for
  // a refusal.
  EXPECT_NE(refused->error().find("certificate"), std::string::npos) << refused->error();
  // Without a completed handshake, no request was sent to the untrusted server.
  EXPECT_EQ(server.handshakes(), 0);

  testing::ScratchDir dir;
  HttpClientOptions options;
  // The folder is declared before the client that uses the file, so it is removed only after that
  // client is gone.
  options.caBundlePath = dir.Write("dev-ca.pem", certificate.Pem()).string();
  HttpClient devTrust(options);
  auto accepted = Fetch(devTrust, url);
  EXPECT_EQ(accepted->result(), HttpResult::Success) << accepted->error();
  EXPECT_EQ(accepted->text(), "ok");

  // Trusting a certificate does not make it valid for another name.
  auto wrongName = Fetch(devTrust, "https://localhost:" + std::to_string(server.port()) + "/");
  EXPECT_EQ(wrongName->result(), HttpResult::ConnectionError);
  EXPECT_NE(wrongName->error().find("certificate"), std::string::npos) << wrongName->error();
}

}  // namespace
}  // namespace sky
