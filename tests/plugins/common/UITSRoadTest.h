// The fixture of the plug-in tests that walk the UITS road through the
// plug-in-backed file access: the access installed (and taken away after),
// a key pair, the purchase metadata, and the tools' view of the result:
// sha256sum over the bytes dd copies, fields read through the access, the
// media hash and the signature in a payload.
#pragma once

#include "plugins/common/PluginInstallTree.h"

#include "audioinfo/CUITSPayload.h"
#include "audioinfo/UITSKeySupport.h"
#include "downloader/CPluginUITSFileAccess.h"
#include "system/KvFilename.h"

#include <memory>
#include <string>

namespace plugintest {

class UITSRoadTest : public PluginTest
{
protected:
    static constexpr const wchar_t* KeyId = L"FEDCBA9876543210FEDCBA9876543210FEDCBA98";
    static constexpr const wchar_t* Metadata =
        L"<metadata><nonce>YmFy</nonce><Distributor>Quorvane Store</Distributor>"
        L"<TID version=\"1\">T-77</TID><UID version=\"1\">U-9</UID></metadata>";

    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_TRUE(uitstest::Keys().ok) << "openssl could not make a key pair";
        KvInstallPluginUITSFileAccess();
    }
    void TearDown() override
    {
        KvSetUITSFileAccessFactory(nullptr);
        PluginTest::TearDown();
    }

    std::string Sha256(const std::string& path)
    {
        const std::string out = File("sum.txt");
        if (RunQuiet({"sha256sum", path}, out) != 0)
            return "sha256sum failed";
        return ReadFile(out).substr(0, 64);
    }
    // dd's copy of the bytes [first, end) of a file, hashed by sha256sum.
    std::string DdSha256(const std::string& path, const std::string& range)
    {
        const size_t dash = range.find('-');
        if (dash == std::string::npos)
            return "no range";
        const long long first = std::stoll(range.substr(0, dash));
        const long long end = std::stoll(range.substr(dash + 1));
        const std::string piece = File("piece.bin");
        if (RunQuiet({"dd", "if=" + path, "of=" + piece, "bs=65536", "iflag=skip_bytes,count_bytes",
                      "skip=" + std::to_string(first), "count=" + std::to_string(end - first)}) != 0)
            return "dd failed";
        return Sha256(piece);
    }
    // A field through the installed access, "<0>" when not answered.
    static std::string AccessField(const KvFilename& file, const wchar_t* name)
    {
        std::unique_ptr<IKvUITSFileAccess> access(KvGetUITSFileAccessFactory()(file));
        if (!access)
            return "<no access>";
        KvString value;
        return access->GetField(name, value) ? Utf8(value) : std::string("<0>");
    }
    static std::string MediaElementHash(const KvString& metadata)
    {
        const std::string text = Utf8(metadata);
        const std::string open = "<Media algorithm=\"SHA256\">";
        const size_t at = text.find(open);
        return at == std::string::npos ? std::string() : text.substr(at + open.size(), 64);
    }
    // The payload's signature is the signature of the metadata under the key.
    static bool SignatureVerifies(const KvString& document, const KvString& metadata)
    {
        const std::string text = Utf8(document);
        const size_t key = text.find("keyID=");
        if (key == std::string::npos)
            return false;
        const std::string signature = text.substr(key);
        const size_t from = signature.find('>') + 1;
        return VerifyUITSSignature(metadata, Wide(signature.substr(from, signature.find('<') - from)),
                                   uitstest::Keys().publicBase64);
    }
};

} // namespace plugintest
