/*
 * A frameless tool window, made once and kept as a single instance, where computer keys are mapped
 * to piano keys and octave keys, key labels and velocity by position are chosen, and MIDI input is
 * picked. A click sets a waiting state (a piano key, octave down or octave up) that the next key
 * press fills in on a copy of the keyboard map. The copy goes back through KeyboardInput::setMap,
 * whose changed signal redraws the window through refresh. While nothing waits, key presses and
 * releases go to KeyboardInput to play. The MIDI list is rebuilt when sources or the holder
 * actions' texts change, with a flag that keeps the rebuild from reading as a choice.
 */
#include "input/frminput.h"

#include "app/kit/captions.h"
#include "app/kit/modtransparan.h"
#include "app/kit/windowkit.h"
#include "input/inputart.h"
#include "input/inputpiano.h"
#include "input/keyboardinput.h"
#include "input/midiinput.h"
#include "midi/notenames.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>

namespace {

// A guarded pointer: it turns null once the window is deleted, so instance() then makes a new one.
QPointer<frmInput> s_instance;

// The caption tables reach the window through its registration.
const CaptionWindow kCaptionWindow("frmInput", []() -> QObject * { return frmInput::instance(); });

template<class Control>
Control *named(Control *control, const char *name)
{
    control->setObjectName(QString::fromLatin1(name));
    // The keys go to the window, which plays or assigns them; a focused
    // button would take the space bar for itself.
    control->setFocusPolicy(Qt::NoFocus);
    return control;
}

} // namespace

// Creates the window on first use and runs Form_Load on it once; later calls return the same
// window until it is deleted.
frmInput *frmInput::instance()
{
    if (!s_instance) {
        s_instance = new frmInput;
        s_instance->Form_Load();
    }
    return s_instance;
}

bool frmInput::exists()
{
    return !s_instance.isNull();
}

// Frameless, so the title label and picClose stand in for a frame. StrongFocus lets the window
// itself take the keys, since every child is made NoFocus.
frmInput::frmInput()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmInput"));
    setWindowTitle(QStringLiteral("Keyboard and MIDI Input"));
    // Children are placed at fixed coordinates below, so the window's size is fixed to match them.
    setFixedSize(520, 356);
    setFocusPolicy(Qt::StrongFocus);
    setFont(FontOf({"Liberation Sans", "DejaVu Sans"}, 8.25));
    setStyleSheet(InputArt::Style());

    lblTitle = named(new QLabel(QStringLiteral("Keyboard and MIDI Input"), this), "lblTitle");
    lblTitle->setGeometry(18, 10, 440, 22);
    lblTitle->setStyleSheet(InputArt::TitleStyle());
    picClose = named(new QPushButton(QStringLiteral("×"), this), "picClose");
    picClose->setGeometry(490, 10, 20, 20);
    picClose->setStyleSheet(InputArt::CloseStyle());
    picClose->setCursor(Qt::PointingHandCursor);

    picPiano = named(new InputPiano(this), "picPiano");
    picPiano->setGeometry(20, 40, 480, 86);

    lblHint = named(new QLabel(this), "lblHint");
    lblHint->setText(QStringLiteral("Click a piano key, then press the computer key that is to play it."));
    lblHint->setGeometry(20, 132, 480, 16);
    lblKey = named(new QLabel(this), "lblKey");
    lblKey->setGeometry(20, 152, 320, 18);
    lblKey->setStyleSheet(InputArt::ReadoutStyle());
    cmdReset = named(new QPushButton(QStringLiteral("&Reset to Default"), this), "cmdReset");
    cmdReset->setGeometry(360, 150, 140, 22);

    fraOctave = named(new QGroupBox(QStringLiteral("Octave keys"), this), "fraOctave");
    fraOctave->setGeometry(20, 180, 232, 70);
    lblOctaveDown = named(new QLabel(QStringLiteral("Octave down :"), fraOctave), "lblOctaveDown");
    lblOctaveDown->setGeometry(10, 20, 110, 20);
    cmdOctaveDown = named(new QPushButton(fraOctave), "cmdOctaveDown");
    cmdOctaveDown->setGeometry(126, 20, 94, 20);
    lblOctaveUp = named(new QLabel(QStringLiteral("Octave up :"), fraOctave), "lblOctaveUp");
    lblOctaveUp->setGeometry(10, 44, 110, 20);
    cmdOctaveUp = named(new QPushButton(fraOctave), "cmdOctaveUp");
    cmdOctaveUp->setGeometry(126, 44, 94, 20);

    fraLabels = named(new QGroupBox(QStringLiteral("Labels on the keys"), this), "fraLabels");
    fraLabels->setGeometry(268, 180, 232, 70);
    const char *labelNames[3] = {"optLabels0", "optLabels1", "optLabels2"};
    const QString labelTexts[3] = {QStringLiteral("Off"), QStringLiteral("Note names"),
                                   QStringLiteral("Computer keys")};
    for (int i = 0; i < 3; ++i) {
        auto *option = named(new QRadioButton(labelTexts[i], fraLabels), labelNames[i]);
        option->setGeometry(10, 16 + 17 * i, 210, 17);
        // i is captured by value so each option passes its own index, the KeyLabels value that
        // refresh uses to check it.
        connect(option, &QRadioButton::clicked, this, [this, i] { optLabels_Click(i); });
        optLabels[static_cast<std::size_t>(i)] = option;
    }

    chkVelocity = named(new QCheckBox(QStringLiteral("&Velocity by where you click (louder at the front edge)"), this),
                        "chkVelocity");
    chkVelocity->setGeometry(20, 258, 480, 18);

    fraMidi = named(new QGroupBox(QStringLiteral("MIDI input"), this), "fraMidi");
    fraMidi->setGeometry(20, 282, 480, 40);
    cmbMidiIn = named(new QComboBox(fraMidi), "cmbMidiIn");
    cmbMidiIn->setGeometry(10, 14, 230, 20);
    lblMidiState = named(new QLabel(fraMidi), "lblMidiState");
    lblMidiState->setGeometry(250, 14, 222, 20);

    cmdClose = named(new QPushButton(QStringLiteral("&Close"), this), "cmdClose");
    cmdClose->setGeometry(420, 328, 80, 22);

    // These actions are never shown; they hold texts for the MIDI list and readout, so changing
    // their text reaches fillMidiInputs through changed().
    itmNone = new QAction(QStringLiteral("None"), this);
    itmNone->setObjectName(QStringLiteral("itmNone"));
    itmAll = new QAction(QStringLiteral("All inputs"), this);
    itmAll->setObjectName(QStringLiteral("itmAll"));
    itmConnected = new QAction(QStringLiteral("Connected:"), this);
    itmConnected->setObjectName(QStringLiteral("itmConnected"));

    connect(picPiano, &InputPiano::keyClicked, this, &frmInput::picPiano_Click);
    connect(cmdOctaveDown, &QPushButton::clicked, this, &frmInput::cmdOctaveDown_Click);
    connect(cmdOctaveUp, &QPushButton::clicked, this, &frmInput::cmdOctaveUp_Click);
    connect(cmdReset, &QPushButton::clicked, this, &frmInput::cmdReset_Click);
    connect(chkVelocity, &QCheckBox::clicked, this, &frmInput::chkVelocity_Click);
    connect(cmbMidiIn, &QComboBox::activated, this, &frmInput::cmbMidiIn_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmInput::cmdClose_Click);
    connect(picClose, &QPushButton::clicked, this, &frmInput::cmdClose_Click);
    for (QAction *holder : {itmNone, itmAll, itmConnected})
        connect(holder, &QAction::changed, this, &frmInput::fillMidiInputs);
    connect(KeyboardInput::instance(), &KeyboardInput::changed, this, &frmInput::refresh);
    connect(MidiInput::instance(), &MidiInput::sourcesChanged, this, &frmInput::fillMidiInputs);

    DragHandle::attach(this);
}

frmInput::~frmInput() = default;

// Fills the controls from the current settings and the MIDI list before the language is applied;
// instance() calls it once.
void frmInput::Form_Load()
{
    refresh();
    fillMidiInputs();
    ApplyLanguageOnLoad();
}

void frmInput::refresh()
{
    const KeyboardInput *input = KeyboardInput::instance();
    const KeyMap &map = input->map();
    // While an octave key waits, its button shows an ellipsis instead of the key's cap name.
    cmdOctaveDown->setText(m_waiting == Waiting::OctaveDown ? QStringLiteral("…") : KeyCapName(map.octaveDownKey()));
    cmdOctaveUp->setText(m_waiting == Waiting::OctaveUp ? QStringLiteral("…") : KeyCapName(map.octaveUpKey()));
    // labels() indexes the three options directly, so KeyLabels values must stay 0 to 2 in option
    // order.
    optLabels[static_cast<std::size_t>(input->labels())]->setChecked(true);
    chkVelocity->setChecked(input->velocityByPosition());
    picPiano->setSelected(m_waiting == Waiting::PianoKey ? m_selected : -1);
    if (m_waiting == Waiting::PianoKey) {
        // The readout is the note name, a colon, the computer keys already assigned to it
        // separated by two spaces, then an ellipsis for the key still awaited.
        const QString keys = KeyCapNamesOf(map, m_selected).join(QStringLiteral("  "));
        lblKey->setText(KeyNoteName(m_selected, CurrentNoteNaming()) + QStringLiteral(":  ")
                        + (keys.isEmpty() ? QStringLiteral("…") : keys + QStringLiteral("  …")));
    } else {
        lblKey->clear();
    }
    // Shown only while it says something, so a screen reader never stops
    // at an empty readout.
    lblKey->setVisible(m_waiting == Waiting::PianoKey);
}

void frmInput::fillMidiInputs()
{
    MidiInput *midi = MidiInput::instance();
    // While m_filling is set, cmbMidiIn_Click ignores the combo box, so clearing and refilling it
    // chooses nothing.
    m_filling = true;
    cmbMidiIn->clear();
    cmbMidiIn->addItem(itmNone->text(), static_cast<int>(MidiInputMode::None));
    cmbMidiIn->addItem(itmAll->text(), static_cast<int>(MidiInputMode::AllInputs));
    QStringList names;
    for (const MidiSource &s : midi->sources()) {
        if (!names.contains(s.name))
            names << s.name;
    }
    // A chosen port that is not there now stays listed as the choice.
    if (midi->mode() == MidiInputMode::OnePort && !names.contains(midi->chosenPort()))
        names << midi->chosenPort();
    for (const QString &name : names)
        cmbMidiIn->addItem(name, static_cast<int>(MidiInputMode::OnePort));
    // For None and All inputs the mode's value is the row index, which holds only while those
    // modes convert to 0 and 1.
    int current = static_cast<int>(midi->mode());
    if (midi->mode() == MidiInputMode::OnePort)
        current = 2 + static_cast<int>(names.indexOf(midi->chosenPort()));
    cmbMidiIn->setCurrentIndex(current);
    m_filling = false;

    const QStringList connected = midi->connectedNames();
    const QString list = connected.isEmpty() ? QStringLiteral("–") : connected.join(QStringLiteral(", "));
    // Elided to the label's width; the tooltip lists every connected name, one per line.
    lblMidiState->setText(QFontMetrics(lblMidiState->font())
                              .elidedText(itmConnected->text() + QLatin1Char(' ') + list, Qt::ElideRight,
                                          lblMidiState->width()));
    lblMidiState->setToolTip(connected.join(QLatin1Char('\n')));
}

// Below the piano, where its keys stay in sight; kept on the screen.
void frmInput::PlaceBelowOwner()
{
    const QWidget *owner = DialogOwner();
    if (!owner)
        return;
    const QRect piano = owner->frameGeometry();
    QPoint at(piano.left(), piano.bottom() + 8);
    if (const QScreen *screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        // Too low for the screen: placed above the piano instead, but never above the screen's
        // top.
        if (at.y() + height() > room.bottom())
            at.setY(std::max(room.top(), piano.top() - height() - 8));
        // The upper bound is kept at least room.left(), so a window wider than the screen never
        // gives std::clamp a high below its low.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
    }
    move(at);
}

// Only one thing waits at a time; a new click replaces whatever was waiting.
void frmInput::waitFor(Waiting what, int key)
{
    m_waiting = what;
    m_selected = key;
    refresh();
}

void frmInput::stopWaiting()
{
    waitFor(Waiting::Nothing);
}

void frmInput::picPiano_Click(int key)
{
    waitFor(Waiting::PianoKey, key);
}

void frmInput::cmdOctaveDown_Click()
{
    waitFor(Waiting::OctaveDown);
}

void frmInput::cmdOctaveUp_Click()
{
    waitFor(Waiting::OctaveUp);
}

void frmInput::cmdReset_Click()
{
    // Stops waiting first, so the reset map is shown with no key pending.
    stopWaiting();
    KeyboardInput::instance()->setMap(KeyMap::byPosition());
}

void frmInput::optLabels_Click(int index)
{
    KeyboardInput::instance()->setLabels(static_cast<KeyLabels>(index));
}

void frmInput::chkVelocity_Click()
{
    KeyboardInput::instance()->setVelocityByPosition(chkVelocity->isChecked());
}

void frmInput::cmbMidiIn_Click()
{
    if (m_filling || cmbMidiIn->currentIndex() < 0)
        return;
    const auto mode = static_cast<MidiInputMode>(cmbMidiIn->currentData().toInt());
    // The port is taken by the row's text, the same names fillMidiInputs listed; the list is then
    // rebuilt from whatever MidiInput now reports.
    MidiInput::instance()->choose(mode, mode == MidiInputMode::OnePort ? cmbMidiIn->currentText() : QString());
    fillMidiInputs();
}

void frmInput::cmdClose_Click()
{
    close();
}

void frmInput::paintEvent(QPaintEvent *)
{
    PaintPanel(this, &InputArt::Panel);
}

bool frmInput::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        // Keys played from here end when the window loses the keyboard, as
        // on the piano; a key that waits for its computer key waits no more.
        KeyboardInput::instance()->releaseAll();
        if (event->type() == QEvent::Hide && m_waiting != Waiting::Nothing)
            stopWaiting();
        break;
    case QEvent::Show:
        RefreshKeyCapNames();
        refresh();
        // Placed on the first show only, so later shows leave the window where it was moved.
        if (!m_placed) {
            m_placed = true;
            PlaceBelowOwner();
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void frmInput::keyPressEvent(QKeyEvent *event)
{
    // Keys are told apart by native scan code, so a mapping follows the key's position, not its
    // character.
    const auto code = static_cast<KeyCode>(event->nativeScanCode());
    KeyboardInput *input = KeyboardInput::instance();
    if (m_waiting == Waiting::Nothing) {
        // Keys that KeyboardInput does not take go on to QWidget's handling.
        if (!input->keyPress(code, event->isAutoRepeat(), event->timestamp()))
            QWidget::keyPressEvent(event);
        return;
    }
    // While something waits every key is accepted, and auto-repeats are dropped so a held key is
    // taken once.
    event->accept();
    if (event->isAutoRepeat())
        return;
    if (code == kEscapeKeyCode) {
        stopWaiting();
        return;
    }
    // Works on a copy; KeyboardInput's map changes only when setMap takes the whole copy, so a key
    // that is refused leaves it untouched.
    KeyMap map = input->map();
    bool done = false;
    if (m_waiting == Waiting::PianoKey) {
        done = map.assign(code, m_selected);
    } else if (!map.isReserved(code)) {
        // A mapped key taken for an octave key plays no note any more.
        map.unassign(code);
        done = m_waiting == Waiting::OctaveDown ? map.setOctaveDownKey(code) : map.setOctaveUpKey(code);
    }
    // A key the piano keeps for itself (space, Escape, an octave key) is not
    // taken; the key waits on for another.
    if (!done)
        return;
    // Cleared before setMap, because the refresh it triggers must already see nothing waiting or
    // the readout and ellipsis would stay.
    m_waiting = Waiting::Nothing;
    m_selected = -1;
    input->setMap(map); // refreshes this window through changed()
}

void frmInput::keyReleaseEvent(QKeyEvent *event)
{
    // Releases go to KeyboardInput even while something waits; those it does not take go on to
    // QWidget.
    if (!KeyboardInput::instance()->keyRelease(static_cast<KeyCode>(event->nativeScanCode()), event->isAutoRepeat(),
                                               event->timestamp()))
        QWidget::keyReleaseEvent(event);
}
