// The translation popups' tests on a private Xvfb: the popup fixture (the
// tool library's copy with its translation service and message boxes), a
// languages folder the test writes (the service's own, under the install
// folder's data folder), the built reader library and the scripted test
// server speaking HTTPS with a throw-away CA as the web translation service.
#pragma once

#include "PopupCaptureSupport.h"

#include "app/CTranslationHelper.h"
#include "settings/CProductURLs.h"
#include "system/IKvTools.h"
#include "ui/menus/KvMenuServices.h"
#include "ui/menus/KvMessageBox.h"
#include "ui/menus/KvMessageBoxHelper.h"
#include "ui/menus/KvMessageBoxInfo.h"
#include "ui/report/KvReportControls.h"
#include "ui/window/KvUI.h"

#include "platform/reader/ReaderTestSupport.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace translationtest {

using kvtest::ReadFile;
using kvtest::WriteFile;

inline std::string Utf8(const KvString& text)
{
    return kvtest::Narrow(text);
}

inline KvString Take(wchar_t* block)
{
    KvString text(block ? block : L"");
    SysFreeString(block);
    return text;
}

// Answers the library's message boxes: each is recorded (text and caption)
// and answered with the caption of the button id the test chose; 0 refuses
// to show it (the question keeps its cancel answer).
class BoxAnswers : public IKvMessageBoxFactory
{
public:
    struct Box
    {
        std::wstring text;
        std::wstring caption;
    };

    int answerId = 0;

    IKvMessageBox* CreateMessageBox(KvMessageBoxInfo* info, bool* show) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_boxes.push_back({KvMessageBoxInfo::Text(info->text), KvMessageBoxInfo::Text(info->caption)});
        if (answerId == 0)
        {
            *show = false;
            return nullptr;
        }
        return new Answered(info, Take(m_service->GetButtonText(answerId)));
    }

    bool Install()
    {
        m_service = GetMessageBoxHelper(true);
        if (!m_service)
            return false;
        m_service->SetMessageBoxFactory(this);
        return true;
    }
    void Uninstall()
    {
        if (m_service)
            m_service->SetMessageBoxFactory(nullptr);
        m_service = nullptr;
    }
    std::vector<Box> Shown()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_boxes;
    }

private:
    class Answered : public IKvMessageBox
    {
    public:
        Answered(KvMessageBoxInfo* info, const KvString& answer) : m_info(info), m_answer(answer) {}
        KvMessageBoxInfo* GetMessageBoxInfo() override { return m_info; }
        int Run() override
        {
            KvMessageBoxInfo::SetText(m_info->result, m_answer.GetString());
            return 1;
        }

    private:
        KvMessageBoxInfo* m_info;
        KvString m_answer;
    };

    IKvMessageBoxHelper* m_service = nullptr;
    std::mutex m_lock;
    std::vector<Box> m_boxes;
};

class TranslationXTest : public popuptest::PopupCaptureXTest
{
protected:
    void SetUp() override
    {
        PopupCaptureXTest::SetUp();
        if (Stopped())
            return;
        namespace fs = std::filesystem;
        const std::string install = ctltest::SharedInstall() + "/";
        if (!fs::exists(install + "libKvReader.so"))
            fs::create_symlink(std::string(KV_IMAGE_LIB_DIR) + "libKvReader.so", install + "libKvReader.so");
        kvtest::UnsetProxies();
        // The message-box forwarders reach the library's service; the
        // picker's list comes from the report module.
        KvRegisterMenuServices();
        KvRegisterReportControls();
        service = GetTranslationHelper(true);
        ASSERT_NE(nullptr, service);
        languages = Utf8(Take(Service()->GetLanguagesFolder()));
        ASSERT_FALSE(languages.empty());
        kvtest::RemoveTree(languages);
        fs::create_directories(languages);
        ASSERT_TRUE(boxes.Install());
        ASSERT_TRUE(kvtest::MakeCertificates(m_certs, "/CN=Translation Test CA"));
        setenv("KV_CA_BUNDLE", m_certs.File("ca.pem").c_str(), 1);
    }
    void TearDown() override
    {
        m_server.reset();
        KvSetProductURLSettings(KvGetDefaultProductURLSettings());
        boxes.Uninstall();
        if (service)
            Service()->SetLanguage(L"English", true, true);
        if (!languages.empty())
            kvtest::RemoveTree(languages);
        unsetenv("KV_CA_BUNDLE");
        KvSetControlMaker(KV_CONTROL_LIST_REPORT, nullptr);
        // The library's popups opened its UI service's own connection to
        // this test's server: it goes before the server does.
        if (IKvTools* tools = GetTools(false))
        {
            if (IKvUI* ui = static_cast<IKvUI*>(tools->GetUI(false)))
                ui->CloseDisplay();
        }
        PopupCaptureXTest::TearDown();
    }

    ITranslationHelper* Service() { return service; }

    // The web translation service: the test server with the script (JSON
    // parameters of "/translate_t"), over HTTPS.
    bool StartService(const std::string& parameters = "{}")
    {
        m_server.reset(new readertest::TestServer());
        const std::string script = m_certs.File("script.json");
        WriteFile(script, "{\"/translate_t\": " + parameters + "}");
        if (!m_server->Start({"--cert", m_certs.File("server.pem"), "--key", m_certs.File("server.key"), "--script",
                              script}))
            return false;
        KvProductURLSettings settings = KvGetProductURLSettings();
        settings.translationHost = KvString::FromUTF8(("https://localhost:" + std::to_string(m_server->Port())).c_str());
        KvSetProductURLSettings(settings);
        return true;
    }

    // Writes a language's file (the text as given, UTF-8).
    void WriteLanguage(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(languages + name);
        WriteFile(languages + name + "/Language.txt", text);
    }
    std::string ReadLanguage(const std::string& name) { return ReadFile(languages + name + "/Language.txt"); }

    // A file of the test's own folder, for the server's logs and gates.
    std::string Scratch(const std::string& name) const { return m_certs.File(name); }

    CTranslationHelper* service = nullptr;  // the library's
    std::string languages;                  // ends in '/'
    BoxAnswers boxes;

private:
    kvtest::TempDir m_certs{"kvtranslation-test"};
    std::unique_ptr<readertest::TestServer> m_server;
};

} // namespace translationtest
