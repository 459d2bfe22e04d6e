// The 148 genre names of the standard-genre item (the extended ID3v1
// list): the item stores index + 1, a custom genre text "(n)" names index n.
#pragma once

const int kMP4GenreCount = 148;

// The name of an index; null outside 0 to 147.
const char* KvGetGenreName(int index);
// The index of the name compared exactly, letter case included; -1 when
// the text is no name of the list.
int KvFindGenreName(const wchar_t* text);
