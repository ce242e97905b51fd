#include "app/kit/shownlanguage.h"

#include "app/kit/globals.h"

QString InShownLanguage(const char *english, const char *indonesian)
{
    const bool indonesia = LanguageApplied && LanguageName.compare(QLatin1String("Indonesia"), Qt::CaseInsensitive) == 0;
    return QString::fromUtf8(indonesia ? indonesian : english);
}
