// Stands in for the loaded tool library's message boxes in a test that
// does not answer them: each box is recorded (text and caption) and
// refused, so the question keeps its cancel answer and nothing waits for a
// user. Install it once the library is loaded; Uninstall before the
// recorder goes.
//
//   kvtest::MessageBoxRecorder boxes;
//   ASSERT_TRUE(boxes.Install());
//   ...
//   EXPECT_EQ(L"Information", boxes.Shown()[0].caption);
#pragma once

#include "system/KvSharedTools.h"
#include "ui/menus/KvMessageBoxHelper.h"
#include "ui/menus/KvMessageBoxInfo.h"

#include <mutex>
#include <string>
#include <vector>

namespace kvtest {

class MessageBoxRecorder : public IKvMessageBoxFactory
{
public:
    struct Box
    {
        std::wstring text;
        std::wstring caption;
    };

    IKvMessageBox* CreateMessageBox(KvMessageBoxInfo* info, bool* show) override
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_boxes.push_back({KvMessageBoxInfo::Text(info->text), KvMessageBoxInfo::Text(info->caption)});
        }
        *show = false;
        return nullptr;
    }

    // On the service of the loaded tool library; false without one.
    bool Install()
    {
        m_service = GetMessageBoxHelper(true);
        if (!m_service)
            return false;
        static_cast<IKvMessageBoxHelper*>(m_service)->SetMessageBoxFactory(this);
        return true;
    }
    void Uninstall()
    {
        if (m_service)
            static_cast<IKvMessageBoxHelper*>(m_service)->SetMessageBoxFactory(nullptr);
        m_service = nullptr;
    }

    std::vector<Box> Shown()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_boxes;
    }

private:
    KvMessageBoxHelper* m_service = nullptr;
    std::mutex m_lock;
    std::vector<Box> m_boxes;
};

}  // namespace kvtest
