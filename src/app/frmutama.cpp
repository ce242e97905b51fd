#include "app/frmutama.h"

#include "app/accessibility.h"
#include "app/artwork.h"
#include "app/frmmenu.h"
#include "app/keyimage.h"
#include "app/lettering.h"
#include "app/pianoinput.h"
#include "app/kit/captions.h"
#include "app/kit/globals.h"
#include "app/kit/keypictures.h"
#include "app/kit/modtransparan.h"
#include "app/kit/shutdown.h"
#include "app/kit/windowkit.h"
#include "app/singleinstance.h"
#include "midi/modmidi.h"
#include "notes/frmnote.h"
#include "notes/notesymbols.h"
#include "recording/recordformat.h"
#include "settings/modlanguage.h"
#include "settings/settingstable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <cstdlib>
#include <utility>

namespace {

QPointer<frmUtama> s_instance;

// The caption tables reach the window through its registration.
const CaptionWindow kCaptionWindow("frmUtama", []() -> QObject * { return frmUtama::instance(); });
bool s_shutdownDone = false;

constexpr int kBlackKeyLeft[] = {240, 555, 1110, 1440, 1770, 2310, 2640, 3210, 3525,
                                 3840, 4440, 4755, 5310, 5640, 5970, 6525, 6840};

// The rounded frame behind the menu labels; it takes no mouse input.
class RoundedFrame : public QWidget
{
public:
    explicit RoundedFrame(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, QColor(150, 16, 16));
        fill.setColorAt(0.5, QColor(128, 0, 0));
        fill.setColorAt(1, QColor(96, 0, 0));
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(fill);
        p.drawRoundedRect(r, 5, 5);
    }
};

// The board behind the keys: its texture stretched to fit, and the drag handle.
class Board : public QWidget
{
public:
    explicit Board(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), Artwork::BoardTexture());
        // The maker's name, inlaid in the front rail below the keys.
        Artwork::DrawLettering(p, Artwork::Lettering::Nameplate,
                               QRect(QPoint(0, height() - 15), QSize(width(), Artwork::kNameplateSize.height())),
                               QString::fromLatin1(Artwork::kNameplateWord), devicePixelRatioF());
        if (SustainDown())
            paintSustainLamp(p);
    }

private:
    // While the sustain pedal is held: a small amber lamp lit at the right
    // of the front rail, and the word beside it in the nameplate's gold.
    void paintSustainLamp(QPainter &p)
    {
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(width() - 22.0, height() - 9.0);
        QRadialGradient glow(centre, 6);
        glow.setColorAt(0, QColor(255, 214, 120, 200));
        glow.setColorAt(1, QColor(255, 170, 40, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, 6, 6);
        QRadialGradient lamp(centre - QPointF(0.8, 0.8), 3);
        lamp.setColorAt(0, QColor(255, 246, 200));
        lamp.setColorAt(1, QColor(232, 140, 24));
        p.setBrush(lamp);
        p.setPen(QPen(QColor(60, 30, 8), 0.6));
        p.drawEllipse(centre, 2.6, 2.6);
        QFont f(QStringLiteral("Routed Gothic Wide"));
        f.setPixelSize(8);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        p.setFont(f);
        const QRectF word(0, height() - 15, width() - 32.0, 12);
        p.setPen(QColor(40, 20, 8));
        p.drawText(word.translated(0, 1), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("SUSTAIN"));
        p.setPen(QColor(250, 200, 110));
        p.drawText(word, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("SUSTAIN"));
    }
};

// A menu label: a click with the left or the right button opens its menu.
// Its caption is lettering of the window's own, in the label's face.
class MenuLabel : public QLabel
{
public:
    MenuLabel(const QString &text, std::function<void()> onClick, QWidget *parent)
        : QLabel(text, parent)
        , m_onClick(std::move(onClick))
    {
        setFont(Artwork::MenuCaptionFont());
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, QColor::fromRgba(Artwork::kMenuCaptionColour));
        setPalette(colours);
        setAttribute(Qt::WA_TranslucentBackground);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        Artwork::DrawLettering(p, Artwork::Lettering::MenuCaption, rect(), text(), devicePixelRatioF());
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        e->accept();
        const bool button = e->button() == Qt::LeftButton || e->button() == Qt::RightButton;
        if (button && rect().contains(e->position().toPoint()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

const QImage &KeyPicture(int index, bool pressed)
{
    if (frmUtama::isWhiteKey(index))
        return pressed ? Artwork::WhiteKeyPressed() : Artwork::WhiteKeyReleased();
    return pressed ? Artwork::BlackKeyPressed() : Artwork::BlackKeyReleased();
}

void RunShutdown()
{
    if (s_shutdownDone)
        return;
    s_shutdownDone = true;
    RunShutdownHooks();
    PianoInput::stop();
    CloseMidiDevice();
}

} // namespace

frmUtama *frmUtama::instance()
{
    if (!s_instance)
        s_instance = new frmUtama;
    return s_instance;
}

bool frmUtama::exists()
{
    return !s_instance.isNull();
}

bool frmUtama::isWhiteKey(int index)
{
    return !IsBlackKey(index);
}

frmUtama::frmUtama()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmUtama"));
    setWindowTitle(QStringLiteral("Piano"));
    setFixedSize(499, 202);
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The seams through which the floors below reach the piano: the modal
    // dialogs' owner, the keys, and the language step of the windows' loads.
    SetDialogOwner(this);
    SetKeyboardPort(this);
    SetKeyPictureSource(&KeyPicture);
    InstallLanguage();
    // What a screen reader finds on the keys and the menu labels.
    InstallAccessibility();

    // Bottom of the stacking order first; each later element lies over the ones before.
    imgBoard = new Board(this);
    imgBoard->setGeometry(TwipsRect(0, 1440, 7455, 1575));
    DragHandle::attach(imgBoard, this);

    int white = 0;
    for (int i = 0; i < kKeyCount; ++i) {
        if (!isWhiteKey(i))
            continue;
        auto *k = new KeyImage(i, this);
        k->setGeometry(TwipsRect(120 + 300 * white, 1560, 300, 1200));
        k->setPicture(&KeyPicture(i, false));
        imgTuts[static_cast<std::size_t>(i)] = k;
        ++white;
    }
    int black = 0;
    for (int i = 0; i < kKeyCount; ++i) {
        if (isWhiteKey(i))
            continue;
        auto *k = new KeyImage(i, this);
        k->setGeometry(TwipsRect(kBlackKeyLeft[black], 1560, 255, 705));
        k->setPicture(&KeyPicture(i, false));
        imgTuts[static_cast<std::size_t>(i)] = k;
        ++black;
    }

    auto *shape1 = new RoundedFrame(this);
    shape1->setGeometry(TwipsRect(120, 120, 2175, 495));

    const QString captions[3] = {QStringLiteral("MENU"), QStringLiteral("TOOL"), QStringLiteral("HELP")};
    const int lefts[3] = {240, 945, 1605};
    const int widths[3] = {615, 600, 630};
    // Created from HELP down to MENU so that the stacking order is the layout's.
    for (int k = 2; k >= 0; --k) {
        auto *label = new MenuLabel(captions[k], [this, k] { lblMenu_Click(k); }, this);
        label->setObjectName(QStringLiteral("lblMenu%1").arg(k));
        label->setGeometry(TwipsRect(lefts[k], 240, widths[k], 240));
        lblMenu[static_cast<std::size_t>(k)] = label;
    }

    m_input = new PianoInput(this);
}

frmUtama::~frmUtama()
{
    if (InstalledKeyboardPort() == this)
        SetKeyboardPort(nullptr);
}

bool frmUtama::Form_Load()
{
    // 1. Single instance: a second start ends silently, leaving the first alone.
    if (!AcquireInstanceLock()) {
        Form_Unload();
        return false;
    }
    // 2. MIDI output device.
    OpenSavedMidiDevice();
    // The computer keyboard's map and the MIDI input, which plays into it.
    m_input->start();
    // 3. Sound and recording settings, and the saved instrument.
    LoadSoundSettings();
    // 4. The saved language, if any.
    LoadLanguageSetting();
    // 5. Shape.
    ShapeWindow(this, Artwork::MainBackground(), qRgb(0, 0, 0));
    // 6. Twips per pixel.
    RefreshTwipsPerPixel(this);
    // 7. Show, every key released.
    show();
    return true;
}

void LoadSoundSettings()
{
    MidiChannel = static_cast<std::int16_t>(ReadSetting(Setting::Channel));
    NoteVelocity = static_cast<std::int16_t>(ReadSetting(Setting::Volume));

    ReadRecordFormat();

    BaseKey = static_cast<std::int16_t>(ReadSetting(Setting::BaseKey));
    const int instrument = ReadSetting(Setting::InstrumentIndex);

    SelectInstrument(MidiChannel, static_cast<std::int16_t>(instrument));
}

void frmUtama::imgTuts_MouseDown(std::int16_t index, std::int16_t, std::int16_t, float, float, std::int16_t velocity)
{
    if (index < 0 || index >= kKeyCount)
        return;
    key(index)->setPicture(&KeyPicture(index, true));
    if (velocity == kVolumeVelocity)
        StartNote(index);
    else
        StartNoteAtVelocity(index, velocity);
    if (NotePlaying)
        return;
    LastKey = index;
    KeyToSymbol();
    frmNote::instance()->appendNoteSymbol(NoteSymbol);
}

void frmUtama::imgTuts_MouseUp(std::int16_t index, std::int16_t, std::int16_t, float, float)
{
    if (index < 0 || index >= kKeyCount)
        return;
    key(index)->setPicture(&KeyPicture(index, false));
    StopNote(index);
}

void frmUtama::keyDown(std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y,
                       std::int16_t velocity)
{
    imgTuts_MouseDown(index, button, shift, x, y, velocity);
}

void frmUtama::keyUp(std::int16_t index, std::int16_t button, std::int16_t shift, float x, float y)
{
    imgTuts_MouseUp(index, button, shift, x, y);
}

bool frmUtama::keyShowsPressed(int index) const
{
    return key(index)->picture() == &KeyPicture(index, true);
}

void frmUtama::showKeyReleased(int index)
{
    key(index)->setPicture(&KeyPicture(index, false));
}

void frmUtama::KeyToSymbol()
{
    const QString symbol = SymbolOfKey(LastKey);
    if (!symbol.isEmpty())
        NoteSymbol = symbol;
}

QPoint frmUtama::menuPosition(int k) const
{
    const QLabel *label = lblMenu[static_cast<std::size_t>(k)];
    return label->geometry().bottomLeft() + QPoint(0, 1);
}

void frmUtama::lblMenu_Click(int index)
{
    QMenu *menu = frmMenu::instance()->menuForLabel(index);
    if (!menu)
        return;
    menu->exec(mapToGlobal(menuPosition(index)));
}

void frmUtama::keyPressEvent(QKeyEvent *event)
{
    // The menus without a mouse: F10 opens the first, and Alt with a label's
    // first letter opens that label's menu, in either language.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier) {
        lblMenu_Click(0);
        return;
    }
    if (event->modifiers() == Qt::AltModifier) {
        for (int k = 0; k < 3; ++k) {
            const QString caption = lblMenu[static_cast<std::size_t>(k)]->text();
            if (!caption.isEmpty() && event->key() == caption.at(0).toUpper().unicode()) {
                lblMenu_Click(k);
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void frmUtama::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, Artwork::MainBackground());
    // Once the whole first frame (the keys after the window) is painted and
    // the display has drawn it (a round trip), the synthesizer may load
    // behind it and the MIDI input look for its ports: started sooner, they
    // take the display server's time while it still draws the frame.
    if (std::exchange(m_firstFrame, false)) {
        QTimer::singleShot(0, this, [this] {
            QApplication::sync();
            emit firstFrameShown();
            // The icon goes to the window manager after the frame: its
            // pictures, up to 256 pixels square, would go before it. Every
            // window of the program takes it.
            QApplication::setWindowIcon(Artwork::ProgramIcon());
            LetBackgroundOpensStart();
            m_input->firstFrameShown();
            // The faces are only wanted when a menu or another window opens.
            QTimer::singleShot(250, this, [] { QThreadPool::globalInstance()->start(&Artwork::LoadFaces); });
        });
    }
}

void frmUtama::closeEvent(QCloseEvent *event)
{
    event->accept();
    Form_Unload();
}

void frmUtama::Form_Unload()
{
    RunShutdown();
    // Ends at once: every other window goes with the process, and whatever
    // must survive was saved when it was confirmed (or by a shutdown hook).
    if (s_exitProcess)
        s_exitProcess();
}

std::function<void()> frmUtama::s_exitProcess = [] {
    std::fflush(nullptr);
    std::_Exit(0);
};

std::function<void()> frmUtama::setExitFunction(std::function<void()> exitFn)
{
    return std::exchange(s_exitProcess, std::move(exitFn));
}

void RunShutdownOnProcessExit()
{
    RunShutdown();
}
