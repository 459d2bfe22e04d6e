// Run by installed_toolkit_test: its one test makes the program's installed
// toolkit and prints its folder, and the process then ends with _exit from
// an exit handler, as a test program does whose leftover display connection
// is lost at its end.
#include "common/KvInstalledToolkit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

TEST(SharedToolkit, IsMadeAndLeftToTheProgramsEnd)
{
    kvtest::InstalledToolkit& toolkit = kvtest::InstalledToolkit::Shared("kvtoolkit-child");
    toolkit.Link("/dev/null", "libKvTools.so");
    std::printf("folder %s\n", toolkit.Dir().Path().c_str());
    std::fflush(stdout);
    // Registered last, so it runs first: no destructor runs after it.
    std::atexit([] { _exit(0); });
}
