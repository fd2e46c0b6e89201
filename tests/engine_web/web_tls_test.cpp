// Server certificates are verified: a self-signed server is refused until its certificate is
// made a trust anchor.
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "tests/engine_web/web_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using eng::WebRequest;

// Writes a fresh P-256 key and a self-signed certificate for 127.0.0.1.
bool MakeSelfSigned(const std::string& certPath, const std::string& keyPath) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x = X509_new();
  bool ok = key && x;
  if (ok) {
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, {NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      ok = ok && ext && X509_add_ext(x, ext, -1);
      X509_EXTENSION_free(ext);
    }
    ok = ok && X509_sign(x, key, EVP_sha256()) > 0;
  }
  if (ok) {
    FILE* c = std::fopen(certPath.c_str(), "wb");
    FILE* k = std::fopen(keyPath.c_str(), "wb");
    ok = c && k && PEM_write_X509(c, x) && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    if (c) std::fclose(c);
    if (k) std::fclose(k);
  }
  X509_free(x);
  EVP_PKEY_free(key);
  return ok;
}

TEST(WebRequestTls, ServerCertificatesAreVerified) {
  testsupport::TempDir dir;
  const std::string cert = (dir.path() / "cert.pem").string(), key = (dir.path() / "key.pem").string();
  ASSERT_TRUE(MakeSelfSigned(cert, key));
  httplib::SSLServer tls(cert.c_str(), key.c_str());
  ASSERT_TRUE(tls.is_valid());
  tls.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
  const int port = tls.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread t([&] { tls.listen_after_bind(); });
  while (!tls.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/hello";

  eng::Engine engine;
  auto refused = WebRequest::Get(url);
  refused->SetTimeout(10);
  ASSERT_TRUE(webtest::Finish(engine, refused->SendWebRequest()));
  EXPECT_TRUE(refused->isNetworkError());
  EXPECT_EQ(refused->error().rfind("Unable to complete SSL connection", 0), 0u) << refused->error();

  WebRequest::SetCaBundle(cert);
  auto trusted = WebRequest::Get(url);
  trusted->SetTimeout(10);
  ASSERT_TRUE(webtest::Finish(engine, trusted->SendWebRequest()));
  WebRequest::SetCaBundle("");
  EXPECT_EQ(trusted->result(), eng::WebRequestResult::Success) << trusted->error();
  EXPECT_EQ(trusted->downloadHandler()->text(), "secure");

  EXPECT_TRUE(WebRequest::CloseIdleConnections());  // else the server's stop waits out the keep-alive
  tls.stop();
  t.join();
}

}  // namespace
