/*
 * Drives one conversion from start to end: it creates the named encoder, opens the source through
 * KvPlayerSource, passes on settings and paths, then reads PCM blocks and writes them until the
 * source ends. After Finish the file on disk is checked before success is reported. Failures
 * within Convert leave through Fail, which keeps the text for GetProperty and tells the progress
 * callback. The callback, its context and the last percent are members that Convert sets anew on
 * each call, so one object runs one conversion at a time.
 */
#include "platform/player/KvPlayerConverter.h"

#include "downloader/CEncoderHost.h"
#include "platform/encoder/KvEncoderBase.h"
#include "platform/player/KvPlayerSource.h"
#include "settings/KvDllString.h"
#include "system/KvFilename.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// The encoder's last error, or the fallback when it gives none.
KvString EncoderError(IKvEncoder* encoder, const wchar_t* fallback)
{
    KvString text;
    if (wchar_t* answer = encoder->GetProperty(L"Last Error"))
    {
        text = answer;
        FreeEncoderText(answer);
    }
    return text.IsEmpty() ? KvString(fallback) : text;
}

// False for a missing path and for a directory or device; size is written only when the answer is
// true.
bool IsRegularFile(const KvString& path, int64_t* size)
{
    KvUTF8Text utf8(path);
    struct stat info;
    if (::stat(utf8.GetText(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    *size = int64_t(info.st_size);
    return true;
}

} // namespace

bool KvPlayerConverter::Initialize(int /*flags*/)
{
    m_outputName.Empty();
    m_lastError.Empty();
    return true;
}

// Convert passes the encoder only for failures between a successful Begin and the call of Finish;
// elsewhere it passes null and no abort is made. The error is stored before the callback runs, and
// the callback's answer is ignored.
int KvPlayerConverter::Fail(const KvString& text, IKvEncoder* encoder)
{
    // The encoders write under a private name until the finish: the abort
    // takes it away, so nothing is left at the destination.
    if (encoder)
        encoder->Abort();
    m_lastError = text;
    if (m_progress)
        m_progress(m_lastError.GetString(), m_percent, m_context);
    return 0;
}

int KvPlayerConverter::Convert(const wchar_t* source, const wchar_t* destination, int /*mode*/,
                               KvPlayerProgressProc progress, void* context, const wchar_t* encoderName,
                               const wchar_t* settingsKind, int /*flags*/)
{
    // Cleared before the first check, so a failed call cannot leave the output name of an earlier
    // conversion behind.
    m_outputName.Empty();
    m_lastError.Empty();
    m_progress = progress;
    m_context = context;
    m_percent = 0;
    if (!source || !*source || !destination || !*destination)
        return Fail(L"No source or destination file was given.", nullptr);
    std::unique_ptr<IKvEncoder> encoder(KvCreateEncoderByName(encoderName, this));
    if (!encoder)
        return Fail(L"There is no encoder of that name.", nullptr);

    KvPlayerSource input;
    if (!input.Open(KvFilename(source)))
        return Fail(input.GetError(), nullptr);

    // The stored settings of that kind, as the encoder host reads them.
    CEncoderPlugin stored(encoderName, settingsKind);
    const KvFilename sourceName(source);
    // The chain stops at the first property refused. The extension is switched off because the
    // check after Finish looks for the file under exactly the destination name.
    if (!encoder->SetProperty(L"Settings", stored.ReadStoredSettings()) ||
        !encoder->SetProperty(L"Source Filename", sourceName.GetPath()) ||
        !encoder->SetProperty(L"Destination Filename", destination) ||
        !encoder->SetProperty(L"Add Output Extension", L"0"))
        return Fail(L"The encoder did not take its settings.", nullptr);

    const KvEncoderWaveFormatExtensible& format = input.GetFormat();
    const int64_t total = input.GetTotalBytes();
    if (!encoder->Begin(&format.format, total))
        return Fail(EncoderError(encoder.get(), L"The encoder refused the audio format."), nullptr);

    std::vector<uint8_t> buffer;
    int64_t done = 0;
    for (;;)
    {
        const int got = input.Read(buffer);
        if (got < 0)
            return Fail(L"The source could not be decoded.", encoder.get());
        if (got == 0)
            break;
        if (!encoder->Write(buffer.data(), got))
            return Fail(EncoderError(encoder.get(), L"The encoder failed."), encoder.get());
        done += got;
        if (total > 0)
        {
            // 100 only once the file is complete.
            const int percent = int(done >= total ? 99 : done * 100 / total);
            // Only a rising whole percent reaches the callback: with 1,000,000 bytes in total, the
            // first 65,536 give 6, and a further block that still gives 6 is not reported. A false
            // answer from the callback stops the conversion.
            if (percent > m_percent)
            {
                m_percent = percent;
                if (m_progress && !m_progress(nullptr, m_percent, m_context))
                    return Fail(L"The conversion was stopped.", encoder.get());
            }
        }
    }
    // Less audio than the source declared is a damaged source, not a shorter track.
    if (total > 0 && done < total)
        return Fail(L"The source ended before all its audio was read.", encoder.get());
    if (done == 0)
        return Fail(L"The source holds no audio.", encoder.get());
    if (!encoder->Finish())
        return Fail(EncoderError(encoder.get(), L"The output file could not be completed."), nullptr);

    const KvString output(destination);
    int64_t size = 0;
    // A WAV or AIFF file holds at least its samples; every output something.
    const bool uncompressed = std::wstring(encoderName) == L"Uncompressed Wave" ||
                              std::wstring(encoderName) == L"AIFF Encoder";
    // For the two uncompressed encoders, 1,000,000 PCM bytes written need a file of at least that
    // size; from any other encoder one byte is enough. A file that fails the check is removed.
    if (!IsRegularFile(output, &size) || size <= 0 || (uncompressed && size < done))
    {
        KvUTF8Text utf8(output);
        ::unlink(utf8.GetText());
        return Fail(L"The output file is not complete.", nullptr);
    }
    m_outputName = output;
    m_percent = 100;
    if (m_progress)
        m_progress(nullptr, 100, m_context);
    return 1;
}

// Names are compared with case. An unknown or null name gives false and leaves out alone, while a
// known one gives true even when its text is empty.
bool KvPlayerConverter::GetProperty(const wchar_t* name, IKvDllString& out)
{
    if (!name)
        return false;
    const std::wstring key(name);
    const KvString* value = key == L"Output Filename" ? &m_outputName : key == L"Last Error" ? &m_lastError : nullptr;
    if (!value)
        return false;
    out.Set(value->GetString(), value->GetLength());
    return true;
}
