// Joining files: copies of another file's top-level boxes adopted as they
// are, or its file-type and movie boxes merged into this file's through the
// merges of the box classes. A merge is only as complete as those classes
// make it; the first box that cannot merge ends it.
#include "mp4/CMP4File.h"

#include "mp4/CAtom.h"
#include "mp4/CFTYPAtom.h"
#include "mp4/CMOOVAtom.h"

#include <memory>
#include <new>

void CMP4File::AdoptAtoms(CMP4File& other)
{
    const bool copied = Guarded(false, [&] {
        for (int i = 0; i < other.m_atoms.GetCount(); ++i)
        {
            std::unique_ptr<CAtom> copy(other.m_atoms[i]->Clone(nullptr));
            if (m_atoms.Add(copy.get()) < 0)
                throw std::bad_alloc();
            copy.release();
        }
        return true;
    });
    if (copied)
        Validate();
}

void CMP4File::Append(CMP4File& other)
{
    const uint32_t ftyp = KvFourCC("ftyp"), moov = KvFourCC("moov"), mdat = KvFourCC("mdat"),
                   free = KvFourCC("free");
    const bool merged = Guarded(false, [&] {
        for (int i = 0; i < other.m_atoms.GetCount(); ++i)
        {
            CAtom* theirs = other.m_atoms[i];
            const uint32_t code = theirs->GetCode();
            // The other file's media data is not brought over.
            if (code == free || code == mdat)
                continue;
            if (code == ftyp && m_fileType)
            {
                m_fileType->Append(theirs);
            }
            else if (code == moov && m_movie)
            {
                m_movie->Append(theirs);
            }
            else
            {
                KvString text;
                text.Format(L"Error: cannot merge %s atom", KvFourCCText(code));
                throw new Exception(text);
            }
        }
        return true;
    });
    // Tables merged before the failure no longer agree with the ones that
    // were not (sample counts against chunk offsets): such a tree is not
    // written.
    if (!merged)
        m_validated = false;
}
