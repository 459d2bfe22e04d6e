// The file-type service of the tool library (IKvTools slot 14) and one file
// type's settings. Texts returned are SysAllocString blocks that the caller
// frees with SysFreeString (or FreeWideTextHolder). The slot order is a
// binary contract between deliverables: never reorder, insert or remove.
#pragma once

class IKvDllString;

class IFileTypeSettings
{
public:
    virtual ~IFileTypeSettings() {}

    // A registered value for a zone (only per-zone values use it); the
    // default when it is not set, empty for an unregistered name.
    virtual wchar_t* GetValue(const wchar_t* name, int zone) = 0;                    // 2
    virtual int GetIntValue(const wchar_t* name, int zone) = 0;                      // 3
    // Unregistered names are ignored; an empty value is stored as empty.
    virtual void SetValue(const wchar_t* name, const wchar_t* value, int zone) = 0;  // 4
    virtual void SetIntValue(const wchar_t* name, int value, int zone) = 0;          // 5
    virtual wchar_t* GetCategoryName(bool translate) = 0;                            // 6
    virtual wchar_t* GetPlaybackTypeName() = 0;                                      // 7
    virtual bool IsPlaybackTypeAvailable(int type) = 0;                              // 8
};

class IFileTypeSettingsArray
{
public:
    virtual int GetCount() = 0;                                                              // 0
    // A new copy owned by the caller; null outside the list.
    virtual IFileTypeSettings* GetAt(int index) = 0;                                         // 1
    // Owned by the service; stays valid until the service ends.
    virtual IFileTypeSettings* FindFileType(const wchar_t* extension, const wchar_t* mediaType) = 0; // 2
    // A new object read from an "XMLPH" text, owned by the caller.
    virtual IFileTypeSettings* CreateFromXML(const wchar_t* text) = 0;                       // 3
    // A new object for the file, owned by the caller; never null.
    virtual IFileTypeSettings* GetFileTypeSettings(const wchar_t* path, bool choosePlaybackType,
                                                   bool internalOnly) = 0;                   // 4
    // Replaces every type of the same name and category by a copy.
    virtual bool SetFileTypeSettings(IFileTypeSettings* settings) = 0;                       // 5
    virtual void UpdateFileAssociations() = 0;                                               // 6
    virtual void SaveAll() = 0;                                                              // 7
    virtual bool IsExtensionInGroup(const wchar_t* extension, int group) = 0;                // 8
    virtual bool IsTextFileExtension(const wchar_t* extension) = 0;                          // 9
    virtual wchar_t* GetMediaGroup(const wchar_t* extension) = 0;                            // 10
    virtual wchar_t* GetExtensionForMimeType(const wchar_t* mimeType) = 0;                   // 11
    virtual wchar_t* GetMimeType(const wchar_t* extension, const wchar_t* defaultText, bool wildcard) = 0; // 12
    virtual bool IsPlayableExtension(const wchar_t* extension) = 0;                          // 13
    // True with the extension and media group of the type's MIME record.
    virtual bool LookupMimeType(const wchar_t* mimeType, IKvDllString* extension, IKvDllString* mediaGroup) = 0; // 14

protected:
    IFileTypeSettingsArray() = default;
    IFileTypeSettingsArray(const IFileTypeSettingsArray&) = default;
    IFileTypeSettingsArray& operator=(const IFileTypeSettingsArray&) = default;
    ~IFileTypeSettingsArray() = default;
};
