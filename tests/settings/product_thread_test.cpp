// The product definition while one thread loads it again and again and
// others ask: they wait for a complete definition, never a half-built one.
#include "product_test_support.h"

#include <atomic>
#include <thread>

using product_test::Take;

TEST_F(ProductTest, QuestionsDuringALoadSeeACompleteDefinition)
{
    ASSERT_TRUE(Load(Document(Product("<DisplayName>Shown</DisplayName>") +
                              "<URLS><Wiki>https://wiki.test/</Wiki></URLS>")));
    const KvString path = Wide(m_path);
    std::atomic<bool> done(false);
    std::atomic<int> wrong(0);
    std::atomic<int> questions(0);

    std::thread loader([&] {
        for (int i = 0; i < 60; ++i)
            if (!m_info.Load(nullptr, nullptr, true, path, nullptr))
                ++wrong;
        done = true;
    });
    auto ask = [&] {
        while (!done)
        {
            // A load that arrives while another runs waits for it.
            if (!m_info.Load(nullptr, nullptr, false, path, nullptr))
                ++wrong;
            if (Take(m_info.GetName(0)) != "Shown" || Take(m_info.GetName(2)) != "QuorvaneDownloader")
                ++wrong;
            if (Take(m_info.GetString(7, false)) != "Playing Now")
                ++wrong;
            if (!m_info.IsFeatureEnabled(1) || !m_info.IsCommandEnabled(30002, 0))
                ++wrong;
            if (Take(m_info.GetURL(8)) != "https://wiki.test/")
                ++wrong;
            ++questions;
        }
    };
    std::thread first(ask);
    std::thread second(ask);
    loader.join();
    first.join();
    second.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_GT(questions.load(), 0);
}
