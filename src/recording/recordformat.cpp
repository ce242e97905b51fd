#include "recording/recordformat.h"

#include "app/kit/globals.h"
#include "settings/modregistry.h"

#include <initializer_list>
#include <optional>

void ReadRecordFormat()
{
    auto read = [](const QString &name, std::initializer_list<int> offered, const QString &fallback) {
        RegReadString(RegKeyPath, name, RegValue);
        const std::optional<int> value = SavedWhole(RegValue);
        for (int o : offered) {
            if (value == o)
                return QString::number(o);
        }
        return fallback;
    };
    RegKeyPath = kKeyRecordOption;
    RecordBits = read(QStringLiteral("SBits"), {16, 8}, QStringLiteral("16"));
    RecordSampleRate = read(QStringLiteral("SSample"), {44100, 48000}, QStringLiteral("44100"));
}
