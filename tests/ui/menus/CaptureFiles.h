// Captures of the popup tests written beside the test programs as PNG files
// (through a PPM and ImageMagick), for a person to look at.
#pragma once

#include "common/KvTestSupport.h"
#include "common/KvXvfb.h"

#include <gtest/gtest.h>

#include <string>

namespace popuptest {

inline void SaveCapture(const kvtest::XCapture& shot, const std::string& name)
{
#ifdef KV_TEST_OUTPUT_DIR
    kvtest::TempDir dir("kvpopup-capture");
    const std::string ppm = dir.File("shot.ppm");
    std::string bytes = "P6\n" + std::to_string(shot.width) + " " + std::to_string(shot.height) + "\n255\n";
    for (uint32_t p : shot.rgb)
    {
        bytes += char((p >> 16) & 0xFF);
        bytes += char((p >> 8) & 0xFF);
        bytes += char(p & 0xFF);
    }
    kvtest::WriteFile(ppm, bytes);
    const std::string png = std::string(KV_TEST_OUTPUT_DIR) + "/" + name + ".png";
    EXPECT_EQ(0, kvtest::RunQuiet({"convert", ppm, png})) << png;
#else
    (void)shot;
    (void)name;
#endif
}

}  // namespace popuptest
