#include "mp4/KvMP4Time.h"

#include "mp4/CGeneralReader.h"
#include "runtime/KvDate.h"

uint64_t KvMP4CurrentTime()
{
    KvDate base;
    base.Set(1904, 1, 1, 0, 0, 0);
    base.UTCToLocal();
    const double days = KvDate::GetCurrentDate().GetValue() - base.GetValue();
    return days > 0 ? uint64_t(days * 86400.0) : 0;
}

uint64_t KvReadTimeField(CGeneralReader& stream, uint8_t version)
{
    return stream.ReadValue64(KvTimeFieldBytes(version));
}

void KvWriteTimeField(CGeneralReader& stream, uint8_t version, uint64_t value)
{
    stream.WriteValue64(value, KvTimeFieldBytes(version));
}
