#include "recording/recordformat.h"

#include "app/kit/globals.h"
#include "settings/settingstable.h"

void ReadRecordFormat()
{
    RecordBits = QString::number(ReadSetting(Setting::SBits));
    RecordSampleRate = QString::number(ReadSetting(Setting::SSample));
}
