#include "settings/KvSerializeHelper.h"

#include "settings/KvPropertyMap.h"

const wchar_t* const KvSerializeHelper::kTag = L"XMLPH";

KvString KvSerializeHelper::ToText()
{
    KvPropertyMap map;
    Serialize(false, map);
    return map.ToXML(kTag, false, m_version);
}

bool KvSerializeHelper::FromText(const wchar_t* text)
{
    if (!text || !*text)
        return false;
    KvPropertyMap map;
    if (!map.FromXML(text, kTag, m_version))
        return false;
    Serialize(true, map);
    return true;
}
