// Hand-built DST frames for the decoder's tests and the fuzz seeds: a small
// valid coded frame, and frames that a decoder must refuse, one or more for
// each error code, each with a single bad field after valid ones.
#pragma once

#include "tools/dsd-gen/lib/CDstFramePlan.h"
#include "tools/dsd-gen/lib/DsdBytes.h"

#include <string>
#include <vector>

struct CDstTestFrame
{
    std::string what;
    DsdBytes bytes;
};

// One segment, one plain filter of order 2, one plain table whose two
// entries are 1, and residual bits that keep the prediction throughout.
CDstFramePlan DstTestPlan(int channels);
DsdBytes DstValidTestFrame(int channels, int rateMultiple);
// Frames for code 1 to 15; none for a code that cannot arise with that many
// channels (7 needs two).
std::vector<CDstTestFrame> DstErrorFrames(int code, int channels, int rateMultiple);
