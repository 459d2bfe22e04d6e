// The character table a library builds from the environment's locale leaves
// the process's own locale as the program set it.
#include "core/KvStringGlobals.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace
{

TEST(LocaleTable, TheEnvironmentsTableLeavesTheProcessLocaleAlone)
{
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    if (utf8 == (locale_t)0)
        GTEST_SKIP() << "no C.UTF-8 locale";
    freelocale(utf8);
    ASSERT_NE(nullptr, setlocale(LC_ALL, "C"));
    setenv("LC_ALL", "C.UTF-8", 1);
    KvStringGlobals* globals = KvStringGlobals::GetInstance();

    globals->BuildCharacterTable(false);
    EXPECT_EQ(0, globals->ClassOf(0xE9) & KvStringGlobals::ClassAlpha) << "the C locale knows no é";

    globals->BuildCharacterTableFromEnvironment();
    EXPECT_NE(0, globals->ClassOf(0xE9) & KvStringGlobals::ClassAlpha);
    EXPECT_EQ(wchar_t(0xE9), globals->LowerOf(0xC9));
    EXPECT_EQ(std::string("C"), setlocale(LC_ALL, nullptr));

    // Without a usable locale in the environment the table stays as it was.
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    globals->BuildCharacterTableFromEnvironment();
    EXPECT_NE(0, globals->ClassOf(0xE9) & KvStringGlobals::ClassAlpha);
    unsetenv("LC_ALL");
}

} // namespace
