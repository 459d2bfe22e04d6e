// The player library's file converter: one source decoded through its input
// plug-in and written by one of the encoders to exactly the destination, or
// no file at all.
#pragma once

#include "downloader/IKvEncoder.h"
#include "system/IKvPlayer.h"

#include "core/KvString.h"

class KvPlayerConverter final : public IKvPlayerEncoder, private IKvEncoderCallback
{
public:
    KvPlayerConverter() = default;
    ~KvPlayerConverter() override = default;

    void ReservedSlot2() override {}
    void ReservedSlot3() override {}
    void ReservedSlot4() override {}
    void ReservedSlot5() override {}
    void ReservedSlot6() override {}
    void ReservedSlot7() override {}
    void ReservedSlot8() override {}
    void ReservedSlot9() override {}
    void ReservedSlot10() override {}
    void ReservedSlot11() override {}
    void ReservedSlot12() override {}
    void ReservedSlot13() override {}
    bool Initialize(int flags) override;
    void ReservedSlot15() override {}
    void ReservedSlot16() override {}
    int Convert(const wchar_t* source, const wchar_t* destination, int mode, KvPlayerProgressProc progress,
                void* context, const wchar_t* encoderName, const wchar_t* settingsKind, int flags) override;
    bool GetProperty(const wchar_t* name, IKvDllString& out) override;

private:
    KvPlayerConverter(const KvPlayerConverter&) = delete;
    KvPlayerConverter& operator=(const KvPlayerConverter&) = delete;

    // The encoders here report through their results; nothing to do.
    void OnEncodingFinished(IKvEncoder*) override {}
    void OnEncodingError(IKvEncoder*, int32_t, const wchar_t*) override {}
    void OnEncodingProgress(IKvEncoder*, int) override {}

    // Notes the error, tells the callback with it; 0.
    int Fail(const KvString& text, IKvEncoder* encoder);

    KvString m_outputName;
    KvString m_lastError;
    KvPlayerProgressProc m_progress = nullptr;
    void* m_context = nullptr;
    int m_percent = 0;
};
