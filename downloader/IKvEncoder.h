// The contract between the encoder host and an encoder plug-in library: the
// encoder object that "CreateEncoder" makes, the owner it notifies, the
// 18-byte wave format record it is begun with, and the library's exports.
// The slot orders are binary contracts between libraries.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The wave format header of a RIFF WAVE file, without extra bytes.
struct KvEncoderWaveFormat
{
    uint16_t formatTag;      // 1: integer PCM, 3: float
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};
#pragma pack(pop)

static_assert(sizeof(KvEncoderWaveFormat) == 18, "the wave format record is 18 bytes");
static_assert(offsetof(KvEncoderWaveFormat, samplesPerSec) == 4, "rate at 4");
static_assert(offsetof(KvEncoderWaveFormat, blockAlign) == 12, "block align at 12");

#pragma pack(push, 1)
// The record with its extensible tail (formatTag 0xFFFE, extraSize 22), as
// WAVE_FORMAT_EXTENSIBLE lays it out: samples sit left-justified in their
// containers with validBitsPerSample bits that count, channelMask names the
// speakers (0: not given) and the subformat's first two bytes are the tag
// (1 or 3) of the samples.
struct KvEncoderWaveFormatExtensible
{
    KvEncoderWaveFormat format;
    uint16_t validBitsPerSample;
    uint32_t channelMask;
    uint8_t subFormat[16];
};
#pragma pack(pop)

static_assert(sizeof(KvEncoderWaveFormatExtensible) == 40, "the extensible record is 40 bytes");

enum
{
    KV_ENCODER_FORMAT_EXTENSIBLE = 0xFFFE,
    KV_ENCODER_EXTENSIBLE_EXTRA = 22
};

// 16-bit stereo at 44100 Hz: what buffer encoding assumes without a record.
inline KvEncoderWaveFormat KvCDAudioWaveFormat()
{
    KvEncoderWaveFormat format;
    format.formatTag = 1;
    format.channels = 2;
    format.samplesPerSec = 44100;
    format.avgBytesPerSec = 176400;
    format.blockAlign = 4;
    format.bitsPerSample = 16;
    format.extraSize = 0;
    return format;
}

class IKvEncoder;

// The owner an encoder and the emulator tell about progress and the end.
// The host never deletes it.
class IKvEncoderCallback
{
public:
    virtual void OnEncodingFinished(IKvEncoder* encoder) = 0;
    virtual void OnEncodingError(IKvEncoder* encoder, int32_t code, const wchar_t* message) = 0;
    virtual void OnEncodingProgress(IKvEncoder* encoder, int percent) = 0;

protected:
    ~IKvEncoderCallback() = default;
};

// One encoder object, made by the plug-in library and deleted by the host.
// Texts from GetProperty are allocated through the tool library's
// allocation service and belong to the caller.
class IKvEncoder
{
public:
    virtual ~IKvEncoder() {}
    // Encodes "Source Filename" into "Destination Filename" by itself.
    virtual bool EncodeFile() = 0;
    virtual bool Abort() = 0;
    virtual bool Begin(const KvEncoderWaveFormat* format, int64_t totalBytes) = 0;
    virtual bool Write(const void* bytes, int32_t count) = 0;
    // True when the output was completed.
    virtual bool Finish() = 0;
    // Shows the encoder's own configuration; true when the settings changed.
    virtual bool Configure() = 0;
    virtual bool IsValid() = 0;
    // Null when the property is not known.
    virtual wchar_t* GetProperty(const wchar_t* name) = 0;
    virtual bool SetProperty(const wchar_t* name, const wchar_t* value) = 0;
};

// Exports of an encoder plug-in library.
extern "C" {
typedef IKvEncoder* (*KvCreateEncoderProc)(int32_t index, IKvEncoderCallback* owner);
typedef int (*KvDllRegisterServerProc)();
}

// The registration version the host accepts.
enum
{
    KV_ENCODER_INTERFACE_VERSION = 5
};
