// Form bodies: URL-encoded pairs, multipart parts, escaping and boundaries.
#include "web/CFileLoader.h"
#include "web/CFormData.h"
#include "web/CURLParameterMap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string Body(const CFormData& form)
{
    return std::string(reinterpret_cast<const char*>(form.GetData()), (size_t)form.GetLength());
}

std::string Narrow(const KvString& text)
{
    KvUTF8Text utf8(text);
    return std::string(utf8.GetText(), (size_t)utf8.GetLength());
}

size_t CountOf(const std::string& haystack, const std::string& needle)
{
    size_t count = 0;
    for (size_t pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + 1))
        ++count;
    return count;
}

class TempFile
{
public:
    explicit TempFile(const std::string& bytes, const char* name = "part data.bin")
    {
        char folder[] = "/tmp/kvform-XXXXXX";
        m_folder = mkdtemp(folder);
        m_path = m_folder + "/" + name;
        std::ofstream(m_path, std::ios::binary) << bytes;
    }
    ~TempFile()
    {
        std::remove(m_path.c_str());
        rmdir(m_folder.c_str());
    }
    KvFilename Name() const { return KvFilename(KvString::FromUTF8(m_path.c_str())); }

private:
    std::string m_folder;
    std::string m_path;
};

}  // namespace

TEST(FormBody, UrlEncodedPairsAreJoinedAndEncoded)
{
    CFormData form(false);
    form.AddField(L"a", L"1");
    form.AddField(L"b c", L"d&e=\u00e9");
    EXPECT_EQ(Body(form), "a=1&b%20c=d%26e%3D%C3%A9");

    // The terminating zero byte is written once and counted in the header.
    CFileLoader loader;
    loader.SetPostForm(form, true, true);
    loader.SetPostForm(form, true, true);
    ASSERT_EQ(form.GetLength(), 25);
    EXPECT_EQ(form.GetData()[24], 0);
    EXPECT_EQ(Narrow(loader.GetOption(L"INFO_HEADERS")),
              "Content-Type: application/x-www-form-urlencoded\r\nAccept-Encoding: gzip\r\nContent-length: 25");
    EXPECT_EQ(Narrow(loader.GetOption(L"HTTPREQUEST_TYPE")), "POST");
    EXPECT_EQ(loader.GetPostDataLength(), 25);

    // A field added after the zero goes before it.
    form.AddField(L"z", L"9");
    EXPECT_EQ(Body(form), "a=1&b%20c=d%26e%3D%C3%A9&z=9");
}

TEST(FormBody, PostParametersGiveTheStoreClientsBody)
{
    CURLParameterMap map;
    map.Parse(L"uid=me&hashid=ab12&password=p%26w", false, true);
    CFileLoader loader;
    loader.SetPostParameters(map);
    std::string body(static_cast<const char*>(loader.GetPostData()), (size_t)loader.GetPostDataLength());
    EXPECT_EQ(body, "uid=me&hashid=ab12&password=p%26w");
    EXPECT_EQ(Narrow(loader.GetOption(L"INFO_HEADERS")),
              "Content-Type: application/x-www-form-urlencoded\r\nAccept-Encoding: gzip\r\nContent-length: " +
                  std::to_string(body.size()));
}

TEST(FormBody, MultipartFieldAndClosingLine)
{
    CFormData form(true);
    ASSERT_TRUE(form.SetBoundary(L"XyZ123"));
    form.AddField(L"title", L"line1\r\nline2");
    CFileLoader loader;
    loader.SetPostForm(form, false, false);
    const std::string expected =
        "--XyZ123\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nline1\r\nline2\r\n--XyZ123--\r\n";
    EXPECT_EQ(Body(form), expected);
    EXPECT_EQ(Narrow(loader.GetOption(L"INFO_HEADERS")),
              "Content-Type: multipart/form-data; boundary=XyZ123\r\nAccept-Encoding: gzip\r\nContent-length: " +
                  std::to_string(expected.size()));
    // Sending again does not add a second closing line; a later part goes before it.
    loader.SetPostForm(form, false, false);
    EXPECT_EQ(Body(form), expected);
    form.AddField(L"n", L"v");
    form.Finish();
    EXPECT_EQ(CountOf(Body(form), "--XyZ123--\r\n"), 1u);
    EXPECT_EQ(Body(form).substr(Body(form).size() - 12), "--XyZ123--\r\n");
}

TEST(FormBody, DataPartsWithAndWithoutContentType)
{
    CFormData form(true);
    ASSERT_TRUE(form.SetBoundary(L"b"));
    KvBuffer data;
    const char raw[] = {'A', 0, '\r', '\n', 'B'};
    data.Append(raw, sizeof(raw));
    EXPECT_TRUE(form.AddDataPart(data, L"name=\"f\"", L""));
    EXPECT_TRUE(form.AddDataPart(data, L"name=\"g\"", L"image/png"));
    std::string part(raw, sizeof(raw));
    EXPECT_EQ(Body(form), "--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n" + part +
                              "\r\n--b\r\nContent-Disposition: form-data; name=\"g\"\r\nContent-Type: image/png\r\n\r\n" +
                              part + "\r\n");
}

TEST(FormBody, HeaderInjectionIsRefusedOrEscaped)
{
    CFormData form(true);
    ASSERT_TRUE(form.SetBoundary(L"b"));
    KvBuffer data;
    data.Append("x", 1);
    const std::string before = Body(form);
    EXPECT_FALSE(form.AddDataPart(data, L"name=\"f\"\r\nX-Evil: 1", L""));
    EXPECT_FALSE(form.AddDataPart(data, L"name=\"f\"", L"text/plain\r\nX-Evil: 1"));
    EXPECT_FALSE(form.AddPart(L"name=\"f\"\nX: y", L"v"));
    EXPECT_EQ(Body(form), before);

    form.AddField(L"a\"; filename=\"evil\r\nX-Evil: 1", L"v");
    EXPECT_EQ(Body(form),
              "--b\r\nContent-Disposition: form-data; name=\"a%22; filename=%22evil%0D%0AX-Evil: 1\"\r\n\r\nv\r\n");
}

TEST(FormBody, FilePartsCarryTheFileBytes)
{
    const std::string bytes("\x00\x01\r\n--\xff tail", 11);
    TempFile file(bytes, "cover \"1\".jpg");
    CFormData::SetMimeTypeResolver([](const wchar_t* extension, KvString& type) {
        if (KvString(extension) != L"jpg")
            return false;
        type = L"image/jpeg";
        return true;
    });
    CFormData form(true);
    ASSERT_TRUE(form.SetBoundary(L"b"));
    ASSERT_TRUE(form.AddFilePart(L"upload", file.Name()));
    CFormData::SetMimeTypeResolver(nullptr);
    EXPECT_EQ(Body(form), "--b\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"cover %221%22.jpg\"\r\n"
                          "Content-Type: image/jpeg\r\n\r\n" +
                              bytes + "\r\n");

    const std::string kept = Body(form);
    EXPECT_FALSE(form.AddFilePart(L"upload", KvFilename(L"/nonexistent/kvform/none.bin")));
    EXPECT_EQ(Body(form), kept);
}

TEST(FormBody, BoundaryIsRandomAndNeverInTheContent)
{
    CFormData first(true);
    CFormData second(true);
    EXPECT_NE(first.GetBoundary(), second.GetBoundary());
    EXPECT_GE(first.GetBoundary().GetLength(), 32);

    // Content that holds the boundary makes the form pick another one, and
    // the delimiter lines written before follow it.
    const KvString old = first.GetBoundary();
    first.AddField(L"a", L"1");
    first.AddField(L"b", L"before --" + old + L" after");
    first.AddField(L"c", L"3");
    first.Finish();
    const KvString now = first.GetBoundary();
    EXPECT_NE(now, old);
    const std::string body = Body(first);
    const std::string delimiter = "--" + Narrow(now);
    EXPECT_EQ(CountOf(body, delimiter), 4u);  // three parts and the closing line
    EXPECT_EQ(body.find(delimiter), 0u);
    EXPECT_NE(body.find("before --" + Narrow(old) + " after"), std::string::npos);
}

TEST(FormBody, SetBoundaryChecksTheText)
{
    CFormData form(true);
    form.AddField(L"a", L"has XyZ inside");
    const KvString kept = form.GetBoundary();
    for (const wchar_t* bad : {L"", L"with\r\nbreak", L"ends with blank ", L"quote\"", L"XyZ"})
    {
        EXPECT_FALSE(form.SetBoundary(bad)) << Narrow(bad);
        EXPECT_EQ(form.GetBoundary(), kept);
    }
    ASSERT_TRUE(form.SetBoundary(L"fresh-1"));
    EXPECT_EQ(Body(form), "--fresh-1\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nhas XyZ inside\r\n");
}
