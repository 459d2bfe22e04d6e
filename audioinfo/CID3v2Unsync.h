// ID3v2 unsynchronisation: the scheme that keeps a tag free of false MPEG
// sync patterns by storing a 0x00 after a 0xFF, undone here, and the
// syncsafe numbers of tag and frame headers (seven bits in every byte).
#pragma once

#include "core/KvBuffer.h"

#include <cstdint>

// The largest syncsafe number: 28 bits.
const uint32_t ID3MaxSyncsafe = 0x0FFFFFFF;

// Copies input, dropping each 0x00 after a 0xFF, until the output holds limit
// bytes (limit < 0: no limit) or the input ends. consumed receives the input
// bytes used; the result is the number of bytes dropped.
int64_t Deunsynchronise(const KvByte* in, int64_t count, int64_t limit, KvBuffer& out, int64_t& consumed);
// Drops each 0x00 that follows a 0xFF, until the output has limit bytes
// (limit < 0: no limit) or the input ends; the data becomes the output.
void RemoveUnsynchronisation(KvBuffer& data, int64_t limit, int64_t& removed);

uint32_t SyncsafeDecode(const KvByte* bytes);
// value up to 268,435,455.
void SyncsafeEncode(uint32_t value, KvByte* bytes);
bool IsSyncsafe(const KvByte* bytes);

