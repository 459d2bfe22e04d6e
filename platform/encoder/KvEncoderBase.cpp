/*
 * Runs an encoding session from a wave format to a finished file, leaving the format-specific work
 * to a derived class. Begin checks the format, creates a private file beside the target and calls
 * OpenOutput. Write cuts incoming buffers into whole sample frames for WriteFrames, and Finish
 * calls FinishOutput, closes the file and renames it onto the target. Any failure in Begin or
 * Finish removes the private file, so an existing target stays as it was until the rename. The
 * properties carry the settings and file names in, and the last error text out.
 */
#include "platform/encoder/KvEncoderBase.h"

#include "core/KvFormatArg.h"
#include "core/KvString.h"
#include "system/KvSharedTools.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ToUtf8(const std::wstring& text)
{
    KvUTF8Text utf8(text.c_str());
    return std::string(utf8.GetText(), size_t(utf8.GetLength()));
}

} // namespace

// The copy comes from the shared tools' allocator when there is one, else from malloc. Alloc takes
// an int, so a text whose size with its terminator exceeds INT32_MAX gives null, as a failed
// allocation does.
wchar_t* KvEncoderAllocText(const std::wstring& text)
{
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (bytes > size_t(INT32_MAX))
        return nullptr;
    IKvTools* tools = GetTools(true);
    wchar_t* block = static_cast<wchar_t*>(tools ? tools->Alloc(int(bytes)) : std::malloc(bytes));
    if (block)
        std::memcpy(block, text.c_str(), bytes);
    return block;
}

CKvEncoderBase::CKvEncoderBase(const wchar_t* name, const wchar_t* extension, IKvEncoderCallback* owner)
    : m_file(nullptr), m_validBits(0), m_channelMask(0), m_totalBytes(0), m_streaming(L"0"), m_uncompressedOutput(L"0"), m_name(name),
      m_extension(extension), m_addExtension(false), m_owner(owner), m_open(false)
{
    std::memset(&m_format, 0, sizeof(m_format));
}

// DiscardOutput is virtual and no longer reaches the derived class here, so a derived class with
// writers of its own has to release them in its own destructor.
CKvEncoderBase::~CKvEncoderBase()
{
    // The writers are gone by now; only the file and the private name remain.
    DropTemporary();
}

// With the extension "m4a" and the flag set, "song" becomes "song.m4a". An empty destination stays
// empty, so that Begin can still refuse it.
std::wstring CKvEncoderBase::RealDestination() const
{
    if (m_addExtension && !m_destination.empty())
        return m_destination + L"." + m_extension;
    return m_destination;
}

bool CKvEncoderBase::GetOwnProperty(const std::wstring&, std::wstring&)
{
    return false;
}

wchar_t* CKvEncoderBase::GetProperty(const wchar_t* name)
{
    if (!name)
        return nullptr;
    const std::wstring key(name);
    std::wstring value;
    // The derived class is asked first and can thus replace any of the common answers below. An
    // unknown name ends in null, while a known but empty property gives an allocated empty string.
    if (GetOwnProperty(key, value))
        return KvEncoderAllocText(value);
    if (key == L"Extension")
        value = m_extension;
    else if (key == L"Name")
        value = m_name;
    else if (key == L"Settings")
        value = m_settings;
    else if (key == L"Configurable" || key == L"WAV File Input" || key == L"Any Format File Input")
        value = L"0";
    else if (key == L"Buffer Input")
        value = L"1";
    else if (key == L"Uncompressed WAV Output")
        value = m_uncompressedOutput;
    else if (key == L"Streaming")
        value = m_streaming;
    else if (key == L"Last Error")
        value = m_lastError;
    else if (key == L"Destination Filename")
        value = RealDestination();
    else if (key == L"Source Filename")
        value = m_source;
    else if (key == L"Add Output Extension")
        value = m_addExtension ? L"1" : L"0";
    else
        return nullptr;
    return KvEncoderAllocText(value);
}

bool CKvEncoderBase::SetProperty(const wchar_t* name, const wchar_t* value)
{
    if (!name)
        return false;
    const std::wstring key(name);
    const std::wstring text(value ? value : L"");
    if (key == L"Settings")
        m_settings = text;
    else if (key == L"Add Output Extension")
        m_addExtension = WideTextToInt(text.c_str()) != 0;
    else if (key == L"Destination Filename")
        m_destination = text;
    else if (key == L"Source Filename")
        m_source = text;
    else
        return false;
    return true;
}

bool CKvEncoderBase::EncodeFile()
{
    SetError(L"This encoder takes its audio in buffers only.");
    return false;
}

// Can be called repeatedly: each part is reset once dropped. After a successful Finish the private
// name is empty, so nothing is deleted.
void CKvEncoderBase::DropTemporary()
{
    if (m_file)
    {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporary.empty())
    {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    m_open = false;
    m_carry.clear();
}

bool CKvEncoderBase::Abort()
{
    // The derived class lets go of its writers before the private file is deleted under them.
    if (m_open)
        DiscardOutput();
    DropTemporary();
    return true;
}

// The caller now owns the stream and must close it. The base keeps the private name, so Finish
// skips flushing and closing but still renames whatever was written under that name; WriteBytes
// fails from here on.
FILE* CKvEncoderBase::TakeFile()
{
    FILE* file = m_file;
    m_file = nullptr;
    return file;
}

bool CKvEncoderBase::WriteBytes(const void* bytes, size_t count)
{
    if (!m_file || std::fwrite(bytes, 1, count, m_file) != count)
    {
        SetError(L"The output file could not be written.");
        return false;
    }
    return true;
}

bool CKvEncoderBase::Begin(const KvEncoderWaveFormat* format, int64_t totalBytes)
{
    Abort();
    if (!format)
    {
        SetError(L"No audio format was given.");
        return false;
    }
    // This copies just the basic part of the structure; the extensible tail has to be read through
    // the caller's pointer.
    KvEncoderWaveFormat f = *format;
    int validBits = f.bitsPerSample;
    uint32_t channelMask = 0;
    bool valid = true;
    if (f.formatTag == KV_ENCODER_FORMAT_EXTENSIBLE)
    {
        // The tail follows the 18 bytes, as its extra size says.
        const KvEncoderWaveFormatExtensible* extensible = reinterpret_cast<const KvEncoderWaveFormatExtensible*>(format);
        valid = f.extraSize >= KV_ENCODER_EXTENSIBLE_EXTRA;
        if (valid)
        {
            // The first two bytes of the sub-format hold the plain tag, low byte first: 3, 0 gives
            // 3. Valid bits may be fewer than the container's, such as 24 in 32; zero leaves the
            // container size in force.
            f.formatTag = uint16_t(extensible->subFormat[0] | extensible->subFormat[1] << 8);
            if (extensible->validBitsPerSample != 0)
                validBits = extensible->validBitsPerSample;
            channelMask = extensible->channelMask;
        }
    }
    f.extraSize = 0;
    // For 2 channels of 24 bits the block must be 2 * 24 / 8 = 6 bytes. Write divides by this
    // value, so it must not be zero.
    if (!valid || f.channels == 0 || f.samplesPerSec == 0 || f.bitsPerSample == 0 || f.bitsPerSample % 8 != 0 ||
        f.blockAlign != uint32_t(f.channels) * f.bitsPerSample / 8 || validBits > f.bitsPerSample)
    {
        SetError(L"The audio format is not valid.");
        return false;
    }
    m_validBits = validBits;
    m_channelMask = channelMask;
    // CheckFormat can use the valid bits and channel mask set above, but m_format is not yet
    // filled in, so it has to work from its argument.
    const std::wstring refusal = CheckFormat(f);
    if (!refusal.empty())
    {
        SetError(refusal);
        return false;
    }
    const std::wstring destination = RealDestination();
    if (destination.empty())
    {
        SetError(L"No destination file name was given.");
        return false;
    }
    m_target = ToUtf8(destination);
    // Written under a private name beside the target, moved into place when complete.
    std::string pattern = m_target + ".part-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp replaces the X characters in place, hence the writable, terminated copy. It creates
    // the file for its owner alone, so the mode is widened afterwards. Being in the target's
    // directory lets the final rename work without copying.
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
    {
        SetError(L"The output file could not be created.");
        return false;
    }
    ::fchmod(fd, 0644);
    // Recorded before fdopen, so that DropTemporary can delete the file if that fails.
    m_temporary = name.data();
    m_file = ::fdopen(fd, "w+b");
    if (!m_file)
    {
        ::close(fd);
        DropTemporary();
        SetError(L"The output file could not be created.");
        return false;
    }
    m_format = f;
    m_totalBytes = totalBytes;
    m_lastError.clear();
    // m_open is still false here, so Abort would skip DiscardOutput; a half-opened output is
    // therefore discarded directly.
    if (!OpenOutput())
    {
        DiscardOutput();
        DropTemporary();
        return false;
    }
    m_open = true;
    return true;
}

// Buffers may end anywhere. With 4-byte frames, two buffers of 6 bytes give one frame and 2
// carried bytes, then a frame completed from the carry and one more from the remaining 4.
bool CKvEncoderBase::Write(const void* bytes, int32_t count)
{
    if (!m_open)
    {
        SetError(L"The encoder was not begun.");
        return false;
    }
    if (count < 0 || (count > 0 && !bytes))
    {
        SetError(L"Invalid audio buffer.");
        return false;
    }
    const size_t block = m_format.blockAlign;
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    size_t left = size_t(count);
    // A frame split between two buffers is completed from the next one.
    if (!m_carry.empty())
    {
        const size_t need = block - m_carry.size();
        const size_t take = left < need ? left : need;
        m_carry.insert(m_carry.end(), data, data + take);
        data += take;
        left -= take;
        if (m_carry.size() < block)
            return true;
        if (!WriteFrames(m_carry.data(), 1))
            return false;
        m_carry.clear();
    }
    const size_t frames = left / block;
    if (frames > 0 && !WriteFrames(data, int64_t(frames)))
        return false;
    m_carry.assign(data + frames * block, data + left);
    return true;
}

bool CKvEncoderBase::Finish()
{
    if (!m_open)
    {
        SetError(L"The encoder was not begun.");
        return false;
    }
    if (!m_carry.empty())
    {
        SetError(L"The audio data ended inside a sample frame.");
        Abort();
        return false;
    }
    // m_open is still true, so Abort also reaches DiscardOutput. The error text set by
    // FinishOutput survives it.
    if (!FinishOutput())
    {
        Abort();
        return false;
    }
    bool ok = true;
    if (m_file)
    {
        ok = std::fflush(m_file) == 0 && !std::ferror(m_file);
        // fclose comes first in the condition, so the stream is closed even when flushing failed.
        ok = std::fclose(m_file) == 0 && ok;
        m_file = nullptr;
    }
    if (!ok || std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
    {
        SetError(L"The output file could not be completed.");
        DropTemporary();
        return false;
    }
    m_temporary.clear();
    m_open = false;
    return true;
}

// 5 data bytes get one zero byte after them, 6 get none.
bool CKvEncoderBase::PadToEvenLength(uint64_t dataBytes)
{
    const uint8_t pad = 0;
    return !(dataBytes & 1) || WriteBytes(&pad, 1);
}

// Overwrites the start of the file and leaves the position just behind the header, so audio data
// must all be written before. The base must still hold the file.
bool CKvEncoderBase::RewriteHeader(const uint8_t* header, size_t count)
{
    if (std::fseek(m_file, 0, SEEK_SET) != 0 || !WriteBytes(header, count))
    {
        SetError(L"The output file could not be completed.");
        return false;
    }
    return true;
}
