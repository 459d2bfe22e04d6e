// Checked value lists for the list-edit tests: models and their KVLD text
// from (text, state) pairs, string arrays from literals, and the values of
// a model as "text:state" words.
#pragma once

#include "common/KvStringTestSupport.h"
#include "core/KvStringArray.h"
#include "ui/report/KvListEditData.h"

#include <string>
#include <utility>
#include <vector>

namespace listedittest {

typedef std::vector<std::pair<const char*, int>> Values;

inline KvListEditData Model(const Values& values, bool ordered = true)
{
    KvListEditData data;
    for (const auto& v : values)
        data.Append(kvtest::FromUTF8(v.first), v.second);
    data.ordered = ordered;
    return data;
}

inline KvString Kvld(const Values& values, bool ordered = true)
{
    return Model(values, ordered).ToKvldText();
}

inline KvStringArray Strings(const std::vector<std::string>& texts)
{
    KvStringArray out;
    for (const std::string& text : texts)
        out.Add(kvtest::FromUTF8(text));
    return out;
}

// "a:1 b:0", in order.
inline std::string States(const KvListEditData& data)
{
    std::string out;
    for (int i = 0; i < data.GetCount(); ++i)
        out += (i ? " " : "") + kvtest::Narrow(data.GetAt(i).text) + ":" + std::to_string(data.GetAt(i).state);
    return out;
}

}  // namespace listedittest
