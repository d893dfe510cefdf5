/*
 * Builds three P-256 key pairs and certificates in the constructor and writes them as PEM files
 * into the given folder. The folder must already exist, or fopen fails and ok() turns false.
 * makeCertificate creates each certificate and signs it with the issuer's key, or with its own key
 * when no issuer is given. The server certificate is built from the CA certificate and key made
 * just before it. All keys and certificates are freed before the constructor returns, so only the
 * files and the path accessors remain.
 */
#pragma once

// Throw-away TLS material for tests, made with OpenSSL's library: a test CA, a server certificate for
// 127.0.0.1 signed by it, and a self-signed certificate for 127.0.0.1. PEM files in a folder.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace testsupport {

class TestCertificates {
 public:
  explicit TestCertificates(const std::filesystem::path& folder) : folder_(folder) {
    EVP_PKEY* caKey = EVP_EC_gen("P-256");
    X509* ca = makeCertificate(caKey, "Kivano Test CA", nullptr, nullptr, true);
    EVP_PKEY* serverKey = EVP_EC_gen("P-256");
    X509* server = makeCertificate(serverKey, "127.0.0.1", ca, caKey, false);
    EVP_PKEY* selfKey = EVP_EC_gen("P-256");
    X509* self = makeCertificate(selfKey, "127.0.0.1", nullptr, nullptr, false);
    // && stops at the first failure, so no later files are written. If the CA key or certificate
    // fails, ca is null and ok_ is false, even though the server certificate may still have been
    // built, as a self-signed one.
    ok_ = caKey && ca && serverKey && server && selfKey && self && writeCertificate(ca, caPem()) &&
          writeCertificate(server, serverPem()) && writeKey(serverKey, serverKeyPem()) &&
          writeCertificate(self, selfSignedPem()) && writeKey(selfKey, selfSignedKeyPem());
    for (X509* c : {ca, server, self}) X509_free(c);
    for (EVP_PKEY* k : {caKey, serverKey, selfKey}) EVP_PKEY_free(k);
  }

  bool ok() const { return ok_; }
  std::string caPem() const { return (folder_ / "ca.pem").string(); }
  std::string serverPem() const { return (folder_ / "server.pem").string(); }
  std::string serverKeyPem() const { return (folder_ / "server-key.pem").string(); }
  std::string selfSignedPem() const { return (folder_ / "self.pem").string(); }
  std::string selfSignedKeyPem() const { return (folder_ / "self-key.pem").string(); }

 private:
  static X509* makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool isCa) {
    if (!key) return nullptr;
    X509* cert = X509_new();
    // The version field counts from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    // One counter for the whole process, so no two certificates made here share a serial number.
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    // Valid from one hour before now until 24 hours after now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // With no issuer, the issuer name is the certificate's own subject, which makes it
    // self-signed.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    auto extend = [&](int nid, const char* value) {
      X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
      if (!extension) return false;
      X509_add_ext(cert, extension, -1);
      X509_EXTENSION_free(extension);
      return true;
    };
    bool ok = isCa ? extend(NID_basic_constraints, "critical,CA:TRUE") && extend(NID_key_usage, "critical,keyCertSign,cRLSign")
                   : extend(NID_basic_constraints, "critical,CA:FALSE") && extend(NID_subject_alt_name, "IP:127.0.0.1");
    ok = ok && X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) > 0;
    if (!ok) {
      X509_free(cert);
      return nullptr;
    }
    return cert;
  }

  static bool writeCertificate(X509* cert, const std::string& file) {
    FILE* out = std::fopen(file.c_str(), "w");
    if (!out) return false;
    const bool ok = PEM_write_X509(out, cert) == 1;
    // fclose flushes buffered output, so its result counts toward success.
    return std::fclose(out) == 0 && ok;
  }
  static bool writeKey(EVP_PKEY* key, const std::string& file) {
    FILE* out = std::fopen(file.c_str(), "w");
    if (!out) return false;
    // No cipher and no passphrase are given, so the key is written unencrypted.
    const bool ok = PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(out) == 0 && ok;
  }

  std::filesystem::path folder_;
  bool ok_ = false;
};

}  // namespace testsupport
