/*
 * Builds a small certificate hierarchy with OpenSSL and writes it as PEM files into a temporary
 * folder. The constructor makes a CA, has it sign three server certificates, then makes a second
 * CA for a fourth. WriteServer gives each server certificate its own key and file pair, and
 * MakeCertificate does the signing. OpenSSL keys and certificates are held by unique_ptr, so they
 * are freed even when Check throws halfway.
 */
#include "online_support/TestCertificateAuthority.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace online_test {

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qx-online-XXXXXX";
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable, null-terminated buffer. It
    // also creates the folder, open to its owner only.
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (!mkdtemp(text.data())) throw std::runtime_error("cannot make a temporary folder");
    path = text.data();
}

TempFolder::~TempFolder() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

namespace {

// Turns a failed step into an exception, so a fixture stops at once instead of running with
// half-made files.
void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate authority: ") + what);
}

struct KeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertDeleter {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

Key NewKey() {
    Key key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "EC key");
    return key;
}

// The issuer and subject in ctx let OpenSSL work out values such as "hash" and "keyid".
// X509_add_ext stores a copy, so ext is still owned here and must be freed.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for the subject's key, signed by the issuer (itself when issuer is null), valid
// from notBeforeSeconds to notAfterSeconds around now.
Cert MakeCertificate(const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool isCa,
                     const char* altNames, long notBeforeSeconds, long notAfterSeconds) {
    Cert cert(X509_new());
    Check(cert != nullptr, "certificate");
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    BIGNUM* serial = BN_new();
    // A random 64-bit serial keeps apart certificates from the same issuer.
    BN_rand(serial, 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
    BN_free(serial);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quorvex tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    // Both limits are offsets in seconds from now. The expired certificate uses -2 * kDay and
    // -kDay, so its validity ended a day ago.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), notBeforeSeconds);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), notAfterSeconds);
    // The key must be set before the extensions, since the "hash" identifier is computed from it.
    X509_set_pubkey(cert.get(), key);
    X509* signer = issuer ? issuer : cert.get();
    if (isCa) {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        AddExtension(cert.get(), signer, NID_subject_alt_name, altNames);
        // "keyid" is copied from the issuer's subject key identifier, so the CA must already have
        // that extension when it signs a server certificate.
        AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers all the fields above. With no issuerKey the
    // certificate is signed by its own key, as both CAs are.
    Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signature");
    return cert;
}

void WriteCert(const std::string& file, X509* cert) {
    FILE* f = std::fopen(file.c_str(), "w");
    Check(f != nullptr, "open a certificate file");
    bool ok = PEM_write_X509(f, cert) == 1;
    // Closes the file before checking the result, so a failed write does not leak the handle.
    std::fclose(f);
    Check(ok, "write a certificate");
}

void WriteKey(const std::string& file, EVP_PKEY* key) {
    FILE* f = std::fopen(file.c_str(), "w");
    Check(f != nullptr, "open a key file");
    // The null cipher and password write the key unencrypted, so it can be loaded without a
    // prompt.
    bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    Check(ok, "write a key");
}

constexpr long kHour = 3600;
constexpr long kDay = 24 * kHour;
// The address needs an IP entry of its own: clients match an IP address against IP names, not DNS
// names.
constexpr const char* kLoopbackNames = "IP:127.0.0.1,DNS:localhost";

CertificateFiles WriteServer(const TempFolder& folder, const std::string& stem, const char* commonName,
                             const char* altNames, X509* issuer, EVP_PKEY* issuerKey, long notBefore,
                             long notAfter) {
    Key key = NewKey();
    Cert cert = MakeCertificate(commonName, key.get(), issuer, issuerKey, false, altNames, notBefore, notAfter);
    CertificateFiles files{folder.File(stem + ".pem"), folder.File(stem + ".key")};
    WriteCert(files.certFile, cert.get());
    WriteKey(files.keyFile, key.get());
    return files;
}

}  // namespace

// folder is declared first, so it exists before any file is written, and it is removed again if a
// later step throws. The CA's private key is never written to disk.
TestCertificateAuthority::TestCertificateAuthority() {
    Key caKey = NewKey();
    Cert ca = MakeCertificate("Quorvex test CA", caKey.get(), nullptr, nullptr, true, nullptr, -kHour, kDay);
    caFile = folder.File("ca.pem");
    WriteCert(caFile, ca.get());

    server = WriteServer(folder, "server", "127.0.0.1", kLoopbackNames, ca.get(), caKey.get(), -kHour, kDay);
    expired = WriteServer(folder, "expired", "127.0.0.1", kLoopbackNames, ca.get(), caKey.get(), -2 * kDay, -kDay);
    std::string otherNames = std::string("DNS:") + kOtherHost;
    otherHost =
        WriteServer(folder, "other-host", kOtherHost, otherNames.c_str(), ca.get(), caKey.get(), -kHour, kDay);

    Key strangerKey = NewKey();
    // This CA's certificate is not saved, and caFile holds only the first one, so the chain of
    // unknownCa cannot be completed from it.
    Cert stranger =
        MakeCertificate("Unknown test CA", strangerKey.get(), nullptr, nullptr, true, nullptr, -kHour, kDay);
    unknownCa = WriteServer(folder, "unknown-ca", "127.0.0.1", kLoopbackNames, stranger.get(), strangerKey.get(),
                            -kHour, kDay);
}

}  // namespace online_test
