// Threads of one process asking for a missing component at once: the
// download lock lets one of them install while the others wait, and they
// find its record without downloading again.
#include "ComponentTestSupport.h"

#include <thread>

using namespace componenttest;

namespace {

class ComponentThreadTest : public ComponentFixture
{
};

} // namespace

TEST_F(ComponentThreadTest, ThreadsAtOnceDownloadOnce)
{
    ASSERT_TRUE(StartComponents(ComponentState().Add("linux_avcodec", "2", CodecPackage())));
    // The download is held long enough for the others to ask meanwhile.
    m_sim.SetControl(R"({"stall": {"routes": ["component"], "seconds": 1}})");
    const std::string expected = Folder("linux_avcodec") + "libavcodec-kv.so.56";
    std::vector<std::string> results(3);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] {
            // Ids 9 and 16 are one component and one lock.
            results[i] = Narrow(DependencyInstaller::GetInstalledFilename(i == 1 ? 16 : 9, true));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& result : results)
        EXPECT_EQ(result, expected);
    EXPECT_EQ(Downloads(), 1u) << m_sim.LogText();
    EXPECT_EQ(Record("linux_avcodec").size(), 1u);
    EXPECT_EQ(KvGetProcessLockManager()->GetLockDepth(DependencyInstaller::LockName), 0);
}
