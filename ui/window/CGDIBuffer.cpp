#include "ui/window/CGDIBuffer.h"

#include "system/IKvImage.h"
#include "system/KvSharedTools.h"

CGDIBuffer::~CGDIBuffer()
{
    Release();
}

bool CGDIBuffer::Create(int width, int height, _XDisplay* display, unsigned long drawable, _XGC* gc, bool imageFlag,
                        bool prepare, bool* outFlag)
{
    if (!m_image)
    {
        m_image = CreateImage();
        // The buffer is painted all over each time: a new size need not clear.
        if (m_image)
            m_image->SetCreateProperty(KV_IMAGE_CREATE_KEEP_PIXELS);
    }
    if (!m_image || !m_image->Create(width, height, display, drawable, gc, imageFlag))
        Release();
    else if (prepare)
        m_image->IsReady();
    m_origin = KvPoint();
    if (outFlag)
        *outFlag = false;
    return m_image != nullptr;
}

bool CGDIBuffer::CreateForRect(const KvRect& rect, _XDisplay* display, unsigned long drawable, _XGC* gc,
                               bool imageFlag, bool prepare, bool* outFlag)
{
    return Create(rect.Width(), rect.Height(), display, drawable, gc, imageFlag, prepare, outFlag);
}

void CGDIBuffer::Release()
{
    IKvImage* image = m_image;
    m_image = nullptr;
    delete image;
    m_origin = KvPoint();
}

bool CGDIBuffer::IsReady() const
{
    return m_image && m_image->IsReady();
}

KvRect CGDIBuffer::GetClipBox() const
{
    if (!m_image)
        return KvRect();
    return m_image->GetClipRect().Translated(-m_origin.x, -m_origin.y);
}

void CGDIBuffer::SetClipBox(const KvRect* rect)
{
    if (!m_image)
        return;
    if (!rect)
    {
        m_image->ResetClipRect();
        return;
    }
    const KvRect device = rect->Translated(m_origin.x, m_origin.y);
    m_image->SetClipRect(&device);
}
