// The base of every plug-in's file-information object: every operation
// answers "not handled" until the plug-in overrides it.
#pragma once

#include "app/IKvAudioInput.h"

#include <cstdint>

class KvString;

class KvAudioFileInfoBase : public IKvAudioFileInfo
{
public:
    // owner is the host object; not owned.
    explicit KvAudioFileInfoBase(IKvAudioInputOwner* owner);
    ~KvAudioFileInfoBase() override;

    // 0: not answered, not set, not opened, nothing written.
    int GetField(const wchar_t* name, IKvDllString& out) override;
    int SetField(const wchar_t* name, const wchar_t* value) override;
    int GetFormatText(IKvDllString& out) override;
    int Open(const wchar_t* path) override;
    int Close() override;
    // -1: an unknown command.
    int Command(int type) override;

protected:
    IKvAudioInputOwner* m_owner;

private:
    KvAudioFileInfoBase(const KvAudioFileInfoBase&) = delete;
    KvAudioFileInfoBase& operator=(const KvAudioFileInfoBase&) = delete;
};

// Hands a field's text, or a number as decimal text, to the host's string
// adapter; 1, the answer of an answered field.
int KvSetFieldText(IKvDllString& out, const KvString& text);
int KvSetFieldNumber(IKvDllString& out, int64_t value);
