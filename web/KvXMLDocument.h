// The XML document: the document's text (kept as its UTF-8 bytes, offsets
// counting its characters) plus a compact index of its elements, a
// three-level cursor, a path language and saved positions.
#pragma once

#include "core/KvString.h"
#include "core/KvTypes.h"
#include "web/KvXMLText.h"

#include <cstdint>

// Kinds of nodes met while scanning, as reported by FindNextNode and used by
// the add operations.
enum KvXMLNodeType
{
    KvXMLNodeNone = 0,
    KvXMLNodeElement = 1,
    KvXMLNodeText = 2,
    KvXMLNodeWhitespace = 4,
    KvXMLNodeCData = 8,
    KvXMLNodeProcessingInstruction = 16,
    KvXMLNodeComment = 32,
    KvXMLNodeDocType = 64,
    KvXMLNodeLoneEndTag = 128,
    KvXMLNodeErrorToken = 0x8000
};

// Token results of KvXMLTokenizer::NextNode besides the node kinds above.
enum
{
    KvXMLTokenEndTag = 0,
    KvXMLTokenError = -1,
    KvXMLTokenEndOfText = -2
};

// Flags of a node record.
enum
{
    KvXMLNodeFlagFree = 0x20000,        // on the free list
    KvXMLNodeFlagFirstChild = 0x80000,  // first child of its parent
    KvXMLNodeFlagNotEnded = 0x100000,   // no end tag (closed by the parser or written so)
    KvXMLNodeFlagErrorInside = 0x200000, // a problem was found directly inside
    KvXMLNodeFlagParseError = 0x800000  // the node a parse ran under, when it found a problem
};

// Deepest nesting the parser builds: elements have depth 0 to KvXMLMaxDepth - 1.
// A start tag that would open a deeper level is kept as an element that is
// not ended, and the document is not well-formed.
const int KvXMLMaxDepth = 1024;

// One element. The fields are full 32-bit words so that long tags and deep
// documents cannot spill into each other.
struct KvXMLNode
{
    int32_t offset;          // text index of the element's '<'
    int32_t length;          // '<' through the end tag's '>', or the start tag alone
    int32_t startTagLength;  // also the content's offset relative to offset
    int32_t endTagLength;    // 0 while there is none
    int32_t depth;           // enclosing elements; the root element has 0
    uint32_t flags;          // KvXMLNodeFlag...
    uint32_t parent;         // 0 at the document level
    uint32_t firstChild;     // 0 when none
    uint32_t next;           // next sibling; on a free record the next free one
    uint32_t prev;           // previous sibling; on the first child the LAST child

    int ContentOffset() const { return offset + startTagLength; }
    int ContentLength() const { return length - startTagLength - endTagLength; }
    bool HasContent() const { return startTagLength != length; }
};

// Flags of a tag record.
enum
{
    KvXMLTagSelfClosed = 0x10000,   // a start tag that ends in "/>"
    KvXMLTagHasMessage = 0x40000    // an error token whose name holds its message
};

// The tokenizer's output for one token.
struct KvXMLTagRecord
{
    int kind = 0;         // the tokenizer's result
    int offset = 0;       // index of the token's first character
    int length = 0;       // characters
    uint32_t flags = 0;   // KvXMLTag...
    // Tag name of a start tag, name of a processing instruction, or the
    // message of an error token. Never cleared by the tokenizer.
    KvString name;
    // Where the name lies in the text (start tags, end tags, processing
    // instructions); set even when the name is not copied.
    int nameOffset = 0;
    int nameLength = 0;
};

// The scan state over a document's text (NUL-terminated).
class KvXMLTokenizer
{
public:
    KvXMLTokenizer(const wchar_t* text, int position, uint32_t flags)
        : text(text), position(position), flags(flags)
    {
    }

    // Scans one token at position; gives its kind (a KvXMLNodeType,
    // KvXMLTokenEndTag, KvXMLTokenError or KvXMLTokenEndOfText).
    int NextNode(KvXMLTagRecord& record);
    // The same without copying names into the record (the parser's form).
    int NextNodeFast(KvXMLTagRecord& record);
    // Skips white space; false at the end of the text (empty token). Otherwise
    // the token runs up to one of space, tab, LF, CR, < > = \ / ? ! (or is
    // that one character) and the position moves behind it.
    bool NextName();
    // Text from tokenStart through tokenEnd; empty when end < start.
    KvString GetToken() const;
    // From position (right after a start tag's '<' or a processing
    // instruction's "<?"): finds the attribute of that name (name-match
    // rule), or with a null name the attribute with that 0-based index. The
    // token then marks the value (the name for an index search or a bare
    // attribute). False when nothing matched.
    bool FindAttribute(const wchar_t* name, int index);

    // Moves index over white space; false when it stops on the terminating 0.
    static bool SkipWhitespace(const wchar_t* text, int& index);
    // The name-match rule: the k characters at name match pattern when they
    // equal its first k characters and the pattern goes on with NUL or one of
    // space = / [ ]. patternLength -1 means NUL-terminated. Flag 8 folds case.
    static bool NameMatches(const wchar_t* name, int k, const wchar_t* pattern, int patternLength,
                            uint32_t flags);

    int tokenStart = 0;   // first character of the last name token / end-tag name
    int tokenEnd = -1;    // its last character
    const wchar_t* text;
    int position;
    uint32_t flags;
    // Attribute search results (FindAttribute):
    int attrNameStart = -1;   // start of the matched attribute's name
    int attrPrevEnd = -1;     // end (exclusive) of the token before that name
    int valueEnd = -1;        // end (exclusive) of the value, closing quote included
    bool valueQuoted = false; // the value was written in quotes
    int scanEnd = -1;         // end (exclusive) of the last token before the scan stopped

private:
    int Scan(KvXMLTagRecord& record, bool copyName);
};

class KvXMLTextTokenizer;

// A named saved position.
struct KvXMLSavedPosition
{
    enum
    {
        IsCurrent = 1,
        IsChild = 2,
        InUse = 4,
        Last = 8
    };
    KvString name;
    uint32_t node = 0;
    uint32_t flags = 0;
};

class KvXMLDocument
{
public:
    enum
    {
        IgnoreCase = 8   // names compare ignoring case (set at construction)
    };
    static const int SavedPositionBuckets = 7;

    KvXMLDocument();
    explicit KvXMLDocument(const wchar_t* text);
    KvXMLDocument(const KvXMLDocument& other);
    KvXMLDocument& operator=(const KvXMLDocument& other);
    ~KvXMLDocument();

    void CopyFrom(const KvXMLDocument& other);

    // --- whole document ------------------------------------------------------
    // Each replaces the text, parses it and gives IsWellFormed.
    bool SetDocument(const KvString& text);
    bool SetDocumentText(const wchar_t* text);   // null: empty text
    // The same with the text as UTF-8 bytes (decoded as KvString::SetUTF8
    // would); well-formed bytes are taken over and the buffer left empty.
    bool SetDocumentBytes(KvBuffer& bytes);
    // Reads a local file or URL as UTF-8 (a mark becomes U+FEFF); false and
    // no change when it cannot be read, else the result of SetDocument.
    // Defined with the parser.
    bool LoadFile(const KvString& path);
    // Writes the text as UTF-8 without mark; the old file is replaced only by
    // a complete new one.
    bool SaveFile(const KvString& path) const;
    bool IsWellFormed() const;
    // Made from the bytes on the first call, then kept in step with edits.
    const KvString& GetDocumentText() const { return m_text.Wide(); }
    // Empty, or the first problem of the last parse with its offset.
    const KvString& GetErrorText() const { return m_errorText; }

    // --- node store ------------------------------------------------------------
    // Rebuilds the index from the text.
    bool Parse();
    // Room for ids below n (0: one and a half times the next fresh id).
    // False only when memory runs out.
    bool ReserveNodes(uint32_t n);
    // A record for a new node (the caller fills every field); 0 when memory runs out.
    uint32_t AllocNode();
    // Builds element nodes under parent from the tokenizer's text; gives the
    // first element created directly under parent.
    uint32_t ParseElements(uint32_t parent, KvXMLTokenizer& tokenizer);

    KvXMLNode& Node(uint32_t id) { return m_blocks[id >> 16][id & 0xFFFF]; }
    const KvXMLNode& Node(uint32_t id) const { return m_blocks[id >> 16][id & 0xFFFF]; }
    // An id of a live element (not 0, handed out, not free).
    bool IsElement(uint32_t id) const
    {
        return id != 0 && id < m_nextFresh && !(Node(id).flags & KvXMLNodeFlagFree);
    }
    uint32_t GetNextFreshId() const { return m_nextFresh; }
    uint32_t GetNodeCapacity() const { return m_capacity; }
    uint32_t GetRootElement() const { return Node(0).firstChild; }

    // --- position ------------------------------------------------------------
    uint32_t GetParentElement() const { return m_parent; }
    uint32_t GetCurrentElement() const { return m_current; }
    uint32_t GetChildElement() const { return m_child; }
    int GetCurrentKind() const { return m_kind; }
    int GetNodeOffset() const { return m_nodeOffset; }
    int GetNodeLength() const { return m_nodeLength; }
    // Back to the document level with nothing current.
    void ResetPosition();

    // --- moving ----------------------------------------------------------------
    bool EnterElement();
    bool LeaveElement();
    bool FindElement(const wchar_t* path = nullptr);
    bool FindChildElement(const wchar_t* path = nullptr, bool restart = false);
    bool FindPrevElement(const wchar_t* name = nullptr);
    bool FindPrevChildElement(const wchar_t* name = nullptr);
    // Next node of the current level whose kind is in the mask (0: any);
    // gives the kind, or 0 when there is none (position unchanged).
    int FindNextNode(int mask = 0);
    // The element a path leads to, 0 when none.
    uint32_t FindPath(uint32_t parent, uint32_t start, const wchar_t* path) const;

    // --- names and attributes ------------------------------------------------
    KvString GetTagName(uint32_t id) const;
    KvString GetNodeName() const;
    KvString GetAttribute(uint32_t id, const wchar_t* name) const;
    KvString GetAttributeName(int index) const;
    KvString GetChildAttribute(const wchar_t* path, const wchar_t* name);
    bool GetAttributeRange(const wchar_t* name, int* nameStart, int* nameToValueLength,
                           int* valueStart, int* valueLength) const;

    // --- content -----------------------------------------------------------------
    KvString GetData(uint32_t id) const;
    KvString GetTopElementData(const wchar_t* path);
    KvString GetChildData(const wchar_t* path);
    KvString GetContentText(uint32_t id) const;
    KvString GetElementMarkup(uint32_t id) const;
    bool GetElementRange(int* offset, int* length, int* contentOffset, int* contentLength) const;
    KvString GetElementPath(uint32_t id) const;
    // Entity and character references replaced; count -1: up to the NUL.
    // References outside Unicode and surrogates give U+FFFD.
    static KvString DecodeEntities(const wchar_t* text, int count = -1);

    // --- saved positions ---------------------------------------------------------
    bool SavePosition(const wchar_t* name);
    bool RestorePosition(const wchar_t* name);
    // Drops entries whose node has been freed.
    void PrunePositions();
    // Entries of one bucket's array (0 when it has none); for diagnostics.
    int GetSavedPositionSlots(int bucket) const;

    // --- writing and editing ------------------------------------------------------
    enum KvXMLAddFlags
    {
        CData = 0x1,             // a value is written as CDATA sections
        NoLineBreak = 0x2,       // no CR LF after the new node
        SpaceBeforeSlash = 0x4,  // an element without value as "<name />"
        NoEndTag = 0x10,         // an element without value as its start tag alone
        EscapeQuotes = 0x100,    // quotes in a value escaped as well
        ReplaceContent = 0x1000, // the new text replaces the whole content
        Before = 0x2000,         // before the current node instead of after it
        AsChild = 0x4000         // as a child of the current element, after the current child
    };

    // "&", "<", ">" as entities, controls below 32 (but tab, LF, CR) as "?"
    // and the character 1 as "&#x1;"; quotes too with EscapeQuotes.
    static KvString EscapeText(const wchar_t* value, int flags);
    // The value in CDATA sections; a "]]>" inside is split over two sections.
    static KvString MakeCData(const wchar_t* value);
    // Markup of a new node of the kind; false for a lone end tag, a CDATA text
    // holding "]]>", a comment holding "-->", a processing instruction holding
    // "?>" and an element name that would not read back.
    static bool BuildNodeText(int kind, const wchar_t* text, KvString& markup);
    // A name that is written into a tag and reads back as the same name.
    static bool IsWritableName(const wchar_t* name, bool elementName);

    // After the current element, or with AsChild inside it after the current
    // child. False without change for AsChild with nothing current, NoEndTag
    // with a value, or a name that would not read back.
    bool AddElement(const wchar_t* name, const wchar_t* value, int flags = 0);
    bool AddElement(const wchar_t* name, int value, int flags = 0);
    // A node of any kind after the current position.
    bool AddNode(int kind, const wchar_t* text, int flags = 0);
    // Parses the fragment and inserts it (after the current element, or with
    // AsChild as a child after the current child). A fragment with errors is
    // still inserted, whole and without line break, and gives false.
    bool AddSubDoc(const wchar_t* fragment, int flags = 0);
    // Replaces the whole content of the current element by the fragment.
    bool SetSubDoc(const wchar_t* fragment);

    // The current non-element node's markup (id = current), or the content of
    // an element without child elements.
    bool SetData(uint32_t id, const wchar_t* text, int flags = 0);
    bool SetData(uint32_t id, int value, int flags = 0);
    bool SetElementData(const wchar_t* path, const wchar_t* text, int flags = 0);
    // Sets or adds an attribute of the element's start tag (or of the current
    // processing instruction when id is current and the position is on one).
    bool SetAttribute(uint32_t id, const wchar_t* name, const wchar_t* value);
    bool SetAttribute(uint32_t id, const wchar_t* name, int value);
    bool RemoveAttribute(uint32_t id, const wchar_t* name);

    // The current element; its previous sibling becomes current.
    bool RemoveElement();
    // The current child; its previous sibling becomes the child.
    bool RemoveChildElement();
    // The current node, element or not; the position moves to the node before it.
    bool RemoveNode();

    // --- UTF-8 and UTF-16 conversions ------------------------------------------
    // The UTF-16 forms put one 16-bit unit into each 32-bit cell.

    // Next code point at *cursor; the cursor moves past it. A high surrogate
    // is joined with a low one after it; a high surrogate right before the
    // terminating 0 gives -1 and the cursor stays on the 0. Any other lone
    // surrogate, and a value above U+10FFFF, gives U+FFFD.
    static int ReadCodePoint(const KvChar** cursor);
    // Appends the UTF-8 bytes of the code point at *position (only counts
    // with a null buffer). Surrogates and values above U+10FFFF are written
    // as U+FFFD.
    static void EncodeUTF8(uint32_t codePoint, char* buffer, int* position);
    // The zero-terminated text as UTF-8 into at most bufferSize bytes; stops
    // before a character that does not fit and adds a zero byte when there is
    // room for it. Gives the bytes written without the zero; with a null
    // buffer the bytes the whole text needs.
    static int WideToUTF8(char* buffer, const KvChar* text, int bufferSize);
    // One UTF-8 sequence at *cursor; the cursor moves past the bytes used.
    // Bytes below 0x80 come back as they are (0 too). -1 for an invalid
    // sequence (stray continuation byte, bad lead byte, overlong form,
    // surrogate, above U+10FFFF); a missing continuation byte leaves the
    // cursor on the byte that broke the sequence.
    static int DecodeUTF8Char(const char** cursor);
    // Appends one cell (below 0x10000) or a surrogate pair at *position (only
    // counts with a null array). Surrogates and values above U+10FFFF are
    // written as U+FFFD.
    static void EncodeUTF16(uint32_t codePoint, KvChar* cells, int* position);
    // Decodes byteCount bytes of UTF-8 (up to a zero byte) into UTF-16 cells;
    // invalid sequences become U+FFFD and a sequence cut off by the count ends
    // the conversion. With cells, at most cellCapacity cells are written (a
    // pair only whole) and a 0 cell follows when room is left; gives the
    // bytes consumed. With null cells, gives the cells needed without the 0.
    static int UTF8ToWide(KvChar* cells, const char* bytes, int byteCount, int cellCapacity);
    // The "encoding" attribute of the text's leading <?...?> declaration, or
    // empty text.
    static KvString GetDeclaredEncoding(const KvChar* text);

private:
    // Where and what InsertNodeText writes.
    struct InsertRequest
    {
        int kind = 0;        // kind of the current non-element node
        int offset = 0;      // its offset; afterwards the new node's offset
        int length = 0;      // its length (0: none); afterwards the markup's length
        int flags = 0;       // KvXMLAddFlags
        KvString markup;     // may be extended by the insertion
        uint32_t prevSibling = 0;  // out: the element the new node follows
        int written = 0;     // out: characters inserted into the text
    };

    void ReplaceText(int offset, int count, const wchar_t* text);
    // Writes the request's markup under parent after (or before) reference;
    // gives the old characters replaced, -1 when nothing could be written.
    int InsertNodeText(uint32_t parent, uint32_t reference, InsertRequest& request);
    // Where an insertion goes: under the current element after the current
    // child with AsChild, else beside the current node, whose non-element
    // text (when the position is on one) the request then replaces.
    void ChooseInsertPlace(int flags, uint32_t& parent, uint32_t& reference, InsertRequest& request) const;
    void ShiftOffsets(uint32_t id, int delta, bool skipSubtree);
    void ShiftSubtree(uint32_t id, int delta);
    void AdjustLengths(uint32_t parent, uint32_t id, int delta);
    void LinkNode(uint32_t parent, uint32_t after, uint32_t id);
    uint32_t UnlinkNode(uint32_t id);
    uint32_t FreeSubtree(uint32_t id);
    void FreeNode(uint32_t id);
    uint32_t RemoveElementAt(uint32_t id);
    bool RemoveNodeAt();
    // The start tag or processing instruction SetAttribute and
    // RemoveAttribute work on: scan start and whether it is the current
    // processing instruction.
    bool AttributeTarget(uint32_t id, const wchar_t* name, int* scanStart, bool* onInstruction) const;
    bool DepthAllowsElement(uint32_t parent) const;
    uint32_t InsertFragment(const wchar_t* fragment, uint32_t depth, bool* ok);

    struct SavedBucket
    {
        int count = 0;
        KvXMLSavedPosition* entries = nullptr;
    };

    void Init();
    // Parse after the text was replaced; stored false: it could not be held.
    bool ParseNewText(bool stored);
    // The parse of the elements under one node (ParseElements), over the
    // wide tokenizer or the one over the document's bytes.
    template <class Tok>
    class ElementParser;
    void FreeBlocks();
    void FreeSavedPositions();
    void SetFirstError(const KvString& message);
    bool TagNameMatches(uint32_t id, const wchar_t* pattern) const;
    // Where the tag name lies, in bytes of the text.
    void TagNameExtent(uint32_t id, int* start, int* length) const;
    uint32_t LastChild(uint32_t parent) const;
    uint32_t PrevSibling(uint32_t id) const;
    bool ReadAttribute(uint32_t id, KvXMLTextTokenizer& tokenizer, const wchar_t* name,
                       int index) const;
    void ClearNonElement()
    {
        m_nodeOffset = 0;
        m_nodeLength = 0;
    }

    // Fields in the order of the design.
    KvXMLText m_text;
    KvString m_errorText;
    uint32_t m_parent;
    uint32_t m_current;
    uint32_t m_child;
    uint32_t m_nextFresh;
    uint32_t m_freeHead;
    int m_kind;
    int m_nodeOffset;
    int m_nodeLength;
    uint32_t m_flags;
    SavedBucket* m_saved;       // null or SavedPositionBuckets buckets
    KvXMLNode** m_blocks;
    uint32_t m_capacity;
    uint32_t m_blockTableCapacity;
};
