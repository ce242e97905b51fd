#include "input/keymap.h"

#include "app/kit/keyboardport.h"
#include "settings/settingstable.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr KeyCode kLowestCode = 9;
constexpr KeyCode kHighestCode = 255;

// The rows of a PC keyboard by XKB keycode (the evdev code plus eight), from
// the left, with the piano key each plays: white keys on a letter row, the
// black ones on the row above, where a gap in the row is a gap between
// white keys that has no black key.
struct Placed
{
    KeyCode code;
    int key;
};
constexpr Placed kByPosition[] = {
    // bottom letter row: Z X C V B N M , . /
    {52, 0}, {53, 2}, {54, 4}, {55, 5}, {56, 7}, {57, 9}, {58, 11}, {59, 12}, {60, 14}, {61, 16},
    // home row: S D _ G H J _ L ;
    {39, 1}, {40, 3}, {42, 6}, {43, 8}, {44, 10}, {46, 13}, {47, 15},
    // top letter row: Q W E R T Y U I O P [ ]
    {24, 12}, {25, 14}, {26, 16}, {27, 17}, {28, 19}, {29, 21}, {30, 23}, {31, 24}, {32, 26}, {33, 28},
    {34, 29}, {35, 31},
    // digit row: 2 3 _ 5 6 7 _ 9 0 _ =
    {11, 13}, {12, 15}, {14, 18}, {15, 20}, {16, 22}, {18, 25}, {19, 27}, {21, 30},
};

bool validCode(long code)
{
    return code >= long{kLowestCode} && code <= long{kHighestCode};
}

} // namespace

KeyMap KeyMap::byPosition()
{
    KeyMap map;
    for (const Placed &p : kByPosition)
        map.m_keys[p.code] = p.key;
    return map;
}

std::optional<KeyMap> KeyMap::fromText(const QString &text)
{
    KeyMap map;
    const QStringList pairs = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (pairs.isEmpty())
        return std::nullopt;
    for (const QString &pair : pairs) {
        const QStringList parts = pair.split(QLatin1Char('='));
        if (parts.size() != 2)
            return std::nullopt;
        bool codeOk = false;
        bool keyOk = false;
        const long code = parts[0].trimmed().toLong(&codeOk);
        const int key = parts[1].trimmed().toInt(&keyOk);
        if (!codeOk || !keyOk || !validCode(code) || map.m_keys.count(static_cast<KeyCode>(code)))
            return std::nullopt;
        // Octave keys are not known yet; they are checked as the map loads.
        if (code == kEscapeKeyCode || code == kSpaceKeyCode || key < 0 || key >= kPianoKeyCount)
            return std::nullopt;
        map.m_keys[static_cast<KeyCode>(code)] = key;
    }
    return map;
}

QString KeyMap::toText() const
{
    QStringList pairs;
    for (const auto &[code, key] : m_keys)
        pairs << QStringLiteral("%1=%2").arg(code).arg(key);
    return pairs.join(QLatin1Char(';'));
}

int KeyMap::mappedKey(KeyCode code) const
{
    const auto it = m_keys.find(code);
    return it == m_keys.end() ? -1 : it->second;
}

int KeyMap::playedKey(KeyCode code) const
{
    const int key = mappedKey(code);
    if (key < 0)
        return -1;
    const int played = key + 12 * m_octave;
    return played >= 0 && played < kPianoKeyCount ? played : -1;
}

QList<KeyCode> KeyMap::codesPlaying(int key) const
{
    QList<KeyCode> codes;
    for (const auto &[code, mapped] : m_keys) {
        if (mapped + 12 * m_octave == key)
            codes << code;
    }
    return codes;
}

bool KeyMap::isReserved(KeyCode code) const
{
    return code == kEscapeKeyCode || code == kSpaceKeyCode || code == m_down || code == m_up;
}

bool KeyMap::assign(KeyCode code, int key)
{
    if (isReserved(code) || !validCode(code) || key < 0 || key >= kPianoKeyCount)
        return false;
    m_keys[code] = key;
    clampOctave();
    return true;
}

void KeyMap::unassign(KeyCode code)
{
    m_keys.erase(code);
    clampOctave();
}

int KeyMap::lowestOctave() const
{
    if (m_keys.empty())
        return 0;
    int lowest = kPianoKeyCount;
    for (const auto &[code, key] : m_keys)
        lowest = std::min(lowest, key);
    return -((lowest + 11) / 12);
}

int KeyMap::highestOctave() const
{
    if (m_keys.empty())
        return 0;
    int highest = 0;
    for (const auto &[code, key] : m_keys)
        highest = std::max(highest, key);
    return (kPianoKeyCount - 1 - highest + 11) / 12;
}

bool KeyMap::shiftDown()
{
    if (m_octave <= lowestOctave())
        return false;
    --m_octave;
    return true;
}

bool KeyMap::shiftUp()
{
    if (m_octave >= highestOctave())
        return false;
    ++m_octave;
    return true;
}

void KeyMap::clampOctave()
{
    m_octave = std::clamp(m_octave, lowestOctave(), highestOctave());
}

bool KeyMap::setOctaveKeys(KeyCode down, KeyCode up)
{
    auto free = [this](KeyCode code) {
        return validCode(code) && code != kEscapeKeyCode && code != kSpaceKeyCode && !m_keys.count(code);
    };
    if (down == up || !free(down) || !free(up))
        return false;
    m_down = down;
    m_up = up;
    return true;
}

bool KeyMap::setOctaveDownKey(KeyCode code)
{
    return code == m_down || setOctaveKeys(code, m_up);
}

bool KeyMap::setOctaveUpKey(KeyCode code)
{
    return code == m_up || setOctaveKeys(m_down, code);
}

KeyMap LoadKeyMap()
{
    KeyMap map = KeyMap::fromText(ReadSetting(Setting::KeyMap)).value_or(KeyMap::byPosition());
    const auto down = static_cast<KeyCode>(ReadSetting(Setting::OctaveDownKey));
    const auto up = static_cast<KeyCode>(ReadSetting(Setting::OctaveUpKey));
    // A pair that is no pair keeps the defaults.
    KeyMap octaves = map;
    if (octaves.setOctaveKeys(down, up))
        return octaves;
    if (map.mappedKey(map.octaveDownKey()) >= 0 || map.mappedKey(map.octaveUpKey()) >= 0)
        return KeyMap::byPosition();
    return map;
}

void SaveKeyMap(const KeyMap &map)
{
    WriteSetting(Setting::KeyMap, map.toText());
    WriteSetting(Setting::OctaveDownKey, static_cast<int>(map.octaveDownKey()));
    WriteSetting(Setting::OctaveUpKey, static_cast<int>(map.octaveUpKey()));
}
