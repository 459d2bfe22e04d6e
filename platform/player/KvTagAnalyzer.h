// The player library's tag analyzer: one file opened through the file
// information of the input plug-in registered for its type, whose fields,
// cover picture ("Image File") and save the tag object passes on.
#pragma once

#include "system/IKvPlayer.h"

#include "core/KvString.h"

#include <memory>

class IKvUITSFileAccess;

class KvTagAnalyzer final : public IKvPlayerTagAnalyzer, private IKvPlayerTag
{
public:
    KvTagAnalyzer();
    // Unsaved changes are dropped.
    ~KvTagAnalyzer() override;

    int Open(const wchar_t* file) override;
    void ReservedSlot3() override {}
    IKvPlayerTag* GetTags(int flags) override;

private:
    KvTagAnalyzer(const KvTagAnalyzer&) = delete;
    KvTagAnalyzer& operator=(const KvTagAnalyzer&) = delete;

    // The tag object.
    void ReservedSlot0() override {}
    void ReservedSlot1() override {}
    void ReservedSlot2() override {}
    bool Save(uint8_t* saved) override;
    bool GetField(const wchar_t* name, IKvDllString& out) override;
    bool SetField(const wchar_t* name, const wchar_t* value, int mode, int flags) override;
    void ReservedSlot6() override {}
    void ReservedSlot7() override {}
    bool SetImage(const wchar_t* path) override;
    bool GetImage(IKvDllString& path, bool* temporary) override;

    KvString m_file;
    std::unique_ptr<IKvUITSFileAccess> m_access;
};
