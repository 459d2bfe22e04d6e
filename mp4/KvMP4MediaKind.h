// What the tool library's file-type test asks of an MP4 file.
#pragma once

// The media kind of a valid MP4 file: 'v' with a video track, 'a' with
// audio only, 'o' otherwise; 0 when the file cannot be opened, read or
// validated. The signature of KvPlaybackProbes::getMP4MediaKind.
int KvGetMP4MediaKind(const wchar_t* path);
