// dsdsource.so as the host sees it: its exports and registration, the input
// source's answers through tools/kvplugin-check (rates, the output modes and
// the format record), its PCM against ffmpeg's, and the input source
// before, between and after opens.
#include "DSDPluginTestSupport.h"

#include "DSDFileTestSupport.h"

#include "common/KvXvfb.h"

#include <cmath>

using namespace dsdplugin;

namespace {

using DSDPluginExportTest = DSDPluginTest;

TEST_F(DSDPluginExportTest, ExportsFourNamesAndRegistersItsTypes)
{
    const std::string plugin = Tree().PluginPath("dsdsource.so");
    EXPECT_EQ((std::set<std::string>{"Attach", "Detach", "GetFileInfo", "GetInputSource"}),
              DefinedExports(plugin, File("nm.txt")));
    for (const char* type : {"dsf", "dff", "sacd"})
        EXPECT_EQ(plugin, Utf8(FindInputPluginPath(Wide(type)))) << type;
    LoadedPlugin& loaded = Plugin("dsf");
    ASSERT_TRUE(loaded.IsLoaded());
    std::unique_ptr<IKvAudioInput> input = loaded.Input();
    ASSERT_TRUE(input);
    EXPECT_EQ("DSD input plug-in", Info(*input, 2));
    EXPECT_EQ("DFF; Direct Stream Digital Interchange File Format (*.dff);DSF; Direct Stream Digital Stream File "
              "(*.dsf);SACD; Super Audio CD ISO (*.sacd)",
              Info(*input, 4));
    EXPECT_EQ("1", Info(*input, 27));
    EXPECT_EQ("4", Info(*input, 24));
}

TEST_F(DSDPluginTest, TheCheckToolSeesRatesModesAndTheFormatRecord)
{
    const std::string dsf = Gen("c.dsf", {"--seconds", "0.5"});
    std::string out;
    ASSERT_EQ(0, Check({dsf}, out)) << out;
    for (const char* line : {"Open: 0", "GetInfo 8: 352800", "GetInfo 9: 2", "GetInfo 10: 64", "GetInfo 0: 5644",
                             "GetInfo 1: 510", "GetInfo 30: base64 of 1452 bytes",
                             "GetInfo 30 record: tag 0x3, channels 2, rate 352800, bytes/s 5644800, align 16, bits 64, "
                             "valid 64, extra 0, mask 0x0, subformat {00000003-0000-0010-8000-00AA00389B47}, flags "
                             "0x0, speakers 2 3"})
        EXPECT_TRUE(Has(out, line)) << line << "\n" << out;

    struct Case
    {
        const char* mode;
        const char* file;
        const char* bits;
        const char* record;
    } cases[] = {
        {"1", "c.dsf", "GetInfo 10: 8",
         "GetInfo 30 record: tag 0xFFFE, channels 2, rate 352800, bytes/s 705600, align 2, bits 8, valid 8, extra "
         "22, mask 0x0, subformat {34CF0AEF-4A1B-4927-979D-DE4D4171A6B1}, flags 0x4, speakers 2 3"},
        {"2", "c.dsf", "GetInfo 10: 64",
         "GetInfo 30 record: tag 0xFFFE, channels 2, rate 176400, bytes/s 2822400, align 16, bits 64, valid 64, "
         "extra 22, mask 0x0, subformat {759FB349-E701-4AFB-9276-A2DDD87535D5}, flags 0x0, speakers 2 3"},
        {"1", "c5.dff", "GetInfo 10: 8",
         "GetInfo 30 record: tag 0xFFFE, channels 6, rate 352800, bytes/s 2116800, align 6, bits 8, valid 8, extra "
         "22, mask 0x0, subformat {B3B3761C-48C9-46AE-B863-676DF6061DB5}, flags 0x4, speakers 2 3 4 5 6 7"},
    };
    Gen("c5.dff", {"--seconds", "0.1", "--channels", "5"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.record);
        ASSERT_EQ(0, Check({File(c.file), "--value", std::string("31=") + c.mode}, out)) << out;
        EXPECT_TRUE(Has(out, std::string("SetValue 31 ") + c.mode + ": -1")) << out;
        EXPECT_TRUE(Has(out, c.bits)) << out;
        EXPECT_TRUE(Has(out, c.record)) << out;
    }

    // Set after the open, the mode waits for the next one.
    ASSERT_EQ(0, Check({dsf, "--value-after", "31=1", "--reopen"}, out)) << out;
    EXPECT_EQ((std::vector<std::string>{"GetInfo 10: 64", "GetInfo 10: 64", "GetInfo 10: 8"}),
              Lines(out, "GetInfo 10:"))
        << out;
    EXPECT_TRUE(Has(out, "Reopen: 0")) << out;
}

TEST_F(DSDPluginTest, PCMThroughTheCheckToolIsFfmpegsWithTheLowPassOff)
{
    SetSetting(L"Low-pass mode", 3);
    for (const char* name : {"f.dsf", "f.dff"})
    {
        SCOPED_TRACE(name);
        // Whole DSF blocks, so that no padding is cut at the end.
        const std::string path = Gen(name, {"--bytes", "16384", "--signal", "sine:440:0.6", "--signal", "noise:0.2"});
        std::string out;
        ASSERT_EQ(0, Check({path, "--pcm", File("ours.f64")}, out)) << out;
        const std::vector<double> ours = dsdfile::Doubles(ReadFile(File("ours.f64")));
        kvtest::TempDir scratch("kvdsd-ffmpeg");
        const std::vector<double> theirs = dsdfile::FfmpegDoubles(path, scratch);
        ASSERT_EQ(size_t(2 * 16384), ours.size());
        ASSERT_EQ(ours.size(), theirs.size());
        double worst = 0;
        for (size_t i = 32; i < ours.size(); ++i)
            worst = std::max(worst, std::fabs(ours[i] - theirs[i]));
        EXPECT_LT(worst, 1e-6);
    }
}

TEST_F(DSDPluginTest, TheInputSourceBeforeBetweenAndAfterOpens)
{
    const std::string dsf = Gen("s.dsf", {"--seconds", "2"});
    const std::string dff = Gen("s.dff", {"--seconds", "0.5", "--channels", "3"});
    WriteFile(File("bad.dsf"), "DSD not really");
    LoadedPlugin& plugin = Plugin("dsf");
    ASSERT_TRUE(plugin.IsLoaded());
    std::unique_ptr<IKvAudioInput> input = plugin.Input();
    ASSERT_TRUE(input);
    char buffer[64];
    // Nothing open: no record, no seek, nothing to read; the settings
    // window (with no display to show it on: -1 at once) and command 4
    // answer all the same.
    kvtest::ScopedDisplay noDisplay(nullptr);
    EXPECT_EQ("<-1>", Info(*input, 30));
    EXPECT_EQ(-1, input->SetValue(3, L"1500"));
    EXPECT_EQ(0, input->Read(buffer, sizeof(buffer)));
    EXPECT_EQ(-1, input->Command(1, 0, 0));
    EXPECT_EQ(1, input->Command(4, 0, 0));
    EXPECT_EQ(-1, input->Command(77, 0, 0));

    ASSERT_EQ(0, input->Open(Wide(dsf)));
    EXPECT_EQ("352800", Info(*input, 8));
    EXPECT_EQ(0, input->SetValue(3, L"1500"));
    EXPECT_EQ(-1, input->Command(1, 0, 0));
    // A read smaller than a frame gets its bytes all the same.
    EXPECT_EQ(1, input->Read(buffer, 1));
    EXPECT_EQ(15, input->Read(buffer, 15));
    // Once the host closed the reader early, no seek and no read.
    ASSERT_EQ(0, input->Command(2, 0, 0));
    EXPECT_EQ(-1, input->SetValue(3, L"100"));
    EXPECT_EQ(0, input->Read(buffer, sizeof(buffer)));

    // A second open replaces the file.
    ASSERT_EQ(0, input->Open(Wide(dff)));
    EXPECT_EQ("3", Info(*input, 9));
    EXPECT_EQ(size_t(3 * 8 * 176400), ReadAll(*input).size());

    // A failed open leaves the fields and reads nothing.
    EXPECT_EQ(-1, input->Open(Wide(File("bad.dsf"))));
    EXPECT_EQ("3", Info(*input, 9));
    EXPECT_EQ(0, input->Read(buffer, sizeof(buffer)));
    EXPECT_EQ(-1, input->Open(Wide(File("missing.dsf"))));
    EXPECT_EQ(0, input->Read(buffer, sizeof(buffer)));
}

} // namespace
