// File-type categories and playback types with their names, which playback
// types a file type may use, and the automatic choice of an engine for one
// file. Stateless: functions of their arguments, the file-association tables
// and, for two rules, a look into the file.
#pragma once

#include "core/KvString.h"

class KvFilename;

// Categories (the "Category" value of a file type).
enum
{
    FT_CATEGORY_AUDIO = 0,
    FT_CATEGORY_IMAGE = 1,
    FT_CATEGORY_VIDEO = 2,
    FT_CATEGORY_DATA = 3,
    FT_CATEGORY_PLAYLISTS = 4,
    FT_CATEGORY_OTHER = 5,
    FT_CATEGORY_COUNT = 6
};

// Playback types (the "Playback Type" value).
enum
{
    PT_AUTOMATIC = 0,
    PT_AUDIO_ENGINE = 1,
    PT_EXTERNAL_DEFAULT = 7,
    PT_EXTERNAL_CUSTOM = 8,
    PT_TV_VIEWER = 11,
    PT_IMAGE_ENGINE = 12,
    PT_SHOCKWAVE = 13,
    PT_TQZ = 16,
    PT_WEBPAGE_VIEWER = 17,
    PT_VIDEO_ENGINE = 18,
    PT_FFMPEG_AUDIO_ENGINE = 19,
    PT_COUNT = 20
};

// The category's name, translated when asked; empty outside 0 to 5.
KvString FileTypeCategoryName(int category, bool translate);
// The untranslated key text: "Audio", "Image", "Video", "Data"; else empty.
KvString FileTypeCategoryKey(int category);
// The translated name of a playback type; empty outside 0 to 19.
KvString PlaybackTypeName(int type);
// Whether a file type of that category and name may use the playback type.
bool IsPlaybackTypeAvailableFor(int category, const wchar_t* name, int type);

// The automatic choice for one file: its parsed name, its extension (the
// "FileType" property preferred) and its "MediaType" property. Never 0.
int ChoosePlaybackType(const KvFilename& file, const wchar_t* extension, const wchar_t* mediaType);

// 1 when the file is a valid MP4 whose movie has an audio track and no video
// track, else 3.
int KvIsAudioOnlyMP4(const wchar_t* path);

// Looks into files through subsystems above this one; each registers its
// part when the program is put together. A null member answers "no".
struct KvPlaybackProbes
{
    // The media kind of a valid MP4 file ('v' video, 'a' audio only, 'o'
    // other); 0 when it cannot be opened, read or validated.
    int (*getMP4MediaKind)(const wchar_t* path);
    // Whether the file belongs to a DVD folder structure (or, when allowed,
    // is a DVD's aggregate name). The name comes as its text: the plain
    // path, or the XMLFN form with its properties ("FileType" among them).
    bool (*isDiscStructureFile)(const wchar_t* name, bool allowAggregateNames);
};
void KvSetPlaybackProbes(const KvPlaybackProbes& probes);
KvPlaybackProbes KvGetPlaybackProbes();
