// Plain DSD audio from the modulator (and random bits) encoded into DST in
// every form of side information the encoder offers: every frame decodes to
// its own bytes, and the DST DSDIFF twin decoded through CDstDecoder with 1
// to 4 workers gives the plain file's sound data byte for byte.
#include "plugins/dsd/CDstDecoder.h"
#include "plugins/dsd/KvDSDSettings.h"
#include "tools/dsd-gen/lib/CDffWriter.h"
#include "tools/dsd-gen/lib/CDstDffWriter.h"

#include "DSDPoolTestSupport.h"
#include "DstTestSupport.h"

namespace {

// Each shape and form pair encodes this many frames, and the coded-frame expectations below are
// multiples of it. At 75 frames a second, three frames are 40 ms of audio.
const size_t kFrames = 3;

// Every choice of the side information, several at once where they combine.
const char* const kForms[] = {
    "plain",
    "",
    "orders=1,lengths=2",
    "orders=128,filter-coding=plain,lengths=64,table-coding=plain",
    "orders=60:9,filter-coding=0:1,lengths=40:7,table-coding=2:0,filter-map=per-channel,table-map=per-channel",
    "segments=5",
    "segments=4,segments-per-channel,filter-map=per-channel",
    "segments=3,segments-per-channel,uneven,filter-map=per-channel,table-map=per-channel,orders=16:48:5",
    "table-segments=9,table-map=shared,lengths=12",
    "table-segments=8,table-segments-per-channel,uneven,table-map=per-channel,lengths=1:30:64",
    "segments=2,table-segments=2,table-segments-per-channel",
    "half,filter-map=per-channel,orders=128:2",
    "half,segments=3,table-map=shared,filter-coding=2,table-coding=1",
};

// One kind of stream to encode: a channel count, a DSD rate in Hz and the signal text handed to
// dsttest::Audio.
struct Shape
{
    int channels;
    uint32_t rate;
    // Also compared with "random" in the test, because random audio carries no promise that its
    // frames shrink.
    const char* second;
};

// The list mixes odd and even channel counts on purpose of coverage: the test writes checksums
// only for even counts, so both kinds of file get read back. The two "random" rows feed
// codedRandom.
const Shape kShapes[] = {
    {1, kDsd64Rate, "noise:0.3"},  {2, kDsd64Rate, "noise:0.3"}, {2, kDsd128Rate, "sine:3000:0.2"},
    {5, kDsd64Rate, "noise:0.5"},  {6, kDsd128Rate, "noise:0.2"}, {2, kDsd64Rate, "random"},
    {6, kDsd64Rate, "random"},
};

// Labels a failure with its shape and form. The rate is shown as a multiple of 44.1 kHz, so
// 2822400 / 44100 prints as "64x".
std::string Name(const Shape& s, const char* form)
{
    return std::to_string(s.channels) + " channels at " + std::to_string(s.rate / 44100) + "x, " + s.second +
           ", form \"" + form + "\"";
}

// Feeds the frames one at a time and picks up what has finished after each one, so submitting and
// collecting overlap as they would in playback. Collect appends to out, which therefore ends as
// one run of bytes in submission order.
std::vector<uint8_t> DecodeThrough(CDstDecoder& decoder, const std::vector<std::vector<uint8_t>>& frames)
{
    KvBuffer out;
    KvBuffer frame;
    for (const std::vector<uint8_t>& f : frames)
    {
        // Refilled on each turn, since Submit may hand the buffer back holding other contents.
        frame.SetData(f.data(), int64_t(f.size()));
        decoder.Submit(frame);
        decoder.Collect(out, false);
    }
    // Waits for the frames still queued or being decoded. Without it the tail of the stream would
    // be missing whenever a worker was still busy.
    decoder.Collect(out, true);
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetLength());
}

// The inherited m_home supplies the paths of the files written here.
class DstRoundTrip : public DSDSettingsHomeTest
{
};

} // namespace

// Checks each form along two routes: frame by frame with a bare decoder state, then through a file
// and the threaded decoder. The first route shows whether a mismatch lies in the coding itself,
// the second whether it lies in the file or the workers.
TEST_F(DstRoundTrip, EveryFormDecodesToThePlainBytes)
{
    // Summed over all shapes and forms, because a single combination may have no frame of odd
    // length.
    int oddFrames = 0;
    size_t codedRandom = 0;
    for (const Shape& shape : kShapes)
    {
        // Made once per shape, so the forms are compared against the same source bytes.
        const CDsdAudio audio = dsttest::Audio(shape.channels, shape.rate, kFrames, shape.second);
        const std::string plainFile = m_home.File("plain.dff");
        ASSERT_TRUE(CDffWriter(audio).WriteFile(plainFile));
        const dsttest::DffContents plain = dsttest::ReadDff(plainFile);
        ASSERT_EQ("", plain.layout);
        ASSERT_EQ("DSD ", plain.compression);
        // Ties the plain file to the source audio. The later comparison with plain.sound is
        // thereby a comparison with the source too.
        ASSERT_EQ(dsttest::AllBytes(audio), plain.sound);

        // One state decodes the frames of all thirteen forms in turn, so anything a frame leaves
        // behind that affects the next one shows up as a wrong byte.
        dsttest::StateHolder state(shape.channels, dsttest::RateMultiple(shape.rate));
        for (size_t f = 0; f < sizeof(kForms) / sizeof(kForms[0]); ++f)
        {
            const char* text = kForms[f];
            const std::string what = Name(shape, text);
            CDstForm form;
            std::string why;
            ASSERT_TRUE(CDstForm::Parse(text, form, &why)) << what << ": " << why;
            CDstDffWriter writer(audio, form);
            ASSERT_EQ("", writer.Problem()) << what;
            const std::vector<CDstEncodedFrame> frames = writer.EncodeFrames();
            // An ASSERT, since the loops below index the frames up to kFrames.
            ASSERT_EQ(kFrames, frames.size()) << what;
            size_t coded = 0;
            for (size_t i = 0; i < frames.size(); ++i)
            {
                std::vector<uint8_t> out;
                // Zero means the frame was decoded; a refused frame gives another code, such as 15
                // in the test of random bits.
                ASSERT_EQ(0, dsttest::Decode(state.Get(), frames[i].bytes, out, int(i))) << what << ", frame " << i;
                ASSERT_EQ(dsttest::FrameBytes(audio, i), out) << what << ", frame " << i;
                // The decoder's own note of whether the frame was coded has to agree with what the
                // encoder reported.
                EXPECT_EQ(frames[i].coded, state->dstCoded) << what;
                coded += frames[i].coded ? 1 : 0;
            }
            // Random channels may leave nothing to gain, and such frames go
            // plain; the modulator's bits compress in every form.
            if (std::string(text) == "plain")
            {
                EXPECT_EQ(0u, coded) << what;
            }
            else if (std::string(shape.second) != "random")
            {
                EXPECT_EQ(kFrames, coded) << what;
            }
            codedRandom += std::string(shape.second) == "random" ? coded : 0;

            const std::string twinFile = m_home.File("twin.dff");
            // Must be set before the file is written. Stereo files get checksums and five-channel
            // files get none, so the count read back below is 3 or 0.
            writer.SetChecksums(shape.channels % 2 == 0);
            ASSERT_TRUE(writer.WriteFramesFile(twinFile, frames)) << what;
            const dsttest::DffContents twin = dsttest::ReadDff(twinFile);
            ASSERT_EQ("", twin.layout) << what;
            EXPECT_EQ("DST ", twin.compression);
            EXPECT_EQ(kFrames, twin.frameCount);
            // 75 frames a second is what makes a DSD64 frame 2822400 / 75 / 8 = 4704 bytes per
            // channel.
            EXPECT_EQ(75u, twin.frameRate);
            EXPECT_EQ(shape.channels % 2 == 0 ? int(kFrames) : 0, twin.checksums);
            oddFrames += twin.oddFrames;
            ASSERT_EQ(kFrames, twin.frames.size());
            // The frames read from the file match those already decoded above, so a failure in the
            // threaded decoder below cannot come from the file.
            for (size_t i = 0; i < kFrames; ++i)
                ASSERT_EQ(frames[i].bytes, twin.frames[i]) << what;

            // Cycles through 1 to 4 workers with the form's index: form 0 gets 1, form 5 gets 2,
            // form 12 gets 1 again.
            const int workers = 1 + int(f % 4);
            // Has to come before the decoder is constructed, as the worker count is already fixed
            // when GetWorkerCount is asked right afterwards.
            SetDSTDecodingThreads(workers);
            CDstDecoder decoder(shape.channels, int(shape.rate));
            EXPECT_EQ(workers, decoder.GetWorkerCount());
            EXPECT_EQ(plain.sound, DecodeThrough(decoder, twin.frames)) << what << ", " << workers << " workers";
        }
    }
    // Odd frames take a pad byte in the file.
    EXPECT_GT(oddFrames, 0);
    // A random channel beside a sine still codes in most forms.
    EXPECT_GT(codedRandom, kFrames * 12);
}

// Decodes one file repeatedly with different worker counts. Twelve frames give even four workers
// several each, so they finish out of step and the decoder has to restore the order.
TEST_F(DstRoundTrip, EveryFileDecodesWithOneToFourWorkers)
{
    const CDsdAudio audio = dsttest::Audio(5, kDsd64Rate, 12, "noise:0.4");
    CDstForm form;
    ASSERT_TRUE(CDstForm::Parse("segments=2,filter-map=per-channel,table-map=per-channel,half", form));
    CDstDffWriter writer(audio, form);
    const std::string file = m_home.File("five.dff");
    // Encodes and writes in one call, unlike WriteFramesFile above, which is given frames encoded
    // earlier.
    ASSERT_TRUE(writer.WriteFile(file));
    const dsttest::DffContents twin = dsttest::ReadDff(file);
    ASSERT_EQ(12u, twin.frames.size());
    for (int workers = 1; workers <= 4; ++workers)
    {
        SetDSTDecodingThreads(workers);
        CDstDecoder decoder(5, int(kDsd64Rate));
        ASSERT_EQ(workers, decoder.GetWorkerCount());
        EXPECT_EQ(dsttest::AllBytes(audio), DecodeThrough(decoder, twin.frames)) << workers;
    }
}

TEST_F(DstRoundTrip, RandomBitsGoPlainUnlessKeptCodedAndThenAreRefused)
{
    // Two independent streams: identical channels would be redundancy that
    // even the coder's rounding picks up.
    CDsdSignal signal;
    ASSERT_TRUE(CDsdSignal::Parse("random", signal));
    const CDsdAudio random = MakeDsdAudio(&signal, 1, 2, kDsd64Rate, 2 * dsttest::BytesPerChannel(kDsd64Rate), 9);
    // Two channels at 64 times 44.1 kHz, matching kDsd64Rate; the state's frameBytes below follows
    // from this shape.
    dsttest::StateHolder state(2, 64);
    for (const char* text : {"", "always-coded"})
    {
        CDstForm form;
        ASSERT_TRUE(CDstForm::Parse(text, form));
        const std::vector<CDstEncodedFrame> frames = CDstDffWriter(random, form).EncodeFrames();
        ASSERT_EQ(2u, frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
        {
            std::vector<uint8_t> out;
            // With "always-coded" the encoder keeps the coded frame though it is longer than the
            // plain one; otherwise it falls back to the plain frame.
            const bool kept = std::string(text) == "always-coded";
            EXPECT_EQ(kept, frames[i].coded) << text;
            if (kept)
            {
                // Longer than the plain frame: refused, not overrun.
                EXPECT_GT(frames[i].bytes.size(), size_t(state->frameBytes) + 1);
                EXPECT_EQ(15, dsttest::Decode(state.Get(), frames[i].bytes, out)) << text;
                // A refused frame leaves the output filled with the idle byte 0x55, with no partly
                // decoded audio in it.
                EXPECT_TRUE(dsttest::AllAre(out, 0x55));
            }
            else
            {
                // A plain frame is the raw DSD bytes with one byte more, here 2 * 4704 + 1 = 9409.
                EXPECT_EQ(size_t(state->frameBytes) + 1, frames[i].bytes.size());
                ASSERT_EQ(0, dsttest::Decode(state.Get(), frames[i].bytes, out)) << text;
                EXPECT_EQ(dsttest::FrameBytes(random, i), out);
            }
        }
    }
}

// Covers the two stages of accepting a form. Parse judges the text by itself, and Check judges a
// parsed form against a channel count, so a text may parse and still not suit the stream.
TEST(DstForm, WordsAndRefusedCombinations)
{
    struct Case
    {
        const char* text;
        int channels;
        bool parses;
        // Read only for rows that parse; in the other rows it is just filled in as false.
        bool fits;
    };
    // Several rows stand in pairs around a limit: five segments parse when shared but not per
    // channel, where four is the most, and nine table segments likewise drop out per channel.
    // Orders run from 1 to 128. The uneven rows parse alike but fit two channels only if filters
    // are mapped per channel and the tables neither share a map nor have a segment count of their
    // own.
    const Case cases[] = {
        {"", 2, true, true},
        {"segments=5", 2, true, true},
        {"segments=5,segments-per-channel", 2, false, false},
        {"segments=4,segments-per-channel", 2, true, true},
        {"table-segments=9", 2, true, true},
        {"table-segments=9,table-segments-per-channel", 2, false, false},
        {"orders=0", 1, false, false},
        {"orders=129", 1, false, false},
        {"orders=1:128", 1, true, true},
        {"lengths=65", 1, false, false},
        {"filter-coding=3", 1, false, false},
        {"filter-coding=plain:best:2", 1, true, true},
        {"segments=3,segments-per-channel,uneven", 2, true, false},
        {"segments=3,segments-per-channel,uneven,filter-map=per-channel", 2, true, true},
        {"segments=3,segments-per-channel,uneven,filter-map=per-channel,table-map=shared", 2, true, false},
        {"segments=3,segments-per-channel,uneven,filter-map=per-channel,table-segments=2", 2, true, false},
        {"segments=3,segments-per-channel,uneven,filter-map=per-channel,table-segments-per-channel", 2, true, true},
        {"segments=3,segments-per-channel,uneven,filter-map=per-channel", 1, true, true},
        {"half,", 2, false, false},
        {"sparkle", 2, false, false},
    };
    for (const Case& c : cases)
    {
        // Fresh objects for each row, so a message or setting from the row before cannot influence
        // this one.
        CDstForm form;
        std::string why;
        EXPECT_EQ(c.parses, CDstForm::Parse(c.text, form, &why)) << c.text;
        // The reason is filled in exactly when parsing fails, so callers can print it without
        // further checks.
        EXPECT_EQ(c.parses, why.empty()) << c.text;
        if (c.parses)
        {
            EXPECT_EQ(c.fits, form.Check(c.channels).empty()) << c.text << ": " << form.Check(c.channels);
        }
    }
}
