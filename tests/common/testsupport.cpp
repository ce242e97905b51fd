#include "testsupport.h"

#include "app/globals.h"
#include "settings/modregistry.h"

TempSettings::TempSettings()
{
    RegUseFolder(m_dir.path());
    ResetGlobals();
}

TempSettings::~TempSettings()
{
    RegUseFolder(QString());
}

void ResetGlobals()
{
    MidiDeviceId = MIDI_MAPPER;
    MidiResult = 0;
    LastMidiMessage = 0;
    MidiChannel = 0;
    NoteVelocity = 127;
    BaseKey = 0;
    MidiDeviceCount = 0;
    NotePlaying = false;
    NoteSymbol.clear();
    Recording = false;
    RecordBits = QStringLiteral("16");
    RecordSampleRate = QStringLiteral("44100");
    StartSeconds = 0;
    RecordedLength.clear();
    RegKeyPath.clear();
    RegValue.clear();
    LanguageName.clear();
    LanguageApplied = false;
    Dragging = false;
    DragPoint = {};
}

ErrorBoxCatcher::ErrorBoxCatcher()
{
    ShowErrorBox = [this](const QString &text, const QString &title) {
        texts << text;
        titles << title;
    };
}

ErrorBoxCatcher::~ErrorBoxCatcher()
{
    ShowErrorBox = nullptr;
}
