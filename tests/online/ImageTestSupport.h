// Helpers of the internet image search tests: the online-services simulator
// with its second listener, every image setting pointed at it, the tool
// library's application object of this process (loader seams, user
// settings, the file-type service) and an install folder of its own that
// links the build's libraries and resources and adds "Custom Resources".
#pragma once

#include "OnlineSimSupport.h"

#include "app/CKvToolsApp.h"
#include "core/KvTextConvert.h"
#include "online/CGetInternetImage.h"

#include <filesystem>
#include <memory>

namespace onlinetest {

const char* const BackdropKey = "00112233445566778899aabbccddeeff";
// The second store's picture host: only named in its pages, never asked.
const char* const Store2Pictures = "https://pictures.store2.example";

// A result block as text; a null result fails the test.
inline std::wstring Take(wchar_t* block)
{
    EXPECT_NE(block, nullptr);
    std::wstring text = block ? block : L"";
    SysFreeString(block);
    return text;
}

inline std::vector<std::wstring> Items(const std::wstring& list)
{
    std::vector<std::wstring> out;
    if (list.empty())
        return out;
    size_t start = 0;
    for (;;)
    {
        const size_t bar = list.find(L'|', start);
        out.push_back(list.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
        if (bar == std::wstring::npos)
            return out;
        start = bar + 1;
    }
}

// The raw query of a logged request.
inline std::string Query(const std::string& line)
{
    return Field(line, "query");
}

class ImageFixture : public OnlineSimFixture
{
protected:
    void SetUp() override
    {
        OnlineSimFixture::SetUp();
        // The build's lib/ folder, entry by entry, plus custom resources.
        for (const auto& entry : std::filesystem::directory_iterator(KV_READER_LIB_DIR))
            std::filesystem::create_symlink(entry.path(), m_install.File(entry.path().filename().string()));
        std::filesystem::create_directories(m_install.File("Custom Resources/English"));
        setenv("QUORVANE_INSTALL_DIR", (m_install.Path() + "/").c_str(), 1);
        m_app = std::make_unique<CKvToolsApp>();
    }
    void TearDown() override
    {
        m_app.reset();
        OnlineSimFixture::TearDown();
    }

    // The simulator with both listeners; every image setting points at it.
    bool StartImageSim(const std::string& state)
    {
        if (!m_sim.Start(s_certs, state, true))
            return false;
        const std::string base = m_sim.Base();
        PointSettingsAt(base);
        SetSetting(KvOnlineLastFMServiceURL, base);
        for (int id : {KvOnlineStore2SearchURL, KvOnlineStore2SiteURL, KvOnlineImageSearchURL, KvOnlineCoverArtURL,
                       KvOnlineRURAURL, KvOnlineBackdropURL, KvOnlineStoreLinkUS})
            SetSetting(id, base);
        SetSetting(KvOnlineStore2ImageURL, Store2Pictures);
        SetSetting(KvOnlineRURATestURL, "https://localhost:" + std::to_string(m_sim.SecondPort()));
        SetSetting(KvOnlineBackdropKey, BackdropKey);
        return true;
    }

    void WriteCustomResource(const std::string& name, const std::string& bytes)
    {
        WriteFile(m_install.File("Custom Resources/English/" + name), bytes);
    }

    TempDir m_install{"kvimage-install"};
    std::unique_ptr<CKvToolsApp> m_app;
    CGetInternetImage m_images;
};

} // namespace onlinetest
