// Every source kind the store sells (FLAC, WAV and AIFF of 16, 24 and 32-bit
// integers and of floats, Apple Lossless and AAC) at 1, 2, 3, 5, 6 and 8
// channels, converted as the download worker converts it to FLAC, Apple
// Lossless, WAV and AIFF, and every output checked by tools that share no
// code with the program: ffmpeg decodes it channel by channel against the
// source (sample for sample where the target holds the samples, within the
// dither of one 24-bit step where it holds fewer bits), ffprobe reads its
// codec, depth and speakers, and mutagen its nine fields and its cover.
// One test case per source and channel count, so ctest runs them apart.
#include "PlayerMatrixSupport.h"

using namespace playertest;

namespace {

struct MatrixCase
{
    const SourceKind* kind;
    int channels;
};

// The name ctest shows beside the case.
void PrintTo(const MatrixCase& c, std::ostream* out)
{
    *out << c.kind->name << ", " << c.channels << " channels";
}

std::vector<MatrixCase> AllCases()
{
    std::vector<MatrixCase> cases;
    for (const SourceKind& kind : kSourceKinds)
        for (int channels : kChannelCounts)
            cases.push_back({&kind, channels});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<MatrixCase>& info)
{
    return std::string(info.param.kind->name) + "_" + std::to_string(info.param.channels) + "ch";
}

// What ffprobe names the codec and depth of an output of the kind.
std::string ExpectedCodec(const SourceKind& kind, const TargetKind& target)
{
    const std::string extension = target.extension;
    const bool isFloat = kind.samples == Samples::Float || kind.samples == Samples::Aac;
    const int floatBits = kind.samples == Samples::Aac ? 64 : 32;
    if (extension == "flac")
        return "flac " + std::to_string(isFloat ? 24 : kind.bits);
    if (extension == "m4a")
        return "alac " + std::to_string(!isFloat && kind.bits <= 16 ? 16 : 24);
    const std::string order = extension == "wav" ? "le" : "be";
    if (isFloat)
        return "pcm_f" + std::to_string(floatBits) + order + " " + std::to_string(floatBits);
    return "pcm_s" + std::to_string(kind.bits) + order + " " + std::to_string(kind.bits);
}

// "codec bits" of the first audio stream.
std::string ProbedCodec(const std::string& path)
{
    const std::string probe = Probe(path);
    // Probe gives "codec rate channels bits".
    std::istringstream words(probe);
    std::string codec, rate, channels, bits;
    words >> codec >> rate >> channels >> bits;
    return codec + " " + bits;
}

// One step of a 24-bit sample, in the units the samples were decoded in.
double Step24(bool asDoubles)
{
    return asDoubles ? std::ldexp(1.0, -23) : 256.0;
}

class PlayerMatrixTest : public PlayerTest, public ::testing::WithParamInterface<MatrixCase>
{
};

TEST_P(PlayerMatrixTest, ConvertsToEveryTargetKeepingSamplesSpeakersAndTags)
{
    const SourceKind& kind = *GetParam().kind;
    const int channels = GetParam().channels;
    // A bare year in half the cases: the date a store most often sends.
    const std::string date = channels % 2 ? "2019-05-03" : "2021";
    const std::string picture = File("cover.png");
    ASSERT_TRUE(MakePicture(picture));
    const std::string source = MakeTaggedSource(kind, channels, File("source"), picture, date);
    ASSERT_FALSE(source.empty()) << "the tools could not make the source";

    const uint32_t speakers = SpeakersOf(kind.speakers, channels);
    ASSERT_EQ(LayoutName(speakers, channels), ProbedLayout(source)) << "the source is made as meant";
    const bool sourceDoubles = kind.samples != Samples::Integer && kind.samples != Samples::Integer32;
    const std::vector<double> reference = DecodedSamples(source, sourceDoubles, File("reference.raw"));
    ASSERT_FALSE(reference.empty());

    std::vector<std::string> outputs;
    std::map<std::string, std::vector<double>> decoded;
    for (const TargetKind& target : kTargets)
    {
        SCOPED_TRACE(target.extension);
        const std::string output = File(std::string("out.") + target.extension);
        ASSERT_EQ("", ConvertLikeTheWorker(source, kind.type, output, target));
        outputs.push_back(output);
        EXPECT_EQ(ExpectedCodec(kind, target), ProbedCodec(output));

        // WAV, AIFF and FLAC name the source's speakers (FLAC implies its
        // own when the source names none); Apple Lossless implies its
        // layout by the count.
        const std::string extension = target.extension;
        const uint32_t expected = extension == "m4a"                  ? SpeakersOf(Speakers::Alac, channels)
                                  : extension == "flac" && !speakers ? SpeakersOf(Speakers::Flac, channels)
                                                                     : speakers;
        EXPECT_EQ(LayoutName(expected, channels), ProbedLayout(output));

        const bool holdsAll = kind.samples == Samples::Integer ||
                              (kind.samples == Samples::Integer32 && extension != "m4a") ||
                              ((extension == "wav" || extension == "aiff") && sourceDoubles);
        const std::vector<double> samples = DecodedSamples(output, sourceDoubles, File("decoded.raw"));
        ASSERT_FALSE(samples.empty());
        decoded[extension] = samples;
        if (kind.samples == Samples::Aac)
            continue;
        ASSERT_EQ(reference.size(), samples.size()) << "every frame, no more";
        for (int c = 0; c < channels; ++c)
        {
            const double difference = ChannelDifference(reference, samples, channels, c);
            if (holdsAll)
                EXPECT_EQ(0, difference) << "channel " << c << " keeps every sample";
            else
                EXPECT_LE(difference, 1.5 * Step24(sourceDoubles)) << "channel " << c << " within the dither";
        }
    }

    if (kind.samples == Samples::Aac)
    {
        // The WAV and AIFF files hold the plug-in's decode whole; it agrees
        // with ffmpeg's decoder channel by channel as two AAC decoders do
        // (the sources use no noise substitution, whose noise is each
        // decoder's own), and the 24-bit files hold it within the dither.
        const std::vector<double>& whole = decoded["wav"];
        ASSERT_EQ(whole.size(), decoded["aiff"].size());
        EXPECT_TRUE(whole == decoded["aiff"]);
        const long offset = BestOffset(reference, whole, channels);
        for (int c = 0; c < channels; ++c)
        {
            EXPECT_LT(ChannelDifference(reference, whole, channels, c, offset), 1e-5) << "channel " << c;
            for (const char* reduced : {"flac", "m4a"})
            {
                ASSERT_EQ(whole.size(), decoded[reduced].size()) << reduced;
                EXPECT_LE(ChannelDifference(whole, decoded[reduced], channels, c), 1.5 * Step24(true))
                    << reduced << " channel " << c;
            }
        }
    }

    const auto tags = MutagenTags(outputs, File("tags.txt"));
    const auto fields = ExpectedFields(date);
    for (const std::string& output : outputs)
    {
        SCOPED_TRACE(output);
        const auto found = tags.find(output);
        ASSERT_NE(found, tags.end()) << "mutagen reads the file";
        for (const auto& field : fields)
        {
            const auto value = found->second.find(field.first);
            // Every format keeps the year; how much of the day beside it
            // is the format's.
            const std::string text = value == found->second.end() ? std::string("missing")
                                     : field.first == "date"       ? value->second.substr(0, 4)
                                                                   : value->second;
            EXPECT_EQ(field.second, text) << field.first;
        }
        const auto cover = found->second.find("cover");
        EXPECT_TRUE(cover != found->second.end() && cover->second != "0") << "the cover came along";
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, PlayerMatrixTest, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace
