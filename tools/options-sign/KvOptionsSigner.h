// The making side of custom options files ("ZWCO0002", enciphered payload,
// signed trailer), shared by options-sign and the fuzz target that reads
// such files: it signs with the private exponent, so it never ships.
#pragma once

#include "core/KvBuffer.h"
#include "settings/BigNum.h"

#include <string>

// The number as digit text over BigNumBase64Alphabet; empty when it does not fit.
std::string KvOptionsDigitText(const BigNum& n);

// The custom options file of the document, signed with the key: the magic,
// the payload enciphered with the payload password, and the trailer with the
// digest and its signature enciphered with the trailer password (the
// signed-file settings in force). False with the reason when enciphering or
// signing fails or the key is too large for the trailer.
bool KvSignOptions(const BigNumKey& key, const std::string& xml, KvBuffer& file, std::string& error);
