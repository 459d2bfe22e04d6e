// A tooltip whose provider fetches on the worker thread, ended while the
// fetch still runs: the tooltip (or the provider) waits for FetchInfo to
// return before anything it uses goes, and nothing fetched reaches a window
// afterwards. Run under ThreadSanitizer and AddressSanitizer too.
#include "TooltipTestSupport.h"

using namespace tooltiptest;

namespace {

class TooltipFetchThreadTest : public TooltipXTest
{
protected:
    // A tooltip for the label whose fetch has started (and sleeps).
    std::unique_ptr<KvTooltipWnd> StartSlowFetch(TestProvider* provider)
    {
        std::unique_ptr<KvTooltipWnd> tip(new KvTooltipWnd());
        tip->SetOwner(KvWndPtr(label.Get()));
        provider->later = true;
        provider->fetchSleepMs = 200;
        MoveTo(OverLabel());
        tip->SetInfoProvider(provider);
        Advance(750);
        EXPECT_TRUE(tip->IsFetching());
        return tip;
    }
};

TEST_F(TooltipFetchThreadTest, DestroyingTheTooltipWaitsForTheFetch)
{
    TestProvider provider;
    std::unique_ptr<KvTooltipWnd> tip = StartSlowFetch(&provider);
    ASSERT_TRUE(tip->IsFetching());
    ASSERT_TRUE(PumpReal([&] { return provider.fetches.load() == 1; }));
    EXPECT_FALSE(provider.fetchReturned.load()) << "the fetch is still sleeping";
    tip.reset();
    EXPECT_TRUE(provider.fetchReturned.load()) << "the tooltip went only after FetchInfo returned";
    // The message the worker may have posted is never delivered.
    EXPECT_TRUE(PumpReal([] { return true; }));
    Advance(100);
    EXPECT_TRUE(TooltipWindows().empty());
}

TEST_F(TooltipFetchThreadTest, DestroyingTheProviderWaitsAndTheTooltipForgetsIt)
{
    std::unique_ptr<TestProvider> provider(new TestProvider());
    std::atomic<bool> returned{false};
    provider->returnedOutside = &returned;
    TestProvider* seen = provider.get();
    std::unique_ptr<KvTooltipWnd> tip = StartSlowFetch(provider.get());
    ASSERT_TRUE(PumpReal([&] { return seen->fetches.load() == 1; }));
    ASSERT_FALSE(returned.load());
    // The provider's destructor detaches it first, waiting for the fetch.
    provider.reset();
    EXPECT_TRUE(returned.load()) << "the provider went only after FetchInfo returned";
    EXPECT_FALSE(tip->IsFetching());
    EXPECT_EQ(&tip->defaultInfo, tip->GetInfoProvider()) << "back to the plain provider";
    EXPECT_FALSE(tip->IsShown());
    Advance(100);
    EXPECT_FALSE(tip->IsShown()) << "nothing fetched is shown afterwards";
    EXPECT_EQ(nullptr, tip->GetContent());
}

TEST_F(TooltipFetchThreadTest, ARefreshDuringAFetchReplacesTheWorker)
{
    TestProvider provider;
    std::unique_ptr<KvTooltipWnd> tip = StartSlowFetch(&provider);
    ASSERT_TRUE(PumpReal([&] { return provider.fetches.load() == 1; }));
    provider.fetched = L"Second";
    // A forced update runs BeginShow again: the first worker is stopped
    // (waited for) and a second one fetches.
    tip->Update(true);
    EXPECT_TRUE(tip->IsFetching());
    ASSERT_TRUE(PumpReal([&] { return !tip->IsFetching(); }));
    EXPECT_EQ(2, provider.fetches.load());
    EXPECT_TRUE(tip->IsShown());
    EXPECT_EQ("Second", kvtest::Narrow(tip->GetFetchedText())) << "only the second fetch's text arrives";
}

}  // namespace
