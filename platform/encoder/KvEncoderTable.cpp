// The table of the encoders, shared by the encoder plug-in and the player
// library, so both know the same names in the same order.
#include "platform/encoder/KvEncoderBase.h"

#include <cwchar>

namespace {

const KvEncoderEntry kEncoders[] = {
    {L"FLAC Encoder", KvNewFlacEncoder},
    {L"Uncompressed Wave", KvNewWaveEncoder},
    {L"AIFF Encoder", KvNewAiffEncoder},
    {L"Apple Lossless Audio Codec (ALAC)", KvNewAlacEncoder},
};
const int kEncoderCount = int(sizeof(kEncoders) / sizeof(kEncoders[0]));

} // namespace

int KvGetEncoderCount()
{
    return kEncoderCount;
}

const KvEncoderEntry* KvGetEncoderEntry(int index)
{
    return index >= 0 && index < kEncoderCount ? &kEncoders[index] : nullptr;
}

IKvEncoder* KvCreateEncoderByName(const wchar_t* name, IKvEncoderCallback* owner)
{
    if (!name)
        return nullptr;
    for (const KvEncoderEntry& entry : kEncoders)
        if (std::wcscmp(entry.name, name) == 0)
            return entry.create(owner);
    return nullptr;
}
