// CFileInfo: the UITS payload block and the byte range its media hash covers.
#include "plugins/flac/CFileInfo.h"

#include "plugins/flac/CFlacFrameRange.h"

#include "core/KvBuffer.h"
#include "runtime/KvLog.h"

#include <cstring>

namespace flacsource {

namespace {

const FLAC__byte kUITSId[4] = {'U', 'I', 'T', 'S'};
// The payload is followed by a zero byte and filled with zeros to this.
const int64_t kPayloadAlignment = 8;
// A block's length field has 24 bits, of which the identifier takes 4 bytes.
const int64_t kMaxApplicationData = (int64_t(1) << 24) - 1 - 4;

// The type test comes first because the cast holds only for an APPLICATION block. UITS passes in
// both modes; UITZ passes only with acceptZ, so GetUITSBlock reads it while SetUITSPayload does
// not count it as an existing payload.
bool IsApplication(FLAC::Metadata::Iterator& it, bool acceptZ, KvOwnedPtr<FLAC::Metadata::Application>& block)
{
    if (it.get_block_type() != FLAC__METADATA_TYPE_APPLICATION)
        return false;
    block.Set(static_cast<FLAC::Metadata::Application*>(it.get_block()));
    if (!block)
        return false;
    const FLAC__byte* id = block->get_id();
    return std::memcmp(id, kUITSId, 3) == 0 && (id[3] == kUITSId[3] || (acceptZ && id[3] == 'Z'));
}

} // namespace

int CFileInfo::SetUITSPayload(const wchar_t* value)
{
    if (!m_chainRead)
        return 0;
    FLAC::Metadata::Iterator it;
    if (!it.is_valid())
        return 0;
    it.init(m_chain);
    KvOwnedPtr<FLAC::Metadata::Application> existing;
    // Besides looking for a payload, a full walk leaves the iterator on the last block, which is
    // where insert_block_after puts the new one.
    do
    {
        if (IsApplication(it, false, existing))
            return 0; // one payload per file
    } while (it.next());

    KvBuffer data;
    // A 13-byte text becomes 14 with its zero byte and 16 after padding. The limit is tested on
    // the padded length, before it is narrowed to 32 bits.
    if (!data.SetUTF8Text(KvString(value), true) || !data.PadToMultiple(kPayloadAlignment) ||
        data.GetLength() > kMaxApplicationData)
        return 0;
    FLAC::Metadata::Application* block = new (std::nothrow) FLAC::Metadata::Application;
    if (!block || !block->is_valid())
    {
        delete block;
        return 0;
    }
    block->set_id(kUITSId);
    // The chain takes the block when the insertion succeeds.
    if (!block->set_data(data.GetData(), uint32_t(data.GetLength())) || !it.insert_block_after(block))
    {
        delete block;
        return 0;
    }
    // Without this flag Close returns at once and the new block stays in memory only.
    m_modified = true;
    return 1;
}

KvString CFileInfo::GetUITSBlock()
{
    CLogScope scope(KV_LOG_IMPORT, L"CFileInfo::GetUITSBlock");
    KvString text;
    if (!m_readerOpen || !m_chainRead)
        return text;
    FLAC::Metadata::Iterator it;
    if (!it.is_valid())
        return text;
    it.init(m_chain);
    KvOwnedPtr<FLAC::Metadata::Application> block;
    do
    {
        // In a do-while loop, continue still evaluates it.next(), so the walk moves on.
        if (!IsApplication(it, true, block))
            continue;
        const uint32_t length = block->get_length();
        // The block length counts the 4 identifier bytes: 20 means 16 bytes of data. Lengths up to
        // 4 give 0 instead of wrapping around.
        const uint32_t dataLength = length > 4 ? length - 4 : 0;
        KvString found;
        if (dataLength > 0 && block->get_data())
            found.SetFromBytes(block->get_data(), dataLength, 2);
        scope.LogFormat4(L"uits=%s", found);
        // A later matching block replaces the text of an earlier one.
        text = found;
    } while (it.next());
    return text;
}

KvString CFileInfo::GetHashByteRange()
{
    // The answer stays 0-0 when the reader is closed or the range cannot be found.
    uint64_t start = 0, end = 0;
    if (m_readerOpen)
    {
        CFlacFrameRange range(m_reader.Get());
        if (!range.Find(start, end))
            start = end = 0;
    }
    return KvString::MakeFormatted(L"%d-%d", int64_t(start), int64_t(end));
}

} // namespace flacsource
