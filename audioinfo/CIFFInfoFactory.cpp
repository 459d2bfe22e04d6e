// The dispatch from a file's extension to its format class: the only file
// that knows every class of the family.
#include "audioinfo/CIFFInfo.h"

#include "audioinfo/CAIFFInfo.h"
#include "audioinfo/CAUInfo.h"
#include "audioinfo/CCafInfo.h"
#include "audioinfo/CL16Info.h"
#include "audioinfo/CWAVInfo.h"
#include "audioinfo/CWave64Info.h"
#include "system/KvFilename.h"

CIFFInfo* CreateIFFInfo(const KvFilename& file)
{
    KvString ext = file.GetExtension(true);
    if (ext.CompareNoCase(L"aif") == 0 || ext.CompareNoCase(L"aiff") == 0 || ext.CompareNoCase(L"aifc") == 0)
        return new CAIFFInfo;
    if (ext.CompareNoCase(L"au") == 0 || ext.CompareNoCase(L"snd") == 0)
        return new CAUInfo;
    // Raw L16 has no header, so the format has to come from the file name's properties. Without
    // them it is taken as 16-bit stereo at 44100 Hz.
    if (ext.CompareNoCase(L"l16") == 0)
        return new CL16Info(file.GetPropertyInt(L"BitDepth", 16), file.GetPropertyInt(L"SampleRate", 44100),
                            file.GetPropertyInt(L"Channels", 2));
    if (ext.CompareNoCase(L"w64") == 0)
        return new CWave64Info;
    if (ext.CompareNoCase(L"caf") == 0)
        return new CCafInfo;
    // The content is not looked at here: a file of some other kind also gets a WAV object, whose
    // ParseHeader returns -1 when the RIFF and WAVE magics are absent.
    return new CWAVInfo;
}

KvString GetIFFInfoExtension(const CIFFInfo* info)
{
    // A null info gives an empty string.
    if (!info)
        return KvString();
    return KvFilename(info->GetPath()).GetExtension(true);
}
