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

KvMP4HeaderTimes KvMP4HeaderTimes::New(uint32_t timeScale)
{
    KvMP4HeaderTimes times;
    times.creation = times.modification = KvMP4CurrentTime();
    times.timeScale = timeScale;
    return times;
}

void KvMP4HeaderTimes::Read(CGeneralReader& stream, uint8_t version)
{
    creation = KvReadTimeField(stream, version);
    modification = KvReadTimeField(stream, version);
    timeScale = stream.ReadValue(4);
    duration = KvReadTimeField(stream, version);
}

void KvMP4HeaderTimes::Write(CGeneralReader& stream, uint8_t version) const
{
    KvWriteTimeField(stream, version, creation);
    KvWriteTimeField(stream, version, modification);
    stream.WriteValue(timeScale, 4);
    KvWriteTimeField(stream, version, duration);
}
