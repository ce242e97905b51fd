/*
 * Turns the computer keys into piano presses through a single lazily made instance. It holds the
 * map and the options from the settings store. For each held keycode, m_held records what its
 * press did: a piano key, the sustain, or nothing. A release is not acted on at once: it goes into
 * m_releasing, and the single-shot grace timer calls endDueReleases, which ends each release whose
 * grace has run out. releaseAll and panic clear the held state at once, outside that delay.
 */
#include "input/keyboardinput.h"

#include "app/kit/globals.h"
#include "app/kit/keyboardport.h"
#include "input/midiinput.h"
#include "midi/modmidi.h"
#include "settings/settingstable.h"

#include <QDeadlineTimer>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// A QPointer is null once the object is deleted, so instance() then makes a new one instead of
// returning a dangling pointer.
QPointer<KeyboardInput> s_instance;

qint64 nowMs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline();
}

} // namespace

KeyboardInput *KeyboardInput::instance()
{
    if (!s_instance)
        s_instance = new KeyboardInput;
    return s_instance;
}

KeyboardInput::KeyboardInput()
{
    // The timer is single-shot: endDueReleases restarts it for the next pending release instead of
    // letting it tick.
    m_graceTimer.setSingleShot(true);
    m_graceTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_graceTimer, &QTimer::timeout, this, &KeyboardInput::endDueReleases);
}

void KeyboardInput::load()
{
    m_map = LoadKeyMap();
    const int labels = ReadSetting(Setting::KeyLabels);
    m_labels = static_cast<KeyLabels>(labels);
    m_velocityByPosition = ReadSetting(Setting::VelocityByPosition);
    emit changed();
}

void KeyboardInput::setMap(const KeyMap &map)
{
    // The new map keeps the old octave shift as far as it can reach. For example, old shift 1 and
    // new shift 0 step up once, unless the new map's highestOctave is 0.
    const int octave = m_map.octave();
    m_map = map;
    // The shift stays where the player put it, as far as the new map allows.
    while (m_map.octave() < octave && m_map.shiftUp()) {
    }
    while (m_map.octave() > octave && m_map.shiftDown()) {
    }
    SaveKeyMap(m_map);
    emit changed();
}

void KeyboardInput::setLabels(KeyLabels labels)
{
    m_labels = labels;
    WriteSetting(Setting::KeyLabels, static_cast<int>(labels));
    emit changed();
}

void KeyboardInput::setVelocityByPosition(bool on)
{
    m_velocityByPosition = on;
    WriteSetting(Setting::VelocityByPosition, on);
    emit changed();
}

bool KeyboardInput::keyPress(KeyCode code, bool autoRepeat, unsigned long stamp)
{
    const bool ours = m_map.isReserved(code) || m_map.mappedKey(code) >= 0;
    if (!ours)
        return false;
    // A repeat, flagged or not: the key is held (or its release is waiting
    // out the grace), so it sounds on.
    if (autoRepeat || m_held.count(code)) {
        m_releasing.erase(code);
        return true;
    }
    const auto released = m_releaseStamps.find(code);
    // The stamp >= released check keeps the unsigned subtraction from wrapping. Release at 1000
    // and press at 1002 give 2 <= kRepeatStampMs, so the key is held as nothing and nothing is
    // struck.
    if (stamp != 0 && released != m_releaseStamps.end() && stamp >= released->second
        && stamp - released->second <= kRepeatStampMs) {
        m_held[code] = kHeldNothing;
        return true;
    }
    if (code == kEscapeKeyCode) {
        // Escape is recorded as held so that keyRelease also takes its release.
        m_held[code] = kHeldNothing;
        panic();
        return true;
    }
    if (code == kSpaceKeyCode) {
        m_held[code] = kHeldSustain;
        SetSustain(true);
        emit sustainChanged(true);
        return true;
    }
    if (code == m_map.octaveDownKey() || code == m_map.octaveUpKey()) {
        m_held[code] = kHeldNothing;
        // changed is emitted only when the shift actually moved. Held notes keep the piano key
        // they recorded, so their releases end the right note after a shift.
        if (code == m_map.octaveDownKey() ? m_map.shiftDown() : m_map.shiftUp())
            emit changed();
        return true;
    }
    const int key = m_map.playedKey(code);
    // A key shifted off the piano is still held, as nothing, so both its press and its release are
    // taken and play nothing.
    m_held[code] = key >= 0 ? key : kHeldNothing;
    if (key >= 0)
        PressPianoKey(static_cast<std::int16_t>(key));
    return true;
}

bool KeyboardInput::keyRelease(KeyCode code, bool autoRepeat, unsigned long stamp)
{
    if (!m_held.count(code))
        return false;
    if (autoRepeat)
        return true;
    m_releaseStamps[code] = stamp;
    m_releasing[code] = nowMs();
    // If the timer is already running, this later release waits for it; endDueReleases then
    // reschedules for it.
    if (!m_graceTimer.isActive())
        m_graceTimer.start(kReleaseGraceMs);
    return true;
}

void KeyboardInput::endDueReleases()
{
    const qint64 now = nowMs();
    qint64 nextDue = -1;
    // Ends every release whose grace has passed and keeps the earliest due time of the rest. With
    // releases at 100 and 120 and the timer firing at 130, the first ends and the timer restarts
    // for 20 ms.
    for (auto it = m_releasing.begin(); it != m_releasing.end();) {
        const qint64 due = it->second + kReleaseGraceMs;
        if (due > now) {
            nextDue = nextDue < 0 ? due : std::min(nextDue, due);
            ++it;
            continue;
        }
        const KeyCode code = it->first;
        it = m_releasing.erase(it);
        endPress(code);
    }
    if (nextDue >= 0)
        m_graceTimer.start(static_cast<int>(std::max<qint64>(1, nextDue - now)));
}

void KeyboardInput::endPress(KeyCode code)
{
    const auto it = m_held.find(code);
    if (it == m_held.end())
        return;
    const int what = it->second;
    m_held.erase(it);
    if (what >= 0) {
        ReleasePianoKey(static_cast<std::int16_t>(what));
    } else if (what == kHeldSustain) {
        SetSustain(false);
        emit sustainChanged(false);
    }
}

void KeyboardInput::releaseAll()
{
    // The timer and the pending releases are dropped first, so no due release later acts on codes
    // that are gone.
    m_graceTimer.stop();
    m_releasing.clear();
    while (!m_held.empty())
        endPress(m_held.begin()->first);
}

void KeyboardInput::panic()
{
    // Read before AllNotesOff, which lifts the sustain, so that a change is signalled only if the
    // pedal was down.
    const bool sustained = sustainHeld();
    AllNotesOff();
    MidiInput::instance()->forgetHeldNotes();
    // The codes stay held so that their releases are still taken, but they end neither a note nor
    // the sustain.
    for (auto &[code, what] : m_held)
        what = kHeldNothing;
    if (sustained)
        emit sustainChanged(false);
    emit panicked();
}

bool KeyboardInput::sustainHeld() const
{
    return SustainDown();
}

QList<int> KeyboardInput::heldKeys() const
{
    QList<int> keys;
    for (const auto &[code, what] : m_held) {
        if (what >= 0)
            keys << what;
    }
    return keys;
}

// With volume 100: y at the top gives 25, y at the bottom gives 100, and the middle gives
// lround(62.5) = 63. A positive volume never yields 0. A height of zero or less returns the volume
// unclamped.
int VelocityAtHeight(double y, double height, int volume)
{
    if (height <= 0)
        return volume;
    const double front = std::clamp(y / height, 0.0, 1.0);
    const int v = static_cast<int>(std::lround(volume * (0.25 + 0.75 * front)));
    return std::clamp(v, volume > 0 ? 1 : 0, 127);
}
