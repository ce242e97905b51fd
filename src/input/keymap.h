#pragma once

// Which key of the computer keyboard plays which key of the piano. Keys are
// known by their physical place (the XKB keycode that Qt reports as a key
// event's native scan code on X11 and Wayland), so that a player on an AZERTY
// or QWERTZ keyboard finds the notes where a QWERTY player does. A computer
// key plays one piano key; a piano key may have several computer keys.

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

using KeyCode = std::uint32_t;

// The keycodes the piano keeps for itself: Escape is panic, the space bar the
// sustain pedal. They are never part of a map nor octave keys.
constexpr KeyCode kEscapeKeyCode = 9;
constexpr KeyCode kSpaceKeyCode = 65;

class KeyMap
{
public:
    // The tracker layout: the bottom letter row white and the home row black
    // from key 0 (Z, S, X, D, C ...), the top letter row white and the digit
    // row black from key 12 (Q, 2, W, 3, E ...); octave down and up on the
    // Left and Right arrows.
    static KeyMap byPosition();
    // The map a stored text holds, or nothing when the text is no map.
    static std::optional<KeyMap> fromText(const QString &text);
    QString toText() const;

    // The piano key a computer key plays at the current octave shift, or -1
    // when it plays none (not mapped, or shifted off the keyboard).
    int playedKey(KeyCode code) const;
    // The computer keys that play a piano key at the current shift, in
    // keycode order.
    QList<KeyCode> codesPlaying(int key) const;
    // The piano key a computer key is mapped to without a shift, or -1.
    int mappedKey(KeyCode code) const;

    // Assigns a computer key to a piano key, taking it from the key it
    // played before. False for a reserved key (Escape, space, the octave
    // keys) or a piano key outside 0..40.
    bool assign(KeyCode code, int key);
    void unassign(KeyCode code);
    const std::map<KeyCode, int> &keys() const { return m_keys; }

    // The octave shift: the map moves by twelve keys while a move still
    // brings keys of the 41 into reach that it did not reach before.
    int octave() const { return m_octave; }
    bool shiftDown();
    bool shiftUp();
    int lowestOctave() const;
    int highestOctave() const;

    KeyCode octaveDownKey() const { return m_down; }
    KeyCode octaveUpKey() const { return m_up; }
    // False, changing nothing, for Escape, space, a mapped key, or one key
    // for both.
    bool setOctaveKeys(KeyCode down, KeyCode up);
    // The same for one of them, beside the other as it is.
    bool setOctaveDownKey(KeyCode code);
    bool setOctaveUpKey(KeyCode code);

    bool isReserved(KeyCode code) const;

    bool operator==(const KeyMap &other) const
    {
        return m_keys == other.m_keys && m_down == other.m_down && m_up == other.m_up;
    }

private:
    void clampOctave();

    std::map<KeyCode, int> m_keys;
    KeyCode m_down = 113; // Left
    KeyCode m_up = 114;   // Right
    int m_octave = 0;
};

// The map in the store (key map and octave keys); a stored text that is no
// map gives the map by position, and octave keys that collide with the map
// give the default octave keys.
KeyMap LoadKeyMap();
void SaveKeyMap(const KeyMap &map);

// The name of a computer key as its cap shows it in the desktop's keyboard
// layout ("Z", ",", "2", "←"), or "#<keycode>" when the layout gives none.
QString KeyCapName(KeyCode code);
// The caps of the computer keys that play piano key `key` in `map`.
QStringList KeyCapNamesOf(const KeyMap &map, int key);
// Reads the desktop's layout again (after the user changed it).
void RefreshKeyCapNames();
