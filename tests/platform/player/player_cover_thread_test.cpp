// Many conversions at once, as several download workers run them, of WAV,
// AIFF and DSF sources that carry a cover: the pictures the plug-ins export
// for the copy are files of their own, so every output gets its cover,
// whichever conversion finishes first and deletes its picture.
#include "PlayerMatrixSupport.h"

#include <atomic>
#include <thread>

using namespace playertest;

namespace {

class PlayerCoverThreadTest : public PlayerTest
{
};

TEST_F(PlayerCoverThreadTest, EveryOutputOfConcurrentConversionsGetsItsCover)
{
    // The plug-ins export pictures into the private temporary folder: one
    // of this test alone, so what is left there afterwards can be seen.
    const std::string temporary = File("tmp");
    std::filesystem::create_directories(temporary);
    setenv("TMPDIR", temporary.c_str(), 1);
    const std::string picture = File("cover.png");
    ASSERT_TRUE(MakePicture(picture));
    const SourceKind* wav = nullptr;
    const SourceKind* aiff = nullptr;
    for (const SourceKind& kind : kSourceKinds)
    {
        if (std::string(kind.name) == "wav16")
            wav = &kind;
        if (std::string(kind.name) == "aiff16")
            aiff = &kind;
    }
    ASSERT_TRUE(wav && aiff);

    // Each worker has a download of its own.
    const int kWorkers = 12;
    const int kRounds = 4;
    std::vector<std::string> sources;
    std::vector<std::string> types;
    for (int w = 0; w < kWorkers; ++w)
    {
        const std::string base = File("source" + std::to_string(w));
        // Every third worker converts a DSF file, whose tag the DSD plug-in
        // reads through the ID3 classes.
        if (w % 3 == 2)
        {
            sources.push_back(MakeTaggedDsf(base, picture, "2021", 0.05));
            types.push_back("dsf");
            ASSERT_FALSE(sources.back().empty());
            continue;
        }
        const SourceKind& kind = w % 2 ? *aiff : *wav;
        sources.push_back(MakeTaggedSource(kind, 2, base, picture, "2021", 0.05));
        types.push_back(kind.type);
        ASSERT_FALSE(sources.back().empty());
    }
    // WAV, AIFF and M4A take the picture file as it is (FLAC recodes it
    // through the image library, which has nothing to do with the names).
    const TargetKind* targets[] = {&kTargets[2], &kTargets[3], &kTargets[1]};
    // The plug-ins stay attached, as in a host that holds them: a first
    // attach sets up the process locale, which is no business of threads
    // that run at the same time.
    LoadedPlugin wave("wav");
    ASSERT_TRUE(wave.IsLoaded());
    LoadedPlugin mp4("m4a");
    ASSERT_TRUE(mp4.IsLoaded());
    LoadedPlugin dsd("dsf");
    ASSERT_TRUE(dsd.IsLoaded());
    const int targetCount = int(sizeof(targets) / sizeof(targets[0]));

    std::vector<std::string> outputs(size_t(kWorkers * kRounds));
    std::vector<std::string> errors(outputs.size());
    std::atomic<int> ready(0);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
    {
        workers.emplace_back([&, w] {
            // All start together, so the exports of the pictures overlap.
            ++ready;
            while (ready.load() < kWorkers)
                std::this_thread::yield();
            for (int r = 0; r < kRounds; ++r)
            {
                const size_t slot = size_t(w * kRounds + r);
                const TargetKind& target = *targets[(w + r) % targetCount];
                outputs[slot] = File("out" + std::to_string(slot) + "." + target.extension);
                errors[slot] = ConvertLikeTheWorker(sources[size_t(w)], types[size_t(w)], outputs[slot], target);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    for (size_t i = 0; i < outputs.size(); ++i)
        EXPECT_EQ("", errors[i]) << outputs[i];
    const auto tags = MutagenTags(outputs, File("tags.txt"));
    for (const std::string& output : outputs)
    {
        const auto found = tags.find(output);
        ASSERT_NE(found, tags.end()) << output;
        EXPECT_NE("0", found->second.at("cover")) << output << " has no cover";
        EXPECT_EQ("Harbor Lights", found->second.count("album") ? found->second.at("album") : "") << output;
    }
    // Every exported picture was deleted after its copy.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary))
        if (entry.path().filename().string().find("Image") != std::string::npos)
            left.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{}, left);
    unsetenv("TMPDIR");
}

} // namespace
