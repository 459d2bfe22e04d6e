// CFileInfo: the cue sheet beside a file opened for one of its tracks,
// read into a CUESHEET block (with the strict rules of an audio CD when the
// stream is CD audio) and kept as text under the key CUESHEET.
#include "plugins/flac/CFileInfo.h"

#include "plugins/flac/CCueSheetParser.h"

#include "core/KvBuffer.h"
#include "core/KvStringArray.h"
#include "runtime/KvLog.h"

namespace flacsource {

namespace {

// No cue sheet comes near this; a larger file is not one.
const int64_t kMaxCueFile = int64_t(1) << 20;

} // namespace

int64_t CFileInfo::ParseCueTime(const KvString& text, uint32_t sampleRate)
{
    return CCueSheetParser::ParseTime(text, sampleRate);
}

bool CFileInfo::ParseCueSheet(const KvByte* file, size_t size, FLAC::Metadata::CueSheet& block,
                              uint64_t leadOutOffset, bool cd, uint32_t sampleRate, KvString& text)
{
    CLogScope scope(KV_LOG_IMPORT, L"CFileInfo::ImportCueSheetFrom");
    text.Empty();
    KvStringArray lines;
    CCueSheetParser::SplitLines(file, size, lines);
    CCueSheetParser parser(cd, leadOutOffset, cd ? CCueSheetParser::CdSampleRate : sampleRate);
    KvString collected;
    for (int i = 0; i < lines.GetCount(); ++i)
    {
        collected += lines[i];
        collected += L'\n';
        if (!parser.ReadLine(lines[i]))
        {
            scope.LogFormat4(L"Line %d breaks the rules", i + 1);
            return false;
        }
    }
    if (!parser.Finish(block))
        return false;
    text = collected;
    return true;
}

void CFileInfo::ImportCueFile()
{
    if (m_stream.totalSamples == 0)
        return;
    const bool cd = (m_stream.channels == 1 || m_stream.channels == 2) && m_stream.bitsPerSample == 16 &&
                    m_stream.sampleRate == CCueSheetParser::CdSampleRate;
    // The file's own extension only: a folder may carry ".flac" in its name.
    KvString cuePath;
    const int stem = m_path.GetLength() - 5;
    if (stem >= 0 && (m_path.MidFrom(stem) == L".flac" || m_path.MidFrom(stem) == L".FLAC"))
        cuePath = m_path.Left(stem) + L".cue";
    KvBuffer file;
    if (cuePath.IsEmpty() || !file.LoadRegularFile(cuePath, kMaxCueFile))
        return;
    KvOwnedPtr<FLAC::Metadata::CueSheet> sheet(new (std::nothrow) FLAC::Metadata::CueSheet);
    KvString text;
    if (!sheet || !sheet->is_valid() ||
        !ParseCueSheet(file.GetData(), size_t(file.GetLength()), *sheet, m_stream.totalSamples, cd,
                       m_stream.sampleRate, text))
        return;
    FLAC::Metadata::Iterator it;
    if (!it.is_valid())
        return;
    it.init(m_chain);
    while (it.get_block_type() != FLAC__METADATA_TYPE_CUESHEET && it.next())
    {
    }
    const bool replace = it.get_block_type() == FLAC__METADATA_TYPE_CUESHEET;
    // The chain takes the block (and deletes its wrapper) when the call
    // succeeds; the old sheet's view is then stale.
    if (!(replace ? it.set_block(sheet.Get()) : it.insert_block_before(sheet.Get())))
        return;
    sheet.Detach();
    m_cueSheet.Set(static_cast<FLAC::Metadata::CueSheet*>(it.get_block()));
    SetTagField(L"Cuesheet", text);
    m_modified = true;
}

} // namespace flacsource
