// Shared set-up of the file-type, playback and association tests: a
// throw-away HOME and install folder, settings through the direct options
// road, a product definition answered by the test, and an association
// document written into the default resources.
#pragma once

#include "app_test_env.h"

#include "app/CFileAssociations.h"
#include "core/KvStringArray.h"
#include "settings/CSettingsFile.h"
#include "settings/KvOptionsKey.h"
#include "web/KvXMLDocument.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace fttest
{

inline std::set<int>& Features()
{
    static std::set<int> features;
    return features;
}
inline std::map<std::wstring, std::wstring>& ProductOptions()
{
    static std::map<std::wstring, std::wstring> options;
    return options;
}
inline bool IsFeatureEnabled(int feature)
{
    return Features().count(feature) != 0;
}
inline KvString GetOption(const wchar_t* path)
{
    auto it = ProductOptions().find(path ? path : L"");
    return it == ProductOptions().end() ? KvString() : KvString(it->second.c_str());
}

inline std::wstring W(const KvString& text)
{
    return std::wstring(text.GetString(), size_t(text.GetLength()));
}
inline std::wstring Joined(const KvStringArray& items)
{
    return W(items.Join(L"|"));
}

// The document's groups and MIME records, written through the XML writer.
struct Document
{
    std::map<std::wstring, std::wstring> groups;  // "DescriptionTypes/Audio" -> text
    // media group -> (extension, MIME list)
    std::vector<std::pair<std::wstring, std::pair<std::wstring, std::wstring>>> mime;
    std::wstring version = L"1";
    std::wstring root = L"ZWFA";

    std::string Text() const
    {
        std::wstring text = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + root;
        if (!version.empty())
            text += L" version=\"" + version + L"\"";
        text += L">\r\n";
        std::map<std::wstring, std::wstring> descriptions;
        for (const auto& group : groups)
        {
            const std::wstring& key = group.first;
            if (key.rfind(L"DescriptionTypes/", 0) == 0)
                descriptions[key.substr(17)] = group.second;
            else
                text += L"<" + key + L">" + Escape(group.second) + L"</" + key + L">\r\n";
        }
        if (!descriptions.empty())
        {
            text += L"<DescriptionTypes>\r\n";
            for (const auto& d : descriptions)
                text += L"<" + d.first + L">" + Escape(d.second) + L"</" + d.first + L">\r\n";
            text += L"</DescriptionTypes>\r\n";
        }
        if (!mime.empty())
        {
            text += L"<MimeAssociations>\r\n";
            std::wstring open;
            for (const auto& record : mime)
            {
                if (record.first != open)
                {
                    if (!open.empty())
                        text += L"</" + open + L">\r\n";
                    open = record.first;
                    text += L"<" + open + L">\r\n";
                }
                text += L"<Type Name=\"" + record.second.first + L"\">" + Escape(record.second.second) +
                        L"</Type>\r\n";
            }
            text += L"</" + open + L">\r\n</MimeAssociations>\r\n";
        }
        text += L"</" + root + L">\r\n";
        return AppTestEnv::Utf8(KvString(text.c_str()));
    }
    static std::wstring Escape(const std::wstring& text)
    {
        std::wstring out;
        for (wchar_t c : text)
        {
            if (c == L'&')
                out += L"&amp;";
            else if (c == L'<')
                out += L"&lt;";
            else
                out += c;
        }
        return out;
    }
};

// Each test gets fresh folders, settings, product answers and tables.
class FileTypesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env.reset(new AppTestEnv);
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
        Features().clear();
        ProductOptions().clear();
        CFileAssociationTables::ProductHooks hooks = {&IsFeatureEnabled, &GetOption};
        CFileAssociationTables::SetProductHooks(hooks);
        CFileAssociationTables::DiscardInstance();
    }
    void TearDown() override
    {
        CFileAssociationTables::DiscardInstance();
        CFileAssociationTables::ProductHooks none = {nullptr, nullptr};
        CFileAssociationTables::SetProductHooks(none);
        KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
        m_env.reset();
    }

    std::string DocumentPath() const
    {
        return m_env->Install() + "Default Resources/English/FileAssociations.xml";
    }
    void WriteDocument(const Document& document) { AppTestEnv::WriteFile(DocumentPath(), document.Text()); }

    // An input plug-in registration in the machine settings.
    static void RegisterPlugin(const wchar_t* name, int version)
    {
        KvOptionsKey key(KvString(L"Plugins\\Input\\") + name, true);
        key.WriteInt(L"IVersion", version);
        key.WriteString(L"Path", L"/nowhere/plugin.so");
    }

    std::unique_ptr<AppTestEnv> m_env;
};

} // namespace fttest
