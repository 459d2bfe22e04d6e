#include "mp4/KvCodecTypes.h"

const wchar_t* GetCodecName(uint32_t codecType)
{
    if (codecType >= 0x60 && codecType <= 0x65)
        return L"MPEG-2 Video";
    if (codecType >= 0x66 && codecType <= 0x68)
        return L"MPEG-2 AAC";
    switch (codecType)
    {
    case kMP4CodecMPEG4Video: return L"mp4v";
    case kMP4CodecMPEG4Audio: return L"MP4 AAC";
    case 0x69: return L"MPEG-2 Audio";
    case 0x6A: return L"MPEG-1 Video";
    case 0x6B: return L"MPEG-1 Audio";
    case kMP4CodecJPEG: return L"JPEG";
    case kMP4CodecALAC: return L"ALAC";
    case kMP4CodecAVC1: return L"AVC1";
    case kMP4CodecAnimation: return L"Apple Quicktime Animation";
    case kMP4CodecSVQ3: return L"SQV3";
    case kMP4CodecTwos: return L"twos";
    case kMP4CodecSowt: return L"sowt";
    case kMP4CodecSVQ1: return L"SQV1";
    case kMP4CodecRaw: return L"raw";
    case kMP4CodecULaw: return L"ulaw";
    default: return L"Unknown codec";
    }
}
