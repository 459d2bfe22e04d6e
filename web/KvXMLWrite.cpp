// Writing into a KvXMLDocument: every edit changes the text once and then
// corrects the element index by walking only the nodes after the change.
#include "web/KvXMLDocument.h"

#include "web/KvXMLScan.h"

#include <climits>
#include <cwchar>
#include <vector>

namespace
{

// Two characters long; InsertNodeText relies on that when it adds 2 to the offset of markup that
// has a line break written in front of it.
const wchar_t kLineBreak[] = L"\r\n";

inline bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

// An unquoted value is read up to the '>', so it takes the "/" of "/>" (or
// the "?" of "?>"); edits leave that character with the tag. Byte offsets.
int UnquotedValueEnd(const unsigned char* text, int start, int end)
{
    // For the tag end b=1/> the value is taken as "1/" and is cut back to "1". Reading text[end]
    // at the very end of the text is fine because the text is followed by zero bytes.
    if (end > start && (text[end - 1] == '/' || text[end - 1] == '?') && text[end] == '>')
        return end - 1;
    return end;
}

bool Contains(const wchar_t* text, const wchar_t* what)
{
    // Null text counts as containing nothing, so the checks in BuildNodeText pass it.
    return text && KvString(text).Find(what) >= 0;
}

}  // namespace

// --- text building -------------------------------------------------------------------------------

KvString KvXMLDocument::EscapeText(const wchar_t* value, int flags)
{
    KvString text(value);
    // The two masks differ in the bits 0x0c, which EscapeQuotes adds. SetAttribute passes it
    // because its value is put between double quotes.
    text.EscapeXML((flags & EscapeQuotes) ? 0x3e : 0x32);
    return text;
}

KvString KvXMLDocument::MakeCData(const wchar_t* value)
{
    KvString body(value);
    // A section cannot hold its own end mark, so the mark is split over two sections: a]]>b
    // becomes <![CDATA[a]]]]><![CDATA[>b]]>, which reads back as "a]]" followed by ">b".
    body.Replace(L"]]>", L"]]]]><![CDATA[>");
    KvString text(L"<![CDATA[");
    text += body;
    text += L"]]>";
    return text;
}

// Rejects names that would change the markup around them; null and empty names fail too. The rule
// for the first character holds for elements alone, so "1st" is refused as an element name but
// passes as an attribute name.
bool KvXMLDocument::IsWritableName(const wchar_t* name, bool elementName)
{
    if (!name || !*name)
        return false;
    const wchar_t first = name[0];
    // The first character must start a start tag when read back.
    if (elementName && !((first >= L'A' && first <= L'Z') || first == L':' || first == L'_' || first > L'`'))
        return false;
    for (const wchar_t* p = name; *p; ++p)
    {
        const wchar_t c = *p;
        // These characters would end the name, the tag or a value early when the text is read
        // back. Tabs and line breaks fall under c < 32.
        if (c < 32 || c == L' ' || c == L'<' || c == L'>' || c == L'=' || c == L'/' || c == L'\\' ||
            c == L'?' || c == L'!' || c == L'"' || c == L'\'' || c == L'&')
            return false;
    }
    return true;
}

// Turns a node's content into the markup for its kind, for both AddNode and SetData. A false
// result means the content cannot be written as that kind, and callers test for it before they
// touch the document.
bool KvXMLDocument::BuildNodeText(int kind, const wchar_t* text, KvString& markup)
{
    markup.Empty();
    switch (kind)
    {
    case KvXMLNodeElement:
        if (!IsWritableName(text, true))
            return false;
        // For an element the text is the tag name, and the result is always a tag that closes
        // itself.
        markup.AppendPieces(L"<", text, L"/>");
        return true;
    case KvXMLNodeText:
    case KvXMLNodeWhitespace:
        // White space goes through the same escaping as text. Quotes need no special flag here, as
        // the result stands outside a tag.
        markup = EscapeText(text, 0);
        return true;
    case KvXMLNodeCData:
        if (Contains(text, L"]]>"))
            return false;
        markup.AppendPieces(L"<![CDATA[", text, L"]]>");
        return true;
    case KvXMLNodeProcessingInstruction:
        // The text must not end the instruction early.
        if (Contains(text, L"?>"))
            return false;
        markup.AppendPieces(L"<?", text, L"?>");
        return true;
    case KvXMLNodeComment:
        if (Contains(text, L"-->"))
            return false;
        markup.AppendPieces(L"<!--", text, L"-->");
        return true;
    case KvXMLNodeDocType:
        // Taken over verbatim: the caller supplies the complete declaration, with its delimiters.
        markup = text;
        return true;
    case KvXMLNodeLoneEndTag:
        return false;
    default:
        // A kind not listed above succeeds with empty markup. Callers then see a node of length 0
        // and fall back to the element before it.
        return true;
    }
}

// --- index upkeep --------------------------------------------------------------------------------

void KvXMLDocument::ReplaceText(int offset, int count, const wchar_t* text)
{
    // As KvString's Delete and then InsertText would change the text.
    const int length = m_text.Length();
    // The length is capped at half of INT_MAX, which keeps it within an int.
    const int inserted = text ? (int)wcsnlen(text, (size_t)(INT_MAX / 2)) : 0;
    int at = offset;
    int removed = count;
    // A negative offset uses up part of the count: offset -2 with count 5 removes the 3 characters
    // at the start of the text.
    if (at < 0)
    {
        removed += at;
        at = 0;
    }
    if (at >= length || removed <= 0)
        removed = 0;
    else if (removed > length - at)
        removed = length - at;
    int insertAt = offset < 0 ? 0 : offset;
    // The insertion point is clamped to the text that is left after the removal, so an offset
    // beyond the end appends.
    if (insertAt > length - removed)
        insertAt = length - removed;
    // One replacement does both steps when they meet at the same place. They differ when the
    // offset lies beyond the end: with 10 characters and offset 12 nothing is removed and the new
    // text goes in at 10.
    if (insertAt == at)
    {
        m_text.Replace(at, removed, text, inserted);
        return;
    }
    m_text.Replace(at, removed, nullptr, 0);
    m_text.Replace(insertAt, 0, text, inserted);
}

// Moves the descendants of a node but not the node itself, whose offset the caller has to correct.
// The walk uses the child, next and parent links instead of a stack or recursion, so those links
// must be intact.
void KvXMLDocument::ShiftSubtree(uint32_t id, int delta)
{
    uint32_t d = Node(id).firstChild;
    while (d)
    {
        Node(d).offset += delta;
        if (Node(d).firstChild)
        {
            d = Node(d).firstChild;
            continue;
        }
        // Climbs from a last sibling to the nearest ancestor that has a next one. Reaching id
        // again means the subtree is done; the siblings of id are never entered.
        while (d != id && !Node(d).next)
            d = Node(d).parent;
        if (d == id)
            break;
        d = Node(d).next;
    }
}

// Corrects the index after the text changed at or inside id. Following siblings move with their
// subtrees, the parent grows, and the same is repeated one level up until the document node is
// reached. The offset and length of id itself stay as they are, so callers set those themselves.
// With skipSubtree the descendants of id also stay, for cases where they are already right or
// about to be freed.
void KvXMLDocument::ShiftOffsets(uint32_t id, int delta, bool skipSubtree)
{
    if (delta == 0)
        return;
    if (!skipSubtree)
        ShiftSubtree(id, delta);
    uint32_t n = id;
    while (n != 0)
    {
        // A fragment's scratch record (start-tag length 0) ends the walk like
        // the document node does.
        if (Node(n).startTagLength == 0)
            break;
        for (uint32_t s = Node(n).next; s; s = Node(s).next)
        {
            Node(s).offset += delta;
            ShiftSubtree(s, delta);
        }
        const uint32_t p = Node(n).parent;
        Node(p).length += delta;
        n = p;
    }
}

// Corrects the index after a change in the text between elements, which has no node of its own.
// Here id is the element in front of the change, or 0 when the change comes before the first child
// of parent.
void KvXMLDocument::AdjustLengths(uint32_t parent, uint32_t id, int delta)
{
    if (id)
    {
        ShiftOffsets(id, delta, true);
        return;
    }
    const uint32_t first = Node(parent).firstChild;
    if (first)
    {
        // The first child lies behind the change, so it moves too; ShiftOffsets would leave its
        // own offset alone.
        Node(first).offset += delta;
        ShiftOffsets(first, delta, false);
    }
    else
    {
        // Without child elements there is nothing inside to move. The parent grows, and what
        // follows it moves unless it is the document node.
        Node(parent).length += delta;
        if (parent)
            ShiftOffsets(parent, delta, true);
    }
}

// Puts a node into the child list of parent, behind after or in front when after is 0. Siblings
// form a list whose last next link is 0, while the prev link of the first child points to the last
// child; KvXMLNodeFlagFirstChild tells that link from a real previous one. Offsets and lengths are
// left to the caller.
void KvXMLDocument::LinkNode(uint32_t parent, uint32_t after, uint32_t id)
{
    KvXMLNode& N = Node(id);
    N.parent = parent;
    if (after)
    {
        KvXMLNode& A = Node(after);
        const uint32_t old = A.next;
        N.next = old;
        // With no next sibling the new node is the last one, so the first child's prev link must
        // point to it.
        if (old)
            Node(old).prev = id;
        else
            Node(Node(parent).firstChild).prev = id;
        A.next = id;
        N.prev = after;
        N.flags &= ~(uint32_t)KvXMLNodeFlagFirstChild;
    }
    else
    {
        const uint32_t old = Node(parent).firstChild;
        N.flags |= KvXMLNodeFlagFirstChild;
        N.next = old;
        if (old)
        {
            // The new first child takes over the link to the last child. If old was the sole
            // child, that link was old itself, which is still right.
            N.prev = Node(old).prev;
            Node(old).flags &= ~(uint32_t)KvXMLNodeFlagFirstChild;
            Node(old).prev = id;
        }
        else
        {
            // A sole child is its own last sibling.
            N.prev = id;
        }
        Node(parent).firstChild = id;
    }
    // Elements at the top of the document have depth 0. Depths below the node are not touched, so
    // a linked subtree must have been parsed at the right depth.
    N.depth = parent ? Node(parent).depth + 1 : 0;
}

// Takes a node out of its sibling list, frees it with its descendants and returns the sibling
// before it, or 0 when it was the first. Offsets are not corrected, and a walk that starts at id
// must run before this call.
uint32_t KvXMLDocument::UnlinkNode(uint32_t id)
{
    KvXMLNode& N = Node(id);
    const uint32_t parent = N.parent;
    const uint32_t next = N.next;
    uint32_t prev = 0;
    if (N.flags & KvXMLNodeFlagFirstChild)
    {
        // N.prev is the last child here and not a previous sibling, so prev stays 0.
        Node(parent).firstChild = next;
        if (next)
        {
            Node(next).flags |= KvXMLNodeFlagFirstChild;
            // The last-child link moves over; the last is N's previous link.
            Node(next).prev = N.prev;
        }
    }
    else
    {
        prev = N.prev;
        Node(prev).next = next;
        if (next)
            Node(next).prev = prev;
        else
            Node(Node(parent).firstChild).prev = prev;
    }
    FreeSubtree(id);
    return prev;
}

void KvXMLDocument::FreeNode(uint32_t id)
{
    KvXMLNode& N = Node(id);
    // Overwrites the whole flag word and reuses the next link for the free list. Whatever is still
    // needed from the node must be read before this.
    N.flags = KvXMLNodeFlagFree;
    N.next = m_freeHead;
    m_freeHead = id;
}

uint32_t KvXMLDocument::FreeSubtree(uint32_t id)
{
    // Read before the node is freed, so that a caller can step through a child list while freeing
    // it, as SetSubDoc does.
    const uint32_t oldNext = Node(id).next;
    std::vector<uint32_t> ids;
    ids.push_back(id);
    // Collect first: freeing rewrites the next links the walk follows.
    for (size_t i = 0; i < ids.size(); ++i)
        for (uint32_t c = Node(ids[i]).firstChild; c; c = Node(c).next)
            ids.push_back(c);
    for (uint32_t n : ids)
        FreeNode(n);
    return oldNext;
}

bool KvXMLDocument::DepthAllowsElement(uint32_t parent) const
{
    // The parser opens elements up to depth KvXMLMaxDepth - 2 only; a new
    // element deeper than that would read back differently.
    return parent == 0 || Node(parent).depth + 2 < KvXMLMaxDepth;
}

// --- insertion -----------------------------------------------------------------------------------

void KvXMLDocument::ChooseInsertPlace(int flags, uint32_t& P, uint32_t& R, InsertRequest& request) const
{
    // A child goes next to m_child inside the current element; otherwise the new node goes next to
    // the current position under m_parent.
    if (flags & AsChild)
    {
        P = m_current;
        R = m_child;
    }
    else
    {
        P = m_parent;
        R = m_current;
        // When the position is on a node that is not an element, its range travels in the request.
        // A length other than 0 tells InsertNodeText to use that range rather than the element R.
        if (m_nodeLength)
        {
            request.kind = m_kind;
            request.offset = m_nodeOffset;
            request.length = m_nodeLength;
        }
    }
}

// Writes request.markup under P next to R and returns how many characters it replaced, or -1 with
// nothing changed. On return, request holds where the markup landed, its length without line
// breaks, the sibling before it and the count of characters written. The tag lengths of P are
// updated here; its total length and the offsets behind it are not, so callers must apply written
// minus the returned count.
int KvXMLDocument::InsertNodeText(uint32_t P, uint32_t R, InsertRequest& request)
{
    const int flags = request.flags;
    const KvXMLNode& PN = Node(P);
    // The start tag is the whole element, as in <a/> or an <a> that is not ended. Either has to be
    // opened up before it can hold content, whereas <a></a> counts as isEmpty.
    const bool noEndTag = P != 0 && PN.startTagLength == PN.length;
    const bool notEnded = noEndTag && (PN.flags & KvXMLNodeFlagNotEnded);
    const bool isEmpty = P != 0 && !noEndTag && PN.ContentLength() == 0;
    // Opening up an element at the deepest level would make the text read
    // back differently from the index.
    if (noEndTag && PN.depth + 1 >= KvXMLMaxDepth)
        return -1;

    // For <a/> at offset 0 the content offset is 4, but the slash is about to go, so the markup
    // will start at 3, right behind <a>.
    int offset;
    if (request.length != 0)
        offset = (flags & Before) ? request.offset : request.offset + request.length;
    else if (R != 0)
        offset = (flags & Before) ? Node(R).offset : Node(R).offset + Node(R).length;
    else if (noEndTag)
        offset = notEnded ? PN.ContentOffset() : PN.ContentOffset() - 1;
    else if (flags & (Before | ReplaceContent))
        offset = PN.ContentOffset();
    else
        offset = PN.offset + PN.length - PN.endTagLength;

    // Moves past white space that is followed by a tag or the end of the text, so an existing line
    // break stays in front of the new markup. Adding c after b in <b/>, line break, </a> thus puts
    // c on its own line before </a>. White space that leads into text is left behind the insertion
    // point.
    if (!(flags & (ReplaceContent | NoLineBreak)) && !noEndTag)
    {
        // White space is one byte a character.
        const unsigned char* t = m_text.Bytes();
        const int textLength = m_text.ByteLength();
        const int from = m_text.ByteOf(offset);
        int i = from;
        while (i < textLength && IsSpace(t[i]))
            ++i;
        if (i >= textLength || t[i] == '<')
            offset += i - from;
    }

    uint32_t prevSibling;
    // On a node that is not an element, R is the element in front of it, so it precedes the new
    // node whether that goes before or after.
    if (request.length != 0)
        prevSibling = R;
    else if (R != 0)
        prevSibling = (flags & Before) ? ((Node(R).flags & KvXMLNodeFlagFirstChild) ? 0 : Node(R).prev) : R;
    else if (flags & Before)
        prevSibling = 0;
    else
        prevSibling = LastChild(P);
    request.prevSibling = prevSibling;

    request.length = request.markup.GetLength();
    request.offset = offset;
    if (!(flags & NoLineBreak))
    {
        request.markup += kLineBreak;
        // In these two cases a line break is also written in front of the markup, which moves it 2
        // characters further.
        if (noEndTag || isEmpty)
            request.offset += 2;
    }

    int replaced = 0;
    if (noEndTag)
    {
        // The new text ends without '>', because the one that closed the old tag now closes the
        // end tag. Putting <b/> into <a/> without line breaks replaces the slash by the 8
        // characters ><b/></a, giving <a><b/></a>: 4 - 1 + 8 = 11 characters.
        KvString text(L">");
        if (!(flags & NoLineBreak))
            text += kLineBreak;
        text += request.markup;
        const KvString name = GetTagName(P);
        text += L"</";
        text += name;
        KvXMLNode& Pw = Node(P);
        if (notEnded)
        {
            // There is no slash to replace in <a>, so the text goes in front of its '>' and the
            // start tag keeps its length.
            ReplaceText(Pw.offset + Pw.length - 1, 0, text);
            Pw.flags &= ~(uint32_t)KvXMLNodeFlagNotEnded;
        }
        else
        {
            ReplaceText(Pw.offset + Pw.length - 2, 1, text);
            replaced = 1;
            // The slash was part of the start tag, and the new '>' takes its place at the end.
            Pw.startTagLength -= 1;
        }
        Pw.endTagLength = name.GetLength() + 3;
        request.written = text.GetLength();
    }
    else if (flags & ReplaceContent)
    {
        replaced = PN.ContentLength();
        ReplaceText(PN.ContentOffset(), replaced, request.markup);
        request.written = request.markup.GetLength();
    }
    else if (isEmpty && !(flags & NoLineBreak))
    {
        KvString text(kLineBreak);
        text += request.markup;
        ReplaceText(PN.ContentOffset(), 0, text);
        request.written = text.GetLength();
    }
    else
    {
        ReplaceText(offset, 0, request.markup);
        request.written = request.markup.GetLength();
    }
    return replaced;
}

// Builds the element's markup, lets InsertNodeText write it, then links a node for it and corrects
// the index. With AsChild the element becomes m_child and m_current stays; otherwise it becomes
// the current element.
bool KvXMLDocument::AddElement(const wchar_t* name, const wchar_t* value, int flags)
{
    const bool hasValue = value && *value;
    // An element without an end tag has nowhere to keep a value.
    if ((flags & NoEndTag) && hasValue)
        return false;
    if ((flags & AsChild) && !m_current)
        return false;
    if (!IsWritableName(name, true))
        return false;

    InsertRequest request;
    request.flags = flags;
    const int nameLength = (int)wcslen(name);
    int startTagLength;
    int endTagLength = 0;
    bool notEnded = false;
    if (hasValue)
    {
        const KvString body = (flags & CData) ? MakeCData(value) : EscapeText(value, flags);
        request.markup.AppendPieces(L"<", name, L">", body, L"</", name);
        request.markup += L'>';
        // For the name "item" the start tag <item> has 6 characters and the end tag </item> has 7.
        // These lengths must match the markup exactly, since content offsets are derived from
        // them.
        startTagLength = nameLength + 2;
        endTagLength = nameLength + 3;
    }
    else if (flags & NoEndTag)
    {
        request.markup.AppendPieces(L"<", name, L">");
        startTagLength = nameLength + 2;
        // The flag tells <item> from <item/> later, when InsertNodeText opens the element to put
        // content in.
        notEnded = true;
    }
    else if (flags & SpaceBeforeSlash)
    {
        request.markup.AppendPieces(L"<", name, L" />");
        startTagLength = nameLength + 4;
    }
    else
    {
        request.markup.AppendPieces(L"<", name, L"/>");
        startTagLength = nameLength + 3;
    }

    uint32_t P, R;
    ChooseInsertPlace(flags, P, R, request);

    if (!DepthAllowsElement(P))
        return false;
    // The node is taken before the text changes, so running out of nodes leaves the document as it
    // was.
    const uint32_t id = AllocNode();
    if (!id)
        return false;
    const int replaced = InsertNodeText(P, R, request);
    if (replaced < 0)
    {
        FreeNode(id);
        return false;
    }
    KvXMLNode& N = Node(id);
    N.offset = request.offset;
    N.length = request.length;
    N.startTagLength = startTagLength;
    N.endTagLength = endTagLength;
    // LinkNode changes just the first-child flag, so the rest of the flag word has to be set
    // before it runs.
    N.flags = notEnded ? KvXMLNodeFlagNotEnded : 0;
    N.firstChild = 0;
    N.next = 0;
    N.prev = 0;
    LinkNode(P, request.prevSibling, id);
    // Must follow LinkNode, since the walk starts from the new node's next and parent links. The
    // difference also covers line breaks and an end tag added to the parent.
    ShiftOffsets(id, request.written - replaced, false);

    if (flags & AsChild)
    {
        m_child = id;
    }
    else
    {
        m_current = id;
        m_child = 0;
    }
    m_kind = KvXMLNodeElement;
    ClearNonElement();
    return true;
}

bool KvXMLDocument::AddElement(const wchar_t* name, int value, int flags)
{
    return AddElement(name, KvStringFromInt(value), flags);
}

// Adds a node of the given kind beside the current position, never as a child of the current
// element. Elements get a node in the index; other kinds are known just by the offset and length
// kept with the position.
bool KvXMLDocument::AddNode(int kind, const wchar_t* text, int flags)
{
    InsertRequest request;
    if (!BuildNodeText(kind, text, request.markup))
        return false;
    // Instructions, comments and document types may get a line of their own. Around text a line
    // break would change the content, and elements added here go in without one as well.
    if (kind != KvXMLNodeProcessingInstruction && kind != KvXMLNodeComment && kind != KvXMLNodeDocType)
        flags |= NoLineBreak;
    request.flags = flags;
    if (m_nodeLength)
    {
        request.kind = m_kind;
        request.offset = m_nodeOffset;
        request.length = m_nodeLength;
    }
    uint32_t id = 0;
    if (kind == KvXMLNodeElement)
    {
        if (!DepthAllowsElement(m_parent))
            return false;
        id = AllocNode();
        if (!id)
            return false;
    }
    const int replaced = InsertNodeText(m_parent, m_current, request);
    if (replaced < 0)
    {
        if (id)
            FreeNode(id);
        return false;
    }
    if (kind == KvXMLNodeElement)
    {
        KvXMLNode& N = Node(id);
        N.offset = request.offset;
        N.length = request.length;
        // The markup is <name/>, so the start tag covers it all; InsertNodeText recognises an
        // element without an end tag by this equality.
        N.startTagLength = request.length;
        N.endTagLength = 0;
        N.flags = 0;
        N.firstChild = 0;
        N.next = 0;
        N.prev = 0;
        LinkNode(m_parent, request.prevSibling, id);
        m_current = id;
        m_kind = KvXMLNodeElement;
        ClearNonElement();
    }
    else
    {
        // The position is now the new node, with m_current as the element in front of it or 0.
        m_current = request.prevSibling;
        m_kind = kind;
        m_nodeOffset = request.offset;
        m_nodeLength = request.length;
        // Empty text leaves no node to stand on, so the position falls back to the element before
        // it.
        if (m_nodeLength == 0)
            m_kind = m_current ? KvXMLNodeElement : KvXMLNodeNone;
    }
    // Uses the updated m_current: the new element, or the one in front of the new node. In both
    // cases what follows it has to move.
    AdjustLengths(m_parent, m_current, request.written - replaced);
    m_child = 0;
    return true;
}

// Parses a fragment under a temporary node and returns that node, whose children are the
// fragment's top-level elements. Their offsets count from the start of the fragment. The caller
// must move the children elsewhere and free the temporary node; 0 means no node was available, and
// *ok is then left unset.
uint32_t KvXMLDocument::InsertFragment(const wchar_t* fragment, uint32_t depth, bool* ok)
{
    const uint32_t scratch = AllocNode();
    if (!scratch)
        return 0;
    KvXMLNode& S = Node(scratch);
    S = KvXMLNode();
    S.depth = (int32_t)depth;
    KvXMLTokenizer tokenizer(fragment, 0, m_flags);
    ParseElements(scratch, tokenizer);
    *ok = !(Node(scratch).flags & KvXMLNodeFlagParseError);
    return scratch;
}

// Parses the fragment on its own, writes its text beside or below the position and then moves the
// parsed nodes into the document. A fragment without an element is refused. One with a parse error
// is still inserted, but the result is false.
bool KvXMLDocument::AddSubDoc(const wchar_t* fragment, int flags)
{
    if ((flags & AsChild) && !m_current)
        return false;
    const KvString text(fragment);
    uint32_t P, R;
    InsertRequest request;
    ChooseInsertPlace(flags, P, R, request);
    bool ok = false;
    const uint32_t scratch = InsertFragment(text, P ? (uint32_t)Node(P).depth + 1 : 0, &ok);
    if (!scratch)
        return false;
    const uint32_t first = Node(scratch).firstChild;
    if (!first)
    {
        // Nothing to link: the fragment holds no element.
        FreeNode(scratch);
        return false;
    }
    if (Node(scratch).flags & KvXMLNodeFlagErrorInside)
        Node(P).flags |= KvXMLNodeFlagErrorInside;
    // The text no longer parses cleanly; IsWellFormed must not say otherwise.
    if (!ok)
        Node(0).flags |= KvXMLNodeFlagParseError;

    // Every top-level element is linked, so the text written runs from the
    // first one through the end of the last.
    std::vector<uint32_t> tops;
    // The ids are gathered first because LinkNode overwrites the next links.
    for (uint32_t e = first; e; e = Node(e).next)
        tops.push_back(e);
    int writtenStart = 0;
    if (ok)
    {
        const KvXMLNode& last = Node(tops.back());
        writtenStart = Node(first).offset;
        // Text outside the elements is dropped. In <!--x--><a/><b/> the first element is at 8 and
        // the last ends at 16, so the 8 characters <a/><b/> are written and writtenStart is 8.
        request.markup = text.Mid(writtenStart, last.offset + last.length - writtenStart);
        request.flags = flags;
    }
    else
    {
        // With a parse error the end of the last element cannot be relied on, so the fragment goes
        // in whole and its offsets count from 0.
        request.markup = text;
        request.flags = flags | NoLineBreak;
    }

    const int replaced = InsertNodeText(P, R, request);
    if (replaced < 0)
    {
        for (uint32_t e : tops)
            FreeSubtree(e);
        FreeNode(scratch);
        return false;
    }
    // Turns fragment offsets into document offsets. If that markup lands at 20, the move is 12: a
    // goes from 8 to 20 and b from 12 to 24.
    const int move = request.offset - writtenStart;
    uint32_t after = request.prevSibling;
    for (uint32_t e : tops)
    {
        Node(e).offset += move;
        ShiftSubtree(e, move);
        LinkNode(P, after, e);
        after = e;
    }
    // Frees just the temporary node; its old children now belong to P, so FreeSubtree must not be
    // used here.
    FreeNode(scratch);
    // Starts from the last inserted element, whose own subtree was already moved in the loop.
    ShiftOffsets(after, request.written - replaced, true);

    if (flags & AsChild)
    {
        m_child = first;
    }
    else
    {
        m_current = first;
        m_child = 0;
    }
    m_kind = KvXMLNodeElement;
    ClearNonElement();
    return ok;
}

// Replaces the whole content of the current element by the fragment, including text around its
// elements. It is refused when the position is on a node that is not an element.
bool KvXMLDocument::SetSubDoc(const wchar_t* fragment)
{
    if (!m_current || m_nodeLength)
        return false;
    const uint32_t cur = m_current;
    const KvString text(fragment);
    // The same test as in InsertNodeText, made before the old children are freed. It also means
    // that the later call cannot return -1.
    if (Node(cur).startTagLength == Node(cur).length && Node(cur).depth + 1 >= KvXMLMaxDepth)
        return false;

    for (uint32_t c = Node(cur).firstChild; c;)
        c = FreeSubtree(c);
    Node(cur).firstChild = 0;
    PrunePositions();

    bool ok = false;
    const uint32_t scratch = InsertFragment(text, (uint32_t)Node(cur).depth + 1, &ok);
    if (!scratch)
        return false;
    // The old content is gone, so its error mark goes with it and the mark of the new content
    // takes its place.
    Node(cur).flags = (Node(cur).flags & ~(uint32_t)KvXMLNodeFlagErrorInside) |
                      (Node(scratch).flags & KvXMLNodeFlagErrorInside);
    if (!ok)
        Node(0).flags |= KvXMLNodeFlagParseError;

    InsertRequest request;
    request.flags = ReplaceContent | NoLineBreak;
    request.markup = text;
    const int replaced = InsertNodeText(cur, 0, request);
    const uint32_t first = Node(scratch).firstChild;
    if (first)
    {
        Node(first).offset += request.offset;
        // Has to run while the parent is still the temporary node, where the upward walk stops.
        // With cur as parent it would add the offset to the lengths of cur and its ancestors.
        ShiftOffsets(first, request.offset, false);
        Node(cur).firstChild = first;
        for (uint32_t e = first; e; e = Node(e).next)
            Node(e).parent = cur;
    }
    FreeNode(scratch);
    const int delta = request.written - replaced;
    ShiftOffsets(cur, delta, true);
    // ShiftOffsets grows the ancestors but not cur itself.
    Node(cur).length += delta;

    m_child = 0;
    m_kind = KvXMLNodeElement;
    ClearNonElement();
    return ok;
}

// --- setting -------------------------------------------------------------------------------------

bool KvXMLDocument::SetData(uint32_t id, const wchar_t* text, int flags)
{
    // On a node that is not an element the text is rewritten in the node's own kind, and flags has
    // no effect: a comment stays a comment even with CData.
    if (id == m_current && m_nodeLength)
    {
        KvString markup;
        if (!BuildNodeText(m_kind, text, markup))
            return false;
        const int delta = markup.GetLength() - m_nodeLength;
        ReplaceText(m_nodeOffset, m_nodeLength, markup);
        // The change lies behind m_current, so that element keeps its offset and length while what
        // follows moves.
        AdjustLengths(m_parent, m_current, delta);
        m_nodeLength = markup.GetLength();
        if (m_nodeLength == 0)
            m_kind = m_current ? KvXMLNodeElement : KvXMLNodeNone;
        return true;
    }
    // An element with child elements is refused, since replacing its content would leave their
    // nodes without text.
    if (!IsElement(id) || Node(id).firstChild)
        return false;
    InsertRequest request;
    request.flags = ReplaceContent | NoLineBreak;
    request.markup = (flags & CData) ? MakeCData(text) : EscapeText(text, flags);
    // An element written as <a/> is opened up even for empty text and becomes <a></a>.
    const int replaced = InsertNodeText(id, 0, request);
    if (replaced < 0)
        return false;
    const int delta = request.written - replaced;
    ShiftOffsets(id, delta, false);
    Node(id).length += delta;
    // The content is now plain text or CDATA written here, so no stray markup is left in it.
    Node(id).flags &= ~(uint32_t)KvXMLNodeFlagErrorInside;
    return true;
}

bool KvXMLDocument::SetData(uint32_t id, int value, int)
{
    // The flags argument is ignored, as a number needs neither escaping nor CDATA.
    return SetData(id, KvStringFromInt(value), 0);
}

bool KvXMLDocument::SetElementData(const wchar_t* path, const wchar_t* text, int flags)
{
    if (!FindElement(path))
        return false;
    return SetData(m_current, text, flags);
}

// Decides whose attributes are meant and where scanning starts: 2 characters in, past <?, for an
// instruction, or 1 in, past <, for an element. The instruction comes first because m_current then
// names the element in front of it. On any other kind of node the answer is false, and the outputs
// are set just when it is true.
bool KvXMLDocument::AttributeTarget(uint32_t id, const wchar_t* name, int* scanStart,
                                    bool* onInstruction) const
{
    if (!name)
        return false;
    if (id == m_current && m_nodeLength && m_kind == KvXMLNodeProcessingInstruction)
    {
        *scanStart = m_nodeOffset + 2;
        *onInstruction = true;
        return true;
    }
    if (id != 0 && m_kind == KvXMLNodeElement && IsElement(id))
    {
        *scanStart = Node(id).offset + 1;
        *onInstruction = false;
        return true;
    }
    return false;
}

// Changes the value of an attribute or adds the attribute when it is not found. The value is
// written in double quotes, whatever quoting it had before.
bool KvXMLDocument::SetAttribute(uint32_t id, const wchar_t* name, const wchar_t* value)
{
    int scanStart;
    bool onInstruction;
    if (!AttributeTarget(id, name, &scanStart, &onInstruction) || !IsWritableName(name, false))
        return false;
    KvXMLTextTokenizer tokenizer(m_text, m_text.ByteOf(scanStart), m_flags);
    const bool found = tokenizer.FindAttribute(name, 0);

    KvString quoted(L"\"");
    quoted += EscapeText(value, EscapeQuotes);
    quoted += L'"';
    // The tokenizer counts bytes; the text is changed in characters.
    int atByte;
    int endByte;
    KvString replacement;
    if (found && tokenizer.attrNameStart == tokenizer.tokenStart)
    {
        // A bare name: it keeps its name and gets the value.
        atByte = endByte = tokenizer.valueEnd;
        replacement = L"=";
        replacement += quoted;
    }
    else if (found)
    {
        // The range takes in both old quotes, as the replacement brings its own: b='1' becomes
        // b="2".
        atByte = tokenizer.valueQuoted ? tokenizer.tokenStart - 1 : tokenizer.tokenStart;
        endByte = tokenizer.valueQuoted ? tokenizer.valueEnd
                                        : UnquotedValueEnd(m_text.Bytes(), atByte, tokenizer.valueEnd);
        replacement = quoted;
    }
    else
    {
        // A missing attribute goes in where the scan ended, with a space to part it from what
        // comes before.
        atByte = endByte = tokenizer.scanEnd;
        replacement.AppendPieces(L" ", name, L"=", quoted);
    }
    // The byte positions belong to the old text, so they are converted before ReplaceText changes
    // it.
    const int at = m_text.CharOf(atByte);
    const int count = m_text.CharOf(endByte) - at;
    ReplaceText(at, count, replacement);
    const int delta = replacement.GetLength() - count;
    if (onInstruction)
    {
        // An instruction has no node in the index, so its length is kept with the position and the
        // change counts as one behind m_current.
        AdjustLengths(m_parent, m_current, delta);
        m_nodeLength += delta;
    }
    else
    {
        Node(id).startTagLength += delta;
        Node(id).length += delta;
        // The start tag lies in front of the content, so the descendants move as well.
        ShiftOffsets(id, delta, false);
    }
    return true;
}

bool KvXMLDocument::SetAttribute(uint32_t id, const wchar_t* name, int value)
{
    return SetAttribute(id, name, KvStringFromInt(value));
}

bool KvXMLDocument::RemoveAttribute(uint32_t id, const wchar_t* name)
{
    int scanStart;
    bool onInstruction;
    if (!AttributeTarget(id, name, &scanStart, &onInstruction))
        return false;
    KvXMLTextTokenizer tokenizer(m_text, m_text.ByteOf(scanStart), m_flags);
    if (!tokenizer.FindAttribute(name, 0))
        return false;
    const int endByte = tokenizer.valueQuoted
                            ? tokenizer.valueEnd
                            : UnquotedValueEnd(m_text.Bytes(), tokenizer.tokenStart, tokenizer.valueEnd);
    // The cut begins at attrPrevEnd rather than at the name, so what lies between the two goes
    // with the attribute.
    const int at = m_text.CharOf(tokenizer.attrPrevEnd);
    const int count = m_text.CharOf(endByte) - at;
    ReplaceText(at, count, nullptr);
    if (onInstruction)
    {
        AdjustLengths(m_parent, m_current, -count);
        m_nodeLength -= count;
    }
    else
    {
        Node(id).startTagLength -= count;
        Node(id).length -= count;
        ShiftOffsets(id, -count, false);
    }
    return true;
}

// --- removing ------------------------------------------------------------------------------------

uint32_t KvXMLDocument::RemoveElementAt(uint32_t id)
{
    const int offset = Node(id).offset;
    int count = Node(id).length;
    // White space is one byte a character.
    const unsigned char* t = m_text.Bytes();
    const int textLength = m_text.ByteLength();
    const int from = m_text.ByteOf(offset + count);
    int i = from;
    while (i < textLength && IsSpace(t[i]))
        ++i;
    // Trailing white space goes too when a tag or the end of the text follows: removing a from
    // <a/>, line break, <b/> takes 4 + 2 characters. In front of text it is content and stays.
    if (i >= textLength || t[i] == '<')
        count += i - from;
    ReplaceText(offset, count, nullptr);
    // Must come before UnlinkNode, which frees the node whose links this walk starts from.
    ShiftOffsets(id, -count, true);
    const uint32_t prev = UnlinkNode(id);
    PrunePositions();
    return prev;
}

bool KvXMLDocument::RemoveElement()
{
    if (!m_current || m_nodeLength)
        return false;
    m_current = RemoveElementAt(m_current);
    m_child = 0;
    // Without a sibling in front, the position is before the first element under the same parent.
    m_kind = m_current ? KvXMLNodeElement : KvXMLNodeNone;
    ClearNonElement();
    return true;
}

bool KvXMLDocument::RemoveChildElement()
{
    if (!m_child)
        return false;
    m_child = RemoveElementAt(m_child);
    return true;
}

bool KvXMLDocument::RemoveNode()
{
    return RemoveNodeAt();
}

// Removes the node at the position, element or not, and moves the position to whatever stood
// directly in front of it. Unlike RemoveElementAt it leaves the white space behind an element in
// place.
bool KvXMLDocument::RemoveNodeAt()
{
    int rangeStart;
    int rangeLength;
    uint32_t reference;
    // Noted now because m_kind is overwritten before the end, where this is needed.
    const bool loneEndTag = m_nodeLength && m_kind == KvXMLNodeLoneEndTag;
    if (m_nodeLength)
    {
        rangeStart = m_nodeOffset;
        rangeLength = m_nodeLength;
        reference = m_current;
    }
    else if (m_current)
    {
        // The range is copied first, since UnlinkNode frees the node.
        rangeStart = Node(m_current).offset;
        rangeLength = Node(m_current).length;
        reference = UnlinkNode(m_current);
        PrunePositions();
    }
    else
    {
        return false;
    }

    // The node before the removed range becomes the position.
    const uint32_t P = m_parent;
    // Nodes that are not elements are missing from the index, so the text from the end of the
    // previous element, or from the start of the content, is read again to find the last one
    // before the range.
    int scan = reference ? Node(reference).offset + Node(reference).length
                         : (P ? Node(P).ContentOffset() : 0);
    int foundKind = 0;
    int foundOffset = 0;   // bytes, as the tokenizer counts
    const int rangeStartByte = m_text.ByteOf(rangeStart);
    KvXMLTextTokenizer tokenizer(m_text, m_text.ByteOf(scan), m_flags);
    KvXMLTagRecord record;
    while (tokenizer.position < rangeStartByte)
    {
        const int kind = tokenizer.NextNodeFast(record);
        if (kind == KvXMLTokenEndOfText || kind == KvXMLNodeElement || record.offset >= rangeStartByte)
            break;
        foundKind = kind == KvXMLTokenEndTag ? KvXMLNodeLoneEndTag
                    : kind == KvXMLTokenError ? KvXMLNodeErrorToken
                                              : kind;
        foundOffset = record.offset;
    }
    if (foundKind)
    {
        m_kind = foundKind;
        m_nodeOffset = m_text.CharOf(foundOffset);
        // The node found reaches up to the removed range. When b is removed from <a/>text<b/>, the
        // text starts at 4 and b at 8, so the position becomes a text node of length 4.
        m_nodeLength = rangeStart - m_nodeOffset;
    }
    else
    {
        m_kind = reference ? KvXMLNodeElement : KvXMLNodeNone;
        ClearNonElement();
    }
    m_current = reference;

    // Comes after the scan, which still needed the old text and its offsets.
    ReplaceText(rangeStart, rangeLength, nullptr);
    AdjustLengths(P, reference, -rangeLength);
    m_child = 0;

    if (loneEndTag)
    {
        // The parent keeps its error mark only while its content still holds
        // something that is not an element, text or the like.
        const KvXMLNode& PN = Node(P);
        const int contentStart = P ? PN.ContentOffset() : 0;
        const int contentEnd = m_text.ByteOf(P ? PN.offset + PN.length - PN.endTagLength : m_text.Length());
        KvXMLTextTokenizer content(m_text, m_text.ByteOf(contentStart), m_flags);
        uint32_t nextChild = PN.firstChild;
        for (;;)
        {
            const int kind = content.NextNodeFast(record);
            if (kind == KvXMLNodeElement)
            {
                // The tokenizer reports just the start of a child element, so the index is used to
                // jump behind its end. The children are taken in order, in step with the text.
                if (nextChild)
                {
                    content.position = m_text.ByteOf(Node(nextChild).offset + Node(nextChild).length);
                    nextChild = Node(nextChild).next;
                }
                continue;
            }
            if (kind == KvXMLTokenEndTag || kind == KvXMLTokenError || kind == KvXMLTokenEndOfText)
            {
                // Both are byte offsets. Stopping exactly where the content ends means that the
                // parent's own end tag or the end of the text was reached; an earlier stop is
                // another stray end tag or error, and the mark stays.
                if (record.offset == contentEnd)
                    Node(P).flags &= ~(uint32_t)KvXMLNodeFlagErrorInside;
                break;
            }
        }
    }
    return true;
}
