/*
 * Generates a fresh P-256 key, builds a certificate around it that is its own issuer, and writes
 * both as PEM files. Each OpenSSL or file step goes through one check that throws, and owning
 * pointers release the key and certificate on that path.
 */
#include "tests/support/self_signed_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// Turns a free function into a deleter type without state.
template <class T, void (*Free)(T*)>
struct freer {
    void operator()(T* p) const { Free(p); }
};
using key_ptr = std::unique_ptr<EVP_PKEY, freer<EVP_PKEY, EVP_PKEY_free>>;
using cert_ptr = std::unique_ptr<X509, freer<X509, X509_free>>;

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("self-signed certificate: ") + what);
}

// The signature covers the other fields, so signing has to come last.
cert_ptr make_certificate(EVP_PKEY* key) {
    cert_ptr cert(X509_new());
    require(cert != nullptr, "X509_new");
    // Versions are stored counting from zero: 2 means X.509 version 3, the one that allows
    // extensions.
    require(X509_set_version(cert.get(), 2) == 1, "version");
    require(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) == 1, "serial");
    // Validity runs from one hour before now to one day after it, so a slightly slow clock still
    // accepts the certificate.
    require(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "not before");
    require(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400) != nullptr, "not after");
    require(X509_set_pubkey(cert.get(), key) == 1, "public key");
    // This name belongs to the certificate and must not be freed separately.
    X509_NAME* name = X509_get_subject_name(cert.get());
    const auto* cn = reinterpret_cast<const unsigned char*>("127.0.0.1");
    require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, cn, -1, -1, 0) == 1, "name");
    require(X509_set_issuer_name(cert.get(), name) == 1, "issuer");
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is given as both issuer and subject because it signs itself.
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // Clients check an address against the IP entries here, not against DNS names.
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    require(san != nullptr, "subject alt name");
    const int added = X509_add_ext(cert.get(), san, -1);
    // X509_add_ext stores a copy, so this one is freed in either case, before the result is
    // checked.
    X509_EXTENSION_free(san);
    require(added == 1, "extension");
    require(X509_sign(cert.get(), key, EVP_sha256()) > 0, "sign");
    return cert;
}

template <class Write>
void write_pem(const std::string& path, Write write) {
    FILE* file = std::fopen(path.c_str(), "w");
    require(file != nullptr, "open");
    const bool written = write(file);
    // fclose comes first in the condition so that the file is closed even after a failed write;
    // its own result catches a failed flush.
    require(std::fclose(file) == 0 && written, "write");
}

}  // namespace

CertificateFiles write_self_signed_certificate(const std::string& folder) {
    const key_ptr key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");
    const cert_ptr cert = make_certificate(key.get());
    const CertificateFiles files{folder + "/cloud.crt", folder + "/cloud.key"};
    write_pem(files.certificate, [&](FILE* f) { return PEM_write_X509(f, cert.get()) == 1; });
    // No cipher and no passphrase are given, so the key is stored unencrypted.
    write_pem(files.key, [&](FILE* f) {
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
    return files;
}
