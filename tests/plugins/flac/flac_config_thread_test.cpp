// Command 1 off the main thread: the modal loop runs on the main thread
// only, so another thread gets -1 and no window is made; the main thread can
// show the same input source's dialog afterwards.
#include "plugins/common/PluginDialogXTest.h"


#include <thread>

using namespace plugintest;

namespace {

class FlacConfigThreadTest : public DialogXTest
{
};

TEST_F(FlacConfigThreadTest, AnotherThreadGetsMinusOneAndNoWindow)
{
    KvStartPluginUI();
    const std::string pattern = "^FLAC Options$";
    std::unique_ptr<LoadedPlugin> plugin(new LoadedPlugin("flac"));
    ASSERT_TRUE(plugin->IsLoaded());
    std::unique_ptr<IKvAudioInput> input = plugin->Input();
    ASSERT_TRUE(input);

    int answer = -2;
    std::thread worker([&] { answer = input->Command(1, 0, 0); });
    worker.join();
    EXPECT_EQ(-1, answer);
    EXPECT_EQ("", kvtest::RunOutput({"xdotool", "search", "--name", pattern}));
    if (KvUI* ui = KvGetUI(false))
    {
        if (KvCmdManager* manager = ui->GetCmdManager(false))
        {
            EXPECT_LT(manager->GetWaitTime(), 0.0);
        }
    }

    const KvNativeId shown = ShowFromTheHost(*input, "FLAC Options");
    input.reset();
    plugin.reset();
    ExpectNothingLeft({shown});
}

} // namespace
