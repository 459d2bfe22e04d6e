// The contract between a host and its input plug-ins: the host object that a
// plug-in uses to open readers and ask for folders and temporary names, the
// input source and the file-information object a plug-in makes, and the
// plug-in's exports. The slot orders are binary contracts between libraries.
#pragma once

#include "system/IKvReader.h"

class IKvDllString;

// The host side handed to GetInputSource and GetFileInfo.
class IKvAudioInputOwner
{
public:
    // A new reader for a path or URL, owned by the caller; null when none.
    virtual IKvReader* OpenReader(const wchar_t* path) = 0;
    // Copies the install folder (ending in '/') with its terminator into
    // buffer, which holds capacity characters. 0, leaving the buffer empty,
    // when the text does not fit.
    virtual int GetProgramDirectory(wchar_t* buffer, int capacity) = 0;
    // Copies a new unique temporary file name: the temporary folder, name,
    // " - " and the thread id when asked, "." and the extension when not
    // empty. 0, leaving the buffer empty, when it does not fit.
    virtual int GetTemporaryFilename(wchar_t* buffer, int capacity, const wchar_t* name, const wchar_t* extension,
                                     bool withThreadId) = 0;
    virtual ~IKvAudioInputOwner() {}
};

// One input source: opens a file or stream, answers questions about it as
// text and delivers PCM bytes.
class IKvAudioInput
{
public:
    virtual ~IKvAudioInput() {}
    // 0 on success, -1 on failure.
    virtual int Open(const wchar_t* path) = 0;
    // 0 when the type was answered into out, -1 otherwise.
    virtual int GetInfo(int type, IKvDllString& out) = 0;
    // 0 when applied, -1 otherwise.
    virtual int SetValue(int type, const wchar_t* text) = 0;
    // Command 1 opens the settings dialog with param1 as the parent window;
    // 0 when the command was carried out.
    virtual int Command(int type, int param1, int param2) = 0;
    // Up to bytes PCM bytes into buffer; the count, 0 at the end, -1 when
    // nothing could be delivered.
    virtual int Read(void* buffer, int bytes) = 0;
};

// Tags and technical description of one file.
class IKvAudioFileInfo
{
public:
    virtual ~IKvAudioFileInfo() {}
    // Non-zero when the field was answered into out.
    virtual int GetField(const wchar_t* name, IKvDllString& out) = 0;
    virtual int SetField(const wchar_t* name, const wchar_t* value) = 0;
    virtual int GetFormatText(IKvDllString& out) = 0;
    // Non-zero when the file opened.
    virtual int Open(const wchar_t* path) = 0;
    // Writes pending changes back and releases the file.
    virtual int Close() = 0;
    virtual int Command(int type) = 0;
};

// Exports of an input plug-in, looked up by name.
extern "C" {
typedef IKvAudioInput* (*KvGetInputSourceProc)(IKvAudioInputOwner* owner);
typedef int (*KvGetFileInfoProc)(IKvAudioInputOwner* owner, IKvAudioFileInfo** out);
typedef void* (*KvWinampGetInModule2Proc)();
}

// Information types of IKvAudioInput::GetInfo used by hosts.
enum
{
    KV_INPUT_INFO_BITRATE = 0,
    KV_INPUT_INFO_DURATION = 1,
    KV_INPUT_INFO_NAME = 2,
    KV_INPUT_INFO_FILE_TYPES = 4,
    KV_INPUT_INFO_INTERFACE_VERSION = 24
};

// The one plug-in interface version hosts accept.
enum
{
    KV_INPUT_PLUGIN_VERSION = 4
};
