// Cancelling the image search from another thread against the simulator:
// SetCancel ends a transfer whose reply the simulator holds back (it logs the
// client's close while it still holds the reply), a caller's flag cancels the
// searches of other threads, and searches on several threads with a
// concurrent SetCancel share the object safely.
#include "ImageTestSupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace onlinetest;

namespace {

class ImageCancelThreads : public ImageFixture
{
protected:
    // Waits (at most 20 s) until the simulator logged the outcome of a
    // request of the route.
    bool WaitFor(const std::string& route, const std::string& outcome)
    {
        for (int i = 0; i < 400; ++i)
        {
            if (m_sim.Count(route, "\"outcome\": \"" + outcome + "\"") > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool WaitUntilHeld(const std::string& route) { return WaitFor(route, "held"); }
    // How long the simulator held the reply before the client closed, in
    // ms; -1 when it did not log a close.
    long HeldMs(const std::string& route) const
    {
        for (const std::string& line : m_sim.Requests(route, "\"outcome\": \"client closed\""))
        {
            const size_t at = line.find("\"held_ms\": ");
            if (at != std::string::npos)
                return std::stol(line.substr(at + 11));
        }
        return -1;
    }
};

const char* const State = R"json({
  "images": {"searches": {"Band": ["https://c.example/band.jpg"]}},
  "rura": {"A|T": ["https://rura.example/1.jpg"]},
  "coverart": {"A|T": {"image": "https://covers.example/t.jpg"}},
  "backdrops": {"api_key": "00112233445566778899aabbccddeeff", "searches": {"Band": [{"id": "1", "mb_name": "Band"}]}}
})json";

} // namespace

TEST_F(ImageCancelThreads, SetCancelEndsAHeldTransferAndLaterSearchesUntilCleared)
{
    ASSERT_TRUE(StartImageSim(State));
    struct Case
    {
        const char* route;
        std::function<wchar_t*()> search;
    };
    const Case cases[] = {
        {"image-search", [&] { return m_images.SearchImages(L"Band", 0, 5, 1, nullptr); }},
        {"rura", [&] { return m_images.GetRURACoverList(L"A", L"T", L"t", nullptr); }},
        {"backdrop-search", [&] { return m_images.GetBackdropServiceImages(L"Band"); }},
    };
    for (const Case& c : cases)
    {
        m_sim.ClearLog();
        m_sim.SetControl(std::string(R"({"stall": {"routes": [")") + c.route + R"("], "seconds": 60}})");
        std::wstring result = L"unset";
        std::thread search([&] { result = Take(c.search()); });
        ASSERT_TRUE(WaitUntilHeld(c.route)) << c.route;
        m_images.SetCancel(true);
        search.join();
        EXPECT_EQ(result, L"") << c.route;
        // The client went away while the reply was still held back, well
        // before the loader's own 20 s time-out.
        EXPECT_TRUE(WaitFor(c.route, "client closed")) << c.route;
        EXPECT_GE(HeldMs(c.route), 0) << c.route;
        EXPECT_LT(HeldMs(c.route), 15000) << c.route;
        m_sim.SetControl("{}");

        // Still cancelled: nothing is sent.
        m_sim.ClearLog();
        EXPECT_EQ(Take(c.search()), L"") << c.route;
        EXPECT_EQ(m_sim.Count(c.route), 0u) << c.route;
        m_images.SetCancel(false);
        EXPECT_NE(Take(c.search()), L"") << c.route;
    }
}

TEST_F(ImageCancelThreads, APageOfTheStringLoaderLoadsToItsEndAndIsThenDropped)
{
    ASSERT_TRUE(StartImageSim(State));
    m_sim.SetControl(R"({"stall": {"routes": ["cover-art"], "seconds": 2}})");
    std::wstring result = L"unset";
    std::thread search([&] { result = Take(m_images.GetCoverServiceImage(L"A", L"T", nullptr)); });
    ASSERT_TRUE(WaitUntilHeld("cover-art"));
    m_images.SetCancel(true);
    search.join();
    // The reply came whole after its hold, and the poll dropped it.
    EXPECT_EQ(result, L"");
    EXPECT_EQ(m_sim.Count("cover-art", "\"outcome\": \"200\""), 1u);
    EXPECT_EQ(m_sim.Count("cover-art", "\"outcome\": \"client closed\""), 0u);
}

TEST_F(ImageCancelThreads, ACallersFlagStopsTheOtherThreadsSearches)
{
    ASSERT_TRUE(StartImageSim(State));
    m_sim.SetControl(R"({"stall": {"routes": ["rura"], "seconds": 60}})");
    std::wstring held = L"unset";
    std::thread search([&] { held = Take(m_images.GetRURACoverList(L"A", L"T", L"t", nullptr)); });
    ASSERT_TRUE(WaitUntilHeld("rura"));
    // This caller's flag is set when its own download ends.
    bool flag = true;
    EXPECT_EQ(Take(m_images.SearchImages(L"Band", 0, 5, 1, &flag)), L"");
    search.join();
    EXPECT_EQ(held, L"");
    EXPECT_TRUE(WaitFor("rura", "client closed"));
    EXPECT_TRUE(m_images.IsCancelled());
}

TEST_F(ImageCancelThreads, SearchesOnSeveralThreadsWithAConcurrentCancel)
{
    ASSERT_TRUE(StartImageSim(State));
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i)
            {
                const std::wstring result = t % 2 == 0 ? Take(m_images.SearchImages(L"Band", 0, 5, 1, nullptr))
                                                       : Take(m_images.GetRURACoverList(L"A", L"T", L"t", nullptr));
                // Whole or nothing: a search never answers half a list.
                if (result.empty() || result == L"https://c.example/band.jpg" ||
                    result == L"https://rura.example/1.jpg")
                    ++answers;
            }
        });
    }
    std::thread canceller([&] {
        bool value = true;
        while (!stop.load())
        {
            m_images.SetCancel(value);
            value = !value;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    stop = true;
    canceller.join();
    EXPECT_EQ(answers.load(), 24);
    EXPECT_EQ(m_images.GetLoaderCount(), 0);
    m_images.SetCancel(false);
    EXPECT_EQ(Take(m_images.SearchImages(L"Band", 0, 5, 1, nullptr)), L"https://c.example/band.jpg");
}
