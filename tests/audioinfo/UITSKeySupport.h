// A throw-away RSA key pair for the UITS tests, made once per program with
// openssl: the PKCS#8 DER private key, the X.509 public key as PEM (for
// openssl) and as base64 of its DER (for the verifier).
#pragma once

#include "core/KvBuffer.h"
#include "core/KvString.h"

#include "common/KvTestSupport.h"

#include <cstdlib>
#include <string>

namespace uitstest {

struct KeyPair
{
    std::string folder;
    std::string privateDer;
    std::string publicPem;
    KvString publicBase64;
    bool ok = false;
};

inline const KeyPair& Keys()
{
    static KeyPair keys = [] {
        KeyPair k;
        char name[] = "/tmp/kvuits-keys-XXXXXX";
        if (!mkdtemp(name))
            return k;
        k.folder = name;
        k.privateDer = k.folder + "/key.der";
        k.publicPem = k.folder + "/pub.pem";
        const std::string publicDer = k.folder + "/pub.der";
        // genpkey's DER is the bare RSA form; pkcs8 -topk8 makes the PKCS#8 document.
        const std::string rsaDer = k.folder + "/rsa.der";
        if (kvtest::RunQuiet({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                              "-outform", "DER", "-out", rsaDer}) != 0 ||
            kvtest::RunQuiet({"openssl", "pkcs8", "-topk8", "-nocrypt", "-inform", "DER", "-in", rsaDer, "-outform",
                              "DER", "-out", k.privateDer}) != 0 ||
            kvtest::RunQuiet({"openssl", "pkey", "-inform", "DER", "-in", k.privateDer, "-pubout", "-out",
                              k.publicPem}) != 0 ||
            kvtest::RunQuiet({"openssl", "pkey", "-inform", "DER", "-in", k.privateDer, "-pubout", "-outform", "DER",
                              "-out", publicDer}) != 0)
            return k;
        const std::string der = kvtest::ReadFile(publicDer);
        k.publicBase64.SetBase64(der.data(), int(der.size()));
        k.ok = !der.empty();
        return k;
    }();
    return keys;
}

// The private key's DER bytes into key.
inline void LoadPrivateKey(KvBuffer& key)
{
    const std::string der = kvtest::ReadFile(Keys().privateDer);
    key.SetData(der.data(), int64_t(der.size()));
}

} // namespace uitstest
