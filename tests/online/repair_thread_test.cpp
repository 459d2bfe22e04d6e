// Two threads that repair one DVD copy's missing "VIDEO_TS.IFO" from its
// backup at the same moment: one copy lands, whole, and nothing else.
#include "DiscTreeSupport.h"

#include "online/CMediaAggregate.h"

#include <atomic>
#include <thread>

using namespace disctest;

namespace {

class RepairThreads : public DiscTreeTest
{
};

TEST_F(RepairThreads, OneCompleteCopyAndNoStrayFile)
{
    // Large enough that a copy still being written could be seen.
    std::string backup;
    for (int i = 0; i < (1 << 20); ++i)
        backup += char(i * 7 + (i >> 9));
    for (int round = 0; round < 24; ++round)
    {
        const std::string name = "race-" + std::to_string(round) + "/VIDEO_TS";
        Make({name + "/VTS_01_1.VOB"});
        kvtest::WriteFile(Path(name + "/VIDEO_TS.BUP"), backup);
        const KvString folder = K(name);

        std::atomic<int> ready{0};
        KvString found[2];
        int types[2] = {0, 0};
        auto repair = [&](int which) {
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            // One thread asks for the file, the other recognises the folder.
            if (which == 0)
                found[0] = CMediaAggregate::GetVideoTSIFO(folder, true);
            else
            {
                CMediaAggregate aggregate;
                aggregate.InitFromFolder(folder);
                types[1] = aggregate.GetType();
                found[1] = aggregate.GetTitleFile(0);
            }
        };
        std::thread first(repair, 0), second(repair, 1);
        first.join();
        second.join();

        EXPECT_EQ(Rel(found[0]), name + "/VIDEO_TS.IFO") << round;
        EXPECT_EQ(Rel(found[1]), name + "/VIDEO_TS.IFO") << round;
        EXPECT_EQ(types[1], CMediaAggregate::TypeDVD) << round;
        EXPECT_EQ(kvtest::ListFolder(Path(name)),
                  (std::vector<std::string>{"VIDEO_TS.BUP", "VIDEO_TS.IFO", "VTS_01_1.VOB"}))
            << round;
        EXPECT_TRUE(kvtest::ReadFile(Path(name + "/VIDEO_TS.IFO")) == backup) << round;
    }
}

} // namespace
