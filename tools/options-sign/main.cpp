// options-sign: makes custom options files ("ZWCO0002", enciphered payload,
// signed trailer) from XML files, and the key pairs to sign them with.
//
//   options-sign genkey --out KEYFILE [--bits N]
//   options-sign pubkey --key KEYFILE [--cpp OUT.cpp --function NAME]
//   options-sign sign   --key KEYFILE --in FILE.xml --out Options.xml
//   options-sign verify --key KEYFILE FILE
//
// A key file holds the private exponent: it is written with mode 0600 and
// belongs in the build tree, never in the sources.
#include "core/KvBuffer.h"
#include "core/KvString.h"
#include "settings/BigNum.h"
#include "settings/KvSignedFile.h"
#include "tools/options-sign/KvOptionsSigner.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace
{
const int kDefaultBits = 1024;

int Usage()
{
    fprintf(stderr, "usage:\n"
                    "  options-sign genkey --out KEYFILE [--bits N]\n"
                    "  options-sign pubkey --key KEYFILE [--cpp OUT.cpp --function NAME]\n"
                    "  options-sign sign --key KEYFILE --in FILE.xml --out FILE\n"
                    "  options-sign verify --key KEYFILE FILE\n");
    return 2;
}

bool ReadAll(const std::string& path, std::string& out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char chunk[65536];
    size_t n;
    out.clear();
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        out.append(chunk, n);
    const bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// Written beside the target and renamed over it once complete.
bool WriteAll(const std::string& path, const void* data, size_t size, mode_t mode)
{
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    fchmod(fd, mode);
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    bool ok = true;
    while (left > 0) {
        ssize_t w = write(fd, p, left);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            ok = false;
            break;
        }
        p += w;
        left -= (size_t)w;
    }
    if (fsync(fd) != 0)
        ok = false;
    if (close(fd) != 0)
        ok = false;
    if (!ok || rename(name.data(), path.c_str()) != 0) {
        unlink(name.data());
        return false;
    }
    return true;
}

struct KeyFile
{
    std::string p, g, x, y;
};

bool LoadKey(const std::string& path, KeyFile& key, BigNumKey& numbers)
{
    std::string text;
    if (!ReadAll(path, text)) {
        fprintf(stderr, "options-sign: cannot read key file %s\n", path.c_str());
        return false;
    }
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    key.p = fields["p"];
    key.g = fields["g"];
    key.x = fields["x"];
    key.y = fields["y"];
    BigNum p, g, x, y;
    if (BigNumFromDigitText8(&p, BigNumBase64Alphabet, key.p.c_str()) ||
        BigNumFromDigitText8(&g, BigNumBase64Alphabet, key.g.c_str()) ||
        BigNumFromDigitText8(&x, BigNumBase64Alphabet, key.x.c_str()) ||
        BigNumFromDigitText8(&y, BigNumBase64Alphabet, key.y.c_str()) ||
        BigNumSetKey(&numbers, &p, &g, &x, &y) != BigNumOK) {
        fprintf(stderr, "options-sign: %s is no key file\n", path.c_str());
        return false;
    }
    return true;
}

KvString Wide(const std::string& text)
{
    KvString s;
    s.SetNarrow(text.c_str(), (int)text.size(), false);
    return s;
}

void UseKeyForChecks(const KeyFile& key)
{
    KvSetSignedFilePublicKey(Wide(key.p).GetString(), Wide(key.g).GetString(), Wide(key.y).GetString());
}

int GenKey(const std::string& out, int bits)
{
    if (bits < 64 || bits > 3040) {
        fprintf(stderr, "options-sign: bits must be 64 to 3040\n");
        return 2;
    }
    BigNumRandomSource source;
    BigNumKey key;
    int e = BigNumGenerateKey(&key, bits, &source);
    if (e != BigNumOK) {
        fprintf(stderr, "options-sign: key generation failed (%d)\n", e);
        return 1;
    }
    std::string text = "p=" + KvOptionsDigitText(key.p) + "\ng=" + KvOptionsDigitText(key.g) +
                       "\nx=" + KvOptionsDigitText(key.x) + "\ny=" + KvOptionsDigitText(key.y) + "\n";
    if (!WriteAll(out, text.data(), text.size(), 0600)) {
        fprintf(stderr, "options-sign: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int PubKey(const std::string& keyPath, const std::string& cppPath, const std::string& function)
{
    KeyFile key;
    BigNumKey numbers;
    if (!LoadKey(keyPath, key, numbers))
        return 1;
    if (cppPath.empty()) {
        printf("A=%s\nB=%s\nC=%s\n", key.p.c_str(), key.g.c_str(), key.y.c_str());
        return 0;
    }
    if (function.empty())
        return Usage();
    std::string text = "// Generated by options-sign: the public key custom options files are checked with.\n"
                       "#include \"settings/KvSignedFile.h\"\n\n"
                       "void " + function + "()\n{\n    KvSetSignedFilePublicKey(L\"" + key.p + "\",\n        L\"" +
                       key.g + "\",\n        L\"" + key.y + "\");\n}\n";
    if (!WriteAll(cppPath, text.data(), text.size(), 0644)) {
        fprintf(stderr, "options-sign: cannot write %s\n", cppPath.c_str());
        return 1;
    }
    return 0;
}

int Sign(const std::string& keyPath, const std::string& inPath, const std::string& outPath)
{
    KeyFile key;
    BigNumKey numbers;
    if (!LoadKey(keyPath, key, numbers))
        return 1;
    std::string xml;
    if (!ReadAll(inPath, xml) || xml.empty()) {
        fprintf(stderr, "options-sign: cannot read %s\n", inPath.c_str());
        return 1;
    }
    KvBuffer body;
    std::string error;
    if (!KvSignOptions(numbers, xml, body, error)) {
        fprintf(stderr, "options-sign: %s\n", error.c_str());
        return 1;
    }

    // Check what was made before handing it out.
    UseKeyForChecks(key);
    bool verified = false;
    if (VerifySignedData(body.GetData(), body.GetLength(), nullptr, &verified) != KvSignedFileOK || !verified) {
        fprintf(stderr, "options-sign: the signed file does not check out\n");
        return 1;
    }
    if (!WriteAll(outPath, body.GetData(), (size_t)body.GetLength(), 0644)) {
        fprintf(stderr, "options-sign: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

int Verify(const std::string& keyPath, const std::string& file)
{
    KeyFile key;
    BigNumKey numbers;
    if (!LoadKey(keyPath, key, numbers))
        return 1;
    UseKeyForChecks(key);
    bool verified = false;
    const int code = VerifySignedFile(Wide(file).GetString(), nullptr, &verified);
    printf("%d\n", code);
    return code == KvSignedFileOK && verified ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    std::map<std::string, std::string> options;
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            if (i + 1 >= argc)
                return Usage();
            options[a.substr(2)] = argv[++i];
        } else {
            rest.push_back(a);
        }
    }
    if (command == "genkey" && options.count("out")) {
        int bits = kDefaultBits;
        if (options.count("bits"))
            bits = atoi(options["bits"].c_str());
        return GenKey(options["out"], bits);
    }
    if (command == "pubkey" && options.count("key"))
        return PubKey(options["key"], options["cpp"], options["function"]);
    if (command == "sign" && options.count("key") && options.count("in") && options.count("out"))
        return Sign(options["key"], options["in"], options["out"]);
    if (command == "verify" && options.count("key") && rest.size() == 1)
        return Verify(options["key"], rest[0]);
    return Usage();
}
