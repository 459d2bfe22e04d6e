// The tokenizer over a document's own text (its UTF-8 bytes), for the
// document's operations: the rules of KvXMLTokenizer, with positions, token
// bounds and record offsets counted in bytes. Messages in records still give
// character offsets. Not for use outside the XML document.
#pragma once

#include "web/KvXMLDocument.h"

class KvXMLTextTokenizer
{
public:
    KvXMLTextTokenizer(const KvXMLText& store, int bytePosition, uint32_t flags)
        : store(store), text(store.Bytes()), position(bytePosition), flags(flags)
    {
    }

    int NextNode(KvXMLTagRecord& record);
    int NextNodeFast(KvXMLTagRecord& record);
    bool NextName();
    KvString GetToken() const;
    bool FindAttribute(const wchar_t* name, int index);

    const KvXMLText& store;
    int tokenStart = 0;
    int tokenEnd = -1;
    const unsigned char* text;
    int position;
    uint32_t flags;
    int attrNameStart = -1;
    int attrPrevEnd = -1;
    int valueEnd = -1;
    bool valueQuoted = false;
    int scanEnd = -1;
};

// The name-match rule with the name taken from a document's bytes; the
// pattern is wide text (patternLength -1: up to its NUL) or bytes of the
// same document (patternBytes of them).
bool KvXMLNameMatchesBytes(const unsigned char* name, int nameBytes, const wchar_t* pattern, int patternLength,
                           uint32_t flags);
bool KvXMLNameMatchesBytes(const unsigned char* name, int nameBytes, const unsigned char* pattern, int patternBytes,
                           uint32_t flags);
