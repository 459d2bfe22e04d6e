#include "plugins/common/KvAudioFileInfoBase.h"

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
