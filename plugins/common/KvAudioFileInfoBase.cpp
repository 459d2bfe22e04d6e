/*
 * Gives a plug-in's file-information object its default answers, which leave their arguments
 * untouched, and two helpers that pass a field's value to the host as text.
 */
#include "plugins/common/KvAudioFileInfoBase.h"

#include "core/KvString.h"
#include "settings/KvDllString.h"

// Success is 1 here, while KvSetInfoText and KvSetInfoNumber answer 0, so the two pairs are not
// interchangeable.
int KvSetFieldText(IKvDllString& out, const KvString& text)
{
    out.Set(text.GetString(), text.GetLength());
    return 1;
}

int KvSetFieldNumber(IKvDllString& out, int64_t value)
{
    KvString text;
    text.SetInt64(value);
    return KvSetFieldText(out, text);
}

KvAudioFileInfoBase::KvAudioFileInfoBase(IKvAudioInputOwner* owner) : m_owner(owner) {}

KvAudioFileInfoBase::~KvAudioFileInfoBase() {}

int KvAudioFileInfoBase::GetField(const wchar_t*, IKvDllString&)
{
    return 0;
}

int KvAudioFileInfoBase::SetField(const wchar_t*, const wchar_t*)
{
    return 0;
}

int KvAudioFileInfoBase::GetFormatText(IKvDllString&)
{
    return 0;
}

int KvAudioFileInfoBase::Open(const wchar_t*)
{
    return 0;
}

int KvAudioFileInfoBase::Close()
{
    return 0;
}

int KvAudioFileInfoBase::Command(int)
{
    return -1;
}
