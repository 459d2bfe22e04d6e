// The pool of conversion contexts (three idle at most, the newest match
// reused, every context handed out clean), the low-pass modes' filters and
// the DSD settings accessors.
#include "plugins/dsd/CConvertToPCMContextPool.h"
#include "plugins/dsd/KvDSDSettings.h"
#include "settings/CSettingsFile.h"

#include "DSDPoolTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

typedef CConvertToPCMContextPool::Context Context;

// 64 × 44100 bits per second, divided by 8, is 352800.
const int kRate64 = 352800;

} // namespace

// The counts assume that nothing is idle at the start. The pool is one object for the whole
// process and this test ends with three contexts waiting, so a test run after it in the same
// process would find them there.
TEST(ConvertToPCMContextPool, AtMostThreeWaitAndTheNewestIsReused)
{
    CConvertToPCMContextPool& pool = CConvertToPCMContextPool::GetPool();
    EXPECT_EQ(&pool, &CConvertToPCMContextPool::GetPool());
    Context* held[4];
    // Four are taken before any is given back, so none can be a reuse of another.
    for (Context*& c : held)
        c = pool.Acquire(2, kRate64, 0);
    for (int i = 0; i < 3; ++i)
        pool.Release(held[i]);
    EXPECT_EQ(3, pool.GetIdleCount());
    // The fourth goes at once; the three waiting stay.
    pool.Release(held[3]);
    EXPECT_EQ(3, pool.GetIdleCount());
    // Only the three are asked about: the pool has let go of held[3], and its pointer must not be
    // used any more.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pool.IsIdle(held[i])) << i;

    // The contexts went back in the order 0, 1, 2, so the newest is held[2], and with that one
    // out, held[1].
    Context* again = pool.Acquire(2, kRate64, 0);
    EXPECT_EQ(held[2], again);
    EXPECT_EQ(2, pool.GetIdleCount());
    Context* next = pool.Acquire(2, kRate64, 0);
    EXPECT_EQ(held[1], next);
    pool.Release(next);
    pool.Release(again);
}

TEST(ConvertToPCMContextPool, OnlyAnEqualShapeMatches)
{
    CConvertToPCMContextPool& pool = CConvertToPCMContextPool::GetPool();
    // All three are acquired before the first release; otherwise the second request for two
    // channels would get the first context again.
    Context* older = pool.Acquire(2, kRate64, 1);
    Context* other = pool.Acquire(6, kRate64, 1);
    Context* newer = pool.Acquire(2, kRate64, 1);
    pool.Release(older);
    pool.Release(other);
    pool.Release(newer);

    struct Case
    {
        const char* what;
        int channels, rate;
        uint32_t mode;
    };
    // Each row differs from the shape of `older` and `newer` in one field, so a comparison that
    // left that field out would hand back an idle context.
    for (const Case& c : {Case{"channels", 1, kRate64, 1}, Case{"rate", 2, 2 * kRate64, 1}, Case{"mode", 2, kRate64, 2}})
    {
        Context* made = pool.Acquire(c.channels, c.rate, c.mode);
        EXPECT_TRUE(made != older && made != other && made != newer) << c.what;
        EXPECT_TRUE(made->Matches(c.channels, c.rate, c.mode)) << c.what;
        // Whoever acquires a context owns it and may delete it. Releasing it would bring a fourth
        // context to a pool that already holds three.
        delete made;
    }
    // Two idle contexts have this shape; the one released last wins.
    EXPECT_EQ(newer, pool.Acquire(2, kRate64, 1));
    // The others keep their order: the older one is still found, the
    // six-channel one too.
    EXPECT_EQ(older, pool.Acquire(2, kRate64, 1));
    EXPECT_EQ(other, pool.Acquire(6, kRate64, 1));
    // All three are out of the pool again, so the deletes below leave no stale pointer in it.
    EXPECT_EQ(0, pool.GetIdleCount());
    delete older;
    delete other;
    delete newer;
}

TEST(ConvertToPCMContextPool, TwoOpenFilesOfOneFormatGetTwoContexts)
{
    CConvertToPCMContextPool& pool = CConvertToPCMContextPool::GetPool();
    Context* first = pool.Acquire(2, kRate64, 0);
    Context* second = pool.Acquire(2, kRate64, 0);
    ASSERT_NE(first, second);
    // Separate decimators and filters keep the history of one file out of the sound of the other.
    EXPECT_NE(first->GetDecimator(0), second->GetDecimator(0));
    EXPECT_NE(first->GetFilter(1), second->GetFilter(1));
    pool.Release(first);
    pool.Release(second);
    EXPECT_EQ(2, pool.GetIdleCount());
    EXPECT_TRUE(pool.IsIdle(first));
    EXPECT_TRUE(pool.IsIdle(second));
    // Releasing null is allowed and leaves the count as it was.
    pool.Release(nullptr);
    EXPECT_EQ(2, pool.GetIdleCount());
}

TEST(ConvertToPCMContextPool, LowPassModesGiveTheirFilters)
{
    struct Case
    {
        uint32_t mode;
        bool filtered;
        int type;
        double cutoff;
    };
    // Mode 7 is outside the known modes and gets the filter of mode 0.
    const Case cases[] = {
        {0, true, IIR_BUTTERWORTH_LOWPASS_8, 24000}, {1, true, IIR_BUTTERWORTH_LOWPASS_4, 30000},
        {2, true, IIR_BUTTERWORTH_LOWPASS_4, 50000}, {3, false, 0, 0},
        {7, true, IIR_BUTTERWORTH_LOWPASS_8, 24000},
    };
    CConvertToPCMContextPool& pool = CConvertToPCMContextPool::GetPool();
    for (const Case& c : cases)
    {
        Context* context = pool.Acquire(3, 2 * kRate64, c.mode);
        ASSERT_EQ(3, context->GetChannels());
        EXPECT_EQ(2 * kRate64, context->GetSampleRate());
        // The context keeps the mode as requested, 7 included, even where the filter is that of
        // mode 0.
        EXPECT_EQ(c.mode, context->GetLowPassType());
        for (int ch = 0; ch < 3; ++ch)
        {
            ASSERT_NE(nullptr, context->GetDecimator(ch));
            CIIRFilter* filter = context->GetFilter(ch);
            // Mode 3 gives a null filter, so callers have to check the pointer before they use it.
            ASSERT_EQ(c.filtered, filter != nullptr) << "mode " << c.mode;
            if (!filter)
                continue;
            EXPECT_TRUE(filter->IsDesigned());
            EXPECT_EQ(c.type, filter->GetType());
            EXPECT_EQ(c.cutoff, filter->GetCutoff());
            EXPECT_EQ(2.0 * kRate64, filter->GetSampleRate());
            EXPECT_EQ(0.0, filter->GetGain());
            EXPECT_EQ(1.0, filter->GetQ());
        }
        if (!c.filtered)
        {
            // "Off": the decimator's output unchanged.
            const std::vector<uint8_t> bytes = dsdtest::RandomBytes(300, 3);
            EXPECT_EQ(dsdtest::Decimate(bytes, true), dsdtest::Convert(*context, 1, bytes));
        }
        pool.Release(context);
    }
    // An index beyond the entries, such as 99, gets a valid entry too: 24 kHz at 48 dB per octave,
    // which is what eighth order gives at 6 dB per order and fits the filter of mode 0.
    EXPECT_STREQ(L"Off (external low-pass strongly recommended)", GetDSDLowPassModeEntry(3).text);
    EXPECT_STREQ(L"Safe (24kHz @ 48dB/octave)", GetDSDLowPassModeEntry(99).text);
}

TEST(ConvertToPCMContextPool, AReusedContextStartsLikeAFreshOne)
{
    CConvertToPCMContextPool& pool = CConvertToPCMContextPool::GetPool();
    // Mode 0 has a filter and mode 3 has none, so the decimator's history is checked both through
    // a filter and by itself.
    for (uint32_t mode : {0u, 3u})
    {
        Context* used = pool.Acquire(2, kRate64, mode);
        const std::vector<uint8_t> first = dsdtest::RandomBytes(5000, 1);
        dsdtest::Convert(*used, 0, first);
        dsdtest::Convert(*used, 1, first);
        pool.Release(used);

        Context* reused = pool.Acquire(2, kRate64, mode);
        // Without this the comparison below could pass on a newly made context and prove nothing
        // about reuse.
        ASSERT_EQ(used, reused);
        // Built directly, past the pool, so it cannot be a used one.
        Context fresh(2, kRate64, mode);
        const std::vector<uint8_t> next = dsdtest::RandomBytes(2000, 2);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ(dsdtest::Convert(fresh, ch, next), dsdtest::Convert(*reused, ch, next)) << "mode " << mode;
        pool.Release(reused);
    }
}

class DSDSettingsTest : public DSDSettingsHomeTest
{
protected:
    // Reads the settings file without the accessors under test. The default "<missing>" tells an
    // absent value from a stored 0.
    static std::wstring Stored(const wchar_t* name)
    {
        const KvString value = KvGetDirectSettingsFile(false)->GetValue(L"Plugins\\Input\\DSD", name, L"<missing>");
        return std::wstring(value.GetString(), size_t(value.GetLength()));
    }
};

TEST_F(DSDSettingsTest, MissingValuesReadAsZeroAndWritesLandUnderTheKey)
{
    EXPECT_EQ(0, GetDSDLowPassMode());
    EXPECT_EQ(0, GetDSTDecodingThreads());
    SetDSDLowPassMode(2);
    SetDSTDecodingThreads(3);
    EXPECT_EQ(2, GetDSDLowPassMode());
    EXPECT_EQ(3, GetDSTDecodingThreads());
    EXPECT_EQ(L"2", Stored(L"Low-pass mode"));
    EXPECT_EQ(L"3", Stored(L"DST Decoding Threads"));
}

TEST_F(DSDSettingsTest, EveryCallSeesWhatAnotherProcessWrote)
{
    // The parent writes and reads first, so a value cached in this process would still be 1 after
    // the child has stored 3.
    SetDSDLowPassMode(1);
    EXPECT_EQ(1, GetDSDLowPassMode());
    EXPECT_EQ(0, GetDSTDecodingThreads());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        SetDSDLowPassMode(3);
        SetDSTDecodingThreads(4);
        // _exit ends the child without the exit handlers and stream buffers it copied from the
        // parent. Its code is 0 only if it reads back its own 3.
        _exit(GetDSDLowPassMode() == 3 ? 0 : 1);
    }
    int status = -1;
    // The wait makes sure the child's writes are done before the parent reads.
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(3, GetDSDLowPassMode());
    EXPECT_EQ(4, GetDSTDecodingThreads());
}
