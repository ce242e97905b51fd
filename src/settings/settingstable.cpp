/*
 * Reads and writes the rows of the settings table through the registry string calls, always
 * passing the key path through RegKeyPath and receiving stored text in RegValue. Each typed reader
 * checks the stored text against its row. ReadSavedSetting returns nothing for text that is not a
 * valid value. ReadSetting puts the row's default in its place. Writers store the same forms that
 * the readers accept.
 */
#include "settings/settingstable.h"

#include "app/kit/globals.h"

#include <cmath>

namespace {

const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

// Returns a reference to the shared RegValue, so the text is only good until the next read
// overwrites it. Callers that keep it copy it, as the optional in the text reader does.
const QString &ReadStored(const QString &key, const QString &name)
{
    RegKeyPath = key;
    RegReadString(RegKeyPath, name, RegValue);
    return RegValue;
}

void WriteStored(const QString &key, const QString &name, const QString &text)
{
    RegKeyPath = key;
    RegWriteString(RegKeyPath, name, text);
}

// The whole number a stored text holds ("12", " 12 ", "12.0"), or nothing
// for text that is none. The one parser of saved numbers.
std::optional<int> SavedWhole(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int whole = t.toInt(&ok, 10);
    if (ok)
        return whole;
    // The text of a whole single-precision number may carry a fraction of zero.
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v != std::trunc(v) || std::fabs(v) > 2147483647.0)
        return std::nullopt;
    return static_cast<int>(v);
}

} // namespace

std::optional<int> ReadSavedSetting(const WholeSetting &setting)
{
    const std::optional<int> value = SavedWhole(ReadStored(setting.key, setting.name));
    // Range comes before the offered list. SBits stored as "12" lies within 8..16 but is not in
    // {16, 8}, so it reads as nothing.
    if (!value || *value < setting.lo || *value > setting.hi)
        return std::nullopt;
    if (!setting.offered.isEmpty() && !setting.offered.contains(*value))
        return std::nullopt;
    return value;
}

int ReadSetting(const WholeSetting &setting)
{
    return ReadSavedSetting(setting).value_or(setting.fallback);
}

bool ReadSetting(const FlagSetting &setting)
{
    const QString &text = ReadStored(setting.key, setting.name);
    // "true" and "TRUE" both read as true. Empty or any other text gives the row's fallback.
    if (text.compare(kTrue, Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(kFalse, Qt::CaseInsensitive) == 0)
        return false;
    return setting.fallback;
}

std::optional<QString> ReadSavedSetting(const TextSetting &setting)
{
    const QString &text = ReadStored(setting.key, setting.name);
    // Empty text always counts as nothing stored. The offered list is matched without case, but
    // the stored spelling is what comes back: "english" returns "english".
    if (text.isEmpty() || (!setting.offered.isEmpty() && !setting.offered.contains(text, Qt::CaseInsensitive)))
        return std::nullopt;
    return text;
}

QString ReadSetting(const TextSetting &setting)
{
    return ReadSavedSetting(setting).value_or(setting.fallback);
}

void WriteSetting(const WholeSetting &setting, int value)
{
    // QString::number writes plain decimal, which the toInt step of SavedWhole reads back without
    // reaching the double path.
    WriteStored(setting.key, setting.name, QString::number(value));
}

void WriteSetting(const FlagSetting &setting, bool value)
{
    WriteStored(setting.key, setting.name, value ? kTrue : kFalse);
}

void WriteSetting(const TextSetting &setting, const QString &text)
{
    WriteStored(setting.key, setting.name, text);
}
