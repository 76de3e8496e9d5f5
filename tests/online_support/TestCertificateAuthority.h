// A certificate authority made with OpenSSL when a fixture starts, for TLS tests on loopback:
// an EC P-256 CA, a server certificate for 127.0.0.1 and localhost valid for one day, an expired
// one, one for another host name and one from a CA nobody trusts. Everything is written to one
// temporary folder, removed with the object; nothing is kept between runs.
#pragma once

#include <string>

namespace online_test {

// A fresh folder under the system's temporary folder, removed with its contents at destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

// A certificate file and its private key file (PEM).
struct CertificateFiles {
    std::string certFile;
    std::string keyFile;
};

class TestCertificateAuthority {
public:
    // The host name the "other host" certificate names.
    static constexpr const char* kOtherHost = "other-host.invalid";

    TestCertificateAuthority();

    // The trusted CA's certificate (give it to sConfiguration.SetCAFileFullPath).
    const std::string& CaFile() const { return caFile; }
    // For 127.0.0.1 and localhost, valid from an hour ago for one day.
    const CertificateFiles& Server() const { return server; }
    // For 127.0.0.1 and localhost, expired yesterday.
    const CertificateFiles& Expired() const { return expired; }
    // For kOtherHost only.
    const CertificateFiles& OtherHost() const { return otherHost; }
    // For 127.0.0.1 and localhost, signed by a CA that is not in CaFile.
    const CertificateFiles& UnknownCa() const { return unknownCa; }
    const std::string& Folder() const { return folder.Path(); }

private:
    TempFolder folder;
    std::string caFile;
    CertificateFiles server;
    CertificateFiles expired;
    CertificateFiles otherHost;
    CertificateFiles unknownCa;
};

}  // namespace online_test
