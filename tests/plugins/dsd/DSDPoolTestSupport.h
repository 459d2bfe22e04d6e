// The pool tests' shared parts: a throw-away HOME whose user settings the
// plug-in's settings accessors write through the direct options helper, and
// running DSD bytes through one channel of a conversion context.
#pragma once

#include "plugins/dsd/CConvertToPCMContext.h"
#include "settings/KvOptionsKey.h"

#include "DSDTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

class DSDSettingsHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_home.Path().empty());
        setenv("HOME", m_home.Path().c_str(), 1);
        setenv("QUORVANE_INSTALL_DIR", m_home.File("install").c_str(), 1);
        KvResetDirectOptionsHelpers();
        KvSetOptionsHelperFactory(&KvCreateDirectOptionsHelper);
    }
    void TearDown() override
    {
        KvSetOptionsHelperFactory(nullptr);
        KvResetDirectOptionsHelpers();
    }

    kvtest::TempDir m_home{"kvdsd-home"};
};

namespace dsdtest {

// Decimates and filters the bytes through the context's channel, as the
// file reader does.
inline std::vector<double> Convert(CDSDFile::CConvertToPCMContext& context, int channel,
                                   const std::vector<uint8_t>& bytes)
{
    std::vector<double> out(bytes.size());
    dsd2pcm_ctx_decimate(context.GetDecimator(channel), bytes.size(), bytes.data(), 1, 1, out.data(), 1);
    if (CIIRFilter* filter = context.GetFilter(channel))
    {
        for (double& v : out)
            v = filter->Process(v);
    }
    return out;
}

} // namespace dsdtest
