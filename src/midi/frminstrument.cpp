#include "midi/frminstrument.h"

#include "app/kit/captions.h"
#include "app/kit/globals.h"
#include "app/kit/modtransparan.h"
#include "app/kit/windowkit.h"
#include "midi/modmidi.h"
#include "settings/settingstable.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <array>

namespace {

// By General MIDI program number.
constexpr std::array<const char *, 128> kInstrumentNames = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honkytonk Piano",
    "Rhodes Piano", "Chorus Piano", "Harpsichord", "Clavinet",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone",
    "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Hammond Organ", "Percuss Organ", "Rock Organ", "Church Organ",
    "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics",
    "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass",
    "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
    "Violin", "Viola", "Cello", "Contra Bass",
    "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
    "String Ensemble 1", "String Ensemble 2", "Synth Strings 1", "Synth Strings 2",
    "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit",
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet",
    "French Horn", "Brass Section", "Synth Brass 1", "Synth Brass 2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax",
    "Oboe", "English Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute",
    "Bottle Blow", "Shaku", "Whistle", "Ocarina",
    "Lead 1 (square)", "Lead 2 (saw tooth)", "Lead 3 (calliope lead)", "Lead 4 (chiff lead)",
    "Lead 5 (charang)", "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)",
    "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (poly synth)", "Pad 4 (choir)",
    "Pad 5 (bowed)", "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
    "FX 1 (rain)", "FX 2 (sound track)", "FX 3 (crystal)", "FX 4 (atmo - sphere)",
    "FX 5 (bright)", "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)",
    "Sitar", "Banjo", "Shamisen", "Koto",
    "Kalimba", "Bagpipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Wood block",
    "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet",
    "Telephone Ring", "Helicopter", "Applause", "Gunshot",
};

constexpr std::array<const char *, 12> kBaseKeyNames = {
    "    C", "    C#", "    D", "    D#", "    E", "    F",
    "    F#", "    G", "    G#", "    A", "    A#", "    B",
};

QPointer<frmInstrument> s_instance;

// The caption tables reach the window through its registration.
const CaptionWindow kCaptionWindow("frmInstrument", []() -> QObject * { return frmInstrument::instance(); });

constexpr int kItemHeight = 13; // twelve base keys fill their list without a scroll bar

// A saved list position beyond the list (a device unplugged since) selects
// the first entry, so the dialog always opens and another choice can be made.
int PositionIn(const QListWidget *list, int position)
{
    return position < list->count() ? position : 0;
}

void AddEntry(QListWidget *list, const QString &text)
{
    auto *item = new QListWidgetItem(text, list);
    item->setSizeHint(QSize(0, kItemHeight));
}

int SelectedPosition(const QListWidget *list)
{
    return std::max(0, list->currentRow());
}

QString SelectedText(const QListWidget *list)
{
    const QListWidgetItem *item = list->currentItem();
    return item ? item->text() : QString();
}

// Black piano lacquer with a soft sheen, a gold pinstripe and the maker's
// name inlaid below the lists, as on a grand piano's fallboard.
QPixmap InstrumentPanel(QSize size, qreal dpr)
{
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();

    QLinearGradient base(0, 0, 0, h);
    base.setColorAt(0, QColor(34, 32, 38));
    base.setColorAt(0.35, QColor(16, 15, 19));
    base.setColorAt(1, QColor(6, 6, 8));
    p.fillRect(QRectF(0, 0, w, h), base);

    // The sheen: a broad, faint diagonal reflection across the lacquer.
    QLinearGradient sheen(0, 0, w, h);
    sheen.setColorAt(0.0, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.30, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.42, QColor(255, 255, 255, 20));
    sheen.setColorAt(0.50, QColor(255, 255, 255, 8));
    sheen.setColorAt(0.62, QColor(255, 255, 255, 0));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, w, h), sheen);

    const QColor goldLight(236, 204, 128);
    const QColor gold(198, 156, 72);
    const QColor goldDark(120, 88, 34);

    // Edge: a dark rim, then the pinstripe.
    p.setPen(QPen(QColor(70, 66, 74), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    QLinearGradient stripe(0, 0, w, h);
    stripe.setColorAt(0, goldLight);
    stripe.setColorAt(0.5, gold);
    stripe.setColorAt(1, goldDark);
    p.setPen(QPen(QBrush(stripe), 1.2));
    p.drawRoundedRect(QRectF(2.5, 2.5, w - 5, h - 5), 4, 4);

    // A gold rule between the captions and the lists, fading at its ends.
    QLinearGradient rule(8, 0, w - 8, 0);
    rule.setColorAt(0, QColor(198, 156, 72, 0));
    rule.setColorAt(0.12, QColor(214, 172, 88, 230));
    rule.setColorAt(0.88, QColor(214, 172, 88, 230));
    rule.setColorAt(1, QColor(198, 156, 72, 0));
    p.setPen(QPen(QBrush(rule), 1));
    p.drawLine(QPointF(8, 28.5), QPointF(w - 8, 28.5));

    // The inlaid name: a dark cut beneath, gold above.
    QFont f;
    f.setFamilies({QStringLiteral("URW Gothic"), QStringLiteral("Routed Gothic Wide"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(10);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 3.2);
    p.setFont(f);
    const QRectF plate(12, h - 24, 140, 14);
    p.setPen(QColor(0, 0, 0, 220));
    p.drawText(plate.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ONDAVEL"));
    QLinearGradient letters(0, plate.top(), 0, plate.bottom());
    letters.setColorAt(0, goldLight);
    letters.setColorAt(1, goldDark);
    p.setPen(QPen(QBrush(letters), 1));
    p.drawText(plate, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ONDAVEL"));
    return pm;
}

const QString kInstrumentStyle = QStringLiteral(
    "QListWidget {"
    "  background: rgb(192, 192, 255); color: black;"
    "  border: 1px solid #07070a; outline: 0;"
    "  selection-background-color: #24246e; selection-color: white; }"
    "QListWidget::item { padding: 0px 2px; border: 0px; }"
    "QListWidget::item:selected { background: #24246e; color: white; }"
    "QScrollBar:vertical { width: 9px; margin: 0px; background: #aeaee8; border-left: 1px solid #8c8cd0; }"
    "QScrollBar::handle:vertical { background: #3a3a8a; min-height: 14px; border-radius: 3px; margin: 1px; }"
    "QScrollBar::handle:vertical:hover { background: #4c4cb0; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: 0px; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"
    "QPushButton {"
    "  color: #1a1408; border: 1px solid #8a6a2a; border-radius: 3px; padding: 0px;"
    "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffdf4, stop:1 #e4dcc4); }"
    "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #efe8d2); }"
    "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #d8cfb4, stop:1 #f4efe0); }"
    "QPushButton:default, QPushButton:focus { border: 1px solid #ecc880; }");

} // namespace

frmInstrument *frmInstrument::instance()
{
    if (!s_instance) {
        auto *w = new frmInstrument;
        s_instance = w;
        w->Form_Load();
    }
    return s_instance;
}

bool frmInstrument::exists()
{
    return !s_instance.isNull();
}

frmInstrument::frmInstrument()
{
    SetUpModalDialog(this, QStringLiteral("Instrument"), 4350, 3375, DialogEnd::DeleteOnClose);
    setStyleSheet(kInstrumentStyle);

    // A drafting face, drawn narrow as the captions must fit above the lists.
    QFont labelFont = FontOf({"Routed Gothic", "DejaVu Sans Condensed"}, 9.75);
    labelFont.setStretch(82);
    struct Caption
    {
        const char *text;
        QRect rect;
        Qt::Alignment align;
    };
    const Caption captions[3] = {
        // Each reaches to the next caption, so that longer captions (other
        // languages) are not cut off.
        {"Select Instrument Music :", TwipsRect(120, 120, 1890, 255), Qt::AlignLeft | Qt::AlignVCenter},
        {"Select Midi out :", TwipsRect(2040, 120, 1410, 255), Qt::AlignLeft | Qt::AlignVCenter},
        {"Base Key :", TwipsRect(3435, 120, 870, 255), Qt::AlignCenter},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        auto *label = new QLabel(QString::fromLatin1(captions[i].text), this);
        label->setGeometry(captions[i].rect);
        label->setAlignment(captions[i].align);
        label->setFont(labelFont);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        label->setObjectName(QStringLiteral("Label1%1").arg(i));
        Label1[i] = label;
    }

    const QFont listFont = FontOf({"DejaVu Sans Condensed", "Tahoma", "DejaVu Sans"}, 8.25);
    auto makeList = [&](int left, int width) {
        auto *list = new QListWidget(this);
        list->setGeometry(TwipsRect(left, 480, width, 2400));
        list->setFont(listFont);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setUniformItemSizes(true);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setTextElideMode(Qt::ElideRight);
        list->viewport()->setMouseTracking(true);
        list->viewport()->installEventFilter(this);
        return list;
    };
    lstInstrument = makeList(120, 1695);
    lstMidi = makeList(1920, 1455);
    lstBaseKey = makeList(3550, 615);
    for (const char *key : kBaseKeyNames)
        AddEntry(lstBaseKey, QString::fromLatin1(key));

    const QFont buttonFont = FontOf({"DejaVu Sans Condensed", "DejaVu Sans"}, 8.25);
    cmdChoose = new QPushButton(QStringLiteral("&Choose"), this);
    cmdChoose->setObjectName(QStringLiteral("cmdChoose"));
    cmdChoose->setGeometry(TwipsRect(2520, 3000, 735, 255));
    cmdChoose->setFont(buttonFont);
    cmdChoose->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("C&ancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(TwipsRect(3480, 3000, 735, 255));
    cmdCancel->setFont(buttonFont);
    cmdCancel->setAutoDefault(false);
    connect(cmdChoose, &QPushButton::clicked, this, &frmInstrument::cmdChoose_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmInstrument::cmdCancel_Click);

    DragHandle::attach(this);
}

void frmInstrument::Form_Load()
{
    ApplyLanguageOnLoad();
    FillInstruments();
    FillMidiDevices();
    SelectSavedChoices();
    RefreshTwipsPerPixel(this);
}

void frmInstrument::ApplyLanguageOnLoad()
{
    ::ApplyLanguageOnLoad();
}

void frmInstrument::FillInstruments()
{
    for (const char *name : kInstrumentNames)
        AddEntry(lstInstrument, QString::fromLatin1(name));
}

void frmInstrument::FillMidiDevices()
{
    AddEntry(lstMidi, QStringLiteral("MIDI Mapper"));
    const QStringList names = MidiOutputNames();
    MidiDeviceCount = static_cast<std::int32_t>(names.size());
    for (int i = 0; i < names.size(); ++i) {
        // A port without a name still needs a line of its own to be chosen by.
        const QString name = names[i].trimmed().isEmpty() ? QStringLiteral("MIDI Out %1").arg(i + 1) : names[i];
        AddEntry(lstMidi, name);
    }
}

void frmInstrument::SelectSavedChoices()
{
    lstInstrument->setCurrentRow(PositionIn(lstInstrument, ReadSetting(Setting::InstrumentIndex)));
    lstBaseKey->setCurrentRow(PositionIn(lstBaseKey, ReadSetting(Setting::BaseKey)));
    lstMidi->setCurrentRow(PositionIn(lstMidi, ReadSetting(Setting::MidiDeviceIndex)));
}

void frmInstrument::cmdChoose_Click()
{
    const int device = SelectedPosition(lstMidi);
    const int instrument = SelectedPosition(lstInstrument);
    const int baseKey = SelectedPosition(lstBaseKey);

    WriteSetting(Setting::MidiDeviceIndex, device);
    WriteSetting(Setting::MidiDeviceName, SelectedText(lstMidi));
    WriteSetting(Setting::InstrumentIndex, instrument);
    WriteSetting(Setting::InstrumentName, SelectedText(lstInstrument));
    WriteSetting(Setting::BaseKey, baseKey);

    BaseKey = static_cast<std::int16_t>(baseKey);
    MidiDeviceId = device - 1;
    // A device that will not open shows its box over this dialog; the
    // instrument is selected and the dialog closes all the same.
    OpenCurrentMidiDevice();
    SelectInstrument(MidiChannel, static_cast<std::int16_t>(instrument));
    close();
}

void frmInstrument::cmdCancel_Click()
{
    close();
}

// The tool tip names the selected entry, not the one under the pointer, so
// a name cut off by the narrow list can be read whole.
void frmInstrument::lstInstrument_MouseMove()
{
    lstInstrument->setToolTip(SelectedText(lstInstrument));
}

void frmInstrument::lstMidi_MouseMove()
{
    lstMidi->setToolTip(SelectedText(lstMidi));
}

void frmInstrument::lstBaseKey_MouseMove()
{
    lstBaseKey->setToolTip(SelectedText(lstBaseKey).trimmed());
}

bool frmInstrument::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        if (watched == lstInstrument->viewport())
            lstInstrument_MouseMove();
        else if (watched == lstMidi->viewport())
            lstMidi_MouseMove();
        else if (watched == lstBaseKey->viewport())
            lstBaseKey_MouseMove();
    }
    return QDialog::eventFilter(watched, event);
}

void frmInstrument::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only now do the lists know their height; bring each choice into view.
    for (QListWidget *list : {lstInstrument, lstMidi, lstBaseKey}) {
        if (list->currentItem())
            list->scrollToItem(list->currentItem(), QAbstractItemView::PositionAtCenter);
    }
}

void frmInstrument::paintEvent(QPaintEvent *)
{
    PaintPanel(this, InstrumentPanel);
}

void frmInstrument::keyPressEvent(QKeyEvent *event)
{
    // Esc is not Cancel here; Enter still presses Choose, the default button.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
