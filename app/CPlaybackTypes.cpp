/*
 * Picks a playback engine for one file by walking a fixed series of tests, and supplies the
 * category and engine names that go with the numbers. The tests run from the path prefix, through
 * single extensions and a disc probe, to the file-association groups, and the first match wins, so
 * their order is part of the result. The only state that changes is a pair of probe callbacks
 * behind a mutex. While these are unset, the choice rests on the path, extension, media type and
 * association tables.
 */
#include "app/CPlaybackTypes.h"

#include "app/CFileAssociations.h"
#include "system/KvFilename.h"
#include "system/KvSharedTools.h"

#include <mutex>

namespace {

// Indexed by category number. The same strings serve as display names and as the untranslated keys
// from FileTypeCategoryKey, so rewording one of the first four also changes a key.
const wchar_t* const kCategoryNames[FT_CATEGORY_COUNT] = {
    L"Audio", L"Image", L"Video", L"Data", L"Playlists", L"Other",
};

// Indexed by playback type, so entries must keep their positions, including those with no
// enumerator in the header.
const wchar_t* const kPlaybackTypeNames[PT_COUNT] = {
    L"Automatic",
    L"Tavrin audio engine (using input plug-in)",
    L"Tavrin audio engine (using DirectShow filter)",
    L"Tavrin video engine (using DirectShow filters)",
    L"Quicktime engine",
    L"Windows Media Player engine",
    L"RealPlayer engine",
    L"External Program (default)",
    L"External Program (custom)",
    L"Tavrin CD player",
    L"Tavrin DVD player",
    L"Tavrin TV viewer",
    L"Tavrin image engine",
    L"Shockwave player",
    L"Quantum player",
    L"Power DVD",
    L"Tavrin TQZ",
    L"Tavrin webpage viewer",
    L"Tavrin OpenGL video engine (experimental)",
    L"Tavrin audio engine (using FFmpeg)",
};

// The two "Other" types that the video and FFmpeg engines also play.
const wchar_t kWindowsMediaName[] = L"Windows Media (asx,asf,wm)";
const wchar_t kRealMediaName[] = L"RealMedia (rm,rp,rmm,rmx,smi,smil,rmj)";

std::mutex g_probesLock;
KvPlaybackProbes g_probes = {nullptr, nullptr};

// Compares the whole display name, extension list included; an edit to either constant stops the
// match. A null name matches neither.
bool IsStreamingOtherType(const wchar_t* name)
{
    KvString text(name ? name : L"");
    return text == kWindowsMediaName || text == kRealMediaName;
}

bool InGroup(int group, const KvString& extension)
{
    return CFileAssociations().FindInGroup(group, extension, true) != -1;
}

} // namespace

void KvSetPlaybackProbes(const KvPlaybackProbes& probes)
{
    std::lock_guard<std::mutex> guard(g_probesLock);
    g_probes = probes;
}

KvPlaybackProbes KvGetPlaybackProbes()
{
    // Returns a copy, so callers run the probes after the lock is released and see both members
    // from the same registration.
    std::lock_guard<std::mutex> guard(g_probesLock);
    return g_probes;
}

KvString FileTypeCategoryName(int category, bool translate)
{
    if (category < 0 || category >= FT_CATEGORY_COUNT)
        return KvString();
    return translate ? Translate(kCategoryNames[category]) : KvString(kCategoryNames[category]);
}

KvString FileTypeCategoryKey(int category)
{
    // The limit is lower than in FileTypeCategoryName: category 4 has the name "Playlists" but an
    // empty key.
    if (category < 0 || category > FT_CATEGORY_DATA)
        return KvString();
    return KvString(kCategoryNames[category]);
}

KvString PlaybackTypeName(int type)
{
    if (type < 0 || type >= PT_COUNT)
        return KvString();
    return Translate(kPlaybackTypeNames[type]);
}

bool IsPlaybackTypeAvailableFor(int category, const wchar_t* name, int type)
{
    switch (type)
    {
    case PT_AUTOMATIC:
    case PT_EXTERNAL_DEFAULT:
    case PT_EXTERNAL_CUSTOM:
    case PT_WEBPAGE_VIEWER:
        return true;
    case PT_AUDIO_ENGINE:
        return category == FT_CATEGORY_AUDIO;
    case PT_VIDEO_ENGINE:
        return category == FT_CATEGORY_AUDIO || category == FT_CATEGORY_VIDEO ||
               (category == FT_CATEGORY_OTHER && IsStreamingOtherType(name));
    case PT_FFMPEG_AUDIO_ENGINE:
        return category == FT_CATEGORY_AUDIO || (category == FT_CATEGORY_OTHER && IsStreamingOtherType(name));
    // Types such as PT_IMAGE_ENGINE are refused here for every category, although
    // ChoosePlaybackType can still return them.
    default:
        return false;
    }
}

int KvIsAudioOnlyMP4(const wchar_t* path)
{
    KvPlaybackProbes probes = KvGetPlaybackProbes();
    // A missing probe, an unreadable file (0) and a kind of 'v' or 'o' all end in 3, which
    // ChoosePlaybackType turns into the video engine.
    if (probes.getMP4MediaKind && probes.getMP4MediaKind(path ? path : L"") == 'a')
        return 1;
    return 3;
}

int ChoosePlaybackType(const KvFilename& file, const wchar_t* extensionText, const wchar_t* mediaTypeText)
{
    const KvString& path = file.GetPath();
    const KvString extension(extensionText ? extensionText : L"");
    const KvString mediaType(mediaTypeText ? mediaTypeText : L"");

    if (path.StartsWith(L"live://", true) || path.StartsWith(L"audiotest://", true))
        return PT_AUDIO_ENGINE;
    if (path.StartsWith(L"rtsp://", true))
        return PT_VIDEO_ENGINE;
    if (extension == L"tqz")
        return PT_TQZ;
    if (extension == L"tvlb")
        return PT_TV_VIEWER;
    if (extension == L"kvtv" || extension == L"kts" || extension == L"ktv")
        return PT_VIDEO_ENGINE;
    KvPlaybackProbes probes = KvGetPlaybackProbes();
    // Comes before the group lookups, so a disc file gets the video engine whatever group its
    // extension is in.
    if (probes.isDiscStructureFile && probes.isDiscStructureFile(file.GetXMLFNText(), true))
        return PT_VIDEO_ENGINE;
    if (extension == L"vcd")
        return PT_VIDEO_ENGINE;
    if (extension == L"swf")
        return PT_SHOCKWAVE;
    if (extension == L"mp4")
    {
        // A known media type settles the engine without opening the file.
        if (mediaType == L"Audio")
            return PT_AUDIO_ENGINE;
        if (mediaType == L"Video")
            return PT_VIDEO_ENGINE;
        return KvIsAudioOnlyMP4(path) == 1 ? PT_AUDIO_ENGINE : PT_VIDEO_ENGINE;
    }
    if (InGroup(FA_GROUP_IMG, extension))
        return PT_IMAGE_ENGINE;
    if (extension == L"raw" && (mediaType == L"Image" || IsImageLibraryFile(path)))
        return PT_IMAGE_ENGINE;
    // An asf file counts as audio only when its media type says so; otherwise it falls through to
    // the tests below, even if this group lists it.
    if ((extension != L"asf" && InGroup(FA_GROUP_ZW, extension)) || (extension == L"asf" && mediaType == L"Audio"))
        return PT_AUDIO_ENGINE;
    if (InGroup(FA_GROUP_DX, extension) || path.StartsWith(L"mms://", true))
    {
        if (mediaType.CompareNoCase(L"Audio") != 0)
            return PT_VIDEO_ENGINE;
        // MIDI files go to the video engine even when marked as audio.
        return (extension == L"mid" || extension == L"midi") ? PT_VIDEO_ENGINE : PT_FFMPEG_AUDIO_ENGINE;
    }
    if (InGroup(FA_GROUP_RP, extension))
        return mediaType == L"Audio" ? PT_FFMPEG_AUDIO_ENGINE : PT_VIDEO_ENGINE;
    if (InGroup(FA_GROUP_QT, extension))
    {
        if (extension == L"m4a" || extension == L"aac")
            return PT_AUDIO_ENGINE;
        if (extension == L"m4b")
            return PT_FFMPEG_AUDIO_ENGINE;
        // Type 4 has no enumerator; its entry in kPlaybackTypeNames is "Quicktime engine".
        if (extension == L"m4p")
            return 4;
        return PT_VIDEO_ENGINE;
    }
    return extension == L"kvweb" ? PT_WEBPAGE_VIEWER : PT_EXTERNAL_DEFAULT;
}
