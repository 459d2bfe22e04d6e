// Text lists for the combo box tests.
#pragma once

#include "common/KvStringTestSupport.h"
#include "core/KvStringArray.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace combotest {

// Builds string arrays from wide literals and turns them back into narrow standard strings, so a
// test can compare a whole list at once.
inline KvStringArray List(std::initializer_list<const wchar_t*> texts)
{
    KvStringArray list;
    for (const wchar_t* t : texts)
        list.Add(KvString(t));
    return list;
}

// Entries keep their index order and duplicates; an empty list gives an empty vector.
inline std::vector<std::string> Texts(const KvStringArray& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(kvtest::Narrow(list[i]));
    return out;
}

}  // namespace combotest
