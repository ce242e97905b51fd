/*
 * Returns the Indonesian UTF-8 text only while a language is applied and its name is Indonesia, in
 * any case.
 */
#include "app/kit/shownlanguage.h"

#include "app/kit/globals.h"

bool IndonesianShown()
{
    return LanguageApplied && LanguageName.compare(QLatin1String("Indonesia"), Qt::CaseInsensitive) == 0;
}

QString InShownLanguage(const char *english, const char *indonesian)
{
    return QString::fromUtf8(IndonesianShown() ? indonesian : english);
}
