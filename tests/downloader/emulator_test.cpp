/*
 * Sends WAV files through an encoder plugin and checks how the emulator cuts them into blocks,
 * reports progress and ends the run. Most tests use a fixture encoder that is steered and
 * questioned through named properties: faults are set after loading and before encoding, and what
 * it received is read back afterwards. End and progress reach the recording owner through pumped
 * messages, so a run that started is pumped until its end is heard. Ordinary sources come from
 * sox, and headers with chosen faults from the byte builders. The last test leaves the fixture and
 * runs encoders from the real library.
 */
#include "EncoderTestSupport.h"

#include "audioinfo/CWaveFormat.h"
#include "downloader/CEncoderHost.h"
#include "downloader/CEncodingEmulator.h"
#include "system/KvLibrary.h"

#include <sstream>

using namespace encodertest;

namespace {

// Low byte first, as RIFF wants it; bits above the lowest 16 are dropped.
void Put16(std::string& s, uint32_t v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
// The low half goes first: 176400, which is 0x0002B110, becomes 10 B1 02 00.
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// A plain PCM WAV with the given header values and data bytes.
std::string MakeWavBytes(int channels, uint32_t rate, int bits, int blockAlign, const std::string& data,
                         uint32_t claimedDataSize)
{
    std::string s = "RIFF";
    // 36 is what follows this field apart from the data: 4 for WAVE, 8 + 16 for the format chunk
    // and 8 for the head of the data chunk.
    Put32(s, uint32_t(36 + data.size()));
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, uint32_t(channels));
    Put32(s, rate);
    Put32(s, rate * uint32_t(blockAlign));
    Put16(s, uint32_t(blockAlign));
    Put16(s, uint32_t(bits));
    s += "data";
    // Written as given, independent of the real length, which the RIFF size above uses.
    Put32(s, claimedDataSize);
    s += data;
    return s;
}

// An extensible WAV whose subformat is integer PCM (1) or float (3).
std::string MakeExtensibleWavBytes(int channels, uint32_t rate, int bits, int subFormat, const std::string& data)
{
    // Bytes per frame: 2 channels of 32 bits give 8.
    const uint32_t align = uint32_t(channels * bits / 8);
    std::string s = "RIFF";
    // 60 instead of 36, because the format chunk holds 40 bytes here and not 16.
    Put32(s, uint32_t(60 + data.size()));
    s += "WAVEfmt ";
    Put32(s, 40);
    Put16(s, 0xFFFE);
    Put16(s, uint32_t(channels));
    Put32(s, rate);
    Put32(s, rate * align);
    Put16(s, align);
    Put16(s, uint32_t(bits));
    // The 22 bytes of the extension: 2 for the valid bits, 4 for the channel mask and 16 for the
    // subformat GUID.
    Put16(s, 22);
    Put16(s, uint32_t(bits));
    Put32(s, 3);
    Put32(s, uint32_t(subFormat));
    // Completes the GUID whose first 4 bytes are the subformat number. The length is explicit
    // because the literal begins with a zero byte.
    s += std::string("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12);
    s += "data";
    Put32(s, uint32_t(data.size()));
    s += data;
    return s;
}

// Reads the comma-separated lists the fixture reports. Empty items are skipped, so a trailing
// comma adds nothing; an item that is no number throws.
std::vector<long long> Numbers(const std::wstring& list)
{
    std::vector<long long> out;
    std::wstringstream in(list);
    std::wstring item;
    while (std::getline(in, item, L','))
        if (!item.empty())
            out.push_back(std::stoll(item));
    return out;
}

class EmulatorTest : public EncoderTest
{
protected:
    void SetUp() override
    {
        EncoderTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // here before anything is registered.
        if (IsSkipped())
            return;
        Register(L"Fixture", FixturePath("fixture_encoder"), 0, 5);
    }
    // Encodes source through the fixture and pumps until the owner heard the end.
    std::unique_ptr<CEncoderPlugin> Encode(const std::string& source, RecordingOwner& owner, int expected = 0,
                                           const std::function<void(CEncoderPlugin&)>& prepare = nullptr)
    {
        // Handed back to the caller, because the properties that describe the run are read from
        // the plugin after the end.
        std::unique_ptr<CEncoderPlugin> plugin(new CEncoderPlugin(L"Fixture"));
        EXPECT_TRUE(plugin->Load(&owner, true));
        // The one moment for settings: the plugin is loaded and can take properties, and the
        // encoding has not begun.
        if (prepare)
            prepare(*plugin);
        EXPECT_EQ(expected, plugin->EncodeFile(Wide(source), Wide(m_work + "out"), true));
        // A refused start sends no end message, so waiting for one would just run into the
        // timeout.
        if (expected == 0)
        {
            EXPECT_TRUE(PumpUntil([&] { return owner.Ended(); }));
        }
        return plugin;
    }
    static std::wstring Prop(CEncoderPlugin& plugin, const wchar_t* name)
    {
        return plugin.GetProperty(name).GetString();
    }
};

TEST_F(EmulatorTest, BlocksAreAQuarterSecondButAtLeast1024Frames)
{
    struct Case
    {
        int rate;
        int channels;
        int64_t framesPerRead;
    } cases[] = {{44100, 2, 11025}, {8000, 1, 2000}, {4096, 1, 1024}, {2000, 2, 1024}};
    for (const Case& c : cases)
    {
        // A quarter of 44100 is 11025; 4096 gives exactly the minimum of 1024, and 2000 would give
        // 500 and is raised to it.
        EXPECT_EQ(c.framesPerRead, CEncoderPluginFileBasedEncodingEmulator::GetFramesPerRead(c.rate));
        const std::string source = m_work + "in" + std::to_string(c.rate) + ".wav";
        ASSERT_TRUE(MakeWav(source, c.rate, 16, c.channels, 1.3));
        RecordingOwner owner;
        auto plugin = Encode(source, owner);
        const int64_t block = 2 * c.channels;
        // The half rounds to the nearest frame. At 44100 Hz, 1.3 seconds are 57330 frames: five
        // blocks of 11025 and a last one of 2205.
        const int64_t frames = int64_t(c.rate * 1.3 + 0.5);
        std::vector<long long> sizes = Numbers(Prop(*plugin, L"Test Sizes"));
        ASSERT_FALSE(sizes.empty());
        long long sum = 0;
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            sum += sizes[i];
            // The last block carries the rest and may be shorter, so it is left to the sum.
            if (i + 1 < sizes.size())
            {
                EXPECT_EQ(c.framesPerRead * block, sizes[i]) << c.rate;
            }
        }
        EXPECT_EQ(frames * block, sum) << c.rate;
        EXPECT_EQ(std::vector<std::string>{"finished"}, owner.events);
        // Whole percent, rising, ending at 100.
        ASSERT_EQ(sizes.size(), owner.progress.size());
        EXPECT_TRUE(std::is_sorted(owner.progress.begin(), owner.progress.end()));
        EXPECT_EQ(100, owner.progress.back());
        EXPECT_EQ(L"1", Prop(*plugin, L"Test Finish Count"));
    }
    // Room for the block and 16384 bytes more.
    EXPECT_EQ(11025 * 4 + 16384, CEncoderPluginFileBasedEncodingEmulator::GetBufferSize(44100, 4));
}

TEST_F(EmulatorTest, AnEmptyDataChunkFinishesAtOnce)
{
    const std::string source = m_work + "empty.wav";
    WriteFile(source, MakeWavBytes(2, 44100, 16, 4, "", 0));
    RecordingOwner owner;
    auto plugin = Encode(source, owner);
    EXPECT_EQ(std::vector<std::string>{"finished"}, owner.events);
    EXPECT_TRUE(owner.progress.empty());
    // The fields are format tag, channels, rate, bytes per second, block size, bits, a 0, and the
    // data bytes announced to the encoder.
    EXPECT_EQ(L"1,2,44100,176400,4,16,0,0", Prop(*plugin, L"Test Begin"));
    EXPECT_EQ(L"1", Prop(*plugin, L"Test Finish Count"));

    // A refused finish takes the error path with the encoder's text.
    RecordingOwner refused;
    // Without data there are no writes, so the error can come from the finish alone.
    Encode(source, refused, 0, [](CEncoderPlugin& p) {
        p.SetProperty(L"Test Finish Result", L"0");
        p.SetProperty(L"Last Error", L"disk full");
    });
    // A failed run reports the error first and the end after it, so an owner waiting for the end
    // is released in both cases.
    EXPECT_EQ((std::vector<std::string>{"error -1 disk full", "finished"}), refused.events);
}

TEST_F(EmulatorTest, DataThatEndsEarlyTakesTheErrorPath)
{
    const std::string source = m_work + "short.wav";
    ASSERT_TRUE(MakeWav(source, 8000, 16, 1, 1.0));
    // The fixture cuts the file to 44 + 5000 bytes once the header is parsed.
    RecordingOwner owner;
    auto plugin = Encode(source, owner, 0, [](CEncoderPlugin& p) { p.SetProperty(L"Test Truncate Source", L"5044"); });
    EXPECT_EQ((std::vector<std::string>{"error -1 Encoding error", "finished"}), owner.events);
    // The header promised 16000 bytes. The first read gives a full block of 4000 and the next just
    // 1000; what was read still reaches the encoder before the run fails.
    EXPECT_EQ(L"5000", Prop(*plugin, L"Test Bytes"));
    EXPECT_EQ(L"1", Prop(*plugin, L"Test Finish Count"));

    // A write the encoder refuses ends the run the same way.
    ASSERT_TRUE(MakeWav(source, 8000, 16, 1, 1.0));
    RecordingOwner refused;
    // The file was made again because the first run had cut it. It needs four writes of 4000
    // bytes, so this refusal comes before the end.
    auto second = Encode(source, refused, 0, [](CEncoderPlugin& p) { p.SetProperty(L"Test Fail Write At", L"2"); });
    EXPECT_EQ((std::vector<std::string>{"error -1 fixture write failure", "finished"}), refused.events);
}

TEST_F(EmulatorTest, SourcesThatCannotBeReadInFramesAreRefused)
{
    // 100 frames of 4 bytes, so in the first three cases the zero in the header is the sole
    // obstacle.
    const std::string frames(400, '\x10');
    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"align0.wav", MakeWavBytes(2, 44100, 16, 0, frames, 400)},
        {"rate0.wav", MakeWavBytes(2, 0, 16, 4, frames, 400)},
        {"channels0.wav", MakeWavBytes(0, 44100, 16, 4, frames, 400)},
        {"text.wav", "this is not a wave file at all"},
    };
    for (const Case& c : cases)
    {
        const std::string source = m_work + c.name;
        WriteFile(source, c.bytes);
        RecordingOwner owner;
        auto plugin = Encode(source, owner, -1);
        // The return value of -1 is the whole report: the owner hears neither an error nor an end,
        // and the encoder is never begun.
        EXPECT_TRUE(owner.events.empty()) << c.name;
        EXPECT_TRUE(Prop(*plugin, L"Test Begin").empty()) << c.name;
        EXPECT_EQ(nullptr, plugin->GetEmulator());
    }
    RecordingOwner missing;
    Encode(m_work + "missing.wav", missing, -1);
    EXPECT_TRUE(missing.events.empty());

    // The record builder itself refuses a zero block size or rate.
    CWaveFormat format;
    KvEncoderWaveFormat record;
    // An untouched format is accepted, which shows that each refusal below comes from its one
    // zeroed field.
    EXPECT_TRUE(MakeEncoderWaveFormat(format, record));
    format.blockAlign = 0;
    EXPECT_FALSE(MakeEncoderWaveFormat(format, record));
    // Restores the block size, so that the rate alone is zero in the next check.
    format = CWaveFormat();
    format.sampleRate = 0;
    EXPECT_FALSE(MakeEncoderWaveFormat(format, record));
}

TEST_F(EmulatorTest, ARefusedBeginStartsNothing)
{
    const std::string source = m_work + "in.wav";
    ASSERT_TRUE(MakeWav(source, 8000, 16, 1, 0.5));
    RecordingOwner owner;
    auto plugin = Encode(source, owner, -1, [](CEncoderPlugin& p) { p.SetProperty(L"Test Refuse Begin", L"1"); });
    EXPECT_TRUE(owner.events.empty());
    // An encoder that refused to begin must not be asked to finish.
    EXPECT_EQ(L"0", Prop(*plugin, L"Test Finish Count"));
    EXPECT_EQ(nullptr, plugin->GetEmulator());
}

TEST_F(EmulatorTest, AnExtensibleSourceArrivesAsAPlainRecord)
{
    // sox writes the extensible kind for more than 16 bits or 2 channels.
    struct Case
    {
        int bits;
        int channels;
    } made[] = {{24, 2}, {16, 6}};
    for (const Case& c : made)
    {
        const std::string source = m_work + "ext.wav";
        ASSERT_TRUE(MakeWav(source, 48000, c.bits, c.channels, 0.2));
        const std::string fmt = WavChunk(ReadFile(source), "fmt ");
        ASSERT_GE(fmt.size(), 2u);
        // Guards the premise: with a plain header the test would pass without touching the
        // conversion. The casts keep bytes above 127 from turning negative.
        ASSERT_EQ(0xFFFE, uint8_t(fmt[0]) | uint8_t(fmt[1]) << 8) << "sox wrote no extensible header";
        RecordingOwner owner;
        auto plugin = Encode(source, owner);
        // For 24 bits and 2 channels a frame has 6 bytes, which makes 288000 bytes per second and,
        // for 9600 frames in 0.2 seconds, 57600 in all.
        const int block = c.bits / 8 * c.channels;
        const std::wstring expected = L"1," + std::to_wstring(c.channels) + L",48000," +
                                      std::to_wstring(48000 * block) + L"," + std::to_wstring(block) + L"," +
                                      std::to_wstring(c.bits) + L",0," + std::to_wstring(9600 * block);
        EXPECT_EQ(expected, Prop(*plugin, L"Test Begin"));
        // The header is simplified, but the samples must arrive unchanged.
        EXPECT_EQ(WavChunk(ReadFile(source), "data"), ReadFile(m_work + "out"));
    }

    // A float subformat arrives as tag 3.
    const std::string source = m_work + "float.wav";
    // 8000 frames of 8 bytes are the 64000 in the expected record, and 32000 times 8 its 256000
    // bytes per second.
    WriteFile(source, MakeExtensibleWavBytes(2, 32000, 32, 3, std::string(8000 * 8, '\x01')));
    RecordingOwner owner;
    auto plugin = Encode(source, owner);
    EXPECT_EQ(L"3,2,32000,256000,8,32,0,64000", Prop(*plugin, L"Test Begin"));
    EXPECT_EQ(std::vector<std::string>{"finished"}, owner.events);
}

TEST_F(EmulatorTest, AbortingMidRunFinishesTheEncoderBeforeReturning)
{
    const std::string source = m_work + "long.wav";
    // A minute at 8000 Hz makes 240 blocks; with 20 ms for each write the run lasts over 4
    // seconds, long enough to be aborted in the middle.
    ASSERT_TRUE(MakeWav(source, 8000, 16, 1, 60));
    RecordingOwner owner;
    CEncoderPlugin plugin(L"Fixture");
    ASSERT_TRUE(plugin.Load(&owner, true));
    plugin.SetProperty(L"Test Write Delay Ms", L"20");
    ASSERT_EQ(0, plugin.EncodeFile(Wide(source), Wide(m_work + "out"), true));
    ASSERT_TRUE(PumpUntil([&] { return !owner.progress.empty(); }));
    plugin.Abort();
    EXPECT_EQ(nullptr, plugin.GetEmulator());
    // No pumping stands between the abort and this check: both events must have been delivered
    // when Abort returns.
    EXPECT_EQ((std::vector<std::string>{"error -1 Encoding error", "finished"}), owner.events);
    EXPECT_EQ(L"1", Prop(plugin, L"Test Finish Count"));
    EXPECT_LT(owner.progress.back(), 100);
    // Nothing is delivered afterwards.
    m_messages->FlushMessages(nullptr);
    EXPECT_EQ(2u, owner.events.size());
}

TEST_F(EmulatorTest, AnEncoderIsNotFreedWhileTheThreadStillWrites)
{
    const std::string source = m_work + "slow.wav";
    ASSERT_TRUE(MakeWav(source, 8000, 16, 1, 10));
    RecordingOwner owner;
    CEncoderPlugin plugin(L"Fixture");
    ASSERT_TRUE(plugin.Load(&owner, true));
    plugin.SetProperty(L"Test Write Delay Ms", L"400");
    // Built directly instead of through EncodeFile, so the test can shorten the stop timeout and
    // choose the moment of deletion.
    std::unique_ptr<CEncoderPluginFileBasedEncodingEmulator> emulator(
        new CEncoderPluginFileBasedEncodingEmulator(&plugin, &owner));
    emulator->SetStopTimeout(50);
    ASSERT_TRUE(emulator->Start(Wide(source)));
    // Gives the thread time to enter its first write, which then sleeps for 400 ms.
    Sleep(100);
    // The stop gives up after 50 ms while a write is still sleeping; the
    // deletion must still wait for it and then end the encoding.
    emulator.reset();
    EXPECT_EQ((std::vector<std::string>{"error -1 Encoding error", "finished"}), owner.events);
    EXPECT_EQ(L"1", Prop(plugin, L"Test Finish Count"));
    // A body left running would write once more after the finish.
    const std::wstring bytes = Prop(plugin, L"Test Bytes");
    // Longer than one delayed write, so a thread that survived the deletion would show up in the
    // two counters below.
    Sleep(600);
    EXPECT_EQ(L"0", Prop(plugin, L"Test Writes After Finish"));
    EXPECT_EQ(bytes, Prop(plugin, L"Test Bytes"));
    plugin.Unload();
}

TEST_F(EmulatorTest, UncompressedWaveOutputIsByteIdentical)
{
    KvLibrary library;
    // The library registers its own encoders through its exported function; the plugins below are
    // then found by name.
    ASSERT_TRUE(library.Load(Wide(EncoderMainPath()), KvLibrary::KV_LOAD_LAZY | KvLibrary::KV_LOAD_EXAMINE));
    auto registerServer = reinterpret_cast<KvDllRegisterServerProc>(library.GetProcAddress("DllRegisterServer"));
    ASSERT_EQ(0, registerServer());
    struct Case
    {
        int rate;
        int bits;
        int channels;
    } cases[] = {{44100, 16, 2}, {96000, 24, 2}, {22050, 8, 1}};
    for (const Case& c : cases)
    {
        const std::string source = m_work + "pcm.wav";
        ASSERT_TRUE(MakeWav(source, c.rate, c.bits, c.channels, 1.7));
        for (const wchar_t* name : {L"Uncompressed Wave", L"AIFF Encoder"})
        {
            RecordingOwner owner;
            CEncoderPlugin plugin(name);
            ASSERT_TRUE(plugin.Load(&owner, true));
            // With false as the last argument the encoder's extension is added to the name,
            // whereas the fixture runs pass true and find their output under the exact name.
            ASSERT_EQ(0, plugin.EncodeFile(Wide(source), Wide(m_work + "copy"), false));
            ASSERT_TRUE(PumpUntil([&] { return owner.Ended(); }));
            EXPECT_EQ(std::vector<std::string>{"finished"}, owner.events);
            const std::string output = m_work + "copy." + Utf8(plugin.GetProperty(L"Extension"));
            // sox reads both back; its WAV of them carries the same PCM.
            const std::string back = m_work + "back.wav";
            ASSERT_EQ(0, RunQuiet({"sox", output, "-t", "wavpcm", back}));
            // Compared after sox has converted the output back, because AIFF stores its samples in
            // another byte order than WAV.
            EXPECT_EQ(WavChunk(ReadFile(source), "data"), WavChunk(ReadFile(back), "data")) << Utf8(name);
            // Comparing with a wstring compares the text; two bare pointers would be compared by
            // address.
            if (name == std::wstring(L"Uncompressed Wave"))
            {
                EXPECT_EQ(WavChunk(ReadFile(source), "data"), WavChunk(ReadFile(output), "data"));
            }
            // Removed so that a later run that writes nothing cannot pass on an old file.
            std::filesystem::remove(output);
        }
    }
}

} // namespace
