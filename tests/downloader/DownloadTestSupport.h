// Helpers of the download tests: one throw-away install tree for the test
// program (the built tool, reader, player and image libraries, "Default Resources",
// the plug-ins copied into Plugins/) whose registrations the downloader's
// own start-up writes, a throw-away UITS key made with openssl, tracks made
// with sox and flac, and checks of a delivered file's payload with
// independent tools (openssl, sha256sum) over the bytes of the file.
#pragma once

#include "StoreSimSupport.h"

#include "downloader/CQuorvane.h"
#include "downloader/KvDownloaderServices.h"
#include "system/KvSharedTools.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifndef KV_BUILD_DATA_DIR
#define KV_BUILD_DATA_DIR ""
#endif

namespace downloadtest {

using namespace storetest;

inline KvString FromUTF8(const std::string& text)
{
    return KvString::FromUTF8(text.c_str());
}

// A throw-away UITS signing key made with openssl in folder dir: the
// private half as PKCS#8 DER in der (genpkey's DER is the bare RSA form),
// the public half as PEM in publicKey, and the key's id (the SHA-1 of the
// public half's DER, 40 hex digits).
inline bool MakeUitsKey(const TempDir& dir, const std::string& der, const std::string& publicKey, std::string& keyId)
{
    const std::string rsa = dir.File("uits-rsa.der");
    if (RunQuiet({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-outform", "DER",
                  "-out", rsa}) != 0 ||
        RunQuiet({"openssl", "pkcs8", "-topk8", "-nocrypt", "-inform", "DER", "-in", rsa, "-outform", "DER", "-out",
                  der}) != 0 ||
        RunQuiet({"openssl", "pkey", "-inform", "DER", "-in", der, "-pubout", "-out", publicKey}) != 0 ||
        RunQuiet({"sh", "-c", "openssl pkey -pubin -in \"$0\" -outform DER | sha1sum", publicKey},
                 dir.File("keyid")) != 0)
        return false;
    keyId = ReadFile(dir.File("keyid")).substr(0, 40);
    return keyId.size() == 40;
}

// The tree, the key pair and the CA of one test program.
class DownloadTree
{
public:
    static DownloadTree& Shared()
    {
        static DownloadTree tree;
        return tree;
    }
    const std::string& Problem() const { return m_problem; }
    const TempDir& Dir() const { return m_dir; }
    std::string Install() const { return m_dir.File("install/"); }
    std::string PublicKey() const { return m_dir.File("uits-public.pem"); }
    std::string KeyId() const { return m_keyId; }

    // Points the process at the tree again (a test may have moved HOME).
    void Enter() const
    {
        setenv("HOME", m_dir.File("home").c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", Install().c_str(), 1);
        setenv("KV_CA_BUNDLE", m_certs.File("ca.pem").c_str(), 1);
        UnsetProxies();
    }
    const TempDir& Certificates() const { return m_certs; }

private:
    DownloadTree()
    {
        namespace fs = std::filesystem;
        std::error_code error;
        fs::create_directories(m_dir.File("install/Plugins"), error);
        fs::create_directories(m_dir.File("home"), error);
        const std::string lib = KV_READER_LIB_DIR;
        // The image library recodes covers for FLAC files.
        for (const char* name : {"libKvTools.so", "libKvReader.so", "libKvPlayer.so", "libKvImage.so"})
            fs::create_symlink(lib + name, Install() + name, error);
        fs::copy(std::string(KV_BUILD_DATA_DIR) + "Default Resources", Install() + "Default Resources",
                 fs::copy_options::recursive, error);
        if (error)
            m_problem = "cannot copy the Default Resources";
        // Plug-ins load only from inside Plugins/: copies, not links.
        for (const char* name : {"wavesource.so", "flacsource.so", "mp4source.so", "dsdsource.so", "encodermain.so"})
            fs::copy_file(lib + "Plugins/" + name, Install() + "Plugins/" + name, error);
        if (!MakeCertificates(m_certs, "/CN=Download Test CA"))
            m_problem = "openssl failed";
        const std::string der = m_dir.File("uits-key.der");
        if (!MakeUitsKey(m_dir, der, PublicKey(), m_keyId))
            m_problem = "openssl could not make the UITS key";
        if (!m_problem.empty())
            return;
        Enter();
        KvSetCurrentHostIdProc(&HostId);
        if (!CKvSharedToolsHelper::GetInstance().LoadToolsLibrary(L""))
        {
            m_problem = "libKvTools.so does not load";
            return;
        }
        KvDownloaderServicesOptions options;
        options.uitsKeyFile = FromUTF8(der);
        options.uitsKeyId = FromUTF8(m_keyId);
        if (!KvStartDownloaderServices(options))
            m_problem = "the downloader services did not start";
    }

    static int HostId() { return 1; }

    TempDir m_dir;
    TempDir m_certs;
    std::string m_keyId;
    std::string m_problem;
};

// A fresh download folder and simulator per test over the shared tree.
class DownloadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DownloadTree& tree = DownloadTree::Shared();
        ASSERT_EQ(tree.Problem(), "");
        tree.Enter();
        m_folder = m_work.File("Downloads");
    }

    // Starts the simulator on the state and points the override file at it.
    void StartStore(const std::string& state)
    {
        ASSERT_TRUE(m_sim.Start(DownloadTree::Shared().Certificates(), state));
        const std::string install = DownloadTree::Shared().Install();
        WriteFileAtomic(install + "Quorvane.xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane>\n  <Token>" +
                            Narrow(KvGetStoreSetting(KvStoreOverrideToken)) + "</Token>\n  <WebServiceURL>" +
                            m_sim.BaseURL() + "</WebServiceURL>\n</Quorvane>\n");
        m_client.SetCredentials(L"carol", L"secret");
    }

    // One album of tracks for the customer carol (password "secret").
    static std::string State(const std::string& artist, const std::string& album, const std::string& tracks,
                             int orderId = 501)
    {
        // The album title travels with each track.
        std::string withAlbum = tracks;
        const std::string key = "{\"file\": ";
        for (size_t at = withAlbum.find(key); at != std::string::npos; at = withAlbum.find(key, at + key.size()))
        {
            withAlbum.insert(at + 1, "\"valbum_title\": \"" + album + "\", ");
            at += album.size() + 18;
        }
        return "{\"customers\": [{\"username\": \"carol\", \"password\": \"secret\"}], \"orders\": [{\"id\": " +
               std::to_string(orderId) + ", \"customer\": \"carol\", \"open\": true, \"albums\": [{\"artist_name\": \"" +
               artist + "\", \"tracks\": [" + withAlbum + "]}]}]}";
    }
    static std::string Track(const std::string& file, const std::string& fileName, const std::string& format,
                             const std::string& convert, int disc, int track, const std::string& uits = "")
    {
        return "{\"file\": \"" + file + "\", \"file_name\": \"" + fileName + "\", \"format\": \"" + format +
               "\", \"convert\": \"" + convert + "\", \"disc_number\": " + std::to_string(disc) +
               ", \"track_number\": " + std::to_string(track) + ", \"uits_metadata\": \"" + uits + "\"}";
    }

    // Simulator log lines of a script with an outcome ("206", "closed 501").
    int CountRequests(const std::string& script, const std::string& outcome = "") const
    {
        int count = 0;
        for (const std::string& line : m_sim.Requests(script))
            if (outcome.empty() || line.find("\"outcome\": \"" + outcome + "\"") != std::string::npos)
                ++count;
        return count;
    }

    TempDir m_work;
    std::string m_folder;
    StoreSim m_sim;
    CQuorvane m_client;
};

// A tone made with sox: "flac" (through flac, with Vorbis comments), "wav" or "aif".
inline bool MakeTrack(const std::string& path, const std::string& kind, double seconds,
                      const std::vector<std::string>& tags = {})
{
    const std::string wav = kind == "wav" ? path : path + ".wav";
    if (RunQuiet({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", std::to_string(seconds),
                  "sine", "440", "gain", "-12"}) != 0)
        return false;
    if (kind == "flac")
    {
        if (RunQuiet({"flac", "-s", "-f", "-o", path, wav}) != 0)
            return false;
        std::vector<std::string> args = {"metaflac"};
        for (const std::string& tag : tags)
            args.push_back("--set-tag=" + tag);
        args.push_back(path);
        if (!tags.empty() && RunQuiet(args) != 0)
            return false;
    }
    else if (kind == "aif" && RunQuiet({"sox", wav, path}) != 0)
        return false;
    if (wav != path)
        std::remove(wav.c_str());
    return true;
}

// The UITS metadata the store sends with a track.
inline std::string Metadata(const std::string& tid)
{
    return "<metadata><nonce>1234</nonce><Distributor>Test Store</Distributor><TID version=\\\"1\\\">" + tid +
           "</TID><UID version=\\\"1\\\">carol</UID></metadata>";
}

// The payload document found in a file's bytes; empty when there is none.
inline std::string FindPayload(const std::string& bytes)
{
    const std::string start = "<?xml version=\"1.0\" encoding=\"utf-8\"?><uits:UITS";
    const std::string end = "</uits:UITS>";
    const size_t from = bytes.find(start);
    if (from == std::string::npos)
        return std::string();
    const size_t to = bytes.find(end, from);
    return to == std::string::npos ? std::string() : bytes.substr(from, to + end.size() - from);
}

inline std::string Between(const std::string& text, const std::string& open, const std::string& close)
{
    const size_t from = text.find(open);
    if (from == std::string::npos)
        return std::string();
    const size_t to = text.find(close, from + open.size());
    return to == std::string::npos ? std::string() : text.substr(from + open.size(), to - from - open.size());
}

// Verifies the payload's signature with openssl against the public key (PEM)
// and key id; the signed metadata goes to signedText.
inline ::testing::AssertionResult PayloadVerifiesWith(const std::string& payload, const TempDir& work,
                                                      const std::string& publicKey, const std::string& keyId,
                                                      std::string* signedText = nullptr)
{
    const size_t metaStart = payload.find("<metadata");
    const size_t sigStart = payload.find("<signature");
    if (metaStart == std::string::npos || sigStart == std::string::npos || sigStart < metaStart)
        return ::testing::AssertionFailure() << "no metadata or signature in: " << payload;
    const std::string metadata = payload.substr(metaStart, sigStart - metaStart);
    const std::string signature = Between(payload.substr(sigStart), ">", "</signature>");
    if (Between(payload, "keyID=\"", "\"") != keyId)
        return ::testing::AssertionFailure() << "wrong key id in: " << payload;
    WriteFile(work.File("signed.txt"), metadata);
    WriteFile(work.File("signature.b64"), signature);
    if (RunQuiet({"openssl", "base64", "-d", "-A", "-in", work.File("signature.b64"), "-out",
                  work.File("signature.bin")}) != 0)
        return ::testing::AssertionFailure() << "the signature is no base64";
    if (RunQuiet({"openssl", "dgst", "-sha256", "-verify", publicKey, "-signature",
                  work.File("signature.bin"), work.File("signed.txt")}) != 0)
        return ::testing::AssertionFailure() << "openssl does not verify: " << payload;
    if (signedText)
        *signedText = metadata;
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult PayloadVerifies(const std::string& payload, const TempDir& work,
                                                  std::string* signedText = nullptr)
{
    return PayloadVerifiesWith(payload, work, DownloadTree::Shared().PublicKey(), DownloadTree::Shared().KeyId(),
                               signedText);
}

// sha256sum of bytes [from, to) of a file.
inline std::string Sha256OfRange(const std::string& file, uint64_t from, uint64_t to, const TempDir& work)
{
    const std::string bytes = ReadFile(file);
    WriteFile(work.File("range.bin"), bytes.substr(size_t(from), size_t(to - from)));
    if (RunQuiet({"sha256sum", work.File("range.bin")}, work.File("range.sum")) != 0)
        return std::string();
    return ReadFile(work.File("range.sum")).substr(0, 64);
}

inline uint32_t BE32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint32_t(uint8_t(b[at + 3]));
}

// Where a FLAC file's frames start: after the last metadata block.
inline uint64_t FlacFramesOffset(const std::string& bytes)
{
    size_t at = 4;
    while (at + 4 <= bytes.size())
    {
        const bool last = (uint8_t(bytes[at]) & 0x80) != 0;
        const uint32_t length = BE32(bytes, at) & 0xffffff;
        at += 4 + length;
        if (last)
            return at;
    }
    return 0;
}

// The payload of a top-level "mdat" box, after its real 8- or 16-byte header.
inline bool MdatPayload(const std::string& bytes, uint64_t& from, uint64_t& to)
{
    uint64_t at = 0;
    while (at + 8 <= bytes.size())
    {
        uint64_t size = BE32(bytes, size_t(at));
        uint64_t header = 8;
        if (size == 1)
        {
            size = uint64_t(BE32(bytes, size_t(at + 8))) << 32 | BE32(bytes, size_t(at + 12));
            header = 16;
        }
        else if (size == 0)
            size = bytes.size() - at;
        if (size < header)
            return false;
        if (bytes.compare(size_t(at + 4), 4, "mdat") == 0)
        {
            from = at + header;
            to = at + size;
            return true;
        }
        at += size;
    }
    return false;
}

} // namespace downloadtest
