// The sound module's own part: its version, which the program checks before
// it asks the module for anything. The rest of the module is the sound
// systems' side of each room (the *_sound libraries).

#include "app/kit/soundmodule.h"
#include "app/kit/version.h"

#include <type_traits>

ONDAVEL_SOUND_EXPORT const char *ondavel_sound_version()
{
    return kProgramVersion;
}
static_assert(std::is_same_v<decltype(ondavel_sound_version), SoundModuleVersion>);
