#pragma once
// A throwaway certificate and key for a test server.

#include <string>

struct CertificateFiles {
    std::string certificate;
    std::string key;
};

/// Writes a self-signed certificate for 127.0.0.1 (PEM) and its P-256 key into `folder`.
/// Throws std::runtime_error when OpenSSL cannot make or write them.
CertificateFiles write_self_signed_certificate(const std::string& folder);
